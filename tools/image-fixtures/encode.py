#!/usr/bin/env python3
"""Writes the image fixtures that no Debian tool makes: PNG with a palette and partial tRNS alpha,
16-bit and unusual TGAs, and the compressed-texture containers (DDS, KTX, PKM, PVR v2/v3) with
hand-chosen blocks, plus the CCZ wrapper. Usage: encode.py OUTPUT_DIR

The block contents are chosen so that the tests can state the decoded pixels by hand; when changing a
block here, change the expected pixels in tests/image/ with it."""
import struct
import sys
import zlib
from pathlib import Path

OUT = Path(sys.argv[1])


def write(name, data):
    (OUT / name).write_bytes(data)


# --- PNG ---------------------------------------------------------------------------------------------

def png_chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(width, height, bit_depth, colour_type, rows, extra=b''):
    raw = b''.join(b'\x00' + row for row in rows)
    ihdr = struct.pack('>IIBBBBB', width, height, bit_depth, colour_type, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', ihdr) + extra +
            png_chunk(b'IDAT', zlib.compress(raw, 9)) + png_chunk(b'IEND', b''))


# 3x2 palette image; tRNS gives entries 0..3 the alphas 255, 128, 0, 64 (entry 4 has none: opaque).
palette = bytes([255, 0, 0,  0, 255, 0,  0, 0, 255,  200, 100, 50,  16, 32, 48])
trns = bytes([255, 128, 0, 64])
write('palette_trns.png', png(3, 2, 8, 3, [bytes([0, 1, 2]), bytes([4, 3, 0])],
                              png_chunk(b'PLTE', palette) + png_chunk(b'tRNS', trns)))

# --- TGA ---------------------------------------------------------------------------------------------

def tga_header(image_type, width, height, depth, descriptor, id_field=b'', colour_map=None):
    cmap_type, cmap_len, cmap_bits, cmap_data = 0, 0, 0, b''
    if colour_map is not None:
        cmap_type, cmap_bits, cmap_data = 1, 24, colour_map
        cmap_len = len(colour_map) // 3
    return (struct.pack('<BBBHHBHHHHBB', len(id_field), cmap_type, image_type, 0, cmap_len, cmap_bits,
                        0, 0, width, height, depth, descriptor) + id_field + cmap_data)


# 16-bit A1R5G5B5, bottom row first (descriptor: 1 attribute bit, origin bottom left).
# Pixels: opaque pure red, transparent pure green, opaque blue 0x1F/white 0x7FFF.
pixels16 = [0x8000 | (31 << 10), (31 << 5), 0x8000 | 31, 0xFFFF]
write('rgb16.tga', tga_header(2, 2, 2, 16, 0x01) + b''.join(struct.pack('<H', p) for p in pixels16))

# 24-bit with an image ID field and a (true-colour, hence unused) colour map before the pixels.
bgr = bytes([0x10, 0x20, 0x30,  0x01, 0x02, 0x03])
write('idfield_cmap.tga', tga_header(2, 2, 1, 24, 0x00, id_field=b'tessa',
                                     colour_map=bytes([9, 9, 9, 8, 8, 8])) + bgr)

# 8-bit grey, stored top row first: the loader hands TGA rows out bottom first.
write('grey8_topfirst.tga', tga_header(3, 2, 2, 8, 0x20) + bytes([10, 20, 30, 40]))

# --- DDS (S3TC) --------------------------------------------------------------------------------------

def dds(fourcc, width, height, mip_count, payload):
    header = bytearray(128)
    header[0:4] = b'DDS '
    struct.pack_into('<I', header, 4, 124)
    struct.pack_into('<I', header, 12, height)
    struct.pack_into('<I', header, 16, width)
    struct.pack_into('<I', header, 28, mip_count)
    struct.pack_into('<I', header, 76, 32)
    struct.pack_into('<I', header, 80, 4)  # DDPF_FOURCC
    header[84:88] = fourcc
    return bytes(header) + payload


def rgb565(r5, g6, b5):
    return (r5 << 11) | (g6 << 5) | b5


def colour_block(c0, c1, indices):
    return struct.pack('<HHI', c0, c1, indices)


# DXT1 8x8 with 4 levels (8x8, 4x4, 2x2, 1x1).
#  block (0,0): four-colour mode, c0 = red (31,0,0) > c1 = blue (0,0,31), index i for row-major pixel i = i % 4
#  block (1,0): three-colour mode, c0 = c1 = 0x07E0 (green), every index 3 (transparent black)
#  block (0,1): c0 = white > c1 = black, indices 0 (white) everywhere
#  block (1,1): c0 = black < c1 = white, index 2 (the midpoint) everywhere
idx_cycle = 0
for i in range(16):
    idx_cycle |= (i % 4) << (2 * i)
dxt1_level0 = (colour_block(rgb565(31, 0, 0), rgb565(0, 0, 31), idx_cycle) +
               colour_block(0x07E0, 0x07E0, 0xFFFFFFFF) +
               colour_block(0xFFFF, 0x0000, 0x00000000) +
               colour_block(0x0000, 0xFFFF, 0xAAAAAAAA))
