// Tlayer: create, Destroy, clear, getcount, getItem, getcols, add, addAt,
// addDirectory, changeFiles, delete_, moveUp, moveDown, UpdateBounds,
// visible, Draw (with its vector-drawer preparation, file and tile drawing),
// saveExtract (file and array forms), doFreeTile.
#include "layers/r_layer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <new>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_progress.h"
#include "formats/r_shp.h"
#include "geometry/r_trig.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_bmSmooth.h"
#include "raster/r_ecw.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "layers/r_clickAction.h"
#include "layers/r_layerFile.h"
#include "layers/r_layerMask.h"
#include "layers/r_layerPredefined.h"
#include "layers/r_vecDraw.h"
#include "layers/r_webFiles.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "raster/r_imageMan.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"

namespace korvane {

std::function<void(Tlayer& layer, Tview& view)> drawLibraryLayer;
std::function<bool(Tlayer& layer, Tview& view, TgobArray& g)> extractLibraryLayer;
std::function<void(Tlayer& layer, Tview& view)> drawLayerBorders;
std::function<bool(Tlayer& layer, double& x1, double& y1, double& x2, double& y2)>
    libraryLayerExtent;
std::function<bool(const std::string& name)> layerTokenExists;
std::function<std::string(const std::string& name)> layerGetToken;
std::function<bool(TgobArray& source, double x1, double y1, double x2, double y2, bool includeBox,
                   TgobArray& out)>
    clipDrawingToBox;

namespace {

// The reader a tile of a drawing-file or shapefile folder holds while it is
// in view; hung on TtileLite::ob and freed by doFreeTile.
struct TlayerTileReader {
  std::unique_ptr<TreadDra2> dra;
  std::unique_ptr<TreadShp2> shp;
};

bool layerIsVectorType(int32_t t) {
  return t == file_dra || t == file_shp || t == file_gpx || t == file_csv || t == file_gpkg;
}

bool layerIsRasterType(int32_t t) {
  return t == file_bmp || t == file_tif || t == file_jpeg || t == file_ecw || t == file_jp2 ||
         t == file_j2k || t == file_zqtiles;
}

// The name without folder and extension.
std::string layerBaseName(const std::string& path) {
  std::string s = path;
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  const size_t dot = s.find_last_of('.');
  if (dot != std::string::npos && dot > 0) s = s.substr(0, dot);
  return s;
}

// A number with '.' and six decimals, as tile lines carry them.
std::string layerTileNumber(double v) {
  return fixedText(v, 6);
}

} // namespace

Tlayer::Tlayer() : TzqObject("layer") {
  mask = std::make_unique<Tmask>();
  preDefinedOptions = std::make_unique<TpredefinedOptions>();
  mask->layerFileClass = [this] { return fileClass; };
  readAutoId();
}

Tlayer::~Tlayer() {
  clear();
}

std::string autoIdPrefixStored(const std::string& prefix) {
  return "\"" + prefix + "\"";
}

std::string autoIdPrefixRead(const std::string& stored) {
  if (stored.empty() || stored[0] != '"') return stored;
  if (stored.size() < 2) return std::string();
  return stored.substr(1, stored.size() - 2);
}

// autoId unless the settings' "live" "auto ID" reads "no"; its prefix loses
// a leading double quote together with the last character.
void Tlayer::readAutoId() {
  TZQini& ini = settings();
  autoId = ini.readString("live", "auto ID", "yes") != "no";
  autoIDprefix.clear();
  if (!autoId) return;
  autoIDprefix = autoIdPrefixRead(ini.readString("live", "auto ID prefix", ""));
}

void Tlayer::clear() {
  setproc("Tlayer.clear");
  ProcGuard guard(*this);
  missingFiles.reset();
  imageDir.reset();
  styleChoice.reset();
  clickChoice.reset();
  if (dataLink && dataLink->data && dataLink->data->changed()) {
    seterr("update data");
    if (!dataLink->data->updateOriginal())
      log("layer data not written back: " + dataLink->data->err());
  }
  dataLink.reset();
  vecDraw.reset();
  a.clear();
  autoIDnext = 1;
  readAutoId();
}

int32_t Tlayer::getcount() const {
  if (imageDir) return imageDir->count();
  return int32_t(a.size());
}

TlayerFile* Tlayer::getItem(int32_t index) const {
  if (index < 0 || index >= int32_t(a.size())) return nullptr;
  return a[size_t(index)].get();
}

namespace {

// The index of the column of that name (letter case ignored); -1 when none.
int32_t layerColumnIndex(Tcolumns* cols, const std::string& name) {
  if (!cols) return -1;
  auto lower = [](std::string s) {
    asciiLowerInPlace(s);
    return s;
  };
  const std::string want = lower(name);
  for (int32_t i = 0; i < cols->count(); ++i)
    if (cols->getitem(i) && lower(cols->getName(i)) == want) return i;
  return -1;
}

} // namespace

Tcolumns* Tlayer::getcols() const {
  return a.empty() ? nullptr : a.front()->fcolumns;
}

double Tlayer::viewScale() {
  return layers ? layers->viewScale() : 0;
}

TmicroStyle* Tlayer::projectMs() {
  return layers ? layers->projectMs() : nullptr;
}

// Whatever is missing of the vector drawer, style choice, click choice and
// data link; the style choice and data link are wired to each other.
void Tlayer::makeVectorObjects() {
  if (!vecDraw) vecDraw = std::make_unique<TvecDraw>();
  if (!styleChoice) {
    styleChoice = std::make_unique<TstyleChoice>();
    styleChoice->projectVersion = projectVersion;
    styleChoice->layer = this;
    if (fIsLive) styleChoice->labelOptions.push_back({"default caption", lb_default});
  }
  if (!clickChoice) {
    clickChoice = std::make_unique<TclickChoice>();
    clickChoice->projectVersion = projectVersion;
    // The click choice's tokens read this layer's columns and data link.
    TclickSources& src = clickChoice->sources;
    src.hasColumn = [this](const std::string& name) {
      return layerColumnIndex(fg ? fg->fcolumns.get() : getcols(), name) >= 0;
    };
    src.dataLinkHasColumn = [this](const std::string& column) {
      return dataLink && dataLink->data &&
             layerColumnIndex(&dataLink->data->getcolumns(), column) >= 0;
    };
    src.dataLinkValue = [this](const std::string& column, Tgob& ob) {
      const int32_t col =
          dataLink && dataLink->data ? layerColumnIndex(&dataLink->data->getcolumns(), column) : -1;
      return col >= 0 ? dataLink->getValue(&ob, col) : std::string();
    };
    // Without the program's tokens no name is a token, and a name's value
    // is the name in lower case.
    src.tokenExists = [](const std::string& name) {
      return layerTokenExists && layerTokenExists(name);
    };
    src.getToken = [](const std::string& name) {
      if (layerGetToken) return layerGetToken(name);
      std::string lower = name;
      asciiLowerInPlace(lower);
      return lower;
    };
  }
  if (!dataLink) {
    dataLink = std::make_unique<TdataLinkLite>();
    TstyleChoice* sc = styleChoice.get();
    dataLink->onNeedStyleName = [sc](TzqObject* sender) { sc->doNeedStylename(sender); };
  }
  styleChoice->dataLink = dataLink.get();
}

int32_t Tlayer::add(const std::string& filename, const std::string& table) {
  setproc("Tlayer.add");
  ProcGuard guard(*this);
  const int32_t type = osFileTypes().getFileType(filename);
  const bool dxfAsDra = ftype == file_dra && type == file_dxf;
  if (ftype != 0 && type != ftype && !dxfAsDra) {
    seterr("file of another type: " + filename);
    guard.fail();
    return -1;
  }
  const bool hadType = ftype != 0;
  if (!hadType) {
    ftype = type;
    fileClass = osFileTypes().FileClass(type);
  }
  if (type == file_ecw && !ecwValid()) {
    if (!hadType) ftype = fileClass = 0;
    seterr("no ECW library: " + filename);
    guard.fail();
    return -1;
  }
  a.emplace_back();
  const int32_t at = int32_t(a.size()) - 1;
  if (addAt(filename, table, at) < 0) {
    a.pop_back();
    guard.fail();
    return at - 1;
  }
  UpdateBounds();
  return at;
}

// Makes the layer file at a reserved position; -1 when it is not valid (a
// type taken for a layer without files is given up again).
int32_t Tlayer::addAt(const std::string& filename, const std::string& table, int32_t index) {
  std::string local = filename;
  const bool first = std::none_of(a.begin(), a.end(), [](const auto& f) { return bool(f); });
  if (ftype == file_ZQweb && first) {
    seterr("fetch web file");
    Twebman* wm = layers ? layers->webMan() : nullptr;
    local = wm ? wm->getFile(filename) : std::string();
    readOnly = true;
    isWebFile = true;
  }
  auto f = local.empty() ? nullptr : std::make_unique<TlayerFile>(local, table);
  if (!f || !f->valid()) {
    if (first) ftype = fileClass = 0;
    seterr(f && !f->err().empty() ? f->err() : "file not found: " + filename);
    return -1;
  }
  f->imageMan = &imageManGet();
  ftype = f->ftype;
  fileClass = osFileTypes().FileClass(ftype);
  TlayerFile& lf = *f;
  a[size_t(index)] = std::move(f);
  if (layerIsVectorType(ftype)) makeVectorObjects();
  if (layerIsRasterType(ftype) && index == 0) {
    lf.updateBounds();
    if (TimageOb* img = lf.getimage()) {
      fmp = img->mp;
      fMonochrome = img->depth == 1;
    }
  }
  if (ftype == file_wms && index == 0) {
    fmp = 1.0;
    double in = 0, out = 0;
    if (lf.wms && lf.wms->scaleRange(in, out)) dropIn = in, dropOut = out;
  }
  if (name.empty()) {
    name = layerBaseName(filename);
    if (!table.empty()) name += " [" + table + "]";
  }
  id = name;
  return index;
}

bool Tlayer::addDirectory(const std::string& folder, int32_t fileType, bool withSubdirs) {
  setproc("Tlayer.addDirectory");
  ProcGuard guard(*this);
  imageDir.reset();
  if (name.empty()) name = layerBaseName(folder);
  id = name;
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  bool ok = false;
  if (fileType == file_dra || fileType == file_shp) {
    const std::string ext = fileType == file_dra ? "dra" : "shp";
    TStrings files;
    if (withSubdirs)
      osFiles().FileListWithSubdirs(dir, "", ext, files);
    else
      osFiles().FileList(dir, ext, files);
    ok = !files.empty();
    if (ok) {
      std::vector<std::string> lines;
      for (const std::string& fn : files) {
        add(fn);
        double bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
        const bool have = fileType == file_dra ? DraBounds(fn, bx1, by1, bx2, by2)
                                               : GetShpBounds(fn, bx1, by1, bx2, by2);
        if (!have) continue;
        lines.push_back(fn + "=" + layerTileNumber(bx1) + "," + layerTileNumber(by1) + "," +
                        layerTileNumber(bx2) + "," + layerTileNumber(by2) + "," + fn);
      }
      imageDir = std::make_unique<TimageDir>(dir, lines);
      imageDir->onFreeTile = [this](TtileLite* t) { doFreeTile(t); };
      makeVectorObjects();
    }
  } else if (fileType == file_bmp || fileType == file_tif || fileType == file_jpeg ||
             fileType == file_ecw || fileType == file_jp2 || fileType == file_j2k) {
    imageDir = std::make_unique<TimageDir>(dir, osFileTypes().getEXT(fileType), withSubdirs);
    ok = imageDir->count() > 0;
    if (ok)
      fmp = imageDir->fmp;
    else
      imageDir.reset();
  }
  if (!ok) {
    imageDir.reset();
    seterr("no files of the type in " + folder);
    guard.fail();
    return false;
  }
  ftype = fileType;
  fileClass = osFileTypes().FileClass(fileType);
  fx1 = imageDir->x1;
  fy1 = imageDir->y1;
  fx2 = imageDir->x2;
  fy2 = imageDir->y2;
  boundsInitialized = true;
  return true;
}

void Tlayer::changeFiles(const TStrings& names) {
  TStrings current;
  for (const auto& f : a) current.push_back(f->filename());
  for (int32_t i = int32_t(a.size()) - 1; i >= 0; --i)
    if (std::find(names.begin(), names.end(), current[size_t(i)]) == names.end()) delete_(i);
  for (const std::string& n : names)
    if (std::find(current.begin(), current.end(), n) == current.end()) add(n);
  UpdateBounds();
}

void Tlayer::delete_(int32_t index) {
  if (index < 0 || index >= int32_t(a.size())) return;
  a.erase(a.begin() + index);
}

bool Tlayer::moveUp(int32_t index) {
  if (index < 1 || index >= int32_t(a.size())) return false;
  std::swap(a[size_t(index)], a[size_t(index) - 1]);
  return true;
}

bool Tlayer::moveDown(int32_t index) {
  if (index < 0 || index >= int32_t(a.size()) - 1) return false;
  std::swap(a[size_t(index)], a[size_t(index) + 1]);
  return true;
}

void Tlayer::UpdateBounds() {
  boundsInitialized = true;
  if (a.empty()) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (predefined > 0 && libraryLayerExtent && libraryLayerExtent(*this, x1, y1, x2, y2))
      fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    return;
  }
  bool first = true;
  for (const auto& f : a) {
    f->updateBounds();
    if (first) {
      fx1 = f->x1;
      fy1 = f->y1;
      fx2 = f->x2;
      fy2 = f->y2;
      first = false;
    } else {
      fx1 = std::min(fx1, f->x1);
      fy1 = std::min(fy1, f->y1);
      fx2 = std::max(fx2, f->x2);
      fy2 = std::max(fy2, f->y2);
    }
    if (f->shp && f->shp->largefile()) snapAble = false;
  }
}

