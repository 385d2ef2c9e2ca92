#!/usr/bin/python3
"""QGIS's side of the terrain shading race (r_terSet_bench).

The terrain tiles (a VRT over them) as a QGIS raster layer drawn by its
hillshade renderer (azimuth 315, altitude 45, z factor 1, as a new
hillshade layer gets it), the view's extent rendered into W x H pixels by
one sequential render job, as the map canvas renders one layer. The first
render warms the layer and is saved as a PNG for the caller to compare;
then each round's render seconds and their median are printed.

  /usr/bin/python3 bench/terrain/qgis_hillshade.py RASTER XMIN YMIN XMAX YMAX W H ROUNDS OUT.png
"""
import os
import statistics
import sys
import time

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from qgis.core import (QgsApplication, QgsHillshadeRenderer,  # noqa: E402
                       QgsMapRendererSequentialJob, QgsMapSettings, QgsRasterLayer,
                       QgsRectangle)
from qgis.PyQt.QtCore import QSize  # noqa: E402
from qgis.PyQt.QtGui import QColor  # noqa: E402


def main():
    raster = sys.argv[1]
    x1, y1, x2, y2 = (float(v) for v in sys.argv[2:6])
    w, h, rounds = int(sys.argv[6]), int(sys.argv[7]), int(sys.argv[8])
    out = sys.argv[9]
    app = QgsApplication([], False)
    app.initQgis()
    layer = QgsRasterLayer(raster, "terrain")
    if not layer.isValid():
        print("FAIL: QGIS cannot open", raster)
        return 1
    layer.setRenderer(QgsHillshadeRenderer(layer.dataProvider(), 1, 315, 45))
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setBackgroundColor(QColor(255, 255, 255))
    settings.setOutputSize(QSize(w, h))
    settings.setExtent(QgsRectangle(x1, y1, x2, y2))

    def once():
        t = time.perf_counter()
        job = QgsMapRendererSequentialJob(settings)
        job.start()
        job.waitForFinished()
        return time.perf_counter() - t, job.renderedImage()

    _, image = once()
    if not image.save(out, "png"):
        print("FAIL: QGIS cannot save", out)
        return 1
    times = []
    for _ in range(rounds):
        t, _ = once()
        times.append(t)
    print("rounds " + " ".join("%.5f" % t for t in times))
    print("median %.6f" % statistics.median(times))
    app.exitQgis()
    return 0


if __name__ == "__main__":
    sys.exit(main())
