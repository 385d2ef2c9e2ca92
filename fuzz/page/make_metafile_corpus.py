#!/usr/bin/env python3
"""Writes the hand-made seeds of the page metafile fuzz target.

  fuzz/page/make_metafile_corpus.py fuzz/page/corpus/pagemetafile

The other seeds there are the metafile player's (fuzz/styles/corpus/emf).
"""
import struct
import sys


def emf(bounds, frame, dev, mm, recs):
    body = b''.join(struct.pack('<II', t, 8 + len(d)) + d for t, d in recs)
    eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
    hdr = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 88, *bounds, *frame, 0x464D4520, 0x10000, 0, 0,
                      8, 0, 0, 0, 0, *dev, *mm)
    b = bytearray(hdr + body + eof)
    struct.pack_into('<II', b, 48, len(b), len(recs) + 2)
    return bytes(b)


def dashed_line(width, style, pts, bounds, frame, dev=(0, 0), mm=(0, 0)):
    # EXTCREATEPEN: a geometric pen of the style and width; SELECTOBJECT; POLYLINE
    pen = struct.pack('<11I', 1, 0, 0, 0, 0, 0x10000 | style, width, 0, 0x0000FF, 0, 0)
    poly = struct.pack('<4iI', *bounds, len(pts)) + b''.join(struct.pack('<ii', *p) for p in pts)
    return emf(bounds, frame, dev, mm, [(95, pen), (37, struct.pack('<I', 1)), (4, poly)])


out = sys.argv[1]
big = 2000000
# A dashed line of three points in a picture that declares bounds far wider
# than its 20 mm frame, and one whose frame is as wide (a box 200 m wide at
# real size).
with open(out + '/far-bounds-dashed-line.emf', 'wb') as f:
    f.write(dashed_line(5, 1 | 0x200, [(0, 0), (big, big // 2), (0, big)], (0, 0, big, big),
                        (0, 0, 2000, 2000)))
with open(out + '/wide-frame-dashed-line.emf', 'wb') as f:
    f.write(dashed_line(1, 1, [(0, 0), (big, big // 2), (0, big)], (0, 0, big, big),
                        (0, 0, big * 10, big * 10), (1000, 1000), (100, 100)))
