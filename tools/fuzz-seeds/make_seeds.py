#!/usr/bin/env python3
# Writes small seed inputs for the fuzz targets: PNGs of every colour type and depth, and picture elements;
# with --packs, the elements of the compiled resource packs as well.
import gzip
import os
import random
import struct
import sys
import zlib

DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, colour, depth, interlace, rng, palette=None, trns=None):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in (passes if interlace else [(0, 0, 1, 1)]):
        pw, ph = (width - x0 + dx - 1) // dx, (height - y0 + dy - 1) // dy
        if pw and ph:
            rb = (pw * CHANNELS[colour] * depth + 7) // 8
            for _ in range(ph):
                raw += bytes([rng.randrange(5)]) + bytes(rng.randrange(256) for _ in range(rb))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if palette is not None:
        out += chunk(b"PLTE", palette)
    if trns is not None:
        out += chunk(b"tRNS", trns)
    return out + chunk(b"IDAT", zlib.compress(raw, rng.choice((0, 1, 9)))) + chunk(b"IEND", b"")


def main(png_dir, imageext_dir):
    rng = random.Random(7)
    os.makedirs(png_dir, exist_ok=True)
    os.makedirs(imageext_dir, exist_ok=True)
    for colour, depths in DEPTHS.items():
        for depth in depths:
            for interlace in (0, 1):
                palette = bytes(rng.randrange(256) for _ in range(3 * 256)) if colour == 3 else None
                trns = {0: b"\x00\x01", 2: b"\x00\x01\x00\x02\x00\x03", 3: b"\x00\x80"}.get(colour)
                data = png(rng.randrange(1, 12), rng.randrange(1, 12), colour, depth, interlace, rng, palette, trns)
                with open(os.path.join(png_dir, "seed-%d-%d-%d.png" % (colour, depth, interlace)), "wb") as f:
                    f.write(data)
    # Raw-palette elements: header 0x20 | P, C, P*C entries blue green red x, width, height, indices.
    for palettes, colours in ((1, 2), (4, 2), (2, 7)):
        width, height = rng.randrange(1, 9), rng.randrange(1, 9)
        element = bytes([0x20 | palettes, colours]) + bytes(rng.randrange(256) for _ in range(4 * palettes * colours))
        element += struct.pack("<HH", width, height) + bytes(rng.randrange(colours) for _ in range(width * height))
        with open(os.path.join(imageext_dir, "seed-raw-%d-%d" % (palettes, colours)), "wb") as f:
            f.write(element)
    # PNG-coded elements: header P, stream length, palette length, a palette PNG and any further palettes.
    for palettes in (1, 3):
        colours = 4
        palette = bytes(rng.randrange(256) for _ in range(3 * colours))
        stream = png(rng.randrange(1, 9), rng.randrange(1, 9), 3, 2, 0, rng, palette)
        # Palettes after the first are read from the bytes that follow the PLTE data.
        element = bytes([palettes]) + struct.pack("<IH", len(stream), 3 * colours) + stream
        with open(os.path.join(imageext_dir, "seed-png-%d" % palettes), "wb") as f:
            f.write(element)


def sprite_description(flags):
    """A description that uses every block the flags allow: three modules, two frames (one holding
    the other as a hyperframe), two animations and one module mapping."""
    out = b""
    field = lambda bit, v: struct.pack("<h", v) if flags & bit else struct.pack("<B", v & 0xFF)
    out += struct.pack("<H", flags) + field(0x0004, 3)
    modules = [(0, 0, 6, 1), (6, 0, 20, 1), (0, 1, 6, 1)]
    for k, bit in enumerate((0x0001, 0x0002, 0x0100, 0x0200)):
        out += b"".join(field(bit, m[k]) for m in modules)
    frames = [(20, 2, 10, 5, [(0, 2, 0, 0), (2, -3, 1, 1)]), (30, 4, 0, 0, [(0, 3, 1, 4)])]
    out += field(0x0008, len(frames))
    if flags & 0x0080:
        out += b"".join(field(0x0400, f[0]) for f in frames) + b"".join(field(0x0800, f[1]) for f in frames)
    out += bytes(f[2] & 0xFF for f in frames) + bytes(f[3] & 0xFF for f in frames)
    out += b"".join(struct.pack("<H", len(f[4])) for f in frames)
    entries = [e for f in frames for e in f[4]]
    if flags & 0x0040:
        out += bytes(e[3] for e in entries)
    out += b"".join(struct.pack("<h", e[0]) for e in entries)
    out += b"".join(field(0x4000, e[1]) for e in entries) + b"".join(field(0x8000, e[2]) for e in entries)
    anims = [[(0, 1, 3, -2, 0), (1, 255, 0, 0, 1)], [(1, 2, -1, 4, 0)]]
    steps = [s for a in anims for s in a]
    out += bytes([len(anims)] + [len(a) for a in anims]) + b"".join(field(0x0008, s[0]) for s in steps)
    out += bytes(s[1] for s in steps)
    if flags & 0x0020:
        out += b"".join(field(0x1000, s[2]) for s in steps) + b"".join(field(0x2000, s[3]) for s in steps)
    if flags & 0x0040:
        out += bytes(s[4] for s in steps)
    return out + bytes([1]) + b"".join(field(0x0004, m) for m in (2, 1, 0))