int32_t Tlayer::visible(Tview& view) {
  const double scale = view.scale() * view.magnify;
  if (scale < dropIn || scale >= dropOut) return 0;
  int32_t result = 1;
  if (fhidden) result = fShowLabelsWhenHidden && fileClass == file_class_vector ? 2 : 0;
  if (result != 0 && !boundsInitialized) UpdateBounds();
  return result;
}

// The drawer takes the style choice's engine and switches and asks the
// style choice for styles and captions.
void Tlayer::prepareVecDraw(Tview& view) {
  if (!vecDraw || !styleChoice) return;
  TmicroStyle* ms = styleChoice->getms();
  vecDraw->ms = ms;
  vecDraw->onlyShowLabels = visible(view) == 2;
  if (ms) {
    ms->showvertices = styleChoice->showVertices;
    ms->showBoundaries = styleChoice->showBoundaries;
    ms->wantBorders = styleChoice->borderField.empty();
  }
  TstyleChoice* sc = styleChoice.get();
  vecDraw->onWantStyle = [sc](TzqObject* s) { sc->doWantStyle(s); };
  vecDraw->onWantCaption = [sc](TzqObject* s) { sc->doWantCaptions(s); };
  vecDraw->wantLabels = !styleChoice->labelOptions.empty();
}

