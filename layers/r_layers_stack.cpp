// Tlayers: create, Destroy, getLayer, getabort, setabort, clear, indexOf,
// add (empty, bottom, file, library code, folder), delete_, exchange,
// moveLayer, containsSearchableVectors, updateIsLL, Draw, the host of the
// layers (projectMs, viewScale, webMan). The grid, the attribution, hit
// tests and saving the live layer are in r_layers_stack_grid.cpp and
// r_layers_stack_hit.cpp.
#include "layers/r_layers_stack.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "drawing/r_Data.h"
#include "foundation/r_desktop.h"
#include "foundation/r_fileTypes.h"
#include "geometry/r_trig.h"
#include "layers/r_layerPredefined.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_bmSmooth.h"
#include "graphics/r_view.h"
#include "layers/r_layerMask.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "styles/r_polyRaster.h"
#include "graphics/r_wic.h"
#include "layers/r_clickAction.h"
#include "layers/r_layerFile.h"
#include "layers/r_webFiles.h"
#include "layers/r_vecDraw.h"
#include "layers/r_styleChoice.h"
#include "styles/r_styleData.h"
#include "styles/r_styleReach.h"
#include "foundation/r_ini.h"
#include "raster/r_bitOps.h"
#include "raster/r_imageMan.h"
#include "raster/r_ecw.h"
#include "styles/r_microStyle.h"
#include "foundation/r_log.h"
#include "foundation/r_progress.h"
#include "geometry/r_Geom.h"
#include "layers/r_layerReport.h"
#include "topology/r_intersect.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_filetypes.h"

namespace korvane {

std::function<std::string(int32_t code)> libraryName;
const char* const arcGisAttribution =
    "Contains ArcGIS Online copyright data: Sources: Esri, Maxar, GeoEye, Earthstar Geographics, "
    "CNES/Airbus DS, USDA, USGS, AeroGRID, IGN, and the GIS User Community";

namespace {

std::string stackTrim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

} // namespace

Tlayers::Tlayers()
    : TzqObject("layers"), hitList(std::make_unique<ThitList>()),
      liveReport(std::make_unique<TlayerReport>()), ict(std::make_unique<Tintersect2024>()),
      allLines(std::make_unique<TgobArray>()), pc(std::make_unique<TpolyClip>()) {
  gridcolour = settings().readInteger("live", "grid colour", 0);
}

Tlayers::~Tlayers() {
  clear();
}

Tlayer* Tlayers::getLayer(int32_t index) const {
  if (index < 0 || index >= int32_t(a.size())) return nullptr;
  return a[size_t(index)].get();
}

// The stack shares the program's abort request: a layer that takes an Escape
// for its own work (a web layer's downloads) clears it and the stack draws
// on with what that layer has; an Escape no layer took ends the draw.
bool Tlayers::getabort() {
  if (!fabort && cancelRequestedNow()) fabort = true;
  return fabort;
}

void Tlayers::setabort(bool) {
  resetCancel();
  fabort = cancelRequestedNow();
}

void Tlayers::clear() {
  updateIsLL();
  delayed.clear();
  snapLayers.clear(); // they may be the drawings of the layers freed here
  kept.ok = false;
  a.clear();
}

int32_t Tlayers::indexOf(const Tlayer* layer) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].get() == layer) return int32_t(i);
  return -1;
}

int32_t Tlayers::indexOf(const std::string& name) const {
  const std::string key = asciiLower(name);
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]->name) == key) return int32_t(i);
  return -1;
}

int32_t Tlayers::add() {
  a.push_back(std::make_unique<Tlayer>());
  a.back()->layers = this;
  return int32_t(a.size()) - 1;
}

int32_t Tlayers::addAsBottom() {
  a.insert(a.begin(), std::make_unique<Tlayer>());
  a.front()->layers = this;
  return 0;
}

