// The image manager: opening and reading images, drawing them into views
// (direct, clipped, at an opacity, with near-white transparency), pixel
// rectangles, extracts, resizing, merging and saving with calibration.
#include "raster/r_imageMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "graphics/r_bmSmooth.h"
#include "raster/r_ecw.h"
#include "graphics/r_georef.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "raster/r_bitMan.h"
#include "raster/r_bitOps.h"
#include "raster/r_raster_internal.h"
#include "raster/r_zqTiles.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp
void imageManReadEcwBounds(TimageOb& ob);                       // r_imageMan_ecw.cpp

namespace {

constexpr int64_t imBandPixels = 2000000; // extracts from this size draw in bands

bool imDirectType(int32_t t) {
  return t == file_bmp || t == file_tiff || t == file_jpeg;
}
bool imEcwType(int32_t t) {
  return t == file_ecw || t == file_jp2 || t == file_j2k;
}
int32_t imRound(double v) {
  return int32_t(std::nearbyint(v));
}
// The ground height of one pixel of an image, from its extent: it differs
// from mp where the pixels are not square.
double imPixelHeight(const TimageOb& ob) {
  const double my = ob.height > 0 ? (ob.y2 - ob.y1) / ob.height : 0;
  return my > 0 && std::isfinite(my) ? my : ob.mp;
}

} // namespace

// What a plain draw's pixels depend on: the decoder and its file, the
// image's calibration (the manager's and the decoder's), the view, and the
// filter's settings.
struct TimageDrawKey {
  const Twic* wic = nullptr;
  std::filesystem::file_time_type modified{};
  uintmax_t bytes = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
  int32_t width = 0, height = 0;
  double leftx = 0, topy = 0, bottomy = 0, viewMp = 0; // an unrotated view
  TRect box;
  double multiplyLimit = 0;
  bool forceNotSmooth = false;
  bool operator==(const TimageDrawKey&) const = default;
};

struct TimageDrawn {
  bool valid = false; // false while a draw is under way or after it failed
  TimageDrawKey key;
  TRect area;                  // the view pixels the image covers
  std::vector<uint8_t> pixels; // their rows top-down, 3 bytes a pixel
};

namespace {

// The key of a draw of `ob` into `view` whose pixels the image alone decides,
// and the view pixels it covers (those whose centres lie on the image); false
// when the draw blends with what lies below, goes elsewhere than a 24-bit
// bitmap, or covers nothing.
bool imDrawKey(const Tview& view, const TimageOb& ob, TimageDrawKey& key, TRect& area) {
  if ((ob.depth != 8 && ob.depth != 24) || !ob.wic || view.bm24() || !view.bm() ||
      view.rotation != 0 || ob.mp <= 0 || ob.width <= 0 || ob.height <= 0)
    return false;
  TwicBase& base = wicBaseGet();
  if (!base.smooth || base.smooth->mask().maskUsed() || base.smooth->suppliedCanvas) return false;
  // NoData pixels show what lay beneath: the pixels drawn are not the image's alone.
  if (ob.wic->noDataColour() >= 0) return false;
  const TdibSection& vd = view.bm()->Dib();
  if (vd.bitCount() != 24 || view.box.left < 0 || view.box.top < 0 || view.box.right > vd.width() ||
      view.box.bottom > vd.height() || view.width() <= 0 || view.height() <= 0)
    return false;
  std::error_code ec;
  key.modified = std::filesystem::last_write_time(ob.filename, ec);
  if (ec) return false;
  key.bytes = std::filesystem::file_size(ob.filename, ec);
  if (ec) return false;
  key.wic = ob.wic.get();
  key.x1 = ob.x1, key.y1 = ob.y1, key.x2 = ob.x2, key.y2 = ob.y2, key.mp = ob.mp;
  // the decoder draws by its own calibration, set when it was made
  if (ob.wic->x1() != ob.x1 || ob.wic->y1() != ob.y1 || ob.wic->x2() != ob.x2 ||
      ob.wic->y2() != ob.y2)
    return false;
  key.width = ob.width, key.height = ob.height;
  key.leftx = view.leftx(), key.topy = view.topy(), key.bottomy = view.bottomy();
  key.viewMp = view.mp();
  key.box = view.box;
  key.multiplyLimit = base.smooth->multiplyLimit;
  key.forceNotSmooth = base.smooth->forceNotSmooth;
  const double vmx = view.mp(), vmy = (view.topy() - view.bottomy()) / view.height();
  if (!(vmx > 0) || !(vmy > 0)) return false;
  auto firstCentre = [](double edge, int32_t lo, int32_t hi) {
    return int32_t(std::clamp(std::ceil(edge - 0.5), double(lo), double(hi)));
  };
  area = TRect{
      firstCentre(view.box.left + (ob.x1 - view.leftx()) / vmx, view.box.left, view.box.right),
      firstCentre(view.box.top + (view.topy() - ob.y2) / vmy, view.box.top, view.box.bottom),
      firstCentre(view.box.left + (ob.x2 - view.leftx()) / vmx, view.box.left, view.box.right),
      firstCentre(view.box.top + (view.topy() - ob.y1) / vmy, view.box.top, view.box.bottom)};
  return !area.isEmpty();
}

} // namespace

