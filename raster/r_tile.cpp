// The raster image object: its memory and lent-bitmap forms (setmem, setBm,
// RefreshFromFile, isMono, getBitDepth) and its drawing (Draw for whole and
// fractional source boxes, the stretch step stretchFrom, DrawToBox,
// DrawToBitmap and fractionalBox).
#include "raster/r_tile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/r_fileTypes.h"
#include "platform/gdi/dib.h"
#include "platform/core/pl_error.h"
#include "platform/gdi/gdi_types.h"
#include "platform/imaging/image_codec.h"
#include "raster/r_bitMan.h"
#include "raster/r_ecw.h"
#include "raster/r_sid.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp
std::string bitmanSidFolder();                                  // r_bitMan.cpp

Ttile::Ttile() = default;
Ttile::~Ttile() = default;

bool Ttile::setmem(int32_t ftype, const std::vector<uint8_t>& mem) {
  return setmem(ftype, mem, 0, 0, 0, 0, 0);
}

bool Ttile::setmem(int32_t ftype, const std::vector<uint8_t>& mem, double ax1, double ay1,
                   double ax2, double ay2, double amp) {
  clear();
  if (ftype != file_bmp && ftype != file_tif && ftype != file_jpeg && ftype != file_png) {
    seterr("an image in memory must be BMP, TIFF, JPEG or PNG");
    return false;
  }
  auto bm = std::make_unique<TdibSection>();
  TbitMan& b = getBitman();
  if (!b.GetAsBmp(*bm, ftype, mem) || !bm->ok()) {
    seterr("the image in memory cannot be decoded: " + b.err());
    return false;
  }
  fType = ftype;
  width = bm->width();
  height = bm->height();
  bitdepth = TbitMan::depthFromFormat(bm->bitCount());
  memBm = std::move(bm);
  x1 = y1 = 0, x2 = width, y2 = height, mp = 1;
  if (amp != 0) {
    if (amp < 0) amp = (ax2 - ax1) / width;
    mp = amp, x1 = ax1, y1 = ay1, x2 = ax2, y2 = ay2;
    calibrated = true;
  }
  return true;
}

void Ttile::setBm(const TdibSection* bm) {
  setBm(bm, 0, 0, 1);
}

void Ttile::setBm(const TdibSection* bm, double ax1, double ay1, double amp) {
  clear();
  if (!bm || !bm->ok()) return;
  externalBm = bm;
  fType = file_bmp;
  width = bm->width();
  height = bm->height();
  bitdepth = TbitMan::depthFromFormat(bm->bitCount());
  x1 = ax1, y1 = ay1, mp = amp;
  x2 = ax1 + amp * width, y2 = ay1 + amp * height;
}

bool Ttile::RefreshFromFile() {
  if (fname.empty()) return false;
  const std::string name = fname;
  return setfile(name);
}

bool Ttile::isMono() const {
  return (fType == file_bmp || fType == file_tif) && bitdepth == 1;
}

int32_t Ttile::getBitDepth() const {
  return fType == file_bmp || fType == file_tif ? bitdepth : 24;
}

