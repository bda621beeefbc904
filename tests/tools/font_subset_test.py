#!/usr/bin/env python3
"""The web download's cut fonts draw the shipped game exactly as the whole fonts do.

    font_subset_test.py SOURCE_DIR DRELK_BINARY

Cuts the shipped fonts with tools/font_subset.py, then has the real game draw its screens (the
menu, the shop's prices and labels, a run's HUD) from the shipped content twice, once with the
whole fonts and once with the cut ones, and compares the pictures byte for byte. A character the
cut leaves out falls back to the font's empty glyph (the atlas draws "?"), and the cut keeps the
fallback range for texts the content does not hold.
"""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, DRELK = sys.argv[1], sys.argv[2]
FONTS = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf"]
# Each screen: a name and an input script (see app/script.h).
SCREENS = [
    ("menu", ""),
    ("shop", '{"t":0.8,"click":"ShopButton"}\n'),
    ("run", '{"t":0.6,"pointer":"down","x":270,"y":300}\n{"t":0.9,"pointer":"move","x":300,"y":320}\n'),
]


def freetype_index(path, characters):
    """The glyph number FreeType finds for each character in the font file at `path`."""
    ft = ctypes.CDLL(ctypes.util.find_library("freetype") or "libfreetype.so.6")
    library, face = ctypes.c_void_p(), ctypes.c_void_p()
    assert ft.FT_Init_FreeType(ctypes.byref(library)) == 0
    assert ft.FT_New_Face(library, path.encode(), 0, ctypes.byref(face)) == 0, f"FreeType cannot open {path}"
    found = {c: ft.FT_Get_Char_Index(face, ord(c)) for c in characters}
    ft.FT_Done_Face(face)
    ft.FT_Done_FreeType(library)
    return found


class CutFonts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = cls.tmp.name
        cls.cut = os.path.join(root, "fonts")
        subprocess.run([sys.executable, os.path.join(SOURCE, "tools/font_subset.py"), "--content",
                        os.path.join(SOURCE, "content"), "--source", os.path.join(SOURCE, "game"), "--out", cls.cut] +
                       [os.path.join(SOURCE, "content/fonts", f) for f in FONTS], check=True, capture_output=True)
        # The shipped content with the cut fonts in the place of the whole ones.
        cls.content = os.path.join(root, "content")
        shutil.copytree(os.path.join(SOURCE, "content"), cls.content)
        for f in FONTS:
            shutil.copyfile(os.path.join(cls.cut, f), os.path.join(cls.content, "fonts", f))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def shot(self, content, name, script):
        root = self.tmp.name
        tag = ("cut-" if content == self.content else "whole-") + name
        data = os.path.join(root, "data-" + tag)
        os.makedirs(data)
        png = os.path.join(root, tag + ".png")
        args = [DRELK, "--headless", "--seed", "3", "--size", "540x960", "--seconds", "1.4", "--data-dir", data,
                "--content", content, "--screenshot", png]
        if script:
            path = os.path.join(root, name + ".jsonl")
            with open(path, "w") as f:
                f.write(script)
            args += ["--script", path]
        run = subprocess.run(args, capture_output=True, text=True, timeout=60)
        self.assertEqual(run.returncode, 0, f"{' '.join(args)}:\n{run.stderr[-2000:]}")
        with open(png, "rb") as f:
            return f.read()

    def test_the_game_draws_its_screens_the_same_with_the_cut_fonts(self):
        whole = os.path.join(SOURCE, "content")
        for name, script in SCREENS:
            with self.subTest(screen=name):
                self.assertEqual(self.shot(whole, name, script), self.shot(self.content, name, script),
                                 f"the {name} screen differs with the cut fonts")

    def test_the_cut_keeps_the_fallback_and_drops_the_rest(self):
        # Kept: the content's texts and the Latin-1 fallback; dropped: scripts the game never shows.
        cases = [("A", True), ("0", True), ("é", True), ("ß", True), ("€", True), ("…", True),
                 ("Ж", False), ("א", False), ("∑", False)]
        for font in FONTS:
            whole = freetype_index(os.path.join(SOURCE, "content/fonts", font), [c for c, _ in cases])
            cut = freetype_index(os.path.join(self.cut, font), [c for c, _ in cases])
            for c, kept in cases:
                with self.subTest(font=font, character=c):
                    self.assertNotEqual(whole[c], 0, f"the whole {font} has {c!r}")
                    # Kept glyphs keep their numbers, so hinting programs and metrics still match.
                    self.assertEqual(cut[c], whole[c] if kept else 0)

    def test_the_cut_fonts_are_a_fraction_of_the_whole(self):
        for font in FONTS:
            with self.subTest(font=font):
                whole = os.path.getsize(os.path.join(SOURCE, "content/fonts", font))
                self.assertLess(os.path.getsize(os.path.join(self.cut, font)), whole // 4)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