int32_t Tlayers::add(const std::string& filename) {
  std::string file = filename, table;
  if (!filename.empty() && filename.back() == ']') {
    const size_t open = filename.find('[');
    if (open != std::string::npos) {
      file = stackTrim(filename.substr(0, open));
      table = filename.substr(open + 1, filename.size() - open - 2);
    }
  }
  if (!validfile(file)) return -1;
  const int32_t at = add();
  Tlayer& layer = *a[size_t(at)];
  if (osFileTypes().getFileType(file) == file_zqlayer)
    layer.loadfromfile(file);
  else if ((layer.add(file, table) < 0 || layer.fileCount() == 0) &&
           osFileTypes().getFileType(file) == file_gpkg) {
    // A GeoPackage without the named table (or of several tables, none
    // named) adds no empty layer: the cause goes to the caller.
    seterr(layer.err().empty() ? "cannot add " + filename : layer.err());
    a.erase(a.begin() + at);
    return -1;
  }
  if (layer.clickChoice) layer.clickChoice->onOpenProject = onOpenProject2;
  updateIsLL();
  return at;
}

int32_t Tlayers::add(int32_t libraryCode) {
  const bool bottom =
      libraryCode == 16 || libraryCode == 17 || (libraryCode >= 30 && libraryCode <= 34);
  const int32_t at = bottom ? addAsBottom() : add();
  Tlayer& l = *a[size_t(at)];
  if (bottom) l.fileClass = file_class_bitmap;
  l.predefined = libraryCode;
  l.preDefinedOptions->predefined = libraryCode;
  l.name = libraryName ? libraryName(libraryCode) : "library " + std::to_string(libraryCode);
  l.id = l.name;
  return at;
}

int32_t Tlayers::add(const std::string& folder, int32_t fileType, bool withSubdirs) {
  const int32_t at = add();
  if (!a[size_t(at)]->addDirectory(folder, fileType, withSubdirs)) {
    delete_(at);
    return -1;
  }
  return at;
}

int32_t Tlayers::add(const std::string& folder, const std::string& names) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  TStrings kept;
  for (size_t start = 0; start <= names.size();) {
    size_t bar = names.find('|', start);
    if (bar == std::string::npos) bar = names.size();
    const std::string n = names.substr(start, bar - start);
    if (!n.empty() && validfile(dir + n)) kept.push_back(dir + n);
    start = bar + 1;
  }
  if (kept.empty()) return -1;
  if (kept.size() == 1 && osFileTypes().getFileType(kept.front()) == file_zqlayer)
    return add(kept.front());
  const int32_t at = add();
  for (const std::string& f : kept) a[size_t(at)]->add(f);
  return at;
}

int32_t Tlayers::addEx(const std::string& filename, const std::string& table) {
  if (osFileTypes().getFileType(filename) != file_gpkg) return add(filename);
  const int32_t at = add();
  Tlayer& layer = *a[size_t(at)];
  if (layer.add(filename, table) < 0 || layer.fileCount() == 0) {
    seterr(layer.err().empty() ? "cannot add " + filename : layer.err());
    a.erase(a.begin() + at);
    return -1;
  }
  return at;
}

void Tlayers::doNeedQueryLayers(TidStrings& list) {
  list.clear();
  for (int32_t i = int32_t(a.size()) - 1; i >= 0; --i) {
    Tlayer& l = *a[size_t(i)];
    if (l.fileClass == file_class_vector && l.fileCount() == 1 && !l.readOnly && fview &&
        l.visible(*fview) == 1)
      list.push_back({l.name, i});
  }
}

void Tlayers::saveVectorExtract(Tview& view, TgobArray& g) {
  g.clear();
  auto appendSimple = [&g](TgobArray& from) {
    for (int32_t i = 0; i < from.count(); ++i) {
      Tgob* ob = from.getItem(i);
      if (!ob) continue;
      Tgob* c = g.getItem(g.add());
      c->fobtype = ob->fobtype;
      c->xy = ob->xy;
      c->polyxy = ob->polyxy;
      c->fid = ob->fid;
      c->fcaption = ob->fcaption;
      c->styleNumber = ob->styleNumber;
      c->x1 = ob->x1;
      c->y1 = ob->y1;
      c->x2 = ob->x2;
      c->y2 = ob->y2;
    }
  };
  for (const auto& lp : a) {
    Tlayer& l = *lp;
    const int32_t t = l.ftype;
    const bool vector =
        t == file_dra || t == file_shp || t == file_gpx || t == file_csv || t == file_gpkg;
    if (l.visible(view) == 0 || !(vector || l.predefined == 17)) continue;
    TgobArray part;
    if (l.saveExtract(view, part)) appendSimple(part);
  }
  if (livelayer && livelayer->fg && livelayer->fg->count() > 0) {
    TgobArray part;
    if (livelayer->saveExtract(view, part)) appendSimple(part);
  }
}