void Tlayer::doFreeTile(TtileLite* tile) {
  if (!tile) return;
  delete static_cast<TlayerTileReader*>(tile->ob);
  tile->ob = nullptr;
}

int32_t Tlayer::openTileReaders() const {
  int32_t n = 0;
  if (imageDir)
    for (int32_t i = 0; i < imageDir->count(); ++i)
      if (TtileLite* t = imageDir->getItem(i)) n += t->ob != nullptr;
  return n;
}

void Tlayer::drawVectorFolder(Tview& view) {
  prepareVecDraw(view);
  if (!vecDraw || !vecDraw->ms) return;
  // The style choice resolves its one-style and field choices before any
  // tile asks it for a style, as for a file layer.
  styleChoice->doWantStyle(nullptr);
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  std::vector<TlayerTileReader*> shpInView;
  for (int32_t i = 0; i < imageDir->count(); ++i) {
    TtileLite* t = imageDir->getItem(i);
    if (!t) continue;
    if (layers && layers->abort()) break;
    if (!trig->BoxesIntersect(t->x1, t->y1, t->x2, t->y2, vx1, vy1, vx2, vy2)) {
      doFreeTile(t);
      continue;
    }
    auto* r = static_cast<TlayerTileReader*>(t->ob);
    if (!r) {
      auto made = std::make_unique<TlayerTileReader>();
      const std::string& fn = imageDir->fileName(i);
      if (ftype == file_dra) {
        made->dra = std::make_unique<TreadDra2>();
        if (!made->dra->Open(fn)) made->dra.reset();
      } else {
        made->shp = std::make_unique<TreadShp2>();
        if (!made->shp->setName(fn)) made->shp.reset();
      }
      r = made.release();
      t->ob = r;
    }
    if (r->dra) vecDraw->Draw(view, *r->dra);
    if (r->shp) {
      vecDraw->Draw(view, *r->shp, 0);
      shpInView.push_back(r);
    }
  }
  for (TlayerTileReader* r : shpInView) vecDraw->Draw(view, *r->shp, 2);
}

