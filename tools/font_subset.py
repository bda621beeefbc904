#!/usr/bin/env python3
"""Cuts the game's TrueType fonts down to the characters it shows, for the web download.

    font_subset.py --content DIR [--source DIR ...] --out DIR FONT.ttf [FONT.ttf ...]

The characters kept: every character of every string in the content's JSON files, every
non-ASCII character in the game's source files (texts the code puts together), and as the
fallback for whatever else a text may hold (numbers, names, a word added later) the whole of
printable Latin-1 and the common typographic marks. A character outside all of these has no
glyph in the subset: the glyph atlas draws it as "?", as it does for any font.

The glyphs kept are byte for byte the original outlines and hinting programs, under their
original glyph numbers, with the font's own programs and tables around them: a kept character
rasterises exactly as with the whole font (FreeType, hinted, and stb_truetype alike). Dropped
glyphs become empty, the character map lists only the kept characters, and the tables a glyph
atlas never reads (glyph names, substitution, positioning, kerning) are left out.

`--list` prints the kept characters instead of writing fonts (to see what the content needs).
"""
import argparse
import json
import os
import struct
import sys

# Printable ASCII and Latin-1, and the marks texts use beyond them: dashes, quotes, the
# ellipsis, bullets, the euro and trade marks, arrows, the minus and the multiplication cross.
FALLBACK = (set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) |
            set(range(0x2010, 0x2028)) | set(range(0x2030, 0x203B)) |
            {0x20AC, 0x2122, 0x2190, 0x2191, 0x2192, 0x2193, 0x2212, 0x221E, 0x2605, 0x2606,
             0x2713, 0x2715, 0xFFFD})
# Tables a glyph atlas never reads; each is sizeable in a font with thousands of glyphs.
DROPPED = {b"GSUB", b"GPOS", b"GDEF", b"kern", b"FFTM", b"DSIG", b"post", b"cmap", b"glyf", b"loca"}
SOURCE_SUFFIXES = (".cpp", ".h", ".json")


def content_characters(content_dir):
    """Every character of every string (keys and values) in the content's JSON files."""
    chars = set()

    def walk(value):
        if isinstance(value, str):
            chars.update(ord(c) for c in value)
        elif isinstance(value, dict):
            for k, v in value.items():
                chars.update(ord(c) for c in k)
                walk(v)
        elif isinstance(value, list):
            for v in value:
                walk(v)

    for folder, _, files in sorted(os.walk(content_dir)):
        for name in sorted(files):
            if not name.endswith(".json"):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                try:
                    walk(json.load(f))
                except json.JSONDecodeError as e:
                    sys.exit(f"font_subset: {path}: not JSON ({e})")
    return chars


def source_characters(source_dir):
    """The non-ASCII characters of the game's source files."""
    chars = set()
    for folder, _, files in sorted(os.walk(source_dir)):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                with open(os.path.join(folder, name), encoding="utf-8", errors="ignore") as f:
                    chars.update(ord(c) for c in f.read() if ord(c) > 0x7F)
    return chars