void Tlayers::delete_(int32_t index) {
  if (index < 0 || index >= int32_t(a.size())) return;
  forgetDelayed(a[size_t(index)].get());
  snapLayers.clear(); // it may hold the layer's drawing; the next Draw lists them again
  kept.ok = false;
  a.erase(a.begin() + index);
}

void Tlayers::exchange(int32_t i, int32_t j) {
  if (i < 0 || j < 0 || i >= int32_t(a.size()) || j >= int32_t(a.size())) return;
  std::swap(a[size_t(i)], a[size_t(j)]);
}

void Tlayers::moveLayer(int32_t from, int32_t to) {
  const int32_t n = int32_t(a.size());
  if (from == to || from < 0 || to < 0 || from >= n || to >= n) return;
  std::unique_ptr<Tlayer> l = std::move(a[size_t(from)]);
  a.erase(a.begin() + from);
  a.insert(a.begin() + to, std::move(l));
}

bool Tlayers::containsSearchableVectors() const {
  for (const auto& l : a) {
    const int32_t t = l->ftype;
    if ((t == file_dra || t == file_shp || t == file_gpx || t == file_csv || t == file_gpkg) &&
        l->fileCount() == 1)
      return true;
  }
  return false;
}

void Tlayers::updateIsLL() {
  fIsLl = false;
  if (a.empty()) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (const auto& l : a) {
    x1 = std::min(x1, l->x1());
    y1 = std::min(y1, l->y1());
    x2 = std::max(x2, l->x2());
    y2 = std::max(y2, l->y2());
  }
  if (x1 == 0 && y1 == 0 && x2 == 0 && y2 == 0) return;
  auto inLL = [](double bx1, double by1, double bx2, double by2) {
    return bx1 >= -180 && bx2 <= 180 && by1 >= -90 && by2 <= 90;
  };
  fIsLl = inLL(x1, y1, x2, y2);
  if (fIsLl && livelayer && livelayer->fg && livelayer->fg->count() > 0)
    fIsLl = inLL(livelayer->x1(), livelayer->y1(), livelayer->x2(), livelayer->y2());
}

// Images of a layer not drawn give up their decoders.
void Tlayers::release(Tlayer& layer) {
  const int32_t t = layer.ftype;
  for (const auto& f : layer.a) {
    if (!f->fImage) continue;
    if ((t == file_bmp || t == file_tif || t == file_jpeg) && f->fImage->wic)
      f->fImage->wic->release();
    if (t == file_ecw || t == file_jp2) f->fImage->ecw.reset();
  }
}

namespace {

// The busy counter and the busy pointer for the time of a draw.
struct StackBusy {
  TbusyPointer pointer;
  StackBusy() { ++appState().busyCnt; }
  ~StackBusy() { --appState().busyCnt; }
};

} // namespace

static void stackDrawImageFolder(Tview& view, Tlayer& l);

void Tlayers::refreshSnapLayers() {
  snapLayers.clear();
  if (livelayer) log("snap layers a1");
}

