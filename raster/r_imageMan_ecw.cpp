// The image manager's ECW and JPEG 2000 images: reading their extent,
// drawing the visible window decoded at the view's resolution (doEcw,
// doJp2), whole images as bitmaps (getAsBM), tile colours
// (TimageDir::colour) and conversion to ECW and JPEG 2000 (ecwWrite).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_blend.h"
#include "graphics/r_blendOps.h"
#include "raster/r_ecw.h"
#include "graphics/r_imageFiles.h"
#include "graphics/r_view.h"
#include "graphics/r_wic.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/jp2_codec.h"
#include "raster/r_bitMan.h"
#include "raster/r_ecwCompress.h"
#include "raster/r_imageMan.h"
#include "raster/r_zqTiles.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

bool imeJp2Type(int32_t t) {
  return t == file_jp2 || t == file_j2k;
}

// The window clamped to the image, right and bottom exclusive.
TRect imeClamp(TRect b, int32_t width, int32_t height) {
  b.left = std::max(b.left, 0), b.top = std::max(b.top, 0);
  b.right = std::min(b.right, width), b.bottom = std::min(b.bottom, height);
  return b;
}

// Copies src onto dst with its top-left at (x, y), clipped to dst and to the
// rectangle clip (right and bottom exclusive).
void imeCopyClipped(const TdibSection& src, TdibSection& dst, int32_t x, int32_t y,
                    const TRect& clip) {
  const int32_t l = std::max({x, clip.left, 0}),
                r = std::min({x + src.width(), clip.right, dst.width()});
  const int32_t t = std::max({y, clip.top, 0}),
                b = std::min({y + src.height(), clip.bottom, dst.height()});
  if (r <= l) return;
  if (dst.bitCount() != 24) {
    // Another pixel layout (a 32-bit screen bitmap): pixel by pixel.
    for (int32_t row = t; row < b; row++)
      for (int32_t col = l; col < r; col++) dst.setPixel(col, row, src.pixel(col - x, row - y));
    return;
  }
  for (int32_t row = t; row < b; row++)
    std::memcpy(dst.scanLine(row) + 3 * l, src.scanLine(row - y) + 3 * (l - x), size_t(r - l) * 3);
}

// Stretches all of src onto the rectangle target of dst through the shared
// blender (halftone when shrinking), clipped to dst.
void imeStretch(const TdibSection& src, TdibSection& dst, const TRect& target) {
  if (target.isEmpty() || !src.ok()) return;
  Tblend local;
  Tblend* b = os.blend() ? os.blend() : &local;
  Tdc tdc(&dst);
  Tdc sdc(const_cast<TdibSection*>(&src));
  StretchBlt(*b, &tdc, target.left, target.top, target.right - target.left,
             target.bottom - target.top, &sdc, 0, 0, src.width(), src.height(), SRCCOPY);
}

} // namespace

// ECW: the extent from the ECW file manager; JPEG 2000: from the file's own
// georeference (GeoJP2 box, else a world file). Width and height follow from
// the extent and mp.
void imageManReadEcwBounds(TimageOb& ob) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, mp = 0;
  bool ok = false;
  if (imeJp2Type(ob.filetype)) {
    int32_t w = 0, h = 0;
    ok = getBitman().calibrated(ob.filename, w, h, x1, y1, x2, y2, mp);
  } else {
    ok = getBounds(ob.filename, x1, y1, x2, y2, mp);
  }
  ob.calibrated = ok && mp > 0;
  if (!ob.calibrated) return;
  ob.x1 = x1, ob.y1 = y1, ob.x2 = x2, ob.y2 = y2, ob.mp = mp;
  ob.width = int32_t(std::nearbyint((x2 - x1) / mp));
  ob.height = int32_t(std::nearbyint((y2 - y1) / mp));
}