def write_sprite_seeds(sprite_dir):
    # The shipped sprites hold no hyperframe or mapping and few wide fields: these do.
    picture = bytes([0x21, 4]) + bytes(range(16)) + struct.pack("<HH", 32, 4) + bytes(k % 4 for k in range(128))
    for flags in (0x00E0, 0xFFEF, 0x0064, 0x5A5A):
        description = sprite_description(flags)
        write(sprite_dir, "seed-%04x" % flags, struct.pack("<H", len(description)) + description + picture)


def pack_elements(path):
    """The stored elements of one pack: (element, its gzip member or None); [] for no pack."""
    with open(path, "rb") as f:
        data = f.read()
    # The pack holds no element count: the length table is as long as makes the lengths add up.
    for count in range(1, len(data) // 4 + 1):
        lengths = struct.unpack("<%dI" % count, data[:4 * count])
        if 4 * count + sum(lengths) == len(data):
            break
    else:
        return []
    elements, pos = [], 4 * count
    for length in lengths:
        stored, pos = data[pos:pos + length], pos + length
        if stored[:1] == b"\x01":
            elements.append((gzip.decompress(stored[5:]), stored[5:]))
        else:
            elements.append((stored[1:], None))
    return elements


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def seed_from_packs(pack_dir, build_dir):
    """Every gzip member, the shipped sprites (description length, description, picture), their
    pictures, the game data element, the fonts and the text packs, into the corpora under build_dir."""
    corpus = lambda target: os.path.join(build_dir, "corpus-" + target)
    for name in sorted(os.listdir(pack_dir)):
        if name.endswith(".bar") and name != "version.bar":
            for k, (_, member) in enumerate(pack_elements(os.path.join(pack_dir, name))):
                if member is not None:
                    write(corpus("fuzz_gzip"), "pack-%s-%d.gz" % (name[:-4], k), member)
    write_sprite_seeds(corpus("fuzz_sprite"))
    sprites = pack_elements(os.path.join(pack_dir, "s0.bar"))
    for k in range(0, len(sprites) - 1, 2):
        description, picture = sprites[k][0], sprites[k + 1][0]
        write(corpus("fuzz_sprite"), "pack-s0-%d" % k, struct.pack("<H", len(description)) + description + picture)
        write(corpus("fuzz_imageext"), "pack-s0-%d" % (k + 1), picture)
    for k, (element, _) in enumerate(pack_elements(os.path.join(pack_dir, "ns0.bar"))):
        write(corpus("fuzz_tables"), "pack-ns0-%d" % k, element)
    # The character library with each font's descriptor (elements 1, 3, 5).
    fonts = pack_elements(os.path.join(pack_dir, "fn0.bar"))
    for k in range(1, len(fonts), 2):
        write(corpus("fuzz_font"), "pack-fn0-%d" % k, fonts[0][0] + fonts[k][0])
    # The language list (its length in two bytes, big-endian, then the list) with each string pack.
    texts = pack_elements(os.path.join(pack_dir, "txts0.bar"))
    for k in range(1, len(texts)):
        languages = texts[0][0]
        write(corpus("fuzz_text"), "pack-txts0-%d" % k, struct.pack(">H", len(languages)) + languages + texts[k][0])


if __name__ == "__main__":
    if sys.argv[1] == "--packs":
        seed_from_packs(sys.argv[2], sys.argv[3])
    else:
        main(sys.argv[1], sys.argv[2])
