// The Map tab page's map output: doDrawImage (the layer stack drawn into a
// bitmap at the view's aspect), the interactive export by format and the
// scripted map image.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/r_imageSave.h"
#include "app/r_imageSizeDlg.h"
#include "app/r_mapPage.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_desktop.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_files.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_georef.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "layers/r_layers_stack.h"
#include "layers/ui/r_projChoose.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/vcl/screen.h"
#include "project/r_project.h"
#include "ui/frame/r_pick.h"
#include "view/r_drawMan.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

// The name the user chose in the program's file picker for saving; empty
// when cancelled. At (0, 0) the picker opens at its default place.
std::string mapPickSave(int32_t screenx, int32_t screeny, const std::string& group,
                        int32_t fileType) {
  Tpick p;
  const bool chosen =
      screenx != 0 ? p.Save(screenx, screeny, group, fileType) : p.Save(group, fileType);
  return chosen ? p.filename() : std::string();
}

} // namespace

void TmapPage2::doDrawImage(Tbitmap& bm) {
  const int32_t vw = viewpanel->Width(), vh = viewpanel->Height();
  if (vw <= 0 || vh <= 0) return;
  const int32_t w = bm.Width() > 0 ? bm.Width() : vw;
  const int32_t h = std::max(1, int32_t(std::lround(w / (double(vw) / vh))));
  if (!bm.SetSize(w, h)) return;
  const double f = double(w) / vw;
  Tbm24 raw;
  raw.setsize(w, h);
  if (!raw.getBitmap()) return;
  raw.fillWhite();
  {
    Tview v;
    v.box = TRect{0, 0, w, h};
    v.canvas = raw.canvas();
    v.setbm24(&raw);
    v.setppmm(f * view->ppmm());
    v.setmp(view->mp() / f);
    v.centrex = view->centrex;
    v.centrey = view->centrey;
    v.projection = view->projection;
    if (project && project->layers) project->layers->Draw(v);
  }
  // Both are 24-bit bottom-up rows padded to 4 bytes.
  TdibSection* src = raw.getBitmap();
  TdibSection& dst = bm.Dib();
  if (src && dst.sizeBytes() == src->sizeBytes())
    std::memcpy(dst.bits(), src->bits(), src->sizeBytes());
}

bool TmapPage2::saveImage(int32_t screenx, int32_t screeny, int32_t format) {
  setproc("saveImage");
  const bool ok = format == mapExport_extract ? exportExtract(screenx, screeny)
                                              : exportImage(screenx, screeny, format);
  const std::string cause = ferr; // ending the procedure clears it
  setproc("");
  ferr = cause;
  return ok;
}

bool TmapPage2::exportExtract(int32_t screenx, int32_t screeny) {
  const std::string name = exports.pickSave ? exports.pickSave(screenx, screeny, "image", file_dra)
                                            : mapPickSave(screenx, screeny, "image", file_dra);
  if (name.empty() || !project || !project->layers) return true;
  TbusyPointer busy;
  TgobArray g;
  project->layers->saveVectorExtract(*view, g);
  if (!SaveDraFile(g, name)) {
    seterr("cannot write \"" + name + "\"");
    return false;
  }
  lastExport = name;
  return true;
}

bool TmapPage2::exportImage(int32_t screenx, int32_t screeny, int32_t format) {
  TimagePage dlg;
  dlg.setSourcebm(&drawman->toolMan().topBm());
  dlg.onDraw = [this](Tbitmap& target) { doDrawImage(target); };
  if (!dlg.execute(screenx, screeny)) return true;
  Tbitmap& target = *dlg.targetbm();
  const int32_t tw = target.Width(), th = target.Height();
  const double m = th > 0 ? view->mp() * (double(dlg.sourcebm()->Height()) / th) : 0;
  const double left = view->centrex - tw / 2.0 * m;
  const double bottom = view->centrey - th / 2.0 * m;
  const double top = view->centrey + th / 2.0 * m;
  auto pick = [&](int32_t type) {
    return exports.pickSave ? exports.pickSave(screenx, screeny, "image", type)
                            : mapPickSave(screenx, screeny, "image", type);
  };
  switch (format) {
  case mapExport_bmp:
  case mapExport_tiff:
  case mapExport_jpeg: {
    const std::string name = pick(format);
    if (name.empty()) return true;
    TbusyPointer busy;
    const int32_t epsg = project && project->layers ? project->layers->epsgCode : 0;
    // A TIFF carries its place and system as GeoTIFF tags as well.
    bool written = false;
    if (format == mapExport_tiff) {
      const int32_t code = epsg > 0 ? epsg : project ? epsgOfProjType(project->projType) : 0;
      TimageWriteOptions o;
      o.tiffTags = geoTiffTags(left, top, m, m, std::max(code, 0));
      written = writeTiff(name, target.Dib(), &o);
    } else {
      written = BMsave(target, name);
    }
    if (!written) {
      seterr("cannot write \"" + name + "\"");
      return false;
    }
    // The ".prj" beside the image names the map's system in every
    // projection, as the scripted image does.
    std::string error;
    if (!ZQcalibrate(name, tw, th, left, top, m) || !MakeWorldFile(name, tw, th, left, bottom, m) ||
        !writeImagePrj(name, project ? project->projType : 0, epsg, error)) {
      seterr(error.empty() ? "cannot calibrate \"" + name + "\"" : error);
      return false;
    }
    lastExport = name;
    return true;
  }
  case mapExport_pdf: {
    const std::string name = pick(file_pdf);
    if (name.empty()) return true;
    TbusyPointer busy;
    if (!exports.pdf) {
      seterr("PDF output is not available");
      return false;
    }
    if (!exports.pdf(target.Dib(), name, 297)) {
      seterr("cannot write \"" + name + "\"");
      return false;
    }
    lastExport = name;
    return true;
  }
  case mapExport_google: {
    if (!exports.googleEarth) {
      seterr("Google Earth overlays are not available");
      return false;
    }
    const std::string name = osFiles().tempdir() + "google.jpg";
    if (!BMsave(target, name)) {
      seterr("cannot write \"" + name + "\"");
      return false;
    }
    std::string title = "Korvane";
    if (project && !project->originalFileName.empty())
      title = std::filesystem::path(project->originalFileName).filename().string();
    return exports.googleEarth(name, title, left, bottom, left + tw * m, top);
  }
  case mapExport_print:
    if (!exports.quickPrint) {
      seterr("printing is not available");
      return false;
    }
    return exports.quickPrint(target.Dib());
  default:
    return true;
  }
}

bool TmapPage2::saveImage(const std::string& filename, int32_t width, int32_t height, double x,
                          double y, double scale, double ppmm) {
  if (!project) {
    seterr("no project");
    return false;
  }
  TimageRequest rq;
  rq.filename = filename;
  rq.width = width > 0 ? width : Width();
  rq.height = height;
  rq.x = x;
  rq.y = y;
  rq.scale = scale;
  rq.ppmm = ppmm;
  rq.hasX = x != 0;
  rq.hasY = y != 0;
  rq.hasScale = scale != 0;
  TimageSave s;
  Tview v;
  v.assign(*view);
  v.box = TRect{0, 0, viewpanel->Width(), viewpanel->Height()};
  if (!s.saveImage(*project, v, rq)) {
    seterr(s.err());
    return false;
  }
  lastExport = filename;
  return true;
}

} // namespace korvane