TimageOb::TimageOb() = default;
TimageOb::~TimageOb() = default;

TimageMan::TimageMan() {
  wicBaseGet();
}
TimageMan::~TimageMan() = default;

int32_t TimageMan::add(const std::string& filename) {
  std::error_code ec;
  if (!std::filesystem::exists(filename, ec)) {
    log("not found: " + filename);
    return -1;
  }
  auto ob = std::make_unique<TimageOb>();
  ob->filename = filename;
  ob->filetype = getfiletype(filename);
  updateFromFile(*ob);
  files.push_back(std::move(ob));
  return int32_t(files.size()) - 1;
}

int32_t TimageMan::find(const std::string& filename) const {
  // Exact comparison: names that differ only in case are different files here.
  for (size_t i = 0; i < files.size(); i++)
    if (files[i]->filename == filename) return int32_t(i);
  return -1;
}

TimageOb* TimageMan::getItem(int32_t index) const {
  return index >= 0 && index < count() ? files[size_t(index)].get() : nullptr;
}

void TimageMan::delete_(int32_t index) {
  if (index >= 0 && index < count()) files.erase(files.begin() + index);
}

void TimageMan::delete_(TimageOb*& ob) {
  if (!ob) return;
  for (size_t i = 0; i < files.size(); i++)
    if (files[i].get() == ob) {
      files.erase(files.begin() + ptrdiff_t(i));
      break;
    }
  ob = nullptr;
}

void TimageMan::clear() {
  files.clear();
}

void TimageMan::updateFromFile(TimageOb& ob) {
  if (imDirectType(ob.filetype)) {
    int32_t w = 0, h = 0;
    lastDepth = 0;
    ob.calibrated = getCalibration(ob.filename, ob.x1, ob.y1, ob.x2, ob.y2, ob.mp, w, h);
    ob.width = w, ob.height = h;
    int32_t depth = lastDepth;
    // A JPEG's depth comes from its own frame header: the calibration search
    // reads none, and the depth of whatever image was read before would
    // otherwise decide how this one is drawn.
    if (ob.filetype == file_jpeg) {
      int32_t jw = 0, jh = 0;
      lastDepth = 0;
      depth = GetJPGSize(ob.filename, jw, jh) ? lastDepth : 0;
    }
    ob.depth = uint32_t(std::max(depth, 0));
  } else if (imEcwType(ob.filetype)) {
    imageManReadEcwBounds(ob);
  } else if (ob.filetype == file_zqtiles) {
    ob.calibrated = true;
    if (!ob.zqTiles) ob.zqTiles = std::make_unique<TzqTiles>(ob.filename);
    ob.x1 = ob.zqTiles->x1(), ob.y1 = ob.zqTiles->y1();
    ob.x2 = ob.zqTiles->x2(), ob.y2 = ob.zqTiles->y2();
    ob.mp = (ob.zqTiles->mp1() + ob.zqTiles->mp2()) / 2;
  }
  ob.wic.reset();
  ob.drawn.reset();
}