class Font:
    def __init__(self, data, path):
        self.path = path
        self.data = data
        version, count = struct.unpack(">IH", data[:6])
        if version not in (0x00010000, 0x74727565):
            raise ValueError(f"{path}: not a TrueType font")
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            self.tables[tag] = data[offset:offset + length]
        for tag in (b"head", b"maxp", b"hhea", b"hmtx", b"cmap", b"loca", b"glyf"):
            if tag not in self.tables:
                raise ValueError(f"{path}: no '{tag.decode()}' table (only TrueType outlines are cut)")
        self.long_loca = struct.unpack(">h", self.tables[b"head"][50:52])[0] == 1
        self.glyphs = struct.unpack(">H", self.tables[b"maxp"][4:6])[0]
        self.metrics = struct.unpack(">H", self.tables[b"hhea"][34:36])[0]
        loca = self.tables[b"loca"]
        if self.long_loca:
            self.loca = list(struct.unpack(f">{self.glyphs + 1}I", loca[:4 * (self.glyphs + 1)]))
        else:
            self.loca = [2 * x for x in struct.unpack(f">{self.glyphs + 1}H", loca[:2 * (self.glyphs + 1)])]

    def glyph(self, gid):
        return self.tables[b"glyf"][self.loca[gid]:self.loca[gid + 1]]

    def character_map(self):
        """character -> glyph from the Unicode subtables (formats 4 and 12)."""
        cmap = self.tables[b"cmap"]
        out = {}
        count = struct.unpack(">H", cmap[2:4])[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
            if not (platform == 0 or (platform == 3 and encoding in (1, 10))):
                continue
            fmt = struct.unpack(">H", cmap[offset:offset + 2])[0]
            if fmt == 4:
                segs = struct.unpack(">H", cmap[offset + 6:offset + 8])[0] // 2
                base = offset + 14
                ends = struct.unpack(f">{segs}H", cmap[base:base + 2 * segs])
                starts = struct.unpack(f">{segs}H", cmap[base + 2 * segs + 2:base + 4 * segs + 2])
                deltas = struct.unpack(f">{segs}h", cmap[base + 4 * segs + 2:base + 6 * segs + 2])
                range_at = base + 6 * segs + 2
                ranges = struct.unpack(f">{segs}H", cmap[range_at:range_at + 2 * segs])
                for s in range(segs):
                    for c in range(starts[s], ends[s] + 1):
                        if c == 0xFFFF:
                            continue
                        if ranges[s] == 0:
                            g = (c + deltas[s]) & 0xFFFF
                        else:
                            at = range_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                            g = struct.unpack(">H", cmap[at:at + 2])[0]
                            if g:
                                g = (g + deltas[s]) & 0xFFFF
                        if g:
                            out.setdefault(c, g)
            elif fmt == 12:
                groups = struct.unpack(">I", cmap[offset + 12:offset + 16])[0]
                for k in range(groups):
                    start, end, first = struct.unpack(">III", cmap[offset + 16 + 12 * k:offset + 28 + 12 * k])
                    for c in range(start, end + 1):
                        out.setdefault(c, first + c - start)
        return out

    def components(self, gid):
        """The glyphs a composite glyph is built of (none for a simple one)."""
        g = self.glyph(gid)
        if len(g) < 10 or struct.unpack(">h", g[:2])[0] >= 0:
            return []
        out, at = [], 10
        while True:
            flags, component = struct.unpack(">HH", g[at:at + 4])
            out.append(component)
            at += 4 + (4 if flags & 0x0001 else 2)
            if flags & 0x0008:
                at += 2
            elif flags & 0x0040:
                at += 4
            elif flags & 0x0080:
                at += 8
            if not flags & 0x0020:
                return out


def format4(mapping):
    """A format 4 character map subtable for characters of the basic plane."""
    chars = sorted(c for c in mapping if c < 0xFFFF)
    segments = []  # [start, end, delta]: runs whose glyphs follow their characters
    for c in chars:
        delta = (mapping[c] - c) & 0xFFFF
        if segments and segments[-1][1] == c - 1 and segments[-1][2] == delta:
            segments[-1][1] = c
        else:
            segments.append([c, c, delta])
    segments.append([0xFFFF, 0xFFFF, 1])
    n = len(segments)
    search = 2
    while search * 2 <= n:
        search *= 2
    entry = search.bit_length() - 2
    body = struct.pack(">HHHH", 2 * n, 2 * search, entry, 2 * n - 2 * search)
    body += struct.pack(f">{n}H", *(s[1] for s in segments)) + b"\0\0"
    body += struct.pack(f">{n}H", *(s[0] for s in segments))
    body += struct.pack(f">{n}H", *(s[2] for s in segments))
    body += struct.pack(f">{n}H", *([0] * n))
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def format12(mapping):
    groups = []
    for c in sorted(mapping):
        if groups and groups[-1][1] == c - 1 and groups[-1][2] + (c - groups[-1][0]) == mapping[c]:
            groups[-1][1] = c
        else:
            groups.append([c, c, mapping[c]])
    body = b"".join(struct.pack(">III", *g) for g in groups)
    return struct.pack(">HHIII", 12, 0, 16 + len(body), 0, len(groups)) + body


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def subset(font, wanted):
    cmap = font.character_map()
    mapping = {c: cmap[c] for c in sorted(wanted) if c in cmap}
    keep = {0}
    todo = list(mapping.values())
    while todo:
        gid = todo.pop()
        if gid in keep or gid >= font.glyphs:
            continue
        keep.add(gid)
        todo.extend(font.components(gid))

    glyf, loca = bytearray(), []
    for gid in range(font.glyphs):
        loca.append(len(glyf))
        if gid in keep:
            glyf += font.glyph(gid)
            glyf += b"\0" * (-len(glyf) % 4)
    loca.append(len(glyf))
    tables = {tag: data for tag, data in font.tables.items() if tag not in DROPPED}
    tables[b"glyf"] = bytes(glyf)
    if font.long_loca:
        tables[b"loca"] = struct.pack(f">{len(loca)}I", *loca)
    else:
        tables[b"loca"] = struct.pack(f">{len(loca)}H", *(x // 2 for x in loca))
    # Metrics of dropped glyphs read as zero (they compress to nothing).
    hmtx = bytearray(font.tables[b"hmtx"])
    for gid in range(font.glyphs):
        if gid in keep:
            continue
        at = 4 * gid if gid < font.metrics else 4 * font.metrics + 2 * (gid - font.metrics)
        size = 4 if gid < font.metrics else 2
        hmtx[at:at + size] = b"\0" * size
    tables[b"hmtx"] = bytes(hmtx)
    # A Unicode map, and the same one under the Windows platform ids.
    sub4 = format4(mapping)
    if any(c >= 0xFFFF for c in mapping):
        sub12 = format12(mapping)
        head = struct.pack(">HH", 0, 4) + struct.pack(">HHI", 0, 3, 36) + struct.pack(">HHI", 3, 1, 36)
        head += struct.pack(">HHI", 3, 10, 36 + len(sub4)) + struct.pack(">HHI", 0, 4, 36 + len(sub4))
        tables[b"cmap"] = head + sub4 + sub12
    else:
        tables[b"cmap"] = struct.pack(">HH", 0, 2) + struct.pack(">HHI", 0, 3, 20) + struct.pack(">HHI", 3, 1, 20) + sub4
    # Glyph names go: a format 3 "post" keeps the table's metrics only.
    post = font.tables.get(b"post")
    if post:
        tables[b"post"] = struct.pack(">I", 0x00030000) + post[4:32]
    head = bytearray(tables[b"head"])
    head[8:12] = b"\0\0\0\0"
    tables[b"head"] = bytes(head)
    return write_sfnt(tables), mapping, keep


def write_sfnt(tables):
    tags = sorted(tables)
    n = len(tags)
    search = 1
    while search * 2 <= n:
        search *= 2
    out = bytearray(struct.pack(">IHHHH", 0x00010000, n, 16 * search, search.bit_length() - 1, 16 * (n - search)))
    offset = 12 + 16 * n
    body = bytearray()
    for tag in tags:
        data = tables[tag]
        out += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    out += body
    # The whole file sums to the magic number once head's adjustment is in.
    head_at = 12 + 16 * n + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[:tags.index(b"head")])
    adjust = (0xB1B0AFBA - checksum(bytes(out))) & 0xFFFFFFFF
    out[head_at + 8:head_at + 12] = struct.pack(">I", adjust)
    return bytes(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--content", required=True, help="the content folder whose strings are shown")
    parser.add_argument("--source", action="append", default=[], help="a source folder whose texts are shown")
    parser.add_argument("--out", help="the folder the cut fonts are written to (same file names)")
    parser.add_argument("--list", action="store_true", help="print the kept characters")
    parser.add_argument("fonts", nargs="+")
    args = parser.parse_args()
    wanted = content_characters(args.content) | FALLBACK
    for folder in args.source:
        wanted |= source_characters(folder)
    wanted = {c for c in wanted if c >= 0x20 and not 0xD800 <= c < 0xE000}
    if args.list:
        print("".join(chr(c) for c in sorted(wanted)))
        return
    if not args.out:
        parser.error("--out is needed to write fonts")
    os.makedirs(args.out, exist_ok=True)
    for path in args.fonts:
        with open(path, "rb") as f:
            data = f.read()
        try:
            font = Font(data, path)
        except (ValueError, struct.error) as e:
            sys.exit(f"font_subset: {e}")
        cut, mapping, keep = subset(font, wanted)
        missing = sorted(c for c in content_characters(args.content) if c >= 0x20 and c not in mapping)
        if missing:
            print(f"font_subset: {os.path.basename(path)} has no glyph for {''.join(chr(c) for c in missing)!r}"
                  " (shown as '?')", file=sys.stderr)
        target = os.path.join(args.out, os.path.basename(path))
        with open(target + ".part", "wb") as f:
            f.write(cut)
        os.replace(target + ".part", target)
        print(f"font_subset: {target}: {len(mapping)} characters, {len(keep)} of {font.glyphs} glyphs, "
              f"{len(cut)} of {len(data)} bytes")


if __name__ == "__main__":
    main()