dxt1_level1 = colour_block(rgb565(0, 63, 0), rgb565(0, 0, 0), 0x00000000)   # 4x4 all green
dxt1_level2 = colour_block(0xFFFF, 0, 0)                                   # 2x2: no whole block
dxt1_level3 = colour_block(0xFFFF, 0, 0)
write('dxt1_mips.dds', dds(b'DXT1', 8, 8, 4, dxt1_level0 + dxt1_level1 + dxt1_level2 + dxt1_level3))

# DXT3 4x4: explicit alpha nibble i for pixel i; colour c0 = (31, 63, 0) yellow, c1 = black, indices 0.
alpha3 = 0
for i in range(16):
    alpha3 |= i << (4 * i)
write('dxt3.dds', dds(b'DXT3', 4, 4, 1,
                      struct.pack('<Q', alpha3) + colour_block(rgb565(31, 63, 0), 0, 0)))


def dxt5_alpha(a0, a1, codes):
    bits = 0
    for i, code in enumerate(codes):
        bits |= code << (3 * i)
    return bytes([a0, a1]) + bits.to_bytes(6, 'little')


# DXT5 8x4: block 0 alpha0=255 > alpha1=0 with codes 0..7 for pixels 0..7 then 7 for the rest;
# block 1 alpha0=0 < alpha1=255 with codes 0..7 for pixels 0..7 then 6 (zero) for the rest.
codes0 = list(range(8)) + [7] * 8
codes1 = list(range(8)) + [6] * 8
white = colour_block(0xFFFF, 0, 0)
write('dxt5.dds', dds(b'DXT5', 8, 4, 1,
                      dxt5_alpha(255, 0, codes0) + white + dxt5_alpha(0, 255, codes1) + white))

# --- KTX (ATC) ---------------------------------------------------------------------------------------

def ktx(internal_format, width, height, levels, key_values=b''):
    header = bytearray(64)
    header[0:12] = b'\xabKTX 11\xbb\r\n\x1a\n'
    struct.pack_into('<I', header, 12, 0x04030201)
    struct.pack_into('<I', header, 28, internal_format)
    struct.pack_into('<I', header, 36, width)
    struct.pack_into('<I', header, 40, height)
    struct.pack_into('<I', header, 56, len(levels))
    struct.pack_into('<I', header, 60, len(key_values))
    body = b''.join(struct.pack('<I', len(level)) + level for level in levels)
    return bytes(header) + key_values + body


# ATC RGB 8x4, two levels (8x4 and 4x2).
#  block 0: mode bit clear; c0 = 0x7C00 (B bits 10-14 = 31) -> (0, 0, 248); c1 = 0x001F (R bits 0-4) ->
#           (248, 0, 0); index i % 4 for pixel i
#  block 1: mode bit set; c0 = 0x8000 | 0x03E0 (R 0, G6 from bits 4-9 = 62) -> (0, 251, 0); c1 = 0x001F
#           -> (248, 0, 0); index i % 4 (colour 1 is c0 - c1/4 on packed words: red borrows from blue)
atc_rgb0 = struct.pack('<HHI', 0x7C00, 0x001F, idx_cycle) + struct.pack('<HHI', 0x8000 | 0x03E0, 0x001F, idx_cycle)
atc_rgb1 = struct.pack('<HHI', 0x001F, 0x001F, 0)
write('atc_rgb.ktx', ktx(0x8C92, 8, 4, [atc_rgb0, atc_rgb1], key_values=b'\x08\x00\x00\x00key\x00val\x00'))

# Explicit alpha 4x4: nibble i for pixel i; colour c0 = 0x7FFF (mode bit clear), c1 = 0xFFFF, index 2.
write('atc_explicit.ktx', ktx(0x8C93, 4, 4, [struct.pack('<Q', alpha3) + struct.pack('<HHI', 0x7FFF, 0xFFFF, 0xAAAAAAAA)]))
# Interpolated alpha 4x4: the DXT5 block 0 alpha, colour as above.
write('atc_interp.ktx', ktx(0x87EE, 4, 4, [dxt5_alpha(255, 0, codes0) + struct.pack('<HHI', 0x7FFF, 0xFFFF, 0xAAAAAAAA)]))

# --- PKM (ETC1) --------------------------------------------------------------------------------------

def pkm(width, height, payload):
    pw, ph = (width + 3) // 4 * 4, (height + 3) // 4 * 4
    return b'PKM 10' + struct.pack('>HHHHH', 0, pw, ph, width, height) + payload


def etc1_individual(r1, g1, b1, r2, g2, b2, table1, table2, flip, msb, lsb):
    high = (r1 << 28) | (r2 << 24) | (g1 << 20) | (g2 << 16) | (b1 << 12) | (b2 << 8) | \
           (table1 << 5) | (table2 << 2) | (0 << 1) | flip
    return struct.pack('>II', high, (msb << 16) | lsb)