// The colour mask of the shared smoothing drawer takes the layer's mask
// settings for one image, or is reset when the mask changes nothing.
static void layerSetColourMask(Tmask& mask, const TNotifyEvent& onMaskPixel) {
  TwicBase& wb = wicBaseGet();
  if (!wb.smooth) return;
  TmaskBase& cm = wb.smooth->mask();
  if (mask.requiresmask()) {
    cm.m = mask.m;
    if (mask.polys() && onMaskPixel)
      cm.onPixel = [onMaskPixel](TmaskBase*) { onMaskPixel(nullptr); };
    else
      cm.onPixel = nullptr;
  } else {
    cm.clear();
    cm.onPixel = nullptr;
  }
}

void Tlayer::drawFile(Tview& view, TlayerFile& f) {
  TimageMan& im = imageManGet();
  switch (f.ftype) {
  case file_dra:
  case file_gpx:
  case file_csv:
    if (TgobArray* g = f.getg()) {
      const std::string keep = vecDraw->id;
      vecDraw->id = f.filename();
      vecDraw->Draw(view, *g);
      vecDraw->id = keep;
    }
    break;
  case file_shp:
    if (f.shp)
      vecDraw->Draw(view, *f.shp, 0);
    else if (TgobArray* g = f.getg())
      vecDraw->Draw(view, *g);
    break;
  case file_gpkg:
    log("gpkg vecdraw a");
    if (TgobArray* g = f.viewG(view)) {
      // The table's objects are read again for every box asked for (a hit
      // test's too): the drawn lines are copied, not referred to.
      vecDraw->referLines = false;
      vecDraw->Draw(view, *g);
      vecDraw->referLines = true;
    }
    log("gpkg vecdraw b");
    break;
  case file_bmp:
  case file_tif:
  case file_jpeg:
    layerSetColourMask(*mask, onMaskPixel);
    if (TimageOb* img = f.getimage()) {
      const std::string keep = im.id;
      im.id = img->filename;
      im.Draw(view, *img, 100);
      im.id = keep;
      if (img->wic) img->wic->release();
    }
    break;
  case file_ecw:
  case file_jp2:
  case file_j2k:
  case file_zqtiles:
    im.blackColour = uint32_t(mask->m.monoColour);
    im.transparent = mask->m.whiteIsTransparent;
    im.transparentColour = 0xFFFFFF;
    if (TimageOb* img = f.getimage()) im.Draw(view, *img, 100);
    break;
  case file_wms:
    if (f.wms && f.wmsLayerChosen)
      f.wms->draw(view, projectEpsg);
    else if (f.wms)
      f.wms->unavailable();
    break;
  default:
    break;
  }
}