void Tlayers::Draw(Tview& view) {
  setproc("Tlayers.Draw");
  ProcGuard guard(*this);
  StackBusy busy;
  // Web map layers ask their servers in the map's own system.
  if (epsgCode > 0) projectEpsg = epsgCode;
  logEx("a");
  os.drawCnt = r_log::tickCount();
  allLines->clear();
  fview = &view;
  refreshSnapLayers();
  snapLayers.clear();
  setabort(false);
  if (livelayer && liveReport->active) liveReport->process(livelayer, livelayer->styleChoice.get());
  log("layers count " + std::to_string(a.size()));
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  std::vector<Tlayer*> shown;
  for (const auto& lp : a) {
    Tlayer& l = *lp;
    const bool show = l.visible(view) > 0 &&
                      (l.predefined >= 1 ||
                       trig->BoxesIntersect(l.x1(), l.y1(), l.x2(), l.y2(), vx1, vy1, vx2, vy2));
    if (!show) {
      // A WMS layer whose server did not offer it has no box, and tells at
      // each draw while shown why it shows nothing.
      if (l.ftype == file_wms && l.visible(view) > 0)
        for (const auto& f : l.a)
          if (f && f->wms && !f->wmsLayerChosen) f->wms->unavailable();
      release(l);
      continue;
    }
    shown.push_back(&l);
  }
  const bool shifted = drawShifted(view, shown);
  if (!shifted)
    for (Tlayer* lp : shown) {
      if (getabort()) break;
      drawLayer(view, *lp);
      Tlayer& l = *lp;
      const int32_t t = l.ftype;
      if (l.snapAble && (t == file_dra || t == file_shp || t == file_gpkg) && l.fileCount() == 1)
        if (TgobArray* g = l.a.front()->getg()) snapLayers.add(g);
    }
  keepPicture(view, shown, shifted);
  log("layers end");
  if (livelayer && (!livelayer->fg || livelayer->fg->count() == 0)) DrawGrid(view);
  // The imagery line follows the stack's own layers, as the data-source
  // notice sets it: a project started on imagery is drawn before the side bar
  // refreshes its notice, and a script run has no notice.
  usingArcGIS =
      std::any_of(a.begin(), a.end(), [](const auto& l) { return l && l->predefined == 30; });
  DrawCopyright(view);
  allLines->updateBounds();
}

void Tlayers::drawLayer(Tview& view, Tlayer& l) {
  l.allLines = allLines.get();
  seterr("draw " + l.name);
  const int32_t lt = l.ftype;
  const bool ownMask = lt == file_bmp || lt == file_tif || lt == file_jpeg;
  if (view.bm24() && ((l.mask->requiresmask() && !ownMask) || lt == file_wms)) {
    drawMasked(view, l);
  } else {
    TmaskBase* cm = wicBaseGet().smooth ? &wicBaseGet().smooth->mask() : nullptr;
    if (l.mask->requiresmask() && l.mask->polys() && cm) {
      pc->makeMask(view, *l.mask->polys());
      cm->viewBox = view.box;
      l.onMaskPixel = [this, cm](TzqObject*) { doMaskPixel(cm); };
    } else {
      l.onMaskPixel = nullptr;
    }
    if (l.imageDir && !view.bm() && lt != file_dra && lt != file_shp)
      stackDrawImageFolder(view, l);
    else
      l.Draw(view);
  }
  // An Escape during a web layer's downloads cancelled those downloads; the
  // layer drew what it had, and the layers after it draw as usual.
  const int32_t code = l.predefined;
  if (lt == file_wms || lt == file_xyz || lt == file_wmts || code == 16 || code == 17 ||
      (code >= 30 && code <= 34))
    setabort(false);
}

bool shiftStrips(int32_t w, int32_t h, int32_t dx, int32_t dy, int32_t reach, TRect& inner,
                 std::vector<TRect>& strips) {
  strips.clear();
  inner = TRect{0, 0, 0, 0};
  if (w < 1 || h < 1 || reach < 0 || std::abs(int64_t(dx)) >= w || std::abs(int64_t(dy)) >= h)
    return false;
  // Inside both the old picture (moved by dx, dy) and the new box, by the reach.
  inner = TRect{std::max(0, dx) + reach, std::max(0, dy) + reach, std::min(w, w + dx) - reach,
                std::min(h, h + dy) - reach};
  if (inner.right <= inner.left || inner.bottom <= inner.top) {
    inner = TRect{0, 0, 0, 0};
    return false;
  }
  // Full-width bands above and below, the sides between them.
  if (inner.top > 0) strips.push_back(TRect{0, 0, w, inner.top});
  if (inner.bottom < h) strips.push_back(TRect{0, inner.bottom, w, h});
  if (inner.left > 0) strips.push_back(TRect{0, inner.top, inner.left, inner.bottom});
  if (inner.right < w) strips.push_back(TRect{inner.right, inner.top, w, inner.bottom});
  return true;
}

