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
    pictures, and the game data element, into the corpora under build_dir."""
    corpus = lambda target: os.path.join(build_dir, "corpus-" + target)
    for name in sorted(os.listdir(pack_dir)):
        if name.endswith(".bar") and name != "version.bar":
            for k, (_, member) in enumerate(pack_elements(os.path.join(pack_dir, name))):
                if member is not None:
                    write(corpus("fuzz_gzip"), "pack-%s-%d.gz" % (name[:-4], k), member)
    sprites = pack_elements(os.path.join(pack_dir, "s0.bar"))
    for k in range(0, len(sprites) - 1, 2):
        description, picture = sprites[k][0], sprites[k + 1][0]
        write(corpus("fuzz_sprite"), "pack-s0-%d" % k, struct.pack("<H", len(description)) + description + picture)
        write(corpus("fuzz_imageext"), "pack-s0-%d" % (k + 1), picture)
    for k, (element, _) in enumerate(pack_elements(os.path.join(pack_dir, "ns0.bar"))):
        write(corpus("fuzz_tables"), "pack-ns0-%d" % k, element)


if __name__ == "__main__":
    if sys.argv[1] == "--packs":
        seed_from_packs(sys.argv[2], sys.argv[3])
    else:
        main(sys.argv[1], sys.argv[2])
