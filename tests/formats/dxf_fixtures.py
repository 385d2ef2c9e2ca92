"""DXF fixtures and judgements made with ezdxf for the DXF reader and writer tests.

  make DIR          writes r12.dxf, r2000.dxf and utf8.dxf into DIR
  expect FILE       prints what ezdxf places in model space, inserts expanded
                    recursively (Insert.virtual_entities), one entity a line:
                    kind layer height rotation n x1 y1 ... (circles: cx cy r)
  extents FILE      prints ezdxf.bbox.extents of model space: x1 y1 x2 y2
  texts FILE        prints the text of every TEXT of model space, one a line,
                    read through ezdxf.recover.readfile
  nest FILE DEPTH   writes a file whose inserts nest DEPTH deep
  edit FILE         moves the first LINE of model space by (1000, 1000) and
                    every CIRCLE of model space by (100, 100)
"""
import sys

import ezdxf
from ezdxf import bbox, recover
from ezdxf.enums import TextEntityAlignment

ALIGNS = [
    TextEntityAlignment.LEFT, TextEntityAlignment.CENTER, TextEntityAlignment.RIGHT,
    TextEntityAlignment.ALIGNED, TextEntityAlignment.MIDDLE, TextEntityAlignment.FIT,
    TextEntityAlignment.BOTTOM_LEFT, TextEntityAlignment.BOTTOM_CENTER,
    TextEntityAlignment.BOTTOM_RIGHT, TextEntityAlignment.MIDDLE_LEFT,
    TextEntityAlignment.MIDDLE_CENTER, TextEntityAlignment.MIDDLE_RIGHT,
    TextEntityAlignment.TOP_LEFT, TextEntityAlignment.TOP_CENTER, TextEntityAlignment.TOP_RIGHT,
]


def build(version, lw):
    doc = ezdxf.new(version)
    for name in ("Roads", "Water", "Texts", "Blocks"):
        doc.layers.add(name)
    msp = doc.modelspace()
    msp.add_point((1.5, 2.5), dxfattribs={"layer": "Roads"})
    msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "Roads"})
    msp.add_polyline2d([(0, 0), (5, 1), (7, 8)], dxfattribs={"layer": "Water"})
    msp.add_polyline2d([(20, 0), (25, 0), (25, 5), (20, 5)], close=True,
                       dxfattribs={"layer": "Water"})
    if lw:
        msp.add_lwpolyline([(30, 0), (35, 2), (36, 9)], dxfattribs={"layer": "Water"})
        msp.add_lwpolyline([(40, 0), (45, 0), (45, 5), (40, 5)], close=True,
                           dxfattribs={"layer": "Water"})
    msp.add_circle((50, 50), 2, dxfattribs={"layer": "Water"})
    for i, align in enumerate(ALIGNS):
        t = msp.add_text("t%d" % i, dxfattribs={"layer": "Texts", "height": 1.5,
                                                "rotation": 10.0 * i})
        t.set_placement((60 + 10 * i, 60), (64 + 10 * i, 61), align=align)
        if align not in (TextEntityAlignment.LEFT, TextEntityAlignment.ALIGNED,
                         TextEntityAlignment.FIT):
            # CAD programs keep a first point beside the alignment point.
            t.dxf.insert = (55 + 10 * i, 58)
    # Three levels of inserts with scales, rotations and base points.
    a = doc.blocks.new("A", base_point=(5, 5))
    a.add_line((5, 5), (6, 5), dxfattribs={"layer": "Blocks"})
    a.add_point((7, 6), dxfattribs={"layer": "Blocks"})
    a.add_attdef("NAME", (5, 5), dxfattribs={"layer": "Blocks"}).dxf.text = "unnamed"
    b = doc.blocks.new("B", base_point=(0, 0))
    b.add_blockref("A", (10, 0), dxfattribs={"xscale": 2, "yscale": 3, "rotation": 30})
    b.add_text("in b", dxfattribs={"layer": "Texts", "height": 2, "rotation": 15,
                                   "insert": (1, 1)})
    b.add_polyline2d([(0, 0), (1, 0), (1, 1)], close=True, dxfattribs={"layer": "Blocks"})
    c = doc.blocks.new("C", base_point=(1, 1))
    c.add_blockref("B", (1, 2), dxfattribs={"xscale": 0.5, "yscale": 0.5, "rotation": 45})
    c.add_circle((3, 3), 1, dxfattribs={"layer": "Blocks"})
    msp.add_blockref("C", (100, 200), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 90})
    ref = msp.add_blockref("A", (300, 300), dxfattribs={"rotation": 90, "xscale": 2,
                                                        "yscale": 3})
    ref.add_attrib("NAME", "first", (300, 300))
    # Entities in a mirrored object coordinate system (extrusion 0,0,-1), as
    # CAD programs write mirrored copies.
    down = {"extrusion": (0, 0, -1), "layer": "Water"}
    msp.add_circle((-70, 30), 1.5, dxfattribs=down)
    msp.add_polyline2d([(-80, 10), (-85, 12), (-90, 20)], dxfattribs=down)
    if lw:
        msp.add_lwpolyline([(-95, 10), (-99, 12), (-99, 20)], close=True, dxfattribs=down)
    msp.add_blockref("A", (-250, 100), dxfattribs={"extrusion": (0, 0, -1), "rotation": 20,
                                                   "xscale": 1.5, "yscale": 1.5})
    # Paper space: never drawn.
    doc.layouts.get("Layout1").add_line((0, 0), (1000, 1000), dxfattribs={"layer": "Roads"})
    return doc


