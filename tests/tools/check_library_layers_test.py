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

# Each library: its C source. Calls go down the layers only; the layers with nothing to say here
# still have a library, since the check refuses a build that misses one.
CLEAN = {
    "libPlatformFoundation.a": "int foundation_value(void) { return 1; }\n",
    "libPlatformCoreGraphics.a": "int foundation_value(void);\nint draw(void) { return foundation_value(); }\n",
    "libPlatformCoreText.a": "int draw(void);\nint lay_out(void) { return draw(); }\n",
    "libPlatformImageIO.a": "int draw(void);\nint decode(void) { return draw(); }\n",
    "libPlatformQuartzCore.a": "int draw(void);\nint animate(void) { return draw(); }\n",
    "libPlatformCFNetwork.a": "int foundation_value(void);\nint stream(void) { return foundation_value(); }\n",
    "libPlatformSystemConfiguration.a": "int reachable(void) { return 1; }\n",
    "corvelle-web-engine.so": "int foundation_value(void);\nint web_page(void) { return 2; }\n",
    "libPlatformUIKit.a": "int draw(void);\nint show(void) { return draw(); }\n",
    "libCorvelleHTTP.a": "int foundation_value(void);\nint fetch(void) { return foundation_value(); }\n",
    "libCorvelleJSON.a": "int parse(void) { return 3; }\n",
    "libCorvelleDatabase.a": "int fetch(void);\nint store(void) { return fetch() + 1; }\n",
    "libCorvelleProtocol.a": "int store(void);\nint sync_run(void) { return store(); }\n",
    "libCorvelleFrame.a": "int store(void);\nint show(void);\nint frame_helper(void) { return store() + show(); }\n",
    "libCorvelleOrderStore.a": "int frame_helper(void);\nint orders(void) { return frame_helper(); }\n",
    "libCorvelleLibrary.a": "int frame_helper(void);\nint library(void) { return frame_helper(); }\n",
    "libCorvelleLogin.a": "int frame_helper(void);\nint login(void) { return frame_helper(); }\n",
    "libCorvelleSync.a": "int frame_helper(void);\nint sync_screen(void) { return frame_helper(); }\n",
    "libCorvelleCustomer.a": "int frame_helper(void);\nint customers(void) { return frame_helper(); }\n",
    "libCorvelleCatalog.a": "int frame_helper(void);\nint catalog(void) { return frame_helper(); }\n",
    "libCorvelleQuoteOrder.a": "int catalog(void);\nint customers(void);\nint editor(void) { return catalog() + customers(); }\n",
    "libCorvelleApp.a": "int editor(void);\nint login(void);\nint compose(void) { return editor() + login(); }\n",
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
    ("the frame calls the composition root", "libCorvelleFrame.a",
     "int store(void);\nint show(void);\nint compose(void);\nint frame_helper(void) { return store() + show() + compose(); }\n",
     ("libCorvelleFrame.a", "compose", "libCorvelleApp.a")),
    ("the web engine's module calls UIKit", "corvelle-web-engine.so",
     "int show(void);\nint web_page(void) { return show(); }\n",
     ("corvelle-web-engine.so", "show", "libPlatformUIKit.a")),
    ("a call into the C library is not ours to check", "libCorvelleDatabase.a",
     "#include <string.h>\nint fetch(void);\nint store(void) { return fetch() + (int)strlen(\"x\"); }\n", None),
]


def library_path(root, name):
    return os.path.join(root, "lib" if name.startswith("libPlatform") else "", name)


def build(root, tree):
    os.makedirs(root, exist_ok=True)
    for name, text in tree.items():
        source = os.path.join(root, name + ".c")
        with open(source, "w", encoding="utf-8") as out:
            out.write(text)
        os.makedirs(os.path.dirname(library_path(root, name)), exist_ok=True)
        if name.endswith(".so"):
            # A module loaded at run time: what it calls stays undefined until then.
            subprocess.run([CC, "-shared", "-fPIC", "-o", library_path(root, name), source], check=True)
            continue
        objects = os.path.join(root, name + ".o")
        subprocess.run([CC, "-c", "-o", objects, source], check=True)
        subprocess.run(["ar", "rcs", library_path(root, name), objects], check=True)


def check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


@unittest.skipIf(CC is None, "no C compiler")
class CheckLibraryLayersTest(unittest.TestCase):
    # The clean tree is built once; each case rebuilds only the library it replaces in a copy.
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.clean = os.path.join(cls.folder.name, "clean")
        build(cls.clean, CLEAN)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def variant(self, change=None, remove=()):
        root = tempfile.mkdtemp(dir=self.folder.name)
        shutil.copytree(self.clean, root, dirs_exist_ok=True)
        for name in remove:
            os.remove(library_path(root, name))
        if change:
            build(root, change)
        return check(root)

    def test_the_clean_tree_passes(self):
        result = check(self.clean)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_cases(self):
        for name, library, text, fault in CASES:
            with self.subTest(name):
                result = self.variant({library: text})
                if fault is None:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    continue
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                lines = [line for line in result.stdout.splitlines() if line.startswith(fault[0] + ":")]
                self.assertEqual(len(lines), 1, result.stdout)
                self.assertIn(f" {fault[1]} ", lines[0])
                self.assertTrue(lines[0].endswith(fault[2]), lines[0])

    def test_a_missing_library_is_an_error_naming_it(self):
        result = self.variant(remove=("libCorvelleApp.a", "libCorvelleSync.a"))
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)
        self.assertIn("libCorvelleApp.a", result.stderr)
        self.assertIn("libCorvelleSync.a", result.stderr)
        self.assertNotIn("libCorvelleFrame.a", result.stderr)

    def test_an_empty_folder_is_an_error_not_a_pass(self):
        with tempfile.TemporaryDirectory() as root:
            result = check(root)
        self.assertEqual(result.returncode, 2, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
