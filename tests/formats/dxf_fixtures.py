"""DXF fixtures and judgements made with ezdxf for the DXF reader and writer tests.

  make DIR          writes r12.dxf, r2000.dxf, utf8.dxf and tilt.dxf into DIR
  expect FILE       prints what ezdxf places in model space, inserts expanded
                    recursively (Insert.virtual_entities, grids through
                    Insert.multi_insert), one entity a line:
                    kind layer height rotation n x1 y1 ...
                    circles: cx cy ax ay bx by, the points c + a cos t + b sin t;
                    polylines with arcs: "path" kind layer n, then n segments,
                    each "L x0 y0 x1 y1" or "C arc cx cy ax ay bx by t0 t1"
                    (arc 1 for an ARC, 0 for an ELLIPSE), as ezdxf's
                    virtual_entities turns the bulges into arcs
  extents FILE      prints ezdxf.bbox.extents of model space: x1 y1 x2 y2
  texts FILE        prints the text of every TEXT of model space, one a line,
                    read through ezdxf.recover.readfile
  nest FILE DEPTH   writes a file whose inserts nest DEPTH deep
  edit FILE         moves the first LINE of model space by (1000, 1000) and
                    every CIRCLE of model space by (100, 100)
"""
import math
import sys

import ezdxf
from ezdxf import bbox, recover
from ezdxf.enums import TextEntityAlignment
from ezdxf.math import Vec3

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
    # Bulges: arcs both ways, a closing arc, a circle of two half arcs, and
    # a bulged polyline inside a block that is inserted with unequal scales
    # (whose arcs ezdxf turns into ellipses) and mirrored.
    # (All inside the drawing's extents, which the program tests judge.)
    bulged = [(20, 30, 0.5), (28, 30, -1.0), (32, 34, 0), (36, 30, 2.5), (40, 40, 0)]
    msp.add_polyline2d(bulged, format="xyb", dxfattribs={"layer": "Water"})
    msp.add_polyline2d([(20, 50, 0.3), (30, 50, 0), (30, 60, -0.2), (20, 60, 0.7)],
                       format="xyb", close=True, dxfattribs={"layer": "Water"})
    msp.add_polyline2d([(50, 30, 1), (56, 30, 1)], format="xyb", close=True,
                       dxfattribs={"layer": "Water"})
    a.add_polyline2d([(5, 5.5, 0.4), (7, 5.5, 0), (7, 7, -0.6), (5, 8, 0)], format="xyb",
                     dxfattribs={"layer": "Blocks"})
    if lw:
        msp.add_lwpolyline([(60, 30, 0, 0, 0.25), (70, 30, 0, 0, 0), (70, 40, 0, 0, -3.0),
                            (64, 44, 0, 0, 0)], format="xyseb", dxfattribs={"layer": "Water"})
        msp.add_lwpolyline([(80, 30, 0, 0, -0.4), (90, 30, 0, 0, 0.1), (85, 38, 0, 0, 0.6)],
                           format="xyseb", close=True, dxfattribs={"layer": "Water"})
    # Grids of inserts (MINSERT): rotated and scaled (the spacing is not),
    # negative spacing, and a zero spacing that places one copy per column.
    msp.add_blockref("A", (120, 40), dxfattribs={
        "column_count": 3, "row_count": 2, "column_spacing": 20, "row_spacing": -15,
        "rotation": 30, "xscale": 1.5, "yscale": 1.5})
    msp.add_blockref("C", (150, 120), dxfattribs={
        "column_count": 2, "row_count": 4, "column_spacing": 12, "row_spacing": 0})
    # Paper space: never drawn.
    doc.layouts.get("Layout1").add_line((0, 0), (1000, 1000), dxfattribs={"layer": "Roads"})
    return doc