def make(folder):
    build("R12", False).saveas(folder + "/r12.dxf")
    build("R2000", True).saveas(folder + "/r2000.dxf")
    doc = ezdxf.new("R2007")
    doc.layers.add("Ffyrdd")
    msp = doc.modelspace()
    msp.add_text("Caerdydd ŵ ŷ €", dxfattribs={"layer": "Ffyrdd", "height": 3,
                                                "insert": (2, 3)})
    msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "Ffyrdd"})
    doc.saveas(folder + "/utf8.dxf")
    plain(folder + "/plain.dxf")


def plain(path):
    """The R2000 drawing without texts and attributes, whose extents are its geometry's."""
    doc = build("R2000", True)
    for layout in [doc.modelspace()] + list(doc.blocks):
        for e in list(layout.query("TEXT ATTDEF")):
            layout.delete_entity(e)
    for ref in doc.modelspace().query("INSERT"):
        for a in list(ref.attribs):
            ref.delete_attrib(a.dxf.tag)
    doc.saveas(path)


def walk(entities, out):
    for e in entities:
        kind = e.dxftype()
        if kind == "INSERT":
            walk(e.virtual_entities(), out)
            continue
        layer = e.dxf.layer
        if kind == "POINT":
            p = e.dxf.location
            out.append(("point", layer, 0, 0, [p]))
        elif kind == "LINE":
            out.append(("line", layer, 0, 0, [e.dxf.start, e.dxf.end]))
        elif kind in ("LWPOLYLINE", "POLYLINE"):
            if kind == "LWPOLYLINE":
                pts = [ezdxf.math.Vec3(x, y) for x, y in e.get_points("xy")]
                pts = list(e.ocs().points_to_wcs(pts)) if e.dxf.hasattr("extrusion") else pts
                closed = e.closed
            else:
                pts = [v.dxf.location for v in e.vertices]
                if e.is_2d_polyline:
                    pts = [e.ocs().to_wcs(p) for p in pts]
                closed = e.is_closed
            if closed and len(pts) >= 3:
                if pts[-1] != pts[0]:
                    pts.append(pts[0])
                out.append(("polygon", layer, 0, 0, pts))
            else:
                out.append(("line", layer, 0, 0, pts))
        elif kind == "CIRCLE":
            c = e.ocs().to_wcs(e.dxf.center)
            out.append(("circle", layer, 0, 0, [c, ezdxf.math.Vec3(e.dxf.radius, 0)]))
        elif kind == "TEXT":
            align, p1, p2 = e.get_placement()
            pts = [p1]
            if align in (TextEntityAlignment.ALIGNED, TextEntityAlignment.FIT):
                pts = [p1, p2]
            out.append(("text", layer, e.dxf.height, e.dxf.rotation % 360, pts))


def expect(path):
    doc = ezdxf.readfile(path)
    out = []
    walk(doc.modelspace(), out)
    for kind, layer, h, r, pts in out:
        coords = " ".join("%r %r" % (p[0], p[1]) for p in pts)
        print(kind, layer, repr(float(h)), repr(float(r)), len(pts), coords)


def extents(path):
    doc = ezdxf.readfile(path)
    box = bbox.extents(doc.modelspace())
    print(repr(box.extmin.x), repr(box.extmin.y), repr(box.extmax.x), repr(box.extmax.y))


def texts(path):
    doc, auditor = recover.readfile(path)
    for e in doc.modelspace().query("TEXT"):
        print(e.dxf.text)


def nest(path, depth):
    doc = ezdxf.new("R12")
    prev = None
    for i in range(depth):
        blk = doc.blocks.new("N%d" % i)
        if prev is None:
            blk.add_line((0, 0), (1, 0))
        else:
            blk.add_blockref(prev, (1, 0))
        prev = "N%d" % i
    doc.modelspace().add_blockref(prev, (0, 0))
    doc.saveas(path)


def edit(path):
    doc = ezdxf.readfile(path)
    line = doc.modelspace().query("LINE").first
    line.dxf.start = line.dxf.start + (1000, 1000)
    line.dxf.end = line.dxf.end + (1000, 1000)
    for circle in doc.modelspace().query("CIRCLE"):
        circle.dxf.center = circle.dxf.center + (100, 100)
    doc.save()


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "make":
        make(sys.argv[2])
    elif cmd == "expect":
        expect(sys.argv[2])
    elif cmd == "extents":
        extents(sys.argv[2])
    elif cmd == "texts":
        texts(sys.argv[2])
    elif cmd == "nest":
        nest(sys.argv[2], int(sys.argv[3]))
    elif cmd == "plain":
        plain(sys.argv[2])
    elif cmd == "edit":
        edit(sys.argv[2])