void Tlayer::releaseFile(TlayerFile& f) {
  if (!f.fImage) return;
  if ((f.ftype == file_bmp || f.ftype == file_tif || f.ftype == file_jpeg) && f.fImage->wic)
    f.fImage->wic->release();
  if (f.ftype == file_ecw || f.ftype == file_jp2) f.fImage->ecw.reset();
}

void Tlayer::Draw(Tview& view) {
  const bool folderWithFiles = imageDir && imageDir->count() > 0;
  if (a.empty() && !folderWithFiles && predefined < 1) return;
  setproc("Tlayer.Draw");
  ProcGuard guard(*this);
  extraLogging = false;
  log("layer draw \"" + name + "\" " + osFileTypes().getEXT(ftype) + " " +
      std::to_string(predefined));
  if (predefined >= 1) {
    if (drawLibraryLayer) drawLibraryLayer(*this, view);
    log("layer draw end");
    return;
  }
  if (styleChoice) {
    defaultArrowStyle = styleChoice->labelArrow;
    defaultArrowWidth = styleChoice->labelArrowWidth;
  }
  seterr("mask");
  mask->UpdateFromFile();
  if (vecDraw) {
    vecDraw->allLines = allLines;
    vecDraw->pendingGob = nullptr;
  }
  if (!boundsInitialized) visible(view);
  if (imageDir && (ftype == file_dra || ftype == file_shp)) {
    seterr("vector tiles");
    drawVectorFolder(view);
  } else if (imageDir) {
    TimageMan& im = imageManGet();
    im.blackColour = uint32_t(mask->m.monoColour);
    im.transparent = mask->m.whiteIsTransparent;
    im.transparentColour = 0xFFFFFF;
    log("draw ecw");
    im.Draw(view, *imageDir, 100);
    log("draw ecw end");
  } else if (!a.empty()) {
    const bool vector = layerIsVectorType(ftype) && vecDraw && styleChoice;
    if (vector) {
      // A GeoPackage table holds no objects until read for a box; read the
      // view's first so that the style choice can prepare over them.
      if (ftype == file_gpkg) a.front()->viewG(view);
      prepareVecDraw(view);
      if (vecDraw->ms) vecDraw->ms->showBoundaries = styleChoice->showBoundaries || fIsLive;
      vecDraw->isLiveLayer = fIsLive;
      styleChoice->doWantStyle(nullptr);
    }
    Tdc* dc = view.canvas ? view.canvas->Handle() : nullptr;
    const int32_t saved = dc ? dc->SaveDC() : 0;
    if (dc) dc->IntersectClipRect(view.box.left, view.box.top, view.box.right, view.box.bottom);
    for (const auto& f : a) {
      const int32_t t = f->ftype;
      if ((t == file_dra || t == file_bmp || t == file_tif || t == file_jpeg || t == file_shp ||
           t == file_gpx || t == file_csv) &&
          f->changedOnDisk()) {
        seterr("reload");
        f->UpdateFromFile();
      }
    }
    double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
    view.bounds(vx1, vy1, vx2, vy2);
    std::vector<TlayerFile*> drawnShp;
    for (const auto& f : a) {
      const bool inView =
          trig->BoxesIntersect(f->x1, f->y1, f->x2, f->y2, vx1, vy1, vx2, vy2) && f->valid();
      if (!cancelRequestedNow() && inView &&
          (!layerIsVectorType(f->ftype) || (vector && vecDraw->ms))) {
        seterr("draw " + f->filename());
        drawFile(view, *f);
        if (f->ftype == file_shp && f->shp) drawnShp.push_back(f.get());
      } else {
        releaseFile(*f);
      }
    }
    for (TlayerFile* f : drawnShp) vecDraw->Draw(view, *f->shp, 2);
    if (dc && saved > 0) dc->RestoreDC(saved);
  }
  if (styleChoice && styleChoice->getms() && drawLayerBorders && !styleChoice->borderField.empty())
    drawLayerBorders(*this, view);
  defaultArrowStyle = 0;
  if (vecDraw) {
    vecDraw->onlyShowLabels = false;
    vecDraw->groupLabels = nullptr;
  }
  log("layer draw end");
}

