"""Writes the inputs of r_dxf_bench into a folder: bench.dxf, 100,000 entities
made by ezdxf (lines, polylines, texts and inserts of 10-entity blocks), and
bench.mif/bench.mid, 100,000 objects made by ogr2ogr (points, lines and
polygons with four attribute columns).

    python3 bench/formats/r_dxf_bench_data.py FOLDER
"""
import os
import subprocess
import sys

import ezdxf


def dxf(path):
    doc = ezdxf.new("R2000")
    for name in ("Roads", "Water", "Texts", "Houses"):
        doc.layers.add(name)
    for b in range(20):
        blk = doc.blocks.new("H%d" % b, base_point=(0, 0))
        for k in range(10):
            blk.add_line((k, b), (k + 1, b + 0.5), dxfattribs={"layer": "Houses"})
    msp = doc.modelspace()
    n = 0
    i = 0
    while n < 100000:
        x = 400000 + (i % 1000) * 10.5
        y = 200000 + (i // 1000) * 12.25
        kind = i % 4
        if kind == 0:
            msp.add_line((x, y), (x + 5, y + 3), dxfattribs={"layer": "Roads"})
            n += 1
        elif kind == 1:
            msp.add_lwpolyline([(x, y), (x + 2, y + 1), (x + 4, y), (x + 6, y + 2)],
                               dxfattribs={"layer": "Water"})
            n += 1
        elif kind == 2:
            msp.add_text("house %d" % i, dxfattribs={"layer": "Texts", "height": 2,
                                                     "insert": (x, y)})
            n += 1
        else:
            msp.add_blockref("H%d" % (i % 20), (x, y), dxfattribs={"rotation": i % 360})
            n += 10
        i += 1
    doc.saveas(path)


def mif(folder):
    csv = os.path.join(folder, "bench.csv")
    with open(csv, "w") as f:
        f.write("WKT,name,n,h,kind\n")
        for i in range(100000):
            x = 400000 + (i % 1000) * 10.5
            y = 200000 + (i // 1000) * 12.25
            k = i % 3
            if k == 0:
                w = "POINT (%r %r)" % (x, y)
            elif k == 1:
                w = "LINESTRING (%r %r,%r %r,%r %r)" % (x, y, x + 2, y + 1, x + 4, y)
            else:
                w = "POLYGON ((%r %r,%r %r,%r %r,%r %r))" % (x, y, x + 3, y, x + 3, y + 3, x, y)
            f.write('"%s",house %d,%d,%r,k%d\n' % (w, i, i, i * 0.5, k))
    subprocess.check_call(["ogr2ogr", "-q", "-f", "MapInfo File", "-dsco", "FORMAT=MIF",
                           os.path.join(folder, "bench.mif"), csv, "-oo",
                           "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO",
                           "-a_srs", "EPSG:27700"])


if __name__ == "__main__":
    dxf(os.path.join(sys.argv[1], "bench.dxf"))
    mif(sys.argv[1])