void TimageMan::getbounds(const std::string& filename, double& x1, double& y1, double& x2,
                          double& y2, double& mp) {
  const int32_t i = find(filename);
  if (i >= 0) {
    const TimageOb& ob = *files[size_t(i)];
    x1 = ob.x1, y1 = ob.y1, x2 = ob.x2, y2 = ob.y2, mp = ob.mp;
    return;
  }
  const int32_t t = getfiletype(filename);
  if (imDirectType(t)) {
    getCalibration(filename, x1, y1, x2, y2, mp);
  } else if (imEcwType(t)) {
    TimageOb ob;
    ob.filename = filename, ob.filetype = t;
    imageManReadEcwBounds(ob);
    if (ob.calibrated) x1 = ob.x1, y1 = ob.y1, x2 = ob.x2, y2 = ob.y2, mp = ob.mp;
  }
}

bool TimageMan::ensureWic(TimageOb& ob) {
  if (!ob.wic) {
    ob.wic = std::make_unique<Twic>(ob.filename);
    ob.wic->setCalibration(ob.x1, ob.y1, ob.x2, ob.y2, ob.mp);
  }
  return ob.wic->width() > 0;
}

void TimageMan::Draw(Tview& view, TimageOb& ob, int32_t opacity) {
  const uint32_t d = ob.depth;
  if (imDirectType(ob.filetype) && (d == 1 || d == 8 || d == 24 || d == 32)) {
    if (!ensureWic(ob)) return;
    // The same view of the unchanged file again: its pixels as last drawn.
    TimageDrawKey key;
    TRect area;
    const bool plain = imDrawKey(view, ob, key, area);
    TdibSection* vd = plain ? &view.bm()->Dib() : nullptr;
    const size_t rowBytes = size_t(area.width()) * 3;
    if (plain && ob.drawn && ob.drawn->valid && ob.drawn->key == key && ob.drawn->area == area) {
      for (int32_t y = area.top; y < area.bottom; y++)
        std::memcpy(vd->scanLine(y) + size_t(area.left) * 3,
                    ob.drawn->pixels.data() + size_t(y - area.top) * rowBytes, rowBytes);
      return;
    }
    if (ob.drawn) ob.drawn->valid = false;
    if (!drawAligned(view, ob)) ob.wic->Draw(view);
    // kept only after a whole draw: a failed decode leaves its cause behind;
    // the pixel store of the last draw is used again (a pan keeps its size)
    if (plain && ob.wic->err().empty()) {
      if (!ob.drawn) ob.drawn = std::make_unique<TimageDrawn>();
      TimageDrawn& drawn = *ob.drawn;
      drawn.key = key;
      drawn.area = area;
      drawn.pixels.resize(rowBytes * size_t(area.height()));
      for (int32_t y = area.top; y < area.bottom; y++)
        std::memcpy(drawn.pixels.data() + size_t(y - area.top) * rowBytes,
                    vd->scanLine(y) + size_t(area.left) * 3, rowBytes);
      drawn.valid = true;
    }
    return;
  }
  drawGeneral(view, ob, opacity);
}

