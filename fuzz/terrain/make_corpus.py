#!/usr/bin/env python3
"""Writes the seed corpora of the terrain fuzz targets: small terrain files
(float with a footer, coded, without a footer), ESRI ASCII and x,y,z grids,
and the selector-prefixed SRTM and DTED tile starts, and small network text and
".ZQtri" files.

    fuzz/terrain/make_corpus.py fuzz/terrain/corpus
"""
import os
import struct
import sys

out = sys.argv[1]


def put(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    with open(os.path.join(out, target, name), 'wb') as f:
        f.write(data)


def ter(cols, rows, samples, coded, footer, step=50, left=400000):
    head = struct.pack('<4B6f2i', 3, 0 if coded else 2, 0, 0, left, 100000,
                       min(samples), max(samples), step, step, rows, cols)
    body = b''.join(struct.pack('<H' if coded else '<f', s) for s in samples)
    tail = struct.pack('<if', 8, footer) if footer is not None else b''
    return head + body + tail


put('ter', 'float-footer.ter', ter(3, 2, [1, 2, -32768, 4, 5, 6], False, -32768.0))
put('ter', 'coded.ter', ter(2, 2, [0, 10001, 40001, 65535], True, -7100.0))
put('ter', 'no-footer.ter', ter(4, 3, [float(i) for i in range(12)], False, None))
# Refused: steps of 0 and NaN, an extent beyond the floats, a NaN sample.
put('ter', 'step-zero.ter', ter(2, 2, [1.0, 2.0, 3.0, 4.0], False, None, step=0.0))
put('ter', 'step-nan.ter', ter(2, 2, [1.0, 2.0, 3.0, 4.0], False, None, step=float('nan')))
put('ter', 'extent-beyond-floats.ter', ter(4, 2, [float(i) for i in range(8)], False, None,
                                            step=3e38, left=0))
put('ter', 'sample-nan.ter', ter(2, 2, [1.0, float('nan'), 3.0, 4.0], False, -999.0))
put('arcgrid', 'corner.asc', b'ncols 3\nnrows 2\ncellsize 10\nxllcorner 0\nyllcorner 0\n'
    b'NODATA_value -9999\n1 2 3\n4 -9999 6\n')
put('arcgrid', 'centre-crlf.asc', b'NCOLS 2\r\nNROWS 2\r\nCELLSIZE 0.5\r\nXLLCENTER 1025\r\n'
    b'YLLCENTER 7\r\n1.5 2e1\r\n-3 4')
put('xyz', 'shuffled.xyz', b'10,0,5\n0,0,1\n20,20,9\n0,10,4\n20,0,3\n10,10,2\n0,20,7\n'
    b'10,20,8\n20,10,6\n\n')
put('xyz', 'decimal.xyz', b'0.05, 0.05, 1\n0.15, 0.05, 2\n0.05, 0.15, 3\n0.15, 0.15, 4\n')
samples = b''.join(struct.pack('>h', v) for v in [100, -32768, 250, 7, -5, 3000] * 20)
put('hgt', 'padded', b'\x01' + samples)
put('hgt', 'raw-short', b'\x00' + samples)
uhl = b'UHL1' + b' ' * 76
dsi = b'DSI' + b' ' * 645
acc = b'ACC' + b' ' * 2697
rec = b'\xaa' + b'\x00' * 7 + b''.join(struct.pack('>H', v) for v in [5, 0x8005, 0xffff, 300] * 10)
put('dt2', 'padded', b'\x02' + uhl + dsi + acc + rec)
put('dt2', 'raw-short', b'\x00' + uhl + dsi + acc + rec)
put('trinet', 'square.obj', b'# coordinates in metres\r\nv 0.000000 0.000000 1.000000\r\n'
    b'v 10.000000 0.000000 2.000000\r\nv 0.000000 10.000000 3.000000\r\n'
    b'v 10.000000 10.000000 4.000000\r\nf 1 3 2\r\nf 2 3 4\r\n')
put('trinet', 'bad.obj', b'v 0 0 0\nv 1 0 nan\nf 1 2 5\n')
put('zqtri', 'square.ZQtri', b'[nodes]\r\n0=0.000,0.000,1.000\r\n1=10.000,0.000,2.000\r\n'
    b'2=0.000,10.000,3.000\r\n3=10.000,10.000,4.000\r\n\r\n[triangles]\r\n0=0,2,1\r\n1=1,2,3\r\n'
    b'\r\n[edges]\r\n0=0,2\r\n1=2,1\r\n2=1,0\r\n3=2,3\r\n4=3,1\r\n')
put('zqtri', 'bad.ZQtri', b'[nodes]\n0=0,0,1\n[triangles]\n0=0,0,9\n')
put('terstyle', 'mixed.terstyle', b'[slope]\r\nbackground colour=220,220,220\r\nalt 0=180,235,70\r\n'
    b'contour colour=300,0,0\r\nalt percent=abc\r\ncontour spacing=3\r\nwith force=yes\r\n'
    b'force spacing=0.4\r\nforce min slope=0.5\r\nforce limit=100\r\n\r\n')
put('terstyle', 'extremes.terstyle', b'[slope]\nforce spacing=0.0000001\ncontour spacing=0\n'
    b'force limit=4294967295\nalt percent=-7\nwith force=yes\nwith altitude=no\n')
