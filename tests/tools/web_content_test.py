#!/usr/bin/env python3
"""The content as the web download packs it plays exactly as the shipped content.

    web_content_test.py SOURCE_DIR DRELK_BINARY

Packs the shipped content with tools/web_content.py, then runs the real game's built-in player
on both with one seed and compares the whole trace; a file the packer cannot keep the same (a
key given twice in one object) is refused with the file and the key named.
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE, DRELK = sys.argv[1], sys.argv[2]
TOOL = os.path.join(SOURCE, "tools/web_content.py")


def pack(src, out):
    return subprocess.run([sys.executable, TOOL, src, out], capture_output=True, text=True)


class PackedContent(unittest.TestCase):
    def test_the_packed_content_plays_the_same_run(self):
        with tempfile.TemporaryDirectory() as tmp:
            packed = os.path.join(tmp, "content")
            run = pack(os.path.join(SOURCE, "content"), packed)
            self.assertEqual(run.returncode, 0, run.stderr)
            traces = []
            for content in (os.path.join(SOURCE, "content"), packed):
                data = tempfile.mkdtemp(dir=tmp)
                game = subprocess.run([DRELK, "--headless", "--autoplay", "--seed", "7", "--seconds", "12", "--trace",
                                       "--data-dir", data, "--content", content],
                                      capture_output=True, text=True, timeout=120)
                self.assertEqual(game.returncode, 0, game.stderr[-2000:])
                traces.append(game.stdout)
            self.assertIn('"ev":"analytics"', traces[0], "the run reached the game")
            self.assertEqual(traces[0], traces[1], "the packed content plays differently")
            # Smaller: the layout whitespace is gone.
            size = lambda d: sum(os.path.getsize(os.path.join(f, n)) for f, _, ns in os.walk(d) for n in ns)
            self.assertLess(size(packed), size(os.path.join(SOURCE, "content")) // 2)

    def test_a_file_the_packer_cannot_keep_the_same_is_refused_by_name(self):
        cases = [
            ("a key twice", '{"a": {"speed": 1, "speed": 2}}', 'the key "speed" is given twice'),
            ("not JSON", '{"a": ', "not JSON"),
        ]
        for name, text, says in cases:
            with self.subTest(case=name), tempfile.TemporaryDirectory() as tmp:
                src = os.path.join(tmp, "src")
                os.makedirs(os.path.join(src, "templates"))
                with open(os.path.join(src, "templates", "broken.json"), "w") as f:
                    f.write(text)
                run = pack(src, os.path.join(tmp, "out"))
                self.assertNotEqual(run.returncode, 0)
                self.assertIn("templates/broken.json", run.stderr)
                self.assertIn(says, run.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