void TimageMan::doEcw(Tview& view, TimageOb& ob, const TRect& source, const TRect& target) {
  const TRect b = imeClamp(source, ob.width, ob.height);
  ob.box = b;
  if (ob.targetMp < ob.mp) ob.targetMp = ob.mp;
  if (b.right <= b.left || b.bottom <= b.top || !view.bm()) return;
  if (!ob.ecw) {
    ob.ecw = std::make_unique<TecwLite>();
    ob.ecw->setname(ob.filename);
  } else {
    ob.ecw->refreshView();
  }
  TecwLite& e = *ob.ecw;
  if (!e.viewOpen()) {
    seterr(e.err().empty() ? std::string(kEcwUnavailable) : e.err());
    return;
  }
  // The decoded size as the file view computes it: n + 1 pixels across the
  // window, n the whole number of wanted pixels, the height at that size.
  double tm = ob.targetMp;
  if (e.kmp > 0) tm = tm * e.fmperp / e.kmp;
  const double W = double(b.right - b.left) * e.fmperp;
  const double n = std::nearbyint(W / tm);
  const double pmp = W / (n + 1);
  const double tw = std::nearbyint(W / pmp),
               th = std::nearbyint((b.bottom - b.top) * e.fmperp / pmp);
  if (!(tw >= 1 && th >= 1 && tw * th <= 64e6)) {
    e.finishView();
    return;
  }
  if (!temp) temp = std::make_unique<Tbitmap>();
  if (!temp->SetSize(int32_t(tw), int32_t(th))) {
    e.finishView();
    return;
  }
  TdibSection& t = temp->Dib();
  t.fill(0xFFFFFF);
  e.GetExtract(t.bits(), t.rowBytes(), t.height(), b.left, b.top, b.right, b.bottom, ob.targetMp);
  e.finishView();
  TdibSection& vd = view.bm()->Dib();
  if (e.mp() > view.mp()) {
    // Zoomed in beyond the file: the decoded window is stretched.
    imeStretch(t, vd, TRect{target.left, target.top, target.right + 1, target.bottom + 1});
  } else {
    // At or below the file's resolution the window is placed as decoded with
    // its top-left on the target's, so that the image's first line meets
    // the target's top (the decoded window can be a line taller than the
    // target, and its last line short of it); only the view's box is written.
    imeCopyClipped(t, vd, target.left, target.top, view.box);
  }
}

void TimageMan::doJp2(Tview& view, TimageOb& ob, const TRect& source, const TRect& target) {
  const TRect b = imeClamp(source, ob.width, ob.height);
  ob.box = b;
  if (ob.targetMp < ob.mp) ob.targetMp = ob.mp;
  if (b.right <= b.left || b.bottom <= b.top || !view.bm() || !(ob.mp > 0)) return;
  Tjp2Info info;
  if (!probeJp2(ob.filename, info)) {
    seterr("cannot read the JPEG 2000 file " + ob.filename);
    return;
  }
  // The coarsest resolution level still at least as fine as the view.
  int32_t reduce = 0;
  while (reduce < info.levels &&
         ob.mp * double(int64_t(1) << (reduce + 1)) <= ob.targetMp * 1.000001)
    reduce++;
  if (!temp) temp = std::make_unique<Tbitmap>();
  TdibSection part;
  if (!readJp2Window(ob.filename, b, reduce, part, 64000000)) {
    seterr("cannot decode the JPEG 2000 file " + ob.filename);
    return;
  }
  imeStretch(part, view.bm()->Dib(), target);
}

bool TimageMan::getAsBM(std::unique_ptr<Tbitmap>& bm, TimageOb& ob) {
  setproc("getAsBM");
  ProcGuard g(*this);
  bm.reset();
  auto out = std::make_unique<Tbitmap>();
  bool ok = false;
  if (ob.filetype == file_bmp) {
    TimageReadOptions o;
    o.force24 = true;
    ok = readImage(ob.filename, out->Dib(), &o);
  } else if (imeJp2Type(ob.filetype)) {
    ok = ob.width > 0 && ob.height > 0 &&
         readJp2Window(ob.filename, TRect{0, 0, ob.width, ob.height}, 0, out->Dib());
  } else if (ob.filetype == file_ecw) {
    ok = getBitman().GetAsBmp(out->Dib(), ob.filename);
  } else if (ob.filetype != file_zqtiles) {
    Twic* w = ob.wic.get();
    std::unique_ptr<Twic> tempReader;
    if (!w) {
      tempReader = std::make_unique<Twic>(ob.filename);
      w = tempReader.get();
    }
    ok = w->width() > 0 && w->getAsBm(*out);
  }
  if (!ok || out->Empty()) {
    seterr("cannot read the image " + ob.filename);
    return false;
  }
  bm = std::move(out);
  return true;
}

