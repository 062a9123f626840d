#!/usr/bin/env python3
"""Fails when a built library uses a symbol that only a layer above it, or beside it, defines.

    tools/check-library-layers.py BUILD_DIR

The include check (tools/check-includes.py) sees what a file includes; it cannot see a call made
through a declaration written by hand, or one the linker lets pass because a higher layer already
pulled the object in. This check reads the built libraries themselves with nm (the static ones, and
the web engine's module, which the web view loads at run time): for each layer's library, every
symbol it leaves undefined and some library of ours defines must be defined in that library or in a
layer it builds on, by the order of tools/check-includes.py (Platform's inner order included). The
composition root's library (libCorvelleApp.a) is read too: it may use every layer, and no layer may
use it. Symbols no library of ours defines (the C++ and system libraries') are not ours to check.
Prints each offending library, symbol and the library that defines it, and fails when a layer's
library is missing from the build (naming each one), since an unread library hides its calls.

What it cannot see: a call through a pointer or a slot filled at run time (the service slots are
meant for that); code a header defines inline or as a template, which every user compiles into its
own objects as a weak copy, so it belongs to no one layer; and the programs, tests, benchmarks and
fuzz targets, which are not layers and may use anything.
"""

import importlib.util
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def load_layers():
    spec = importlib.util.spec_from_file_location("check_includes", os.path.join(HERE, "check-includes.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.LAYERS, module.allowed_layers()


def archive_name(layer):
    """The library cmake/Subsystems.cmake and Platform/CMakeLists.txt make of a layer."""
    if layer == "Platform/WebEngine":
        return "corvelle-web-engine.so"  # a module the web view loads at run time, not linked in
    if layer.startswith("Platform/"):
        return "libPlatform" + layer.split("/", 1)[1] + ".a"
    if layer == "App":
        return "libCorvelleApp.a"  # the composition root, which may use every layer
    return "libCorvelle" + layer.rsplit("/", 1)[-1] + ".a"


def find_archives(build):
    found = {}
    for folder, dirs, files in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "_deps")]
        for file in files:
            if file.endswith(".a") or file.endswith(".so"):
                found.setdefault(file, os.path.join(folder, file))
    return found


def symbols(paths):
    """{path: (defined, undefined)} of the libraries, C++ names left mangled so overloads stay apart.
    One nm reads every archive, and one the shared modules, whose calls out are in their dynamic
    symbol table; each line names its file ("lib.a[member.o]: name type ...")."""
    tables = {path: (set(), set()) for path in paths}
    for dynamic in (False, True):
        chosen = [path for path in paths if path.endswith(".so") == dynamic]
        if not chosen:
            continue
        out = subprocess.run(["nm", "-A", "-g", "-P", *(["-D"] if dynamic else []), *chosen], capture_output=True,
                             text=True, check=True)
        for line in out.stdout.splitlines():
            where, _, rest = line.partition(": ")
            parts = rest.split()
            if len(parts) < 2:
                continue
            path = where.split("[", 1)[0] if not dynamic else where
            defined, undefined = tables[path]
            (undefined if parts[1] in ("U", "w", "v") else defined).add(parts[0])
    return {path: (defined, undefined - defined) for path, (defined, undefined) in tables.items()}


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    build = sys.argv[1]
    layers, allowed = load_layers()
    archives = find_archives(build)
    present = {}
    missing = []
    for layer, _, _ in layers:
        name = archive_name(layer)
        if name in archives:
            present[layer] = archives[name]
        else:
            missing.append(f"{layer} ({name})")
    if missing:
        print(f"check-library-layers: under {build} no library for " + ", ".join(missing)
              + "; build them first", file=sys.stderr)
        return 2
    by_path = symbols(list(present.values()))
    tables = {layer: by_path[path] for layer, path in present.items()}
    definers = {}
    for layer, (defined, _) in tables.items():
        for name in defined:
            definers.setdefault(name, set()).add(layer)
    faults = []
    for layer, (_, undefined) in tables.items():
        for name in sorted(undefined):
            where = definers.get(name)
            if not where or where & allowed[layer]:
                continue
            faults.append(f"{os.path.basename(present[layer])}: {name} is defined only above or beside it, in "
                          + ", ".join(sorted(os.path.basename(present[other]) for other in where)))
    if faults:
        # Readable names for people; the check itself compares the mangled ones.
        demangled = subprocess.run(["c++filt"], input="\n".join(faults), capture_output=True, text=True)
        if demangled.returncode == 0:
            faults = demangled.stdout.splitlines()
    for fault in faults:
        print(fault)
    if faults:
        print("check-library-layers: calls against the layer order (see the top of tools/check-includes.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