namespace {

// A layer whose pixels, drawn at a view moved by whole pixels, may be those
// of its earlier picture moved alike: a drawing held in memory, without a
// mask, labels or tiles (and, looked at once per whole draw, of objects
// whose styles' reach is bounded: layerShiftReach). Images, web maps, library layers, terrain,
// masks and labels (placed by what the view shows) are drawn whole again.
bool shiftExact(Tlayer& l) {
  if (l.predefined >= 1 || l.imageDir || l.ftype != file_dra || l.fIsLive || l.fileCount() != 1)
    return false;
  if (!l.vecDraw || !l.styleChoice || !l.styleChoice->labelOptions.empty()) return false;
  if (!l.mask || l.mask->requiresmask()) return false;
  const auto& f = l.a.front();
  return f && f->ftype == file_dra && f->getg();
}

// How far beyond its objects' pixels the layer's drawing paints at the
// view's scale, asked of the style each object is drawn with (the style
// choice's answer, as TvecDraw::Draw asks it, else the object's own); -1
// when an object is not a point or a line, or its style's pixels do not
// move exactly with the view or reach unboundedly (styleShiftReach). A
// polygon's fill settles a pixel centre on its edge (a half-pixel tie of
// its crossing column) by the parity of the column, which a shift by an
// odd number of pixels changes; text reaches as far as its characters do.
int32_t layerShiftReach(Tlayer& l, Tview& view) {
  TgobArray& g = *l.a.front()->getg();
  TvecDraw& d = *l.vecDraw;
  const bool vertices = d.ms && d.ms->showvertices;
  // Library styles are shared: each is decoded once (a point's for each
  // symbol size it is drawn at).
  std::map<std::pair<const Tpoints*, int32_t>, int32_t> asked;
  TFancyStyleData fsd;
  Tpoints none;
  int32_t most = 0;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.a[size_t(i)];
    if (!ob) continue;
    const int32_t t = ob->obType();
    if (t != o_line && t != o_multiline && t != o_point) return -1;
    Tpoints* styles = nullptr;
    if (d.onWantStyle) {
      d.pendingGob = ob;
      d.onWantStyle(&d);
      styles = d.pendingStyles;
    }
    const int32_t size = t == o_point ? ob->symbolMultiply : 0;
    int32_t r = -1;
    if (styles) {
      const auto at = asked.find({styles, size});
      if (at != asked.end()) {
        r = at->second;
      } else {
        fsd.load(t, *styles);
        r = styleShiftReach(fsd, t, view, size, vertices);
        asked.emplace(std::pair{styles, size}, r);
      }
    } else {
      fsd.load(t, ob->microstyle.empty() ? none : ob->microstyle.ref());
      r = styleShiftReach(fsd, t, view, size, vertices);
    }
    if (r < 0) return -1;
    most = std::max(most, r);
  }
  d.pendingGob = nullptr;
  return most;
}

void copyPixels(Tbm24& to, int32_t tx, int32_t ty, Tbm24& from, int32_t fx, int32_t fy, int32_t w,
                int32_t h) {
  if (w < 1) return;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(to.rowPt(ty + y) + 3 * size_t(tx), from.rowPt(fy + y) + 3 * size_t(fx),
                size_t(w) * 3);
}

} // namespace