def tilt(path):
    """Entities in object coordinate systems that are not the drawing's plane."""
    doc = ezdxf.new("R2000")
    doc.layers.add("Tilt")
    blk = doc.blocks.new("T", base_point=(1, 2, 0))
    blk.add_line((0, 0), (4, 1), dxfattribs={"layer": "Tilt"})
    blk.add_circle((2, 2), 1.5, dxfattribs={"layer": "Tilt"})
    blk.add_lwpolyline([(0, 0, 0, 0, 0.5), (3, 0, 0, 0, 0), (3, 3, 0, 0, 0)], format="xyseb",
                       dxfattribs={"layer": "Tilt"})
    blk.add_circle((0, 0), 1, dxfattribs={"layer": "Tilt", "extrusion": (0.2, 0.5, 0.8)})
    msp = doc.modelspace()
    for n, (ex, elev) in enumerate([((0.3, -0.4, 0.866), 5.0), ((0.01, 0.005, 1), 40.0),
                                    ((-1, 2, 0.5), -3.0), ((0, 0, -1), 7.0)]):
        at = {"layer": "Tilt", "extrusion": ex}
        x0 = 100 * n
        msp.add_circle((x0, 10, elev), 2, dxfattribs=at)
        msp.add_lwpolyline([(x0, 20, 0, 0, 0.3), (x0 + 5, 22, 0, 0, 0), (x0 + 6, 30, 0, 0, 0)],
                           format="xyseb", dxfattribs=dict(at, elevation=elev))
        pl = msp.add_polyline2d([(x0, 40), (x0 + 4, 41), (x0 + 5, 48)], dxfattribs=at)
        pl.dxf.elevation = (0, 0, elev)
        msp.add_blockref("T", (x0 + 10, 60, elev), dxfattribs=dict(
            at, xscale=2, yscale=2, zscale=2, rotation=25))
        # Points and lines are in world coordinates whatever their extrusion.
        msp.add_point((x0, 70, 3), dxfattribs=at)
        msp.add_line((x0, 80, 1), (x0 + 3, 84, -2), dxfattribs=at)
    msp.add_polyline3d([(0, 90, 0), (5, 91, 10), (8, 99, -4)], dxfattribs={"layer": "Tilt"})
    doc.saveas(path)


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
    tilt(folder + "/tilt.dxf")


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


def wcs2(e, p):
    """A point of entity e's object coordinate system (with its elevation) in
    world coordinates."""
    return e.ocs().to_wcs(Vec3(p))


def piece_of_polyline(e):
    """Whether e is a segment ezdxf made from a polyline's bulges: made from a
    polyline, or an ellipse made from such an arc."""
    if e.dxftype() not in ("LINE", "ARC", "ELLIPSE"):
        return False
    src = e.source_of_copy
    if src is None:
        return e.dxf.handle is None and e.dxftype() == "ELLIPSE"
    return src.dxftype() in ("LWPOLYLINE", "POLYLINE")


def segment(e):
    kind = e.dxftype()
    if kind == "LINE":
        return ["L", e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y]
    if kind == "ARC":
        ocs = e.ocs()
        c = ocs.to_wcs(e.dxf.center)
        a = ocs.ux * e.dxf.radius
        b = ocs.uy * e.dxf.radius
        t0, t1 = math.radians(e.dxf.start_angle), math.radians(e.dxf.end_angle)
        arc = 1
    else:  # ELLIPSE
        c, a, b = e.dxf.center, e.dxf.major_axis, e.minor_axis
        t0, t1 = e.dxf.start_param, e.dxf.end_param
        arc = 0
    while t1 < t0:
        t1 += 2 * math.pi
    return ["C", arc, c.x, c.y, a.x, a.y, b.x, b.y, t0, t1]


def ends(seg):
    if seg[0] == "L":
        return [(seg[1], seg[2]), (seg[3], seg[4])]
    _, _, cx, cy, ax, ay, bx, by, t0, t1 = seg
    return [(cx + ax * math.cos(t) + bx * math.sin(t), cy + ay * math.cos(t) + by * math.sin(t))
            for t in (t0, t1)]


