// Tlayers: create, Destroy, getLayer, getabort, setabort, clear, indexOf,
// add (empty, bottom, file, library code, folder), delete_, exchange,
// moveLayer, containsSearchableVectors, updateIsLL, Draw, the host of the
// layers (projectMs, viewScale, webMan).
#include "layers/r_layers_stack.h"

#include <algorithm>
#include <cctype>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "geometry/r_trig.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "layers/r_layerFile.h"
#include "layers/r_webFiles.h"
#include "raster/r_imageMan.h"
#include "graphics/r_ecw.h"
#include "styles/r_microStyle.h"

namespace korvane {

std::function<std::string(int32_t code)> libraryName;

namespace {

std::string stackLower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string stackTrim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

} // namespace

Tlayers::Tlayers() : TzqObject("layers"), allLines(std::make_unique<TgobArray>()) {}

Tlayers::~Tlayers() {
  clear();
}

Tlayer* Tlayers::getLayer(int32_t index) const {
  if (index < 0 || index >= int32_t(a.size())) return nullptr;
  return a[size_t(index)].get();
}

bool Tlayers::getabort() {
  if (!fabort && os.getabort()) fabort = true;
  return fabort;
}

void Tlayers::setabort(bool) {
  fabort = false;
  os.setabort(false);
}

void Tlayers::clear() {
  updateIsLL();
  a.clear();
}

int32_t Tlayers::indexOf(const Tlayer* layer) const {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].get() == layer) return int32_t(i);
  return -1;
}

int32_t Tlayers::indexOf(const std::string& name) const {
  const std::string key = stackLower(name);
  for (size_t i = 0; i < a.size(); ++i)
    if (stackLower(a[i]->name) == key) return int32_t(i);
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
  a[size_t(at)]->add(file, table);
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

void Tlayers::delete_(int32_t index) {
  if (index < 0 || index >= int32_t(a.size())) return;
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
    if ((t == file_dra || t == file_shp || t == file_gpx || t == file_gpkg) && l->fileCount() == 1)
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

void Tlayers::Draw(Tview& view) {
  setproc("Tlayers.Draw");
  ProcGuard guard(*this);
  allLines->clear();
  fview = &view;
  snapLayers.clear();
  setabort(false);
  log("layers count " + std::to_string(a.size()));
  double vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
  view.bounds(vx1, vy1, vx2, vy2);
  for (const auto& lp : a) {
    if (getabort()) break;
    Tlayer& l = *lp;
    const bool show = l.visible(view) > 0 &&
                      (l.predefined >= 1 ||
                       trig->BoxesIntersect(l.x1(), l.y1(), l.x2(), l.y2(), vx1, vy1, vx2, vy2));
    if (!show) {
      release(l);
      continue;
    }
    l.allLines = allLines.get();
    l.onMaskPixel = nullptr;
    seterr("draw " + l.name);
    l.Draw(view);
    const int32_t t = l.ftype;
    if (l.snapAble && (t == file_dra || t == file_shp || t == file_gpkg) && l.fileCount() == 1)
      if (TgobArray* g = l.a.front()->getg()) snapLayers.push_back(g);
  }
  allLines->updateBounds();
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