TColorRef TimageDir::colour(double x, double y) {
  const int32_t i = find(x, y);
  if (i < 0) return 0xFFFFFF;
  TtileLite& tile = *tiles[size_t(i)];
  TimageMan& man = imageManGet();
  if (!tile.imageOb) {
    const int32_t k = man.add(names[size_t(i)]);
    if (k < 0) return 0xFFFFFF;
    tile.imageOb = man.getItem(k);
  }
  TimageOb& ob = *tile.imageOb;
  if (ob.filetype == file_zqtiles) {
    // The finest level drawn into a 3 x 3 view centred on the point.
    if (!ob.zqTiles || ob.zqTiles->groups().empty()) return 0xFFFFFF;
    const auto& mps = ob.zqTiles->groupMps();
    size_t finest = 0;
    for (size_t k = 1; k < mps.size() && k < ob.zqTiles->groups().size(); k++)
      if (mps[k] > 0 && (!(mps[finest] > 0) || mps[k] < mps[finest])) finest = k;
    if (finest >= mps.size() || !(mps[finest] > 0)) return 0xFFFFFF;
    Tbitmap out(3, 3);
    if (out.Width() != 3) return 0xFFFFFF;
    out.Dib().fill(0xFFFFFF);
    Tview v;
    v.box = TRect{0, 0, 3, 3};
    v.setppmm(1);
    v.setmp(mps[finest]);
    v.setbm(&out);
    v.centrex = x, v.centrey = y;
    ob.zqTiles->Draw(v, ob.zqTiles->groups()[finest].s);
    return out.Dib().pixel(1, 1);
  }
  if (!(ob.mp > 0) || !(ob.y2 > ob.y1) || ob.height <= 0) return 0xFFFFFF;
  const int32_t col =
      std::clamp(int32_t(std::floor((x - ob.x1) / ob.mp)), 0, std::max(ob.width - 1, 0));
  const int32_t row = std::clamp(int32_t(std::floor((ob.y2 - y) * ob.height / (ob.y2 - ob.y1))), 0,
                                 std::max(ob.height - 1, 0));
  TdibSection px;
  if (ob.filetype == file_ecw) {
    // The pixel read at full resolution through the ECW library.
    Tecw e;
    e.setname(ob.filename);
    if (e.fname.empty() || !px.create(1, 1, 24) ||
        !e.DrawToBMP(px, 1, 1, TRect{col, row, col + 1, row + 1}))
      return 0xFFFFFF;
    return px.pixel(0, 0);
  }
  if (imeJp2Type(ob.filetype)) {
    if (!readJp2Window(ob.filename, TRect{col, row, col + 1, row + 1}, 0, px)) return 0xFFFFFF;
    return px.pixel(0, 0);
  }
  Tbitmap one(1, 1);
  man.makeExtract(one, TRect{col, row, col + 1, row + 1}, ob);
  return one.Width() == 1 ? one.Dib().pixel(0, 0) : 0xFFFFFF;
}

bool TimageMan::ecwWrite(TimageOb& ob, const std::string& filename) {
  setproc("ecwWrite");
  ProcGuard g(*this);
  std::error_code ec;
  const std::string writer = osFiles().basedir() + "ecwWrite";
  if (std::filesystem::exists(writer, ec)) {
    // The external writer, waited for; it succeeded when it says so and the
    // target is there.
    TecwWrite w;
    w.convert(ob.filename, filename);
    return w.success() && std::filesystem::exists(filename, ec);
  }
  const int32_t t = getfiletype(filename);
  if (t == file_j2k) {
    seterr("JPEG 2000 codestreams are not written: " + filename);
    return false;
  }
  std::unique_ptr<Tbitmap> bm;
  if (!getAsBM(bm, ob)) return false;
  if (t == file_jp2) {
    Tjp2Georef geo;
    geo.present = ob.calibrated;
    geo.x1 = ob.x1, geo.y2 = ob.y2, geo.mpx = ob.mp,
    geo.mpy = ob.height > 0 && ob.y2 > ob.y1 ? (ob.y2 - ob.y1) / ob.height : ob.mp;
    if (!writeJp2(filename, bm->Dib(), geo)) {
      seterr("cannot write " + filename);
      return false;
    }
    return true;
  }
  const double y1 = ob.y2 - bm->Height() * ob.mp;
  return NewCalibratedFile(filename, bm->Dib(), ob.x1, y1, ob.mp, *this);
}

} // namespace korvane
