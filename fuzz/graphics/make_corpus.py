#!/usr/bin/env python3
"""Writes the seed corpus of the georeference fuzz target. Each input is a
selector byte (image type: 0 TIFF, 1 JPEG, 2 BMP; 4 added: the image is named
by a National Grid tile), a u16 length and the world file, a u16 length and
the projection file, then the image. GeoTIFFs are made by GDAL; world files,
projection files and calibration blocks by hand.

    fuzz/graphics/make_corpus.py fuzz/graphics/corpus/georef fuzz/imaging/corpus/images
"""
import os
import struct
import subprocess
import sys
import tempfile

out, images = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)


def read(name):
    with open(name, "rb") as f:
        return f.read()


def case(name, selector, world=b"", prj=b"", image=b""):
    with open(f"{out}/{name}", "wb") as f:
        f.write(bytes([selector]) + struct.pack("<H", len(world)) + world +
                struct.pack("<H", len(prj)) + prj + image)


def real48(v):
    """A 48-bit real: exponent byte biased by 129, 39-bit fraction, sign bit."""
    if v == 0:
        return bytes(6)
    import math
    m, e = math.frexp(abs(v))  # v = m * 2^e, 0.5 <= m < 1
    frac = round((m * 2 - 1) * (1 << 39))
    b = bytes([e - 1 + 129]) + frac.to_bytes(5, "little")
    if v < 0:
        b = b[:5] + bytes([b[5] | 0x80])
    return b


def block4(x1, y2, mp, height):
    dpi = 300
    body = real48(x1) + real48(y2) + real48(mp * dpi / 25.4 * 1000) + struct.pack("<HH", dpi, height)
    return bytes(24) + bytes([4, 0xED]) + body + bytes([4, 0xED])


def block3(x1, y1, mp):
    dpi = 300
    return real48(x1) + real48(y1) + real48(mp * dpi / 25.4 * 1000) + struct.pack("<H", dpi) + bytes([3, 0xED])


tif, jpg, bmp = read(f"{images}/t_1.tif"), read(f"{images}/jg.jpg"), read(f"{images}/b1.bmp")
world = b"0.25\r\n0\r\n0\r\n-0.25\r\n530000.125\r\n180000.875\r\n"
case("world_tif", 0, world, b"", tif)
feet = b"2.0\n0.0\n0.0\n-2.0\n1000001.0\n500001.0\n"
case("world_usfeet_jpg", 1, feet,
     b'PROJCS["NAD83 / x (ftUS)",GEOGCS["NAD83",UNIT["degree",0.0174532925199433]],'
     b'UNIT["US survey foot",0.304800609601219]]', jpg)
case("world_rotated_bmp", 2, b"1\n0.5\n0.2\n-1\n100\n200\n", b"", bmp)
case("world_unknown_unit", 0, world, b'PROJCS["x",UNIT["furlong",201.168]]', tif)
case("tile_jpg", 5, b"", b"", jpg)
case("tile_name_world", 4, b"SU4010NE", b"", tif)
case("block4_bmp", 2, b"", b"", bmp + block4(400000.0, 150000.0, 0.5, 12))
case("block3_jpg", 1, b"", b"", jpg + block3(400000.0, 149994.0, 0.5))

with tempfile.TemporaryDirectory() as tmp:
    def gdal(*args):
        subprocess.run(["gdal_translate", "-q", *args], check=True)

    gdal("-a_ullr", "530000", "180003", "530004", "180000", "-a_srs", "EPSG:27700",
         "-co", "COMPRESS=NONE", f"{images}/t.tif", f"{tmp}/geo.tif")
    case("geotiff", 0, b"", b"", read(f"{tmp}/geo.tif"))
    gdal("-a_ullr", "530000", "180003", "530004", "180000", "-mo", "AREA_OR_POINT=Point",
         "-a_srs", "EPSG:27700", f"{images}/t_1.tif", f"{tmp}/point.tif")
    case("geotiff_point", 0, b"", b"", read(f"{tmp}/point.tif"))
    # A rotated geotransform, given through a VRT, is written as a model transformation.
    gdal("-of", "VRT", f"{images}/t_1.tif", f"{tmp}/plain.vrt")
    vrt = read(f"{tmp}/plain.vrt").decode()
    vrt = vrt.replace("<VRTRasterBand", "<GeoTransform>530000, 0.5, 0.1, 180000, 0.1, -0.5"
                      "</GeoTransform>\n  <VRTRasterBand", 1)
    with open(f"{tmp}/rot.vrt", "w") as f:
        f.write(vrt)
    gdal(f"{tmp}/rot.vrt", f"{tmp}/rot.tif")
    case("geotiff_rotated", 0, b"", b"", read(f"{tmp}/rot.tif"))
    gdal("-a_ullr", "530000", "180003", "530004", "180000", "-co", "TFW=YES",
         f"{images}/t_1.tif", f"{tmp}/withtfw.tif")
    case("geotiff_and_world", 0, read(f"{tmp}/withtfw.tfw"), b"", read(f"{tmp}/withtfw.tif"))
    gdal("-a_ullr", "530000", "180003", "530004", "180000", "-co", "BIGTIFF=YES",
         f"{images}/t_1.tif", f"{tmp}/big.tif")
    case("geotiff_big", 0, b"", b"", read(f"{tmp}/big.tif"))
