#!/usr/bin/env python3
"""The library check on small built trees: libraries whose calls go down pass; a call up or sideways
through a declaration written by hand, which no include shows, fails naming the library and symbol."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-library-layers.py")
CC = shutil.which("cc") or shutil.which("gcc")

# Each library: its C source. Calls go down the layers only.
CLEAN = {
    "libPlatformFoundation.a": "int foundation_value(void) { return 1; }\n",
    "libPlatformCoreGraphics.a": "int foundation_value(void);\nint draw(void) { return foundation_value(); }\n",
    "libPlatformUIKit.a": "int draw(void);\nint show(void) { return draw(); }\n",
    "libCorvelleHTTP.a": "int foundation_value(void);\nint fetch(void) { return foundation_value(); }\n",
    "libCorvelleDatabase.a": "int fetch(void);\nint store(void) { return fetch() + 1; }\n",
    "libCorvelleFrame.a": "int store(void);\nint show(void);\nint frame_helper(void) { return store() + show(); }\n",
    "libCorvelleCustomer.a": "int frame_helper(void);\nint customers(void) { return frame_helper(); }\n",
    "libCorvelleCatalog.a": "int frame_helper(void);\nint catalog(void) { return frame_helper(); }\n",
}

# Each case replaces one library's source; None means the check passes.
CASES = [
    ("the data layer calls the frame through its own declaration", "libCorvelleDatabase.a",
     "int fetch(void);\nint frame_helper(void);\nint store(void) { return fetch() + frame_helper(); }\n",
     ("libCorvelleDatabase.a", "frame_helper", "libCorvelleFrame.a")),
    ("Foundation calls UIKit", "libPlatformFoundation.a",
     "int show(void);\nint foundation_value(void) { return 1; }\nint up(void) { return show(); }\n",
     ("libPlatformFoundation.a", "show", "libPlatformUIKit.a")),
    ("the catalogue calls the customers beside it", "libCorvelleCatalog.a",
     "int frame_helper(void);\nint customers(void);\nint catalog(void) { return frame_helper() + customers(); }\n",
     ("libCorvelleCatalog.a", "customers", "libCorvelleCustomer.a")),
    ("a call into the C library is not ours to check", "libCorvelleDatabase.a",
     "#include <string.h>\nint fetch(void);\nint store(void) { return fetch() + (int)strlen(\"x\"); }\n", None),
]


def build(root, tree):
    for name, text in tree.items():
        source = os.path.join(root, name + ".c")
        with open(source, "w", encoding="utf-8") as out:
            out.write(text)
        folder = os.path.join(root, "lib" if name.startswith("libPlatform") else "")
        os.makedirs(folder, exist_ok=True)
        objects = os.path.join(root, name + ".o")
        subprocess.run([CC, "-c", "-o", objects, source], check=True)
        subprocess.run(["ar", "rcs", os.path.join(folder, name), objects], check=True)


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        build(root, tree)
        return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


@unittest.skipIf(CC is None, "no C compiler")
class CheckLibraryLayersTest(unittest.TestCase):
    def test_the_clean_tree_passes(self):
        result = run(CLEAN)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_cases(self):
        for name, library, text, fault in CASES:
            with self.subTest(name):
                result = run({**CLEAN, library: text})
                if fault is None:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    continue
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                lines = [line for line in result.stdout.splitlines() if line.startswith(fault[0] + ":")]
                self.assertEqual(len(lines), 1, result.stdout)
                self.assertIn(f" {fault[1]} ", lines[0])
                self.assertTrue(lines[0].endswith(fault[2]), lines[0])

    def test_an_empty_folder_is_an_error_not_a_pass(self):
        with tempfile.TemporaryDirectory() as root:
            result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