def etc1_differential(r, g, b, dr, dg, db, table1, table2, flip, msb, lsb):
    high = (r << 27) | ((dr & 7) << 24) | (g << 19) | ((dg & 7) << 16) | (b << 11) | ((db & 7) << 8) | \
           (table1 << 5) | (table2 << 2) | (1 << 1) | flip
    return struct.pack('>II', high, (msb << 16) | lsb)


# 8x4: block 0 individual, no flip: left half base (8,4,2)*17, right half (1,2,3)*17, tables 0 and 7,
# pixel codes: column x has code x (msb = x >> 1, lsb = x & 1 for the 4 pixels of that column).
msb = lsb = 0
for x in range(4):
    for y in range(4):
        i = x * 4 + y
        msb |= ((x >> 1) & 1) << i
        lsb |= (x & 1) << i
etc_block0 = etc1_individual(8, 4, 2, 1, 2, 3, 0, 7, 0, msb, lsb)
# block 1 differential with flip: top base (16,8,31) -> (132,66,255); bottom delta (-1,+3,-4) -> (15,11,27)
# -> (123,90,222); tables 1 and 2; every pixel code 0 (+small).
etc_block1 = etc1_differential(16, 8, 31, -1, 3, -4, 1, 2, 1, 0, 0)
write('etc1.pkm', pkm(8, 4, etc_block0 + etc_block1))

# --- PVR ---------------------------------------------------------------------------------------------

def pvr2(code, width, height, payload, flags=0, mipmaps=0):
    return struct.pack('<13I', 52, height, width, mipmaps, flags | code, len(payload), 32, 0, 0, 0, 0,
                       0x21525650, 1) + payload


def pvr3(pixel_format, width, height, mipmaps, payload, flags=0, metadata=b''):
    return struct.pack('<IIQIIIIIIIII', 0x03525650, flags, pixel_format, 0, 0, height, width, 1, 1, 1,
                       mipmaps, len(metadata)) + metadata + payload


# v2 RGBA8888 4x2: the walk gives levels of 4x2 (32 bytes), 2x1 (16 bytes, blocks raised to 2x2) and
# 1x1 (16 bytes). Byte value = level * 64 + index.
v2_levels = bytes(range(0, 32)) + bytes(range(64, 80)) + bytes(range(128, 144))
write('rgba8888_v2.pvr', pvr2(0x12, 4, 2, v2_levels))


def twiddle(x_size, y_size, x, y):
    out, shift, bit = 0, 0, 1
    while bit < min(x_size, y_size):
        if y & bit:
            out |= 1 << (2 * shift)
        if x & bit:
            out |= 2 << (2 * shift)
        bit <<= 1
        shift += 1
    surplus = (y if x_size < y_size else x) >> shift
    return out | (surplus << (2 * shift))


def pvrtc_word(modulation, colour_a, colour_b, mode):
    """colour_a: opaque (r5, g5, b4); colour_b: opaque (r5, g5, b5)."""
    a = 0x8000 | (colour_a[0] << 10) | (colour_a[1] << 5) | (colour_a[2] << 1)
    b = 0x8000 | (colour_b[0] << 10) | (colour_b[1] << 5) | colour_b[2]
    return struct.pack('<II', modulation, (b << 16) | a | mode)


def pvrtc_blocks(words_by_xy, bx, by):
    out = [b''] * (bx * by)
    for (x, y), word in words_by_xy.items():
        out[twiddle(bx, by, x, y)] = word
    return b''.join(out)


# PVRTC 4bpp 8x8 (2x2 blocks), all blocks red A / blue B, standard mode; modulation code of pixel
# (x, y) is x, so columns go 0, 3/8, 5/8, 1 of the way to B.
mod_cols = 0
for y in range(4):
    for x in range(4):
        mod_cols |= x << (2 * (y * 4 + x))
uniform = pvrtc_word(mod_cols, (31, 0, 0), (0, 0, 31), 0)
write('pvrtc4_v2.pvr', pvr2(0x19, 8, 8, pvrtc_blocks({(x, y): uniform for x in range(2) for y in range(2)}, 2, 2)))

# v3 PVRTC 2bpp 16x8 (2x2 blocks of 8x4), interpolated modulation, vertical-only (see the test).
interp = pvrtc_word(0x00FF00FF, (31, 0, 0), (0, 0, 31), 1)
write('pvrtc2_v3.pvr', pvr3(0, 16, 8, 1, pvrtc_blocks({(x, y): interp for x in range(2) for y in range(2)}, 2, 2)))

# v3 RGBA8888 2x2, premultiplied flag, 8 bytes of metadata.
write('rgba8888_v3.pvr', pvr3(0x0808080861626772, 2, 2, 1, bytes(range(100, 116)), flags=0x02,
                              metadata=b'META\x00\x00\x00\x00'))
# v3 ETC1 4x4, one block (block 1 of etc1.pkm).
write('etc1_v3.pvr', pvr3(6, 4, 4, 1, etc_block1))

# --- CCZ ---------------------------------------------------------------------------------------------
source = (OUT / 'rgba.png').read_bytes()
write('rgba.png.ccz', b'CCZ!' + struct.pack('>HHII', 0, 2, 0, len(source)) + zlib.compress(source, 9))
