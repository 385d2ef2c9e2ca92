#!/usr/bin/python3
"""Fixtures and judges of the raster-to-vector tests, made with tools no one
here wrote: ImageMagick draws, GDAL writes calibrated GeoTIFFs and polygonizes,
scikit-image thins and labels.

  r2v_judge.py thin-fixtures DIR        one-bit GeoTIFFs to thin, names on stdout
  r2v_judge.py region-fixtures DIR      1-bit, 8-bit palette and 24-bit GeoTIFFs
  r2v_judge.py skeleton IN.tif OURS.txt compares our thinned pixels with skimage's
                                        (and for "strokes" files each stroke's ends)
  r2v_judge.py bends DIR SEED           seeded strokes bent once, one to a 110-pixel cell:
                                        the GeoTIFF's path, then "cellx celly lines" for each
                                        stroke, the lines of skimage's skeleton
  r2v_judge.py polygonize IN.tif        GDAL's 4-connected polygons: "value<TAB>WKT"
  r2v_judge.py voronoi DIR N SEED       one-pixel boundaries of a Voronoi coverage,
                                        its polygons as "seedx seedy<TAB>WKT"

OURS.txt holds "width height" and then one line per row of 0/1 characters.
One-bit GeoTIFFs are black (value 0) on white (value 1).
"""

import os
import subprocess
import sys

import numpy as np
from osgeo import gdal, ogr

gdal.UseExceptions()

LEFT, TOP, MP = 400000.0, 300000.0, 2.0


def write_tif(path, arr, nbits=None, palette=None, rgb=False):
    h, w = arr.shape[:2]
    drv = gdal.GetDriverByName("GTiff")
    opts = ["NBITS=1"] if nbits == 1 else []
    ds = drv.Create(path, w, h, 3 if rgb else 1, gdal.GDT_Byte, opts)
    ds.SetGeoTransform((LEFT, MP, 0, TOP, 0, -MP))
    if rgb:
        for b in range(3):
            ds.GetRasterBand(b + 1).WriteArray(arr[:, :, b])
    else:
        # One-bit images are written black (0) where arr is 1, on white (1).
        ds.GetRasterBand(1).WriteArray(1 - arr if nbits == 1 else arr)
        if palette is not None:
            ct = gdal.ColorTable()
            for i, c in enumerate(palette):
                ct.SetColorEntry(i, tuple(c) + (255,))
            ds.GetRasterBand(1).SetRasterColorTable(ct)
    ds = None


def magick_mono(path_png, size, draw):
    """A white canvas with black drawing, thresholded to 0/1 (1 = black)."""
    subprocess.run(["/usr/bin/convert", "-size", size, "xc:white", "-fill", "black",
                    "-stroke", "black"] + draw + ["-threshold", "50%", "-depth", "8",
                                                   "gray:" + path_png], check=True)
    w, h = (int(v) for v in size.split("x"))
    a = np.fromfile(path_png, dtype=np.uint8).reshape(h, w)
    return (a < 128).astype(np.uint8)