bool Tlayers::drawShifted(Tview& view, const std::vector<Tlayer*>& shown) {
  if (!view.keepsPicture || !view.mayShift || !kept.ok || !kept.pixels || view.rotation != 0)
    return false;
  Tbm24* base = view.bm24();
  const TRect box = view.box;
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  if (!base || w < 1 || h < 1 || box.left < 0 || box.top < 0 || box.right > base->width() ||
      box.bottom > base->height())
    return false;
  if (!(box == kept.box) || view.mp() != kept.mp || view.mpy != kept.mpy ||
      kept.pixels->width() != w || kept.pixels->height() != h)
    return false;
  Tview::PixelSeries ps;
  if (!view.pixelSeries(ps)) return false;
  int32_t sx = 0, sy = 0;
  if (ps.id == kept.series) {
    sx = ps.dx - kept.dx;
    sy = ps.dy - kept.dy;
  } else if (kept.series == 0 && ps.startx == kept.centrex && ps.starty == kept.centrey) {
    sx = ps.dx;
    sy = ps.dy;
  } else {
    return false;
  }
  if ((sx == 0 && sy == 0) || shown.size() != kept.layers.size() ||
      !std::equal(shown.begin(), shown.end(), kept.layers.begin()))
    return false;
  for (Tlayer* l : shown)
    if (!shiftExact(*l)) return false;
  if (kept.reach == kReachUnasked) {
    kept.reach = 0;
    for (Tlayer* l : shown) {
      const int32_t r = layerShiftReach(*l, view);
      kept.reach = r < 0 ? -1 : std::max(kept.reach, r);
      if (r < 0) break;
    }
  }
  if (kept.reach < 0) return false;
  const int32_t reach = kept.reach;
  TRect inner;
  std::vector<TRect> strips;
  if (!shiftStrips(w, h, sx, sy, reach, inner, strips)) return false;
  log("layers shift " + std::to_string(sx) + " " + std::to_string(sy));
  for (std::unique_ptr<Tbm24>* b : {&shiftWork, &shiftBlank}) {
    if (!*b) *b = std::make_unique<Tbm24>();
    if ((*b)->width() != w || (*b)->height() != h) (*b)->setsize(w, h);
  }
  // Each strip is drawn on what the view held before the draw, by the
  // objects that can reach it: those meeting it grown by the reach.
  copyPixels(*shiftBlank, 0, 0, *base, box.left, box.top, w, h);
  std::vector<std::pair<TvecDraw*, bool>> lineWish;
  for (Tlayer* l : shown) {
    lineWish.emplace_back(l->vecDraw.get(), l->vecDraw->wantallLines);
    l->vecDraw->wantallLines = false; // collected for the whole view below
  }
  bool first = true;
  for (const TRect& st : strips) {
    if (getabort()) break;
    if (!first)
      copyPixels(*base, box.left + st.left, box.top + st.top, *shiftBlank, st.left, st.top,
                 st.right - st.left, st.bottom - st.top);
    first = false;
    const TRect area{box.left + std::max(0, st.left - reach), box.top + std::max(0, st.top - reach),
                     box.left + std::min(w, st.right + reach),
                     box.top + std::min(h, st.bottom + reach)};
    view.drawArea = &area;
    for (Tlayer* l : shown) {
      if (getabort()) break;
      drawLayer(view, *l);
    }
    view.drawArea = nullptr;
    copyPixels(*shiftWork, st.left, st.top, *base, box.left + st.left, box.top + st.top,
               st.right - st.left, st.bottom - st.top);
  }
  for (const auto& [d, want] : lineWish) d->wantallLines = want;
  copyPixels(*shiftWork, inner.left, inner.top, *kept.pixels, inner.left - sx, inner.top - sy,
             inner.right - inner.left, inner.bottom - inner.top);
  copyPixels(*base, box.left, box.top, *shiftWork, 0, 0, w, h);
  std::swap(kept.pixels, shiftWork);
  if (getabort()) return true;
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  for (Tlayer* l : shown) {
    TgobArray* g = l->a.front()->getg();
    if (!g) continue;
    vdCollectLinesInBox(*l->vecDraw, *g, vx1, vy1, vx2, vy2);
    if (l->snapAble) snapLayers.add(g);
  }
  return true;
}

void Tlayers::keepPicture(Tview& view, const std::vector<Tlayer*>& shown, bool shifted) {
  if (!view.keepsPicture) return;
  kept.ok = false;
  Tbm24* base = view.bm24();
  const TRect box = view.box;
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  if (getabort() || view.rotation != 0 || !base || w < 1 || h < 1 || box.left < 0 || box.top < 0 ||
      box.right > base->width() || box.bottom > base->height())
    return;
  for (Tlayer* l : shown)
    if (!shiftExact(*l)) return;
  // The objects' reach is asked by the first shift of a whole draw's
  // picture (not by the first map); a shifted draw follows pans only, which
  // change no drawing, style or scale, and keeps the answer.
  if (!shifted) kept.reach = kReachUnasked;
  if (!shifted) {
    if (!kept.pixels) kept.pixels = std::make_unique<Tbm24>();
    if (kept.pixels->width() != w || kept.pixels->height() != h) kept.pixels->setsize(w, h);
    copyPixels(*kept.pixels, 0, 0, *base, box.left, box.top, w, h);
  }
  Tview::PixelSeries ps;
  view.pixelSeries(ps);
  kept.series = ps.id;
  kept.dx = ps.dx;
  kept.dy = ps.dy;
  kept.box = box;
  kept.centrex = view.centrex;
  kept.centrey = view.centrey;
  kept.mp = view.mp();
  kept.mpy = view.mpy;
  kept.layers.assign(shown.begin(), shown.end());
  kept.ok = true;
}