def near(p, q):
    return abs(p[0] - q[0]) < 1e-6 and abs(p[1] - q[1]) < 1e-6


def path(pieces, out):
    """Polyline segments, in order, as one drawn object per chain."""
    segs = [segment(e) for e in pieces]
    chain, first, cur, layer = [], None, None, None

    def flush():
        if chain:
            kind = "polygon" if near(cur, first) else "line"
            out.append(("path", layer, kind, list(chain)))

    for i, seg in enumerate(segs):
        p, q = ends(seg)
        if cur is not None and near(cur, q) and not near(cur, p):
            p, q = q, p
        if cur is None or not near(cur, p):
            flush()
            chain.clear()
            # A chain may open on an arc that ezdxf runs backwards.
            if i + 1 < len(segs) and not any(near(q, e) for e in ends(segs[i + 1])):
                p, q = q, p
            first = p
            layer = pieces[i].dxf.layer
        chain.append(seg)
        cur = q
    flush()


def has_bulge(e):
    if e.dxftype() == "LWPOLYLINE":
        return any(p[4] for p in e.get_points("xyseb"))
    return e.is_2d_polyline and any(v.dxf.bulge for v in e.vertices)


def walk(entities, out):
    pieces = []
    for e in entities:
        if piece_of_polyline(e):
            pieces.append(e)
            continue
        if pieces:
            path(pieces, out)
            pieces = []
        kind = e.dxftype()
        if kind == "INSERT":
            for one in (e.multi_insert() if e.mcount > 1 else [e]):
                walk(one.virtual_entities(), out)
            continue
        layer = e.dxf.layer
        if kind == "POINT":
            p = e.dxf.location
            out.append(("point", layer, 0, 0, [p]))
        elif kind == "LINE":
            out.append(("line", layer, 0, 0, [e.dxf.start, e.dxf.end]))
        elif kind in ("LWPOLYLINE", "POLYLINE") and has_bulge(e):
            path(list(e.virtual_entities()), out)
        elif kind in ("LWPOLYLINE", "POLYLINE"):
            if kind == "LWPOLYLINE":
                z = e.dxf.elevation
                pts = [wcs2(e, (x, y, z)) for x, y in e.get_points("xy")]
                closed = e.closed
            elif e.is_2d_polyline:
                z = e.dxf.elevation.z
                pts = [wcs2(e, (v.dxf.location.x, v.dxf.location.y, z)) for v in e.vertices]
                closed = e.is_closed
            else:
                pts = [v.dxf.location for v in e.vertices]
                closed = e.is_closed
            if closed and len(pts) >= 3:
                if pts[-1] != pts[0]:
                    pts.append(pts[0])
                out.append(("polygon", layer, 0, 0, pts))
            else:
                out.append(("line", layer, 0, 0, pts))
        elif kind == "CIRCLE":
            ocs = e.ocs()
            c = ocs.to_wcs(e.dxf.center)
            r = e.dxf.radius
            out.append(("circle", layer, 0, 0, [c, ocs.ux * r, ocs.uy * r]))
        elif kind == "ELLIPSE":
            # A circle under unequal scales.
            out.append(("circle", layer, 0, 0, [e.dxf.center, e.dxf.major_axis, e.minor_axis]))
        elif kind == "TEXT":
            align, p1, p2 = e.get_placement()
            pts = [p1]
            if align in (TextEntityAlignment.ALIGNED, TextEntityAlignment.FIT):
                pts = [p1, p2]
            out.append(("text", layer, e.dxf.height, e.dxf.rotation % 360, pts))
    if pieces:
        path(pieces, out)


def expect(path_):
    doc = ezdxf.readfile(path_)
    out = []
    walk(doc.modelspace(), out)
    for item in out:
        if item[0] == "path":
            _, layer, kind, segs = item
            print("path", kind, layer, len(segs), " ".join(" ".join(v if isinstance(v, str) else repr(v) for v in s)
                                                          for s in segs))
            continue
        kind, layer, h, r, pts = item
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
