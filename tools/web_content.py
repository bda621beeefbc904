#!/usr/bin/env python3
"""Writes the content folder as the web download carries it.

    web_content.py CONTENT_DIR OUT_DIR

The same files with the same values: every JSON file written without its layout whitespace
(the download is smaller and the page parses less), every other file copied as it is. Left out:
the fonts (the download carries them cut to the game's characters, tools/font_subset.py) and the
checkers' allow list. A JSON file that does not parse, or that names one key twice in an object
(two readers could take different values), stops the build with the file and key named.
"""
import json
import os
import shutil
import sys

LEFT_OUT = {os.path.join("fonts", "DejaVuSans.ttf"), os.path.join("fonts", "DejaVuSans-Bold.ttf"), "wiring_allow.txt"}


def no_repeats(path):
    def pairs(items):
        seen = {}
        for key, value in items:
            if key in seen:
                sys.exit(f"web_content: {path}: the key \"{key}\" is given twice in one object")
            seen[key] = value
        return seen
    return pairs


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    src, out = sys.argv[1], sys.argv[2]
    if os.path.isdir(out):
        shutil.rmtree(out)
    for folder, _, files in os.walk(src):
        rel = os.path.relpath(folder, src)
        for name in sorted(files):
            part = os.path.normpath(os.path.join(rel, name))
            if part in LEFT_OUT:
                continue
            target = os.path.join(out, part)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if not name.endswith(".json"):
                shutil.copyfile(os.path.join(folder, name), target)
                continue
            path = os.path.join(src, part)
            with open(path, encoding="utf-8") as f:
                try:
                    value = json.load(f, object_pairs_hook=no_repeats(path))
                except json.JSONDecodeError as e:
                    sys.exit(f"web_content: {path}: not JSON ({e})")
            with open(target, "w", encoding="utf-8") as f:
                json.dump(value, f, ensure_ascii=False, separators=(",", ":"), allow_nan=False)


if __name__ == "__main__":
    main()