namespace {

// The colour of a pixel of a 1-bit bitmap by its bit, entry 0 replaced by
// black (when black is not 0); pixel() of other depths.
TColorRef tilePixel(const TdibSection& s, int32_t x, int32_t y, bool mono, TColorRef black) {
  if (!mono) return s.pixel(x, y);
  const bool set = (s.scanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
  if (!set) return black;
  const auto& p = s.palette();
  if (p.size() < 2) return 0xFFFFFF;
  return RGB(uint8_t(p[1] >> 16), uint8_t(p[1] >> 8), uint8_t(p[1]));
}

} // namespace

namespace {

// The stretch of a clamped, non-empty source box of src into the target
// rectangle: by `mode` when reducing (BLACKONWHITE ANDed, HALFTONE averaged,
// else the nearest), by the nearest pixel otherwise. Pixels beyond the
// target are skipped.
bool tileStretchBox(const TdibSection& src, const TRect& box, TdibSection& target, int32_t viewX,
                    int32_t viewY, int32_t viewwidth, int32_t viewheight, int32_t mode, bool mono,
                    TColorRef black) {
  const int32_t sw = box.right - box.left, sh = box.bottom - box.top;
  const bool reduce = sw > viewwidth || sh > viewheight;
  auto put = [&](int32_t x, int32_t y, TColorRef c) {
    const int32_t tx = viewX + x, ty = viewY + y;
    if (tx < 0 || ty < 0 || tx >= target.width() || ty >= target.height()) return;
    uint8_t* d = target.scanLine(ty) + 3 * tx;
    d[0] = GetBValue(c), d[1] = GetGValue(c), d[2] = GetRValue(c);
  };
  if (reduce && mode == HALFTONE) {
    TdibSection part, sized;
    if (!part.create(sw, sh, 24) || !sized.create(viewwidth, viewheight, 24)) return false;
    for (int32_t y = 0; y < sh; y++)
      for (int32_t x = 0; x < sw; x++)
        part.setPixel(x, y, tilePixel(src, box.left + x, box.top + y, mono, black));
    bitmanStretch24(part, sized);
    for (int32_t y = 0; y < viewheight; y++)
      for (int32_t x = 0; x < viewwidth; x++) put(x, y, sized.pixel(x, y));
    return true;
  }
  for (int32_t y = 0; y < viewheight; y++) {
    const int32_t ya = int32_t(int64_t(y) * sh / viewheight);
    const int32_t yb = std::max(ya + 1, int32_t(int64_t(y + 1) * sh / viewheight));
    for (int32_t x = 0; x < viewwidth; x++) {
      const int32_t xa = int32_t(int64_t(x) * sw / viewwidth);
      if (!reduce || mode != BLACKONWHITE) {
        // Nearest: the source pixel under the target pixel's centre.
        const int32_t sx = std::min(sw - 1, int32_t((x + 0.5) * sw / viewwidth));
        const int32_t sy = std::min(sh - 1, int32_t((y + 0.5) * sh / viewheight));
        put(x, y, tilePixel(src, box.left + sx, box.top + sy, mono, black));
        continue;
      }
      const int32_t xb = std::max(xa + 1, int32_t(int64_t(x + 1) * sw / viewwidth));
      TColorRef c = 0xFFFFFF;
      for (int32_t yy = ya; yy < yb && yy < sh; yy++)
        for (int32_t xx = xa; xx < xb && xx < sw; xx++)
          c &= tilePixel(src, box.left + xx, box.top + yy, mono, black);
      put(x, y, c);
    }
  }
  return true;
}

} // namespace

bool Ttile::stretchFrom(const TdibSection& src, const TRect& sb, TdibSection& target, int32_t viewX,
                        int32_t viewY, int32_t viewwidth, int32_t viewheight, int32_t mode,
                        int32_t blackcolour) {
  if (viewwidth <= 0 || viewheight <= 0 || sb.right <= sb.left || sb.bottom <= sb.top) return true;
  if (!src.ok() || !target.ok() || target.bitCount() != 24) return false;
  const TRect box{std::max(0, sb.left), std::max(0, sb.top), std::min(src.width(), sb.right),
                  std::min(src.height(), sb.bottom)};
  if (box.right <= box.left || box.bottom <= box.top) return true;
  const bool mono = src.bitCount() == 1;
  TColorRef black = 0;
  if (mono) {
    const auto& p = src.palette();
    black = blackcolour != 0 ? TColorRef(blackcolour)
            : p.empty()      ? 0
                             : RGB(uint8_t(p[0] >> 16), uint8_t(p[0] >> 8), uint8_t(p[0]));
  }
  const int32_t sw = box.right - box.left, sh = box.bottom - box.top;
  if (mode < 0) mode = HALFTONE;
  const bool reduce = sw > viewwidth || sh > viewheight;
  if (reduce || (sw == viewwidth && sh == viewheight))
    return tileStretchBox(src, box, target, viewX, viewY, viewwidth, viewheight, mode, mono, black);
  // Enlarging: the source box is first doubled, pixel by pixel, into the
  // raster manager's zoomBm (grown, never shrunk, to twice the box), and the
  // doubled area is then stretched into the target with the mode; below
  // twice the size that second step reduces, so the mode smooths the
  // pixels' edges.
  TbitMan& b = getBitman();
  const int32_t zw = 2 * sw, zh = 2 * sh;
  if (!b.zoomBm || b.zoomBm->width() < zw || b.zoomBm->height() < zh) {
    auto z = std::make_unique<TdibSection>();
    const int32_t cw = b.zoomBm ? b.zoomBm->width() : 0, ch = b.zoomBm ? b.zoomBm->height() : 0;
    if (!z->create(std::max(cw, zw), std::max(ch, zh), 24)) return false;
    b.zoomBm = std::move(z);
  }
  TdibSection& z = *b.zoomBm;
  for (int32_t y = 0; y < sh; y++) {
    uint8_t* d0 = z.scanLine(2 * y);
    uint8_t* d1 = z.scanLine(2 * y + 1);
    for (int32_t x = 0; x < sw; x++) {
      const TColorRef c = tilePixel(src, box.left + x, box.top + y, mono, black);
      const uint8_t px[3] = {GetBValue(c), GetGValue(c), GetRValue(c)};
      for (int32_t k = 0; k < 2; k++) {
        std::memcpy(d0 + 3 * (2 * x + k), px, 3);
        std::memcpy(d1 + 3 * (2 * x + k), px, 3);
      }
    }
  }
  return tileStretchBox(z, TRect{0, 0, zw, zh}, target, viewX, viewY, viewwidth, viewheight, mode,
                        false, 0);
}

bool Ttile::Draw(TdibSection& target, int32_t viewX, int32_t viewY, int32_t viewwidth,
                 int32_t viewheight, const TRect& sourcebox) {
  if (sourcebox.right <= sourcebox.left || sourcebox.bottom <= sourcebox.top) return true;
  if (!target.ok() || target.bitCount() != 24 || viewwidth < 1 || viewheight < 1) {
    seterr("drawing needs a 24-bit target and a rectangle");
    return false;
  }
  if (resting) wakeup();
  // A decoded or lent bitmap is stretched straight from memory.
  if (const TdibSection* held = memBm ? memBm.get() : externalBm)
    return stretchFrom(*held, sourcebox, target, viewX, viewY, viewwidth, viewheight, stretchMode,
                       blackcolour);
  TbitMan& b = getBitman();
  const bool picture = fType == file_bmp || fType == file_tif || fType == file_jpeg ||
                       fType == file_png || fType == file_gif;
  if (picture && bitdepth == 1) {
    // A 1-bit image is read whole once and kept; black wins the reduction
    // when it takes precedence, so that thin black lines survive.
    if (!monochromeBm) {
      auto m = std::make_unique<TdibSection>();
      if (!b.GetAsBmp(*m, fname)) {
        seterr(b.err());
        return false;
      }
      monochromeBm = std::move(m);
    }
    stretchMode = blackTakesPrecedence ? BLACKONWHITE : -1;
    return stretchFrom(*monochromeBm, sourcebox, target, viewX, viewY, viewwidth, viewheight,
                       stretchMode, blackcolour);
  }
  // With the manager's alias bitmaps in use the picture is drawn from them.
  if (picture && b.useAlias) return true;
  if (fType == file_sid) {
    // MrSID decodes for the target: the box's centre at the target's pixel
    // size, at the nearest power-of-two magnification.
    if (!sid) {
      sid = std::make_unique<Tsid>(bitmanSidFolder());
      sid->setname(fname);
    }
    if (sid->fname.empty() || !(sid->fmpp > 0)) {
      seterr(sid->err());
      return false;
    }
    centrex = sid->fminx + (sourcebox.left + sourcebox.right) / 2.0 * sid->fmpp;
    centrey = sid->fmaxy - (sourcebox.top + sourcebox.bottom) / 2.0 * sid->fmpp;
    const double vmp = double(sourcebox.right - sourcebox.left) * sid->fmpp / viewwidth;
    TdibSection sized;
    if (!sized.create(viewwidth, viewheight, 24)) return false;
    sized.fill(0xFFFFFF);
    if (!sid->DrawToBMP(sized, centrex, centrey, vmp)) {
      seterr(sid->err());
      return false;
    }
    return stretchFrom(sized, TRect{0, 0, viewwidth, viewheight}, target, viewX, viewY, viewwidth,
                       viewheight, COLORONCOLOR, 0);
  }
  if (fType == file_ecw) {
    // Only the source box is read, straight at the target's size.
    if (!ecw) {
      ecw = std::make_unique<Tecw>();
      ecw->setname(fname);
    }
    TdibSection sized;
    if (!sized.create(viewwidth, viewheight, 24) ||
        !ecw->DrawToBMP(sized, viewwidth, viewheight, sourcebox)) {
      seterr(ecw->err());
      return false;
    }
    return stretchFrom(sized, TRect{0, 0, viewwidth, viewheight}, target, viewX, viewY, viewwidth,
                       viewheight, COLORONCOLOR, 0);
  }
  TdibSection part, part24, sized;
  if (!b.GetAsBmp(part, fname, sourcebox)) {
    seterr(b.err());
    return false;
  }
  const TdibSection* src = &part;
  if (part.bitCount() != 24) {
    if (!part24.create(part.width(), part.height(), 24)) return false;
    for (int32_t y = 0; y < part.height(); y++)
      for (int32_t x = 0; x < part.width(); x++) part24.setPixel(x, y, part.pixel(x, y));
    src = &part24;
  }
  if (stretchMode >= 0 && stretchMode != HALFTONE)
    return stretchFrom(*src, TRect{0, 0, src->width(), src->height()}, target, viewX, viewY,
                       viewwidth, viewheight, stretchMode, blackcolour);
  if (!sized.create(viewwidth, viewheight, 24)) {
    seterr("cannot make the drawing's bitmap");
    return false;
  }
  bitmanStretch24(*src, sized);
  for (int32_t y = std::max(0, -viewY); y < viewheight && viewY + y < target.height(); y++) {
    const int32_t x0 = std::max(0, -viewX), x1 = std::min(viewwidth, target.width() - viewX);
    if (x1 > x0)
      std::memcpy(target.scanLine(viewY + y) + 3 * (viewX + x0), sized.scanLine(y) + 3 * x0,
                  size_t(x1 - x0) * 3);
  }
  return true;
}

bool Ttile::fractionalBox(int32_t viewX, int32_t viewY, int32_t viewwidth, int32_t viewheight,
                          double sx1, double sy1, double sx2, double sy2, int32_t width,
                          int32_t height, TRect& source, TRect& target) {
  if (viewwidth <= 0 || !(sx2 > sx1)) return false;
  const double ppp = (sx2 - sx1) / viewwidth; // source pixels per target pixel
  double l = viewX, t = viewY, r = double(viewX) + viewwidth, b = double(viewY) + viewheight;
  if (sx1 < 0) l += -sx1 / ppp, sx1 = 0;
  if (sy1 < 0) t += -sy1 / ppp, sy1 = 0;
  if (sx2 > width) r -= (sx2 - width) / ppp, sx2 = width;
  if (sy2 > height) b -= (sy2 - height) / ppp, sy2 = height;
  double f = sx1 - std::floor(sx1);
  if (f > 0) l -= f / ppp, sx1 = std::floor(sx1);
  f = sy1 - std::floor(sy1);
  if (f > 0) t -= f / ppp, sy1 = std::floor(sy1);
  f = sx2 - std::floor(sx2);
  if (f > 0) r += (1 - f) / ppp, sx2 = std::floor(sx2) + 1;
  f = sy2 - std::floor(sy2);
  if (f > 0) b += (1 - f) / ppp, sy2 = std::floor(sy2) + 1;
  if (!(sx2 > sx1) || !(sy2 > sy1)) return false;
  source = {int32_t(sx1), int32_t(sy1), int32_t(sx2), int32_t(sy2)};
  const int32_t tl = int32_t(std::nearbyint(l)), tt = int32_t(std::nearbyint(t));
  target = {tl, tt, tl + int32_t(std::nearbyint(r - l)), tt + int32_t(std::nearbyint(b - t))};
  return true;
}

bool Ttile::Draw(TdibSection& target, int32_t viewX, int32_t viewY, int32_t viewwidth,
                 int32_t viewheight, double sourceX1, double sourceY1, double sourceX2,
                 double sourceY2) {
  TRect s, t;
  if (!fractionalBox(viewX, viewY, viewwidth, viewheight, sourceX1, sourceY1, sourceX2, sourceY2,
                     width, height, s, t))
    return true;
  return Draw(target, t.left, t.top, t.right - t.left, t.bottom - t.top, s);
}

bool Ttile::DrawToBox(TdibSection& target, const TRect& box) {
  if (width <= 0 || height <= 0 || box.right <= box.left || box.bottom <= box.top) return false;
  const double a = double(width) / height, bw = box.right - box.left, bh = box.bottom - box.top;
  if (a > bw / bh) {
    const int32_t h = std::max(1, int32_t(std::nearbyint(bw / a)));
    return Draw(target, box.left, box.top + (int32_t(bh) - h) / 2, int32_t(bw), h,
                TRect{0, 0, width, height});
  }
  const int32_t w = std::max(1, int32_t(std::nearbyint(a * bh)));
  return Draw(target, box.left + (int32_t(bw) - w) / 2, box.top, w, int32_t(bh),
              TRect{0, 0, width, height});
}

bool Ttile::DrawToBitmap(TdibSection& target, int32_t viewwidth, int32_t viewheight,
                         const TRect& sourcebox) {
  return Draw(target, 0, 0, viewwidth, viewheight, sourcebox);
}

bool Ttile::DrawAlphaToBitmap(TdibSection& alpha, int32_t viewwidth, int32_t viewheight,
                              const TRect& sourcebox) {
  TimageReadOptions o;
  o.window = sourcebox;
  TdibSection part;
  TimageInfo info;
  if (fname.empty() || !readImage(fname, part, &o, &info) || !part.ok()) {
    seterr("cannot read the transparency of \"" + fname + "\": " + platform::lastError());
    return false;
  }
  if (viewwidth < 1 || viewheight < 1 || !alpha.create(viewwidth, viewheight, 8)) {
    seterr("cannot make the transparency's bitmap");
    return false;
  }
  const int32_t sw = part.width(), sh = part.height(), bits = part.bitCount();
  const int32_t clear = bits == 8 ? info.transparentIndex : -1;
  for (int32_t y = 0; y < viewheight; y++) {
    const int32_t sy = std::min(sh - 1, int32_t((y + 0.5) * sh / viewheight));
    const uint8_t* s = part.scanLine(sy);
    uint8_t* d = alpha.scanLine(y);
    for (int32_t x = 0; x < viewwidth; x++) {
      const int32_t sx = std::min(sw - 1, int32_t((x + 0.5) * sw / viewwidth));
      d[x] = bits == 32 ? s[4 * sx + 3] : (clear >= 0 && s[sx] == clear ? 0 : 255);
    }
  }
  return true;
}

} // namespace korvane