// Appends copies of the objects of `source` in the box to `out`: through the
// vector utility engine's clip when installed, else whole objects whose boxes
// meet the box. Styled: each object takes the style choice's answer as its
// own style list first.
void Tlayer::collect(TgobArray& source, double bx1, double by1, double bx2, double by2,
                     bool includeBox, bool styled, TgobArray& out) {
  if (!styled && clipDrawingToBox) {
    clipDrawingToBox(source, bx1, by1, bx2, by2, includeBox, out);
    return;
  }
  for (int32_t i = 0; i < source.count(); ++i) {
    Tgob* ob = source.getItem(i);
    if (!ob || !trig->BoxesIntersect(ob->x1, ob->y1, ob->x2, ob->y2, bx1, by1, bx2, by2)) continue;
    const int32_t first = out.count();
    if (clipDrawingToBox) {
      // Styled objects are clipped one by one, so that each piece takes its
      // object's style.
      TgobArray one;
      one.inheritColumns(source);
      one.getItem(one.add())->assign(*ob);
      one.updateBounds();
      clipDrawingToBox(one, bx1, by1, bx2, by2, false, out);
    } else {
      out.getItem(out.add())->assign(*ob);
    }
    if (styled && vecDraw && styleChoice) {
      vecDraw->pendingGob = ob;
      vecDraw->pendingStyles = nullptr;
      styleChoice->doWantStyle(vecDraw.get());
      if (vecDraw->pendingStyles)
        for (int32_t k = first; k < out.count(); ++k)
          if (Tgob* copy = out.getItem(k)) copy->microstyle = *vecDraw->pendingStyles;
    }
  }
  if (clipDrawingToBox && includeBox) {
    // The frame along what was kept.
    TgobArray none;
    clipDrawingToBox(none, bx1, by1, bx2, by2, true, out);
  }
  if (vecDraw) {
    vecDraw->pendingGob = nullptr;
    vecDraw->pendingStyles = nullptr;
  }
}