// A view at the image's own resolution whose pixel grid lies on the image's
// (the common raster-layer case at 1:1): every view pixel is one source
// pixel, so the window is copied row by row without resampling. False when
// the view does not qualify (rotated, another scale, off the grid, a mask in
// use), leaving the draw to the sampled path.
bool TimageMan::drawAligned(Tview& view, TimageOb& ob) {
  if (view.rotation != 0 || (view.mpy != 0 && view.mpy != view.mp()) || !view.bm() ||
      ob.width <= 0 || ob.height <= 0 || ob.mp <= 0 || view.mp() != ob.mp)
    return false;
  if (std::abs((ob.y2 - ob.y1) / ob.height - ob.mp) > 1e-9 * ob.mp) return false;
  TdibSection& vd = view.bm()->Dib();
  if (vd.bitCount() != 24 || view.box.left < 0 || view.box.top < 0 || view.box.right > vd.width() ||
      view.box.bottom > vd.height())
    return false;
  TwicBase& base = wicBaseGet();
  if (base.smooth && base.smooth->mask().maskUsed()) return false;
  if (ob.wic->noDataColour() >= 0) return false; // NoData leaves the view as it was
  const double ox = (view.leftx() - ob.x1) / ob.mp, oy = (ob.y2 - view.topy()) / ob.mp;
  const double rx = std::nearbyint(ox), ry = std::nearbyint(oy);
  if (std::abs(ox - rx) > 1e-6 || std::abs(oy - ry) > 1e-6 || std::abs(rx) > 1e9 ||
      std::abs(ry) > 1e9)
    return false;
  // Image column of view column box.left is rx; row likewise.
  const int32_t c0 = std::max(0, int32_t(rx)), r0 = std::max(0, int32_t(ry));
  const int32_t c1 = int32_t(std::min<double>(ob.width, rx + view.width()));
  const int32_t r1 = int32_t(std::min<double>(ob.height, ry + view.height()));
  if (c1 <= c0 || r1 <= r0) return true; // nothing of the image in view
  if (!ob.wic->getBuf(c0, r0, c1, r1)) return false;
  const int32_t w = ob.wic->extractWidth(), h = ob.wic->extractHeight();
  if (w != c1 - c0 || h != r1 - r0 || base.buf.size() < size_t(w) * 3 * size_t(h)) return false;
  const int32_t vx = view.box.left + int32_t(c0 - rx), vy = view.box.top + int32_t(r0 - ry);
  for (int32_t y = 0; y < h; y++)
    std::memcpy(vd.scanLine(vy + y) + size_t(vx) * 3, base.buf.data() + size_t(y) * w * 3,
                size_t(w) * 3);
  return true;
}

void TimageMan::drawGeneral(Tview& view, TimageOb& ob, int32_t opacity) {
  setproc("ImageDraw");
  ProcGuard g(*this);
  const double vl = view.leftx(), vr = view.rightx(), vb = view.bottomy(), vt = view.topy();
  if (ob.x2 < vl || ob.x1 > vr || ob.y2 < vb || ob.y1 > vt || ob.mp <= 0) return;
  Tbitmap* vbm = view.bm();
  if (!vbm) return;
  TdibSection& vd = vbm->Dib();
  const bool keep = opacity < 100 || transparent;
  if (keep) saveView(view);
  double left = std::max(vl, ob.x1), bottom = std::max(vb, ob.y1);
  double right = std::min(vr, ob.x2), top = std::min(vt, ob.y2);
  const double my = imPixelHeight(ob);
  TRect src{imRound((left - ob.x1) / ob.mp), imRound((ob.y2 - top) / my),
            imRound((right - ob.x1) / ob.mp), imRound((ob.y2 - bottom) / my)};
  left = ob.x1 + src.left * ob.mp, top = ob.y2 - src.top * my;
  right = ob.x1 + src.right * ob.mp, bottom = ob.y2 - src.bottom * my;
  TRect tgt;
  view.screenXY(left, top, tgt.left, tgt.top);
  view.screenXY(right, bottom, tgt.right, tgt.bottom);
  if (tgt.right < view.box.right) tgt.right++;
  if (tgt.bottom < view.box.bottom) tgt.bottom++;
  ob.targetMp = view.mp();
  if (ob.filetype == file_ecw) {
    doEcw(view, ob, src, tgt);
  } else if (imEcwType(ob.filetype)) {
    doJp2(view, ob, src, tgt);
  } else if (ob.filetype == file_zqtiles) {
    if (ob.zqTiles) ob.zqTiles->Draw(view);
  } else {
    DrawRect(*vbm, tgt, src, ob);
  }
  if (!keep) return;
  const int32_t w = std::min(view.width(), vd.width() - view.box.left);
  if (transparent) {
    // Near-white pixels of the image fade back to what lay below.
    for (int32_t y = 0; y < view.height() && y + view.box.top < vd.height(); y++) {
      uint8_t* p = vd.scanLine(y + view.box.top) + 3 * view.box.left;
      const uint8_t* b = opacityBm->scanLine(y);
      for (int32_t x = 0; x < w; x++, p += 3, b += 3) {
        if (p[0] <= 200 || p[1] <= 200 || p[2] <= 200) continue;
        for (int k = 0; k < 3; k++) {
          const double u = (255.0 - p[k]) / 55;
          p[k] = uint8_t(std::clamp(imRound(b[k] + u * (double(p[k]) - b[k])), 0, 255));
        }
      }
    }
  } else {
    blendBack(view, opacity);
  }
}

