#!/usr/bin/env python3
"""Fails on an include that goes against the direction of the layers.

The system's code is built in layers; each builds on the ones listed after
"on" (and on everything those build on), and never on one above it or beside
it:

    Platform/Foundation      on nothing of ours
    Platform/CoreGraphics    on Platform/Foundation
    Platform/CoreText, ImageIO, QuartzCore
                             on Platform/CoreGraphics
    Platform/CFNetwork, SystemConfiguration, WebEngine
                             on Platform/Foundation
    Platform/UIKit           on Platform/ImageIO, QuartzCore, WebEngine
    Network/HTTP             on Platform
    JSON                     on Platform/Foundation
    Database                 on Network/HTTP, JSON
    Network/Protocol         on Database
    Classes/Frame            on Network/Protocol
    Classes/OrderStore       on Classes/Frame
    Classes/Library          on Classes/Frame
    Classes/Login            on Classes/Frame
    Classes/Sync             on Classes/Frame
    Classes/Customer         on Classes/OrderStore
    Classes/Catalog          on Classes/Library, Classes/OrderStore
    Classes/QuoteOrder       on Classes/Catalog, Classes/Customer
    App                      on every layer      (the composition root)

Where a lower layer needs something a higher one provides (a screen, a
cache to empty at log-out), the higher one installs it through a factory or
a service slot the lower one declares. "Platform" after "on" stands for all
of its frameworks. Both forms of include are checked, "..." and <...>, with
".." folded wherever it stands. The system's code may not include tests,
tools, benchmarks or fuzz targets; those may include anything. Prints each
offending file:line.

What an include cannot show (a call through a declaration written by hand)
tools/check-library-layers.py checks on the built libraries, by this order.
"""

import os
import re
import sys

# (name, path pattern, layers it builds on directly), lowest first. The first
# pattern that matches a path names its layer.
LAYERS = [
    ("Platform/Foundation", r"Platform/Foundation/", []),
    ("Platform/CoreGraphics", r"Platform/CoreGraphics/", ["Platform/Foundation"]),
    ("Platform/CoreText", r"Platform/CoreText/", ["Platform/CoreGraphics"]),
    ("Platform/ImageIO", r"Platform/ImageIO/", ["Platform/CoreGraphics"]),
    ("Platform/QuartzCore", r"Platform/QuartzCore/", ["Platform/CoreGraphics"]),
    ("Platform/CFNetwork", r"Platform/CFNetwork/", ["Platform/Foundation"]),
    ("Platform/SystemConfiguration", r"Platform/SystemConfiguration/", ["Platform/Foundation"]),
    ("Platform/WebEngine", r"Platform/WebEngine/", ["Platform/Foundation"]),
    ("Platform/UIKit", r"Platform/UIKit/", ["Platform/ImageIO", "Platform/QuartzCore", "Platform/WebEngine"]),
    ("Network/HTTP", r"Network/HTTP/", ["Platform"]),
    ("JSON", r"JSON/", ["Platform/Foundation"]),
    ("Database", r"Database/", ["Network/HTTP", "JSON"]),
    ("Network/Protocol", r"Network/Protocol/", ["Database"]),
    ("Classes/Frame", r"Classes/Frame/", ["Network/Protocol"]),
    ("Classes/OrderStore", r"Classes/OrderStore/", ["Classes/Frame"]),
    ("Classes/Library", r"Classes/Library/", ["Classes/Frame"]),
    ("Classes/Login", r"Classes/Login/", ["Classes/Frame"]),
    ("Classes/Sync", r"Classes/Sync/", ["Classes/Frame"]),
    ("Classes/Customer", r"Classes/Customer/", ["Classes/OrderStore"]),
    ("Classes/Catalog", r"Classes/Catalog/", ["Classes/Library", "Classes/OrderStore"]),
    ("Classes/QuoteOrder", r"Classes/QuoteOrder/", ["Classes/Catalog", "Classes/Customer"]),
    ("App", r"App/", None),  # builds on every layer
]
PLATFORM = [name for name, _, _ in LAYERS if name.startswith("Platform/")]

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def layer_of(path):
    for name, pattern, _ in LAYERS:
        if re.match(pattern, path):
            return name
    return None


def allowed_layers():
    direct = {name: (None if deps is None else [d for dep in deps for d in (PLATFORM if dep == "Platform" else [dep])])
              for name, _, deps in LAYERS}
    everything = [name for name, _, _ in LAYERS]
    allowed = {}

    def below(name, seen):
        deps = direct[name]
        if deps is None:
            return set(everything)
        out = set()
        for dep in deps:
            if dep in seen:
                raise SystemExit(f"check-includes: the layer list has a cycle through {dep}")
            out.add(dep)
            out |= below(dep, seen | {dep})
        return out

    for name in everything:
        allowed[name] = below(name, {name}) | {name}
    return allowed


def resolve(root, including, target, angled):
    """The include's path from the root: as written, or (for "...") relative to the including file.
    Either way ".." is folded first, so "Database/../Classes/..." names the layer it reaches."""
    written = os.path.normpath(target)
    if angled or (layer_of(written) is not None and os.path.exists(os.path.join(root, written))):
        return written
    beside = os.path.normpath(os.path.join(os.path.dirname(including), target))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return written


# Folders beside the system's code that it must never build on: the tests and the tools may include
# the product, never the other way.
NOT_PRODUCT = ("tests/", "tools/", "bench/", "fuzz/")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    allowed = allowed_layers()
    faults = []
    for top in ("Platform", "Network", "JSON", "Database", "Classes", "App"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, file), root)
                own = layer_of(path)
                if own is None:
                    faults.append(f"{path}:1: the file belongs to no layer; add its folder to tools/check-includes.py")
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        written = match.group(1) or match.group(2)
                        target = resolve(root, path, written, match.group(2) is not None)
                        other = layer_of(target)
                        if target.startswith(NOT_PRODUCT):
                            faults.append(f"{path}:{number}: {own} may not include {written} (not product code)")
                        elif other is not None and other not in allowed[own]:
                            faults.append(f"{path}:{number}: {own} may not include {written} ({other})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-includes: includes against the layer order (see the top of {os.path.relpath(__file__, root)})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