bool Tlayer::saveExtract(Tview& view, TgobArray& g) {
  setproc("Tlayer.saveExtract");
  ProcGuard guard(*this);
  if (predefined == 17) {
    if (extractLibraryLayer && extractLibraryLayer(*this, view, g)) return true;
    seterr("no library extract");
    guard.fail();
    return false;
  }
  if (ftype == file_gpkg && !a.empty()) {
    if (TgobArray* src = a.front()->getg()) g.copy(*src);
    return true;
  }
  if (ftype != file_dra && ftype != file_shp && ftype != file_gpx && ftype != file_csv) {
    seterr("not a vector layer");
    guard.fail();
    return false;
  }
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  if (styleChoice) styleChoice->doWantStyle(nullptr);
  auto collectFile = [&](TlayerFile& f, bool includeBox) {
    if (f.shp && f.shp->getG())
      collect(*f.shp->getG(), vx1, vy1, vx2, vy2, includeBox, true, g);
    else if (TgobArray* src = f.getg())
      collect(*src, vx1, vy1, vx2, vy2, includeBox, false, g);
  };
  if (!imageDir && a.size() == 1) {
    if (a.front()->fcolumns) g.getColumns().assign(*a.front()->fcolumns);
    collectFile(*a.front(), fIsLive);
  } else if (imageDir) {
    for (int32_t i = 0; i < imageDir->count(); ++i) {
      TtileLite* t = imageDir->getItem(i);
      if (!t || !trig->BoxesIntersect(t->x1, t->y1, t->x2, t->y2, vx1, vy1, vx2, vy2)) continue;
      const std::string& fn = imageDir->fileName(i);
      if (ftype == file_shp) {
        TreadShp2 rd;
        if (rd.setName(fn) && rd.getG()) collect(*rd.getG(), vx1, vy1, vx2, vy2, false, true, g);
      } else {
        TgobArray tile;
        if (readDrawingFile(tile, fn)) collect(tile, vx1, vy1, vx2, vy2, false, false, g);
      }
    }
  } else {
    for (const auto& f : a) collectFile(*f, false);
  }
  return true;
}