def thin_fixtures(d):
    font = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
    names = []

    def emit(name, arr):
        p = os.path.join(d, name + ".tif")
        write_tif(p, arr, nbits=1)
        names.append(p)

    raw = os.path.join(d, "raw.gray")
    for pt in (40, 120):
        arr = magick_mono(raw, "%dx%d" % (pt * 4, int(pt * 1.6)),
                          ["-stroke", "none", "-font", font, "-pointsize", str(pt),
                           "-annotate", "+%d+%d" % (pt // 4, int(pt * 1.2)), "Rag&8"])
        emit("letters%d" % pt, arr)
    for width in (1, 2, 3, 5, 9):
        draw = ["-fill", "none", "-strokewidth", str(width)]
        for ang in (0, 17, 45, 71, 90):
            import math
            x2 = 100 + 80 * math.cos(math.radians(ang))
            y2 = 100 - 80 * math.sin(math.radians(ang))
            draw += ["-draw", "line 100,100 %.2f,%.2f" % (x2, y2)]
        emit("lines%d" % width, magick_mono(raw, "200x200", draw))
    # Straight strokes 1 to 5 pixels wide, 60 long, every 7 degrees and the
    # two diagonals, one to a 90-pixel cell: the stroke-end judge reads each
    # component as one stroke.
    for width in range(1, 6):
        draw = ["-fill", "none", "-strokewidth", str(width)]
        for k, ang in enumerate(list(range(0, 180, 7)) + [45, 135]):
            import math
            cx, cy = 45 + 90 * (k % 6), 45 + 90 * (k // 6)
            dx, dy = 30 * math.cos(math.radians(ang)), 30 * math.sin(math.radians(ang))
            draw += ["-draw", "line %.2f,%.2f %.2f,%.2f" % (cx - dx, cy + dy, cx + dx, cy - dy)]
        emit("strokes%d" % width, magick_mono(raw, "540x450", draw))
    emit("rings", magick_mono(raw, "200x160", ["-fill", "none", "-strokewidth", "3", "-draw",
                                                "circle 60,80 60,30", "-strokewidth", "6",
                                                "-draw", "circle 150,80 150,50"]))
    emit("crossing", magick_mono(raw, "220x220", ["-fill", "none", "-strokewidth", "7", "-draw",
                                                   "line 10,110 210,110", "-draw",
                                                   "line 110,10 110,210", "-draw",
                                                   "line 20,20 200,200", "-strokewidth", "4",
                                                   "-draw", "line 60,200 200,60"]))
    os.remove(raw)
    print("\n".join(names))


def region_fixtures(d):
    rng = np.random.default_rng(7)
    h, w = 40, 56
    base = np.zeros((h, w), np.uint8)
    base[5:20, 4:30] = 1
    base[10:14, 10:16] = 0          # a hole
    base[25:35, 30:50] = 1
    base[30:33, 49:56] = 1          # touches the right edge
    base[0:3, 0:56] = 1             # the top rows
    base[22, 8] = 1                 # one pixel
    base[36, 10] = 1
    base[37, 11] = 1                # a diagonal pair
    write_tif(os.path.join(d, "mono.tif"), base, nbits=1)
    pal8 = base.copy()
    pal8[rng.random((h, w)) < 0.04] = 2
    pal8[15:30, 35:45] = 3
    write_tif(os.path.join(d, "pal8.tif"), pal8,
              palette=[(255, 255, 255), (0, 0, 0), (200, 30, 10), (10, 40, 220)])
    rgb = np.zeros((h, w, 3), np.uint8)
    colours = np.array([(255, 0, 0), (0, 0, 255), (10, 200, 30), (255, 255, 255)], np.uint8)
    rgb[:, :] = colours[pal8 % 4]
    write_tif(os.path.join(d, "rgb24.tif"), rgb, rgb=True)
    print("\n".join(os.path.join(d, n) for n in ("mono.tif", "pal8.tif", "rgb24.tif")))


def read_ours(path):
    with open(path) as f:
        w, h = (int(v) for v in f.readline().split())
        rows = [f.readline().strip() for _ in range(h)]
    return np.array([[c == "1" for c in r] for r in rows], bool)


def stroke_ends(img, ours):
    """Each component of img a straight stroke: along its axis our centre line
    reaches within a pixel of each end of skimage's thinning (skimage.morphology.thin)."""
    from skimage.measure import label
    from skimage.morphology import thin
    ref = thin(img)
    lab = label(img, connectivity=2)
    problems = []
    for k in range(1, lab.max() + 1):
        ys, xs = np.nonzero(lab == k)
        pts = np.stack([xs, ys], 1).astype(float)
        centre = pts.mean(0)
        axis = np.linalg.svd(pts - centre, full_matrices=False)[2][0]
        def extent(mask):
            yy, xx = np.nonzero(mask & (lab == k))
            t = (np.stack([xx, yy], 1) - centre) @ axis
            return (t.min(), t.max()) if len(t) else (0.0, 0.0)
        (o1, o2), (r1, r2) = extent(ours), extent(ref)
        if label(ours & (lab == k), connectivity=2).max() != 1:
            problems.append("stroke at (%d,%d) broken" % tuple(centre))
        elif o1 - r1 > 1 or r2 - o2 > 1:
            problems.append("stroke at (%d,%d) short by %.1f and %.1f pixels" %
                            (centre[0], centre[1], o1 - r1, r2 - o2))
    return problems


def skeleton(tif, ours_txt):
    from skimage.measure import euler_number, label
    from skimage.morphology import skeletonize
    ds = gdal.Open(tif)  # kept: a band outlives no dataset
    img = ds.GetRasterBand(1).ReadAsArray() == 0  # black
    ref = skeletonize(img, method="zhang")
    ours = read_ours(ours_txt)
    problems = []
    n_ref, n_ours = label(ref, connectivity=2).max(), label(ours, connectivity=2).max()
    if n_ref != n_ours:
        problems.append("components %d (skimage %d)" % (n_ours, n_ref))
    e_ref, e_ours = euler_number(ref, connectivity=2), euler_number(ours, connectivity=2)
    if e_ref != e_ours:
        problems.append("euler number %d (skimage %d)" % (e_ours, e_ref))
    # Each skeleton's pixels lie within one pixel of the other's except on the
    # spurs where the two end a line differently: skimage's lookup table keeps
    # some end patterns that the textbook conditions erode, and our
    # three-neighbour rule keeps the end pixels of a thick stroke, whose
    # centre line then runs on towards a corner of its end. Those spurs grow
    # with the line's width: at most 5 % of either's pixels, each within 8
    # pixels of the other's (9-pixel lines give 3.6 % and 6.3 pixels).
    from scipy.ndimage import distance_transform_edt
    d_to_ref = distance_transform_edt(~ref) if ref.any() else np.zeros(ref.shape)
    d_to_ours = distance_transform_edt(~ours) if ours.any() else np.zeros(ours.shape)
    for name, mine, d_other in (("our", ours, d_to_ref), ("skimage's", ref, d_to_ours)):
        far = mine & (d_other > 1.5)
        worst = d_other[mine].max() if mine.any() else 0
        if far.sum() > 0.05 * mine.sum() or worst > 8:
            ys, xs = np.nonzero(far)
            problems.append("%d of %s %d pixels more than a pixel from the other's, the worst "
                            "%.1f pixels, first at %s" % (far.sum(), name, mine.sum(), worst,
                                                          ", ".join("(%d,%d)" % (x, y) for x, y
                                                                    in zip(xs[:4], ys[:4]))))
        if os.environ.get("R2V_JUDGE_SHOW"):
            print("%s: far %d of %d, worst %.2f" % (name, far.sum(), mine.sum(), worst),
                  file=sys.stderr)
    if os.path.basename(tif).startswith("strokes"):
        problems += stroke_ends(img, ours)
    print("OK" if not problems else "; ".join(problems))


def bends(d, seed):
    """Strokes 2 to 8 pixels wide with round ends and joins, bent once by 30
    to 150 degrees, and the number of lines skimage's skeleton of each has:
    its spurs pruned, the branches left when its junction pixels (three or
    more neighbours) are taken out."""
    import math
    from scipy.ndimage import convolve
    from skimage.measure import label
    from skimage.morphology import skeletonize
    rng = np.random.default_rng(int(seed))
    n, cols, cell = 48, 8, 110
    h, w = cell * ((n + cols - 1) // cols), cols * cell
    yy, xx = np.mgrid[0:h, 0:w] + 0.5

    def seg_dist(a, b):
        dx, dy = b[0] - a[0], b[1] - a[1]
        t = np.clip(((xx - a[0]) * dx + (yy - a[1]) * dy) / (dx * dx + dy * dy), 0, 1)
        return np.hypot(xx - a[0] - t * dx, yy - a[1] - t * dy)

    arr = np.zeros((h, w), np.uint8)
    widths = []
    for k in range(n):
        cx, cy = 55 + cell * (k % cols), 55 + cell * (k // cols)
        width = rng.uniform(2, 8)
        widths.append(width)
        a0 = rng.uniform(0, 2 * math.pi)
        turn = rng.uniform(math.radians(30), math.radians(150)) * rng.choice([-1, 1])
        l1, l2 = rng.uniform(25, 40), rng.uniform(25, 40)
        b = (cx + rng.uniform(-5, 5), cy + rng.uniform(-5, 5))
        p0 = (b[0] - l1 * math.cos(a0), b[1] - l1 * math.sin(a0))
        p2 = (b[0] + l2 * math.cos(a0 + turn), b[1] + l2 * math.sin(a0 + turn))
        arr |= (np.minimum(seg_dist(p0, b), seg_dist(b, p2)) <= width / 2).astype(np.uint8)
    # Pixel holes where a sharp bend's arms meet are not the stroke's.
    from scipy.ndimage import binary_fill_holes
    arr = binary_fill_holes(arr).astype(np.uint8)
    tif = os.path.join(d, "bends%s.tif" % seed)
    write_tif(tif, arr, nbits=1)
    print(tif)
    ring = np.ones((3, 3), int)
    ring[1, 1] = 0

    def branches(sk):
        nb = convolve(sk.astype(int), ring, mode="constant") * sk
        return label(sk & (nb < 3), connectivity=2), sk & (nb == 1), sk & (nb >= 3)

    skel = skeletonize(arr.astype(bool), method="zhang")
    for k in range(n):
        cx, cy = k % cols, k // cols
        sk = skel[cy * cell:(cy + 1) * cell, cx * cell:(cx + 1) * cell].copy()
        # A branch from a free end to a junction no longer than twice the
        # stroke's width is a spur of the skeleton, not a line (skimage
        # leaves them at the outer corner of a sharp bend).
        for _ in range(4):
            lab, _, junctions = branches(sk)
            clusters = label(junctions, connectivity=2)
            for b in range(1, lab.max() + 1):
                part = lab == b
                near = convolve(part.astype(int), np.ones((3, 3), int), mode="constant") > 0
                if len(np.unique(clusters[near & (clusters > 0)])) == 1 and \
                        part.sum() <= 2 * widths[k]:
                    sk &= ~part
            sk = skeletonize(sk)
        # A cluster of junction pixels that only two branches meet (a
        # staircase step) joins them into one line.
        lab, _, junctions = branches(sk)
        clusters = label(junctions, connectivity=2)
        joined = 0
        for c in range(1, clusters.max() + 1):
            near = convolve((clusters == c).astype(int), np.ones((3, 3), int), mode="constant") > 0
            joined += len(np.unique(lab[near & (lab > 0)])) == 2
        print(cx, cy, lab.max() - joined)


def polygonize(tif):
    """GDALPolygonize (4-connected) of the pixel value: the band itself, or for
    three bands red + 256 green + 65536 blue; each polygon with its colour
    through the colour table (grey without one)."""
    src = gdal.Open(tif)
    w, h = src.RasterXSize, src.RasterYSize
    band = src.GetRasterBand(1)
    ct = band.GetRasterColorTable()
    if src.RasterCount >= 3:
        r, g, b = (src.GetRasterBand(i + 1).ReadAsArray().astype(np.int32) for i in range(3))
        value = r + 256 * g + 65536 * b
    else:
        value = band.ReadAsArray().astype(np.int32)
    mem = gdal.GetDriverByName("MEM").Create("", w, h, 1, gdal.GDT_Int32)
    mem.SetGeoTransform(src.GetGeoTransform())
    mem.GetRasterBand(1).WriteArray(value)
    ods = ogr.GetDriverByName("Memory").CreateDataSource("p")
    lyr = ods.CreateLayer("p")
    lyr.CreateField(ogr.FieldDefn("value", ogr.OFTInteger))
    gdal.Polygonize(mem.GetRasterBand(1), None, lyr, 0, [])
    for f in lyr:
        v = f.GetField("value")
        if src.RasterCount >= 3:
            colour = v
        elif ct is not None and v < ct.GetCount():
            e = ct.GetColorEntry(v)
            colour = e[0] + 256 * e[1] + 65536 * e[2]
        else:
            grey = 255 if (v and gdal.Info(tif).find("NBITS=1") >= 0) else v
            colour = grey * 65793
        print("%d\t%s" % (colour, f.GetGeometryRef().ExportToWkt()))


def voronoi(d, n, seed):
    """A scan of one-pixel Voronoi boundaries and the coverage's polygons."""
    from shapely.geometry import MultiPoint, box
    from shapely.ops import voronoi_diagram
    rng = np.random.default_rng(int(seed))
    w, h = 240, 180
    pts = rng.uniform([LEFT + 10, TOP - h * MP + 10], [LEFT + w * MP - 10, TOP - 10],
                      (int(n), 2))
    frame = box(LEFT, TOP - h * MP, LEFT + w * MP, TOP)
    cells = [c.intersection(frame) for c in voronoi_diagram(MultiPoint(pts), envelope=frame).geoms]
    lines_path = os.path.join(d, "vor_lines.gpkg")
    if os.path.exists(lines_path):
        os.remove(lines_path)
    ds = ogr.GetDriverByName("GPKG").CreateDataSource(lines_path)
    lyr = ds.CreateLayer("l", geom_type=ogr.wkbMultiLineString)
    for c in cells:
        f = ogr.Feature(lyr.GetLayerDefn())
        f.SetGeometry(ogr.CreateGeometryFromWkt(c.boundary.wkt))
        lyr.CreateFeature(f)
    ds = None
    tif = os.path.join(d, "vor.tif")
    if os.path.exists(tif):
        os.remove(tif)
    subprocess.run(["gdal_rasterize", "-q", "-burn", "0", "-ot", "Byte", "-init", "1",
                    "-te", str(LEFT), str(TOP - h * MP), str(LEFT + w * MP), str(TOP),
                    "-tr", str(MP), str(MP), "-co", "NBITS=1", lines_path, tif], check=True)
    print(tif)
    for c in cells:
        s = c.representative_point()
        print("%.6f %.6f\t%s" % (s.x, s.y, c.wkt))


def main():
    cmd = sys.argv[1]
    if cmd == "thin-fixtures":
        thin_fixtures(sys.argv[2])
    elif cmd == "region-fixtures":
        region_fixtures(sys.argv[2])
    elif cmd == "skeleton":
        skeleton(sys.argv[2], sys.argv[3])
    elif cmd == "bends":
        bends(sys.argv[2], sys.argv[3])
    elif cmd == "polygonize":
        polygonize(sys.argv[2])
    elif cmd == "voronoi":
        voronoi(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