void TimageMan::saveView(Tview& view) {
  TdibSection& vd = view.bm()->Dib();
  if (!opacityBm) opacityBm = std::make_unique<TdibSection>();
  opacityBm->create(view.width(), view.height(), 24);
  const int32_t w = std::min(view.width(), vd.width() - view.box.left);
  for (int32_t y = 0; y < view.height() && y + view.box.top < vd.height(); y++)
    std::memcpy(opacityBm->scanLine(y), vd.scanLine(y + view.box.top) + 3 * view.box.left,
                size_t(std::max(w, 0)) * 3);
}

// The saved background over the view at (100 - opacity) percent, so that
// what was drawn shows at the opacity.
void TimageMan::blendBack(Tview& view, int32_t opacity) {
  TdibSection& vd = view.bm()->Dib();
  if (!opacityBm || !opacityBm->ok()) return;
  const int32_t w = std::min(view.width(), vd.width() - view.box.left);
  if (w <= 0) return;
  TBitOps ops;
  TdibSection top;
  top.create(vd.width(), vd.height(), 24);
  for (int32_t y = 0; y < opacityBm->height() && y + view.box.top < vd.height(); y++)
    std::memcpy(top.scanLine(y + view.box.top) + 3 * view.box.left, opacityBm->scanLine(y),
                size_t(w) * 3);
  ops.blend(vd, top,
            TRect{view.box.left, view.box.top, view.box.left + w - 1,
                  std::min(view.box.bottom, vd.height()) - 1},
            100 - opacity);
}

void TimageMan::Draw(Tview& view, TimageDir& dir, int32_t opacity) {
  const int32_t t = dir.fileType;
  if (!(imDirectType(t) || imEcwType(t) || t == file_zqtiles) || !view.bm()) return;
  TdibSection& vd = view.bm()->Dib();
  for (int32_t y = std::max(view.box.top, 0); y < view.box.bottom && y < vd.height(); y++)
    for (int32_t x = std::max(view.box.left, 0); x < view.box.right && x < vd.width(); x++)
      vd.setPixel(x, y, 0xFFFFFF);
  const double vl = view.leftx(), vr = view.rightx(), vb = view.bottomy(), vt = view.topy();
  bool drawn = false;
  for (int32_t i = 0; i < dir.count(); i++) {
    // Once the user has aborted, the remaining tiles are passed over; those
    // already drawn stay in the view.
    if (cancelRequestedNow()) continue;
    TtileLite& tile = *dir.getItem(i);
    const bool inView = !(tile.x2 < vl || tile.x1 > vr || tile.y2 < vb || tile.y1 > vt);
    if (!inView) {
      // Only the images of tiles in view stay open.
      if (tile.imageOb) delete_(tile.imageOb);
      continue;
    }
    if (!drawn && opacity < 100) saveView(view);
    if (!tile.imageOb) {
      const int32_t k = add(dir.fileName(i));
      if (k < 0) continue;
      tile.imageOb = getItem(k);
    }
    TimageOb& ob = *tile.imageOb;
    drawn = true;
    if (!imDirectType(ob.filetype)) {
      Draw(view, ob);
      osCanvas().partialDraw(view.bm());
      continue;
    }
    if (ob.mp <= 0) continue;
    const double left = std::max(vl, ob.x1), bottom = std::max(vb, ob.y1);
    const double right = std::min(vr, ob.x2), top = std::min(vt, ob.y2);
    TRect tgt;
    view.screenXY(left, top, tgt.left, tgt.top);
    view.screenXY(right, bottom, tgt.right, tgt.bottom);
    if (tgt.right < view.box.right) tgt.right++;
    if (tgt.bottom < view.box.bottom) tgt.bottom++;
    const double my = imPixelHeight(ob);
    const TRect src{imRound((left - ob.x1) / ob.mp), imRound((ob.y2 - top) / my),
                    imRound((right - ob.x1) / ob.mp), imRound((ob.y2 - bottom) / my)};
    ob.targetMp = view.mp();
    DrawRect(*view.bm(), tgt, src, ob);
    osCanvas().partialDraw(view.bm());
  }
  if (drawn && opacity < 100) blendBack(view, opacity);
}