bool Tlayer::saveRasterExtract(Tview& view, const std::string& filename) {
  TimageMan& im = imageManGet();
  double imageMp = 0;
  if (imageDir) {
    if (TtileLite* t = imageDir->getItem(0)) {
      const int32_t k = im.find(imageDir->fileName(0));
      TimageOb* ob = k >= 0 ? im.getItem(k) : nullptr;
      if (!ob) {
        const int32_t added = im.add(imageDir->fileName(0));
        ob = added >= 0 ? im.getItem(added) : nullptr;
      }
      (void)t;
      if (ob) imageMp = ob->mp;
    }
  } else if (!a.empty()) {
    if (TimageOb* ob = a.front()->getimage()) imageMp = ob->mp;
  }
  const double mp = std::max(view.mp() / 3.0, imageMp);
  if (!(mp > 0)) {
    seterr("no image resolution");
    return false;
  }
  const double factor = view.mp() / mp;
  const int32_t w = int32_t(std::lround((view.box.right - view.box.left) * factor));
  const int32_t h = int32_t(std::lround((view.box.bottom - view.box.top) * factor));
  if (w < 1 || h < 1) {
    seterr("empty extract");
    return false;
  }
  Tbitmap bm(w, h);
  bm.Dib().fill(0xFFFFFF);
  Tview ev;
  ev.box = TRect{0, 0, w, h};
  ev.setppmm(view.ppmm());
  ev.setmp(mp);
  ev.centrex = view.centrex;
  ev.centrey = view.centrey;
  ev.canvas = &bm.Canvas();
  ev.setbm(&bm);
  im.blackColour = uint32_t(mask->m.monoColour);
  if (imageDir) {
    im.Draw(ev, *imageDir, 100);
  } else {
    double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
    view.bounds(vx1, vy1, vx2, vy2);
    for (const auto& f : a)
      if (trig->BoxesIntersect(f->x1, f->y1, f->x2, f->y2, vx1, vy1, vx2, vy2))
        if (TimageOb* img = f->getimage()) im.Draw(ev, *img, 100);
  }
  if (!im.saveAs(bm, ev.leftx(), ev.centrey - h / 2.0 * mp, mp, filename)) {
    seterr("image not written: " + filename);
    return false;
  }
  return true;
}

bool Tlayer::saveExtract(Tview& view, const std::string& filename) {
  setproc("Tlayer.saveExtract");
  ProcGuard guard(*this);
  bool ok = false;
  try {
    if (ftype == file_gpkg || ftype == file_dra || ftype == file_shp || ftype == file_gpx ||
        ftype == file_csv) {
      TgobArray g;
      if (ftype == file_gpkg) {
        if (!a.empty())
          if (TgobArray* src = a.front()->getg()) g.copy(*src);
        ok = true;
      } else {
        ok = saveExtract(view, g);
      }
      if (ok) {
        TwriteDra w;
        ok = w.write(g, filename);
        if (!ok)
          seterr("drawing not written: " + filename + (w.err().empty() ? "" : ": " + w.err()));
      }
    } else if (ftype == file_bmp || ftype == file_tif || ftype == file_jpeg || ftype == file_ecw ||
               ftype == file_jp2 || ftype == file_j2k) {
      ok = saveRasterExtract(view, filename);
    } else {
      seterr("no extract for this layer");
    }
  } catch (const std::exception& e) {
    seterr(std::string("saveExtract: ") + e.what());
    ok = false;
  }
  if (!ok) {
    log("saveExtract error: " + err());
    guard.fail();
  }
  return ok;
}

} // namespace korvane
