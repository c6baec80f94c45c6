"""Checks the header facts of the built quorvalin.scr, as the cross
toolchain's objdump reads them: a PE32 image for i386, the Windows GUI
subsystem at version 4.0, and imports from the system's own DLLs only.

    check_pe_headers.py --objdump i686-w64-mingw32-objdump --scr quorvalin.scr
"""

import argparse
import re
import subprocess
import sys
import unittest

# What every 32-bit Windows has: the three Win32 parts, DirectDraw, and
# msvcrt, the C runtime the system itself is built on. A static link keeps
# the compiler's runtimes (libgcc, libstdc++, winpthread) inside the file.
SYSTEM_DLLS = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "DDRAW.DLL", "MSVCRT.DLL"}
# What the saver calls: window and input, the stock brush and GDI copies,
# ticks and resources, and DirectDraw itself.
NEEDED_DLLS = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "DDRAW.DLL"}

options = None


class SaverHeaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.private = subprocess.run([options.objdump, "-p", options.scr], check=True,
                                     capture_output=True, text=True).stdout
        cls.file_header = subprocess.run([options.objdump, "-f", options.scr], check=True,
                                         capture_output=True, text=True).stdout

    def field(self, name):
        match = re.search(rf"^{name}\s+(\S+)", self.private, re.MULTILINE)
        self.assertIsNotNone(match, f"objdump -p shows no {name}")
        return match.group(1)

    def test_pe32_for_i386(self):
        self.assertIn("file format pei-i386", self.private)
        self.assertRegex(self.file_header, r"architecture: i386\b")
        self.assertEqual(self.field("Magic"), "010b", "PE32, not PE32+")

    def test_gui_subsystem_version_4_0(self):
        self.assertEqual(int(self.field("Subsystem"), 16), 2, "IMAGE_SUBSYSTEM_WINDOWS_GUI")
        self.assertEqual(self.field("MajorSubsystemVersion"), "4")
        self.assertEqual(self.field("MinorSubsystemVersion"), "0")

    def test_imports_only_system_dlls(self):
        imported = {name.upper() for name in re.findall(r"DLL Name: (\S+)", self.private)}
        print("imports:", ", ".join(sorted(imported)))
        self.assertLessEqual(imported, SYSTEM_DLLS, f"not system DLLs: {sorted(imported - SYSTEM_DLLS)}")
        self.assertLessEqual(NEEDED_DLLS, imported, f"missing: {sorted(NEEDED_DLLS - imported)}")


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--scr", required=True)
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