// ---- image directories ----

TimageDir::TimageDir(const std::string& dir, const std::string& ext, bool withSubdirs) {
  refresh(dir, ext, withSubdirs);
}

TimageDir::TimageDir(const std::string& rootdir, const std::vector<std::string>& list)
    : fdirectory(rootdir) {
  for (const std::string& line : list) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    double v[4];
    size_t pos = eq + 1;
    bool ok = true;
    for (double& d : v) {
      const size_t comma = line.find(',', pos);
      if (comma == std::string::npos ||
          !osNumbers().StrToDouble(line.substr(pos, comma - pos), d)) {
        ok = false;
        break;
      }
      pos = comma + 1;
    }
    if (!ok) continue;
    const std::string name = line.substr(pos);
    if (names.empty()) {
      fileType = getfiletype(name);
      if (fileType == file_ecw && !ecwValid()) return; // ECW tiles need the ECW library
    }
    addTile(name, v[0], v[1], v[2], v[3]);
  }
}

TimageDir::~TimageDir() {
  clear();
}

void TimageDir::refresh(const std::string& dir, const std::string& ext, bool withSubdirs) {
  clear();
  fdirectory = dir;
  fileType = getfiletype(ext);
  if (fileType == file_ecw && !ecwValid()) return; // ECW tiles need the ECW library
  TStrings list;
  if (withSubdirs)
    osFiles().FileListWithSubdirs(dir, "", ext, list);
  else
    osFiles().FileList(dir, ext, list);
  TimageMan& man = imageManGet();
  const Tprogress busy("loading tiles");
  for (size_t i = 0; i < list.size(); i++) {
    const std::string& name = list[i];
    progressAlone().percent(double(i) * 100 / double(list.size()));
    double tx1 = 0, ty1 = 0, tx2 = 0, ty2 = 0, mp = 0;
    man.getbounds(name, tx1, ty1, tx2, ty2, mp);
    fmp = mp;
    addTile(name, tx1, ty1, tx2, ty2);
  }
}

void TimageDir::addTile(const std::string& name, double tx1, double ty1, double tx2, double ty2) {
  auto t = std::make_unique<TtileLite>();
  t->x1 = tx1, t->y1 = ty1, t->x2 = tx2, t->y2 = ty2;
  if (tiles.empty()) {
    x1 = tx1, y1 = ty1, x2 = tx2, y2 = ty2;
  } else {
    x1 = std::min(x1, tx1), y1 = std::min(y1, ty1);
    x2 = std::max(x2, tx2), y2 = std::max(y2, ty2);
  }
  names.push_back(name);
  tiles.push_back(std::move(t));
}

int32_t TimageDir::find(double x, double y) const {
  for (size_t i = 0; i < tiles.size(); i++) {
    const TtileLite& t = *tiles[i];
    if (x >= t.x1 && x <= t.x2 && y >= t.y1 && y <= t.y2) return int32_t(i);
  }
  return -1;
}

void TimageDir::clearUseage() {
  for (auto& t : tiles)
    if (t->imageOb) imageManGet().delete_(t->imageOb);
}

void TimageDir::clear() {
  for (auto& t : tiles)
    if (onFreeTile) onFreeTile(t.get());
  tiles.clear();
  names.clear();
  x1 = y1 = x2 = y2 = 0;
}

TtileLite* TimageDir::getItem(int32_t index) const {
  return index >= 0 && index < count() ? tiles[size_t(index)].get() : nullptr;
}

