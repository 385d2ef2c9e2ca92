#!/usr/bin/python3
"""QGIS's side of the warm render-and-save race (r_imageMan_bench ... save).

The 10,000 x 10,000 image as a QGIS raster layer, its whole extent rendered
into 1250 x 1250 pixels by one sequential render job (one thread) and saved
as PNG by Qt, as a QGIS user's "save as image" does; the first render warms
the layer and is left out. Prints each round's render and save seconds and
the median of their sums.

  /usr/bin/python3 bench/raster/qgis_render_save.py IMAGE [rounds]
"""
import os
import statistics
import sys
import tempfile
import time

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from qgis.core import (QgsApplication, QgsMapRendererSequentialJob,  # noqa: E402
                       QgsMapSettings, QgsRasterLayer)
from qgis.PyQt.QtCore import QSize  # noqa: E402


def main():
    image = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    app = QgsApplication([], False)
    app.initQgis()
    layer = QgsRasterLayer(image, "image")
    if not layer.isValid():
        print("FAIL: QGIS cannot open", image)
        return 1
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setExtent(layer.extent())
    settings.setOutputSize(QSize(1250, 1250))
    out = os.path.join(tempfile.gettempdir(), "kv_bench_saved_qgis.png")

    def once():
        t = time.perf_counter()
        job = QgsMapRendererSequentialJob(settings)
        job.start()
        job.waitForFinished()
        t1 = time.perf_counter()
        if not job.renderedImage().save(out, "png"):
            raise SystemExit("FAIL: QGIS cannot save " + out)
        return t1 - t, time.perf_counter() - t1

    once()
    sums = []
    for _ in range(rounds):
        r, s = once()
        print("QGIS render %.5f s  save %.5f s" % (r, s))
        sums.append(r + s)
    print("QGIS warm whole image rendered and saved as PNG (1250x1250): %.5f s (%d bytes)"
          % (statistics.median(sums), os.path.getsize(out)))
    app.exitQgis()
    return 0


if __name__ == "__main__":
    sys.exit(main())
