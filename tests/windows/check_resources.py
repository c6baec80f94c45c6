"""Reads the resources back from the built quorvalin.scr: the sprite sheet
that the display loads by name, the saver's name that the system's saver list
shows, and the version block of its file properties.

    check_resources.py --scr quorvalin.scr --bitmap res/quorvalin.bmp
"""

import argparse
import sys
import unittest

import pe_resources as pe

SHEET_RESOURCE_SIZE = 326_648   # header 40 + colour table 1,024 + 684 x 476 pixels
BITMAP_FILE_HEADER_SIZE = 14
RT_NAMES = {1: "CURSOR", 2: "BITMAP", 3: "ICON", 4: "MENU", 5: "DIALOG", 6: "STRING", 14: "GROUP_ICON",
            16: "VERSION", 24: "MANIFEST"}

options = None


def describe(resources):
    return ", ".join(f"{RT_NAMES.get(kind, kind)}/{name!r}/{language:#x} ({len(data)} bytes)"
                     for (kind, name, language), data in sorted(resources.items(), key=str))


class SaverResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(options.scr, "rb") as f:
            cls.resources = pe.PeFile(f.read()).resources()
        print("resources:", describe(cls.resources))

    def test_module_holds_only_the_sheet_the_name_and_the_version(self):
        # The window class asks the module for an icon and names a menu; the
        # saver relies on finding neither, so the module must hold none.
        kinds = sorted({kind for kind, _, _ in self.resources})
        self.assertEqual(kinds, [pe.RT_BITMAP, pe.RT_STRING, pe.RT_VERSION], describe(self.resources))

    def test_sprite_sheet_is_the_bitmap_named_quorvalin(self):
        sheets = [data for (kind, name, _), data in self.resources.items()
                  if kind == pe.RT_BITMAP and name == "QUORVALIN"]
        self.assertEqual(len(sheets), 1, describe(self.resources))
        self.assertEqual(len(sheets[0]), SHEET_RESOURCE_SIZE)
        # Stored as the platform stores a bitmap resource: the file less its
        # 14-byte file header, so the bytes are the committed sheet's.
        with open(options.bitmap, "rb") as f:
            sheet_file = f.read()
        self.assertEqual(sheet_file[:2], b"BM")
        self.assertTrue(sheets[0] == sheet_file[BITMAP_FILE_HEADER_SIZE:],
                        "the resource differs from res/quorvalin.bmp less its file header")

    def test_saver_name_is_string_1(self):
        names = pe.string_resource(self.resources, 1)
        self.assertTrue(names, "no string table holds string 1")
        for language, text in names.items():
            with self.subTest(language=hex(language)):
                self.assertEqual(text, "Quorvalin")
                self.assertLess(len(text), 25)

    def test_version_block_names_quorvalin_1_2(self):
        blocks = [data for (kind, _, _), data in self.resources.items() if kind == pe.RT_VERSION]
        self.assertEqual(len(blocks), 1, describe(self.resources))
        info = pe.version_info(blocks[0])
        fixed = info["fixed"]
        self.assertEqual(fixed["file_version"], (1, 2, 0, 0))
        self.assertEqual(fixed["product_version"], (1, 2, 0, 0))
        self.assertEqual(fixed["file_type"], 1, "VFT_APP")
        self.assertEqual(fixed["file_os"], 4, "VOS__WINDOWS32")
        self.assertEqual(fixed["flags"], 0, "a release build carries no debug or pre-release flag")

        self.assertEqual(len(info["strings"]), 1, info["strings"])
        (table_key, strings), = info["strings"].items()
        expected = {
            "ProductName": "Quorvalin",
            "FileDescription": "Quorvalin Screen Saver",
            "FileVersion": "1.2",
            "ProductVersion": "1.2",
            "OriginalFilename": "quorvalin.scr",
        }
        for name, text in expected.items():
            with self.subTest(name=name):
                self.assertEqual(strings.get(name), text)
        for name in ("CompanyName", "LegalCopyright", "InternalName"):
            with self.subTest(name=name):
                self.assertTrue(strings.get(name), f"{name} is missing or empty")
        # Explorer picks the string table through the translation list.
        language, codepage = int(table_key[:4], 16), int(table_key[4:], 16)
        self.assertIn((language, codepage), info["translations"])


def main():
    global options
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--scr", required=True)
    parser.add_argument("--bitmap", required=True)
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