void TimageMan::DrawRect(Tbitmap& target, const TRect& t, const TRect& source, TimageOb& ob) {
  setproc("DrawRect");
  ProcGuard g(*this);
  if (imEcwType(ob.filetype) || ob.filetype == file_zqtiles) return;
  // Right and bottom are exclusive: clamped to the width and height, so the
  // last column and row are drawn.
  TRect s = source;
  s.left = std::max(s.left, 0), s.top = std::max(s.top, 0);
  s.right = std::min(s.right, ob.width), s.bottom = std::min(s.bottom, ob.height);
  const int32_t w = s.right - s.left, h = s.bottom - s.top;
  if (w <= 0 || h <= 0 || t.isEmpty() || !ensureWic(ob)) return;
  if (ob.depth == 1 && blackColour != 0) {
    // The black of a 1-bit image takes blackColour: extracted, recoloured,
    // then stretched into the target rectangle.
    Tbitmap part(1, 1);
    makeExtract(part, s, ob);
    TdibSection sized;
    if (part.Width() != w || !sized.create(t.right - t.left, t.bottom - t.top, 24)) return;
    bitmanStretch24(part.Dib(), sized);
    TdibSection& td = target.Dib();
    for (int32_t y = std::max(0, -t.top); y < sized.height() && t.top + y < td.height(); y++) {
      const int32_t x0 = std::max(0, -t.left), x1 = std::min(sized.width(), td.width() - t.left);
      if (x1 > x0)
        std::memcpy(td.scanLine(t.top + y) + 3 * (t.left + x0), sized.scanLine(y) + 3 * x0,
                    size_t(x1 - x0) * 3);
    }
    lastBands = 1;
    return;
  }
  const int64_t pixels = int64_t(w) * h;
  const int32_t steps = pixels >= imBandPixels ? int32_t(pixels / imBandPixels) + 1 : 1;
  const int32_t th = t.bottom - t.top;
  for (int32_t n = 0; n < steps; n++) {
    const TRect band{t.left, t.top + imRound(double(n) * th / steps), t.right,
                     t.top + imRound(double(n + 1) * th / steps)};
    const TRect sb{s.left, s.top + imRound(double(n) * h / steps), s.right,
                   s.top + imRound(double(n + 1) * h / steps)};
    if (band.isEmpty() || sb.bottom <= sb.top) continue;
    // A band (or below the band size the whole rectangle) is extracted on
    // its own, so that no work bitmap holds a large source rectangle.
    if (!temp) temp = std::make_unique<Tbitmap>();
    makeExtract(*temp, sb, ob);
    if (temp->Width() != sb.right - sb.left || temp->Height() != sb.bottom - sb.top) continue;
    Tblend local;
    Tblend* b = os.blend() ? os.blend() : &local;
    Tdc tdc(&target.Dib()), sdc(&temp->Dib());
    if (steps == 1) {
      // Enlarged by the smoothed drawer, else stretched with halftone.
      if (band.right - band.left > w) {
        if (!smooth) smooth = std::make_unique<TbmSmooth>();
        smooth->Draw(target, band, *temp, w, h);
      } else {
        StretchBlt(*b, &tdc, band.left, band.top, band.right - band.left, band.bottom - band.top,
                   &sdc, 0, 0, w, h, SRCCOPY, HALFTONE);
      }
      continue;
    }
    StretchBlt(*b, &tdc, band.left, band.top, band.right - band.left, band.bottom - band.top, &sdc,
               0, 0, temp->Width(), temp->Height(), SRCCOPY);
  }
  lastBands = steps;
}

void TimageMan::makeExtract(Tbitmap& bm24, TRect box, TimageOb& ob) {
  if (imEcwType(ob.filetype) || ob.filetype == file_zqtiles) return;
  box.left = std::max(box.left, 0), box.top = std::max(box.top, 0);
  box.right = std::min(box.right, ob.width), box.bottom = std::min(box.bottom, ob.height);
  if (box.right <= box.left || box.bottom <= box.top) return;
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  if (!bm24.SetSize(w, h) || !ensureWic(ob)) return;
  ob.wic->DrawExtract(bm24, TRect{0, 0, w, h}, box);
  if (ob.depth == 1 && blackColour != 0) {
    TdibSection& d = bm24.Dib();
    for (int32_t y = 0; y < h; y++) {
      uint8_t* p = d.scanLine(y);
      for (int32_t x = 0; x < w; x++, p += 3)
        if (p[0] != 255) {
          p[0] = uint8_t((blackColour >> 16) & 255);
          p[1] = uint8_t((blackColour >> 8) & 255);
          p[2] = uint8_t(blackColour & 255);
        }
    }
  }
}