void Tlayers::doMaskPixel(TmaskBase* colourMask) {
  if (colourMask)
    colourMask->pendingWhite = pc->inPoly(colourMask->pendingCol, colourMask->pendingRow);
}

// Image tiles are drawn into the view's Tbitmap; a view that has only its
// 24-bit bitmap (a drawing without a window) lends them a copy of it, and
// the result is copied back.
static void stackDrawImageFolder(Tview& view, Tlayer& l) {
  Tbm24* base = view.bm24();
  if (!base || base->width() < 1 || base->height() < 1) {
    l.Draw(view);
    return;
  }
  const int32_t w = base->width(), h = base->height();
  Tbitmap lent(w, h);
  TdibSection& d = lent.Dib();
  for (int32_t y = 0; y < h; ++y) std::memcpy(d.scanLine(y), base->rowPt(y), size_t(w) * 3);
  view.setbm(&lent);
  l.Draw(view);
  view.setbm(nullptr);
  for (int32_t y = 0; y < h; ++y) std::memcpy(base->rowPt(y), d.scanLine(y), size_t(w) * 3);
}

// The layer draws into the work bitmap, which starts as a copy of the view's
// pixels, and the result is laid onto the view's bitmap through the shared
// colour mask with the layer's settings (mask coordinates the work bitmap's).
void Tlayers::drawMasked(Tview& view, Tlayer& l) {
  Tbm24* base = view.bm24();
  const TRect box = view.box;
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  TwicBase& wb = wicBaseGet();
  if (w < 1 || h < 1 || !wb.smooth || box.left < 0 || box.top < 0 || box.right > base->width() ||
      box.bottom > base->height())
    return;
  l.mask->m.isVector = l.fileClass == file_class_vector;
  if (!tempBm) tempBm = std::make_unique<Tbm24>();
  if (tempBm->width() != w || tempBm->height() != h) tempBm->setsize(w, h);
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(tempBm->rowPt(y), base->rowPt(box.top + y) + 3 * box.left, size_t(w) * 3);
  Tcanvas* keepCanvas = view.canvas;
  Tbitmap* keepBm = view.bm();
  view.setbm24(tempBm.get());
  view.setbm(nullptr);
  view.canvas = tempBm->canvas();
  view.box = TRect{0, 0, w, h};
  l.onMaskPixel = nullptr;
  l.Draw(view);
  TmaskBase& cm = wb.smooth->mask();
  cm.m = l.mask->m;
  if (l.ftype == file_wms) {
    cm.m.whiteIsTransparent = true;
    cm.m.whiteLimit = 240;
  } else {
    cm.m.whiteLimit = 250;
  }
  if (l.mask->polys()) {
    pc->makeMask(view, *l.mask->polys());
    cm.viewBox = box;
    cm.onPixel = [this](TmaskBase* m) { doMaskPixel(m); };
  } else {
    cm.onPixel = nullptr;
  }
  view.setbm24(base);
  view.setbm(keepBm);
  view.canvas = keepCanvas;
  view.box = box;
  // The work rows top-down, as the smoothing drawer takes a raw source.
  std::vector<uint8_t> rows(size_t(w) * 3 * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(rows.data() + size_t(y) * size_t(w) * 3, tempBm->rowPt(y), size_t(w) * 3);
  wb.smooth->Draw(*base, box, rows.data(), w * 3, w, h);
  cm.onPixel = nullptr;
}

TmicroStyle* Tlayers::projectMs() {
  return projectStyles ? projectStyles.get() : nullptr;
}

double Tlayers::viewScale() {
  return fview ? fview->scale() : 0;
}

Twebman* Tlayers::webMan() {
  if (!fwebMan) fwebMan = std::make_unique<Twebman>();
  return fwebMan.get();
}

} // namespace korvane
