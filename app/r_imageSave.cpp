// The scripted map image: TimageSave::saveImage and the ".prj" writer.
#include "app/r_imageSave.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "coords/r_LL.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "platform/gdi/dib.h"
#include "project/r_project.h"
#include "raster/r_bitMan.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {
constexpr int64_t kImageSaveMaxBytes = int64_t(1) << 31;
} // namespace

std::function<bool(TdibSection& bm, const std::string& filename, double widthMM)> pdfPageWriter;

bool TimageSave::saveImage(Tproject& project, const Tview& mapView, const TimageRequest& rq) {
  setproc("saveImage");
  ProcGuard g(*this);
  const int32_t viewW = mapView.width(), viewH = mapView.height();
  if (viewW <= 0 || viewH <= 0 || !(mapView.ppmm() > 0)) {
    seterr("the map view has no size");
    return g.fail();
  }
  int32_t w = rq.width > 0 ? rq.width : viewW;
  const double d = double(w) / viewW;
  int32_t h = rq.height > 0 ? rq.height : int32_t(std::lround(d * viewH));
  if (rq.width < 0 || rq.height < 0 || h <= 0) {
    seterr("an image of " + std::to_string(rq.width) + " x " + std::to_string(rq.height) +
           " pixels cannot be made");
    return g.fail();
  }
  const double scale = rq.hasScale && rq.scale > 0 ? rq.scale : mapView.scale();
  const double cx = rq.hasX ? rq.x : mapView.centrex;
  const double cy = rq.hasY ? rq.y : mapView.centrey;
  const double ppmm = rq.ppmm > 0 ? rq.ppmm : mapView.ppmm() * d;
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(scale) || !std::isfinite(ppmm)) {
    seterr("the image's centre or scale is not a number");
    return g.fail();
  }

  // 24-bit rows padded to 4 bytes; the pixel memory's size must fit 31 bits.
  const int64_t bytes = ((int64_t(w) * 3 + 3) & ~int64_t(3)) * h;
  Tbm24 bm;
  if (bytes < kImageSaveMaxBytes) bm.setsize(w, h);
  TdibSection* dib = bytes < kImageSaveMaxBytes ? bm.getBitmap() : nullptr;
  if (!dib) {
    seterr("the image of " + std::to_string(w) + " x " + std::to_string(h) +
           " pixels is too large for memory");
    return g.fail();
  }
  bm.fillWhite();
  {
    Tview v;
    v.box = TRect{0, 0, w, h};
    v.setppmm(ppmm);
    v.setscale(scale);
    // A map view with pixels of their own height gives the image pixels of
    // the same shape.
    if (mapView.mpy > 0 && std::isfinite(mapView.mpy) && mapView.mpy != mapView.mp())
      v.mpy = v.mp() * (mapView.mpy / mapView.mp());
    v.centrex = cx;
    v.centrey = cy;
    v.projection = mapView.projection;
    v.canvas = bm.canvas();
    v.setbm24(&bm);
    leftx = v.leftx();
    bottomy = v.bottomy();
    mp = v.mp();
    mpy = v.mpy > 0 ? v.mpy : mp;
    if (project.layers) project.layers->Draw(v);
  }
  width = w;
  height = h;

  const int32_t epsg = project.layers ? project.layers->epsgCode : 0;
  if (osFileTypes().getFileType(rq.filename) == file_pdf) {
    if (!pdfPageWriter) {
      seterr("PDF output is not available");
      return g.fail();
    }
    if (!pdfPageWriter(*dib, rq.filename, w / ppmm)) {
      seterr("cannot write \"" + rq.filename + "\"");
      return g.fail();
    }
    return true;
  }
  TbitMan bitman;
  bitman.epsgCode = project.projType == p_UKgrid ? 27700 : epsg;
  if (!bitman.savetofile(*dib, rq.filename, leftx + w * mp / 2, bottomy + h * mpy / 2, mp, mpy, 0,
                         false)) {
    seterr(bitman.err().empty() ? "cannot write \"" + rq.filename + "\"" : bitman.err());
    return g.fail();
  }
  std::string error;
  if (!writeImagePrj(rq.filename, project.projType, epsg, error)) {
    seterr(error);
    return g.fail();
  }
  return true;
}

} // namespace korvane