bool TimageMan::resize(std::unique_ptr<Tbitmap>& bm24, double multiply, TimageOb& ob) {
  if (!(multiply >= 0.01 && multiply <= 5)) return false;
  const int32_t w = std::max(1, imRound(ob.width * multiply));
  const int32_t h = std::max(1, imRound(ob.height * multiply));
  bm24 = std::make_unique<Tbitmap>(w, h);
  DrawRect(*bm24, TRect{0, 0, w, h}, TRect{0, 0, ob.width, ob.height}, ob);
  return true;
}

bool TimageMan::merge(Tbitmap& bm24, const std::vector<std::string>& names, int32_t maxPixels,
                      double& minx, double& miny, double& maxx, double& maxy, double& mp) {
  setproc("merge");
  ProcGuard g(*this);
  if (names.empty() || maxPixels < 1) return false;
  double sum = 0;
  for (size_t i = 0; i < names.size(); i++) {
    double x1, y1, x2, y2, m;
    if (!getCalibration(names[i], x1, y1, x2, y2, m)) {
      seterr("the files need to be calibrated: " + names[i]);
      return false;
    }
    if (i == 0) {
      minx = x1, miny = y1, maxx = x2, maxy = y2;
    } else {
      minx = std::min(minx, x1), miny = std::min(miny, y1);
      maxx = std::max(maxx, x2), maxy = std::max(maxy, y2);
    }
    sum += m;
  }
  mp = sum / double(names.size());
  int32_t w = imRound((maxx - minx) / mp), h = imRound((maxy - miny) / mp);
  const int32_t larger = std::max(w, h);
  if (larger > maxPixels) {
    mp *= double(larger) / maxPixels;
    w = imRound((maxx - minx) / mp), h = imRound((maxy - miny) / mp);
  }
  if (w < 1 || h < 1 || !bm24.SetSize(w, h)) return false;
  bm24.Dib().fill(0xFFFFFF);
  Tview v;
  v.box = TRect{0, 0, w, h};
  v.setppmm(1);
  v.setmp(mp);
  v.centrex = (minx + maxx) / 2, v.centrey = (miny + maxy) / 2;
  v.canvas = &bm24.Canvas();
  v.setbm(&bm24);
  TwicBase& base = wicBaseGet();
  (void)base;
  Twic w1("");
  for (const auto& n : names) {
    w1.changeFile(n);
    w1.Draw(v);
  }
  return true;
}

bool TimageMan::saveAs(Tbitmap& bm, double x1, double y1, double mp, const std::string& filename) {
  const int32_t t = getfiletype(filename);
  if (!imDirectType(t)) return false;
  TdibSection& d = bm.Dib();
  if (!getBitman().savetofile(d, filename)) return false;
  const int32_t w = d.width(), h = d.height();
  MakeWorldFile(filename, w, h, x1, y1, mp);
  ZQcalibrate(filename, w, h, x1, y1 + h * mp, mp);
  AmendCalibration(filename, w, h, x1, y1, mp);
  return true;
}

bool TimageMan::saveAs(TimageOb& ob, const std::string& filename) {
  const int32_t t = getfiletype(filename);
  if (t == file_zqtiles) return false;
  if (imEcwType(t)) return ecwWrite(ob, filename);
  if (!ensureWic(ob)) return false;
  return ob.wic->SaveAs(filename);
}

void TimageMan::AmendCalibration(const std::string& filename, int32_t width, int32_t height,
                                 double x1, double y1, double mp) {
  const int32_t i = find(filename);
  if (i < 0) return;
  TimageOb& ob = *files[size_t(i)];
  ob.width = width, ob.height = height, ob.x1 = x1, ob.y1 = y1, ob.mp = mp;
  ob.x2 = x1 + width * mp, ob.y2 = y1 + height * mp;
}

namespace {
std::unique_ptr<TimageMan> imTheManager;
}

TimageMan& imageManGet() {
  if (!imTheManager) imTheManager = std::make_unique<TimageMan>();
  return *imTheManager;
}

void freeImageMan() {
  imTheManager.reset();
}

} // namespace korvane
