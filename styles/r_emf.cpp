// Enhanced metafiles: readEmfHeader and playEnhMetaFile.
//
// An EMF stream is a sequence of records, each starting with a 32-bit type
// and a 32-bit size (a multiple of 4, at least 8) in little-endian order.
// The first record is the header:
//   0  u32  type 1             4  u32 size
//   8  4 x i32 rclBounds (device pixels, inclusive)
//   24 4 x i32 rclFrame (0.01 mm, inclusive)
//   40 u32 signature 0x464D4520 (" EMF")    44 u32 version
//   48 u32 nBytes              52 u32 nRecords
//   56 u16 nHandles            58 u16 reserved
//   60 u32 nDescription        64 u32 offDescription     68 u32 nPalEntries
//   72 2 x i32 szlDevice (pixels)           80 2 x i32 szlMillimeters
// Records played (offsets from the record's start, after type and size):
// polygons, lines and Béziers in 32-bit (count at 24, points at 28) and
// 16-bit forms; poly-polygons and poly-lines (polygon count at 24, point
// count at 28, counts at 32, then points); ellipse, rectangle and rounded
// rectangle (box at 8); move and line (point at 8); pens (CREATEPEN: index
// 8, style 12, width 16, colour 24; EXTCREATEPEN: index 8, style 28, width
// 32, colour 40), brushes (index 8, style 12, colour 16, hatch 20), fonts
// (index 8, LOGFONTW at 12: height, width, escapement, orientation, weight,
// italic, underline, strike-out, then the face name in UTF-16 at 40),
// wide text (reference point 36, characters 44, text offset 48), object
// selection and deletion, world transforms (six 32-bit floats at 8, mode
// at 32), window and viewport origins and extents, map mode, text colour,
// alignment and background mode, fill mode, paths, and saved states.
#include "styles/r_emf.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "platform/core/byte_order.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dib.h"

namespace korvane {

namespace {

constexpr uint32_t emfSignature = 0x464D4520;
constexpr size_t emfHeaderMin = 88;
constexpr size_t emfMaxHandles = 65535;
// How far, in the reference device's pixels, a point may lie outside the
// picture's frame: a metafile reaching farther is refused unplayed.
constexpr double emfCoordMargin = 16384;
// Farthest a text's advances may carry its pen, in logical units.
constexpr int64_t kEmfMaxCoord = 1LL << 29;
// Largest bitmap a record may hold, in pixels.
constexpr int64_t kEmfMaxDibPixels = 64LL * 1024 * 1024;

struct TemfPen {
  Tpen pen;
};
struct TemfBrush {
  Tbrush brush;
};
struct TemfFont {
  TlogFont font;
};
using TemfObject = std::variant<std::monostate, TemfPen, TemfBrush, TemfFont>;

float emfFloat(const uint8_t* p) {
  const uint32_t u = loadLe32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return std::isfinite(f) ? f : 0.0f;
}

// The playing state that saved states keep.
struct TemfState {
  TxForm world;                    // the metafile's own world transform
  int32_t mapMode = 1;             // MM_TEXT
  TPoint winOrg, vpOrg;            // window and viewport origins
  TSize winExt{1, 1}, vpExt{1, 1}; // window and viewport extents
  Tpen pen;                        // selected pen
  Tbrush brush;                    // selected brush
  TlogFont font;                   // selected font
  TColorRef textColour = 0;
  TColorRef bkColour = 0xFFFFFF;
  int32_t bkMode = OPAQUE;
  uint32_t textAlign = 0;
  int32_t fillMode = ALTERNATE;
};

class TemfPlayer {
public:
  // With `check`, nothing is drawn: play() only sees whether every point
  // lies within the margin round the frame (far()).
  TemfPlayer(Tcanvas& canvas, const uint8_t* data, size_t size, const TemfHeader& h,
             const TRect& dest, bool check)
      : fcanvas(canvas), fdc(canvas.Handle()), fdata(data), fsize(size), fcheck(check) {
    fbase = fdc->GetWorldTransform();
    fmode = fdc->SetGraphicsMode(GM_ADVANCED);
    // The frame in the reference device's pixels fills the destination.
    double fx0 = h.bounds.left, fy0 = h.bounds.top, fx1 = h.bounds.right + 1.0,
           fy1 = h.bounds.bottom + 1.0;
    if (h.device.cx > 0 && h.device.cy > 0 && h.millimeters.cx > 0 && h.millimeters.cy > 0) {
      const double sx = h.device.cx / (h.millimeters.cx * 100.0);
      const double sy = h.device.cy / (h.millimeters.cy * 100.0);
      fx0 = h.frame.left * sx;
      fy0 = h.frame.top * sy;
      fx1 = h.frame.right * sx;
      fy1 = h.frame.bottom * sy;
    }
    flimit[0] = std::min(fx0, fx1) - emfCoordMargin;
    flimit[1] = std::min(fy0, fy1) - emfCoordMargin;
    flimit[2] = std::max(fx0, fx1) + emfCoordMargin;
    flimit[3] = std::max(fy0, fy1) + emfCoordMargin;
    const double fw = fx1 - fx0, fh = fy1 - fy0;
    const double kx = fw > 0 ? dest.width() / fw : 1, ky = fh > 0 ? dest.height() / fh : 1;
    fdest = TxForm{kx, 0, 0, ky, dest.left - fx0 * kx, dest.top - fy0 * ky};
    fstate.pen = Tpen{};
    fstate.brush = Tbrush{};
  }

  ~TemfPlayer() {
    if (finPath) fdc->AbortPath();
    fdc->SetWorldTransform(fbase);
    fdc->SetGraphicsMode(fmode);
    fcanvas.applyPen();
    fcanvas.applyBrush();
    fcanvas.applyFont();
  }

  int32_t play() {
    size_t pos = 0;
    while (pos + 8 <= fsize) {
      const uint8_t* r = fdata + pos;
      const uint32_t type = loadLe32(r), len = loadLe32(r + 4);
      if (len < 8 || len % 4 != 0 || len > fsize - pos) break;
      if (type == 14) break; // EMR_EOF
      if (!record(type, r, len)) ++fskipped;
      if (ffar) break;
      pos += len;
    }
    return fskipped;
  }

  // Whether a point of the records checked lies beyond the margin.
  bool far() const { return ffar; }

private:
  TxForm pageTransform() const {
    TxForm page;
    if (fstate.mapMode == 7 || fstate.mapMode == 8) { // MM_ISOTROPIC, MM_ANISOTROPIC
      const double sx = fstate.winExt.cx ? double(fstate.vpExt.cx) / fstate.winExt.cx : 1;
      const double sy = fstate.winExt.cy ? double(fstate.vpExt.cy) / fstate.winExt.cy : 1;
      page = TxForm{sx,
                    0,
                    0,
                    sy,
                    fstate.vpOrg.x - fstate.winOrg.x * sx,
                    fstate.vpOrg.y - fstate.winOrg.y * sy};
    } else {
      page = TxForm{1,
                    0,
                    0,
                    1,
                    double(fstate.vpOrg.x) - fstate.winOrg.x,
                    double(fstate.vpOrg.y) - fstate.winOrg.y};
    }
    return combineTransform(fstate.world, page);
  }

  // In a check: notes points that the current mapping puts beyond the
  // margin round the frame. True when the record is to be drawn.
  bool draws(const TPoint* pts, size_t n) {
    if (!fcheck) return true;
    const TxForm m = pageTransform();
    for (size_t i = 0; i < n && !ffar; ++i) {
      const double x = m.eM11 * pts[i].x + m.eM21 * pts[i].y + m.eDx;
      const double y = m.eM12 * pts[i].x + m.eM22 * pts[i].y + m.eDy;
      if (!(x >= flimit[0] && x <= flimit[2] && y >= flimit[1] && y <= flimit[3])) ffar = true;
    }
    return false;
  }

  void applyTransform() {
    const TxForm all = combineTransform(combineTransform(pageTransform(), fdest), fbase);
    fscale = std::sqrt(std::fabs(all.eM11 * all.eM22 - all.eM12 * all.eM21));
    fdc->SetWorldTransform(all);
  }

  void applyObjects() {
    // A pen that the mapping makes thinner than a pixel draws one pixel wide.
    Tpen pen = fstate.pen;
    if (pen.width > 0 && pen.width * fscale < 1) pen.width = 0;
    fdc->SelectPen(pen);
    fdc->SelectBrush(fstate.brush);
    fdc->SetPolyFillMode(fstate.fillMode);
  }

  // Points of a record: `count` points from `at`, 32-bit or 16-bit pairs.
  bool points(const uint8_t* r, uint32_t len, size_t at, uint32_t count, bool small,
              std::vector<TPoint>& out) {
    const size_t each = small ? 4 : 8;
    if (at > len || count > (len - at) / each) return false;
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = r + at + i * each;
      out[i] = small ? TPoint{int16_t(loadLe16(p)), int16_t(loadLe16(p + 2))}
                     : TPoint{loadLeI32(p), loadLeI32(p + 4)};
    }
    return true;
  }

  bool poly(uint32_t type, const uint8_t* r, uint32_t len, bool small) {
    if (len < 28) return false;
    std::vector<TPoint> pts;
    if (!points(r, len, 28, loadLe32(r + 24), small, pts) || pts.empty()) return false;
    if (!draws(pts.data(), pts.size())) return true;
    applyTransform();
    applyObjects();
    const int32_t n = int32_t(pts.size());
    switch (type) {
    case 2:
      fdc->PolyBezier(pts.data(), n);
      break;
    case 3:
      fdc->Polygon(pts.data(), n);
      break;
    case 4:
      fdc->Polyline(pts.data(), n);
      break;
    case 5: { // POLYBEZIERTO: from the current position
      pts.insert(pts.begin(), fdc->GetCurrentPosition());
      fdc->PolyBezier(pts.data(), int32_t(pts.size()));
      fdc->MoveToEx(pts.back().x, pts.back().y);
      break;
    }
    case 6: // POLYLINETO
      for (const TPoint& p : pts) fdc->LineTo(p.x, p.y);
      break;
    default:
      return false;
    }
    return true;
  }

  bool polyPoly(bool polygon, const uint8_t* r, uint32_t len, bool small) {
    if (len < 32) return false;
    const uint32_t nPolys = loadLe32(r + 24), total = loadLe32(r + 28);
    if (nPolys > (len - 32) / 4) return false;
    std::vector<int32_t> counts(nPolys);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < nPolys; ++i) {
      counts[i] = int32_t(std::min<uint32_t>(loadLe32(r + 32 + 4 * i), INT32_MAX));
      sum += uint32_t(counts[i]);
    }
    if (sum != total) return false;
    std::vector<TPoint> pts;
    if (!points(r, len, 32 + 4 * size_t(nPolys), total, small, pts)) return false;
    if (!draws(pts.data(), pts.size())) return true;
    applyTransform();
    applyObjects();
    if (polygon) {
      fdc->PolyPolygon(pts.data(), counts.data(), int32_t(nPolys));
    } else {
      std::vector<uint32_t> ucounts(counts.begin(), counts.end());
      fdc->PolyPolyline(pts.data(), ucounts.data(), int32_t(nPolys));
    }
    return true;
  }

  TemfObject* object(uint32_t index) {
    if (index == 0 || index >= fobjects.size()) return nullptr;
    return &fobjects[index];
  }

  void store(uint32_t index, TemfObject ob) {
    if (index == 0 || index > emfMaxHandles) return;
    if (index >= fobjects.size()) fobjects.resize(index + 1);
    fobjects[index] = std::move(ob);
  }

  static Tbrush stockBrush(uint32_t style, TColorRef colour) {
    Tbrush b;
    b.style = style;
    b.colour = colour;
    return b;
  }

  bool selectStock(uint32_t index) {
    switch (index & 0x7FFFFFFF) {
    case 0:
      fstate.brush = stockBrush(BS_SOLID, 0xFFFFFF);
      return true;
    case 1:
      fstate.brush = stockBrush(BS_SOLID, 0xC0C0C0);
      return true;
    case 2:
      fstate.brush = stockBrush(BS_SOLID, 0x808080);
      return true;
    case 3:
      fstate.brush = stockBrush(BS_SOLID, 0x404040);
      return true;
    case 4:
      fstate.brush = stockBrush(BS_SOLID, 0);
      return true;
    case 5:
      fstate.brush = stockBrush(BS_NULL, 0);
      return true;
    case 6:
      fstate.pen = Tpen{PS_SOLID, 0, 0xFFFFFF, {}};
      return true;
    case 7:
      fstate.pen = Tpen{PS_SOLID, 0, 0, {}};
      return true;
    case 8:
      fstate.pen = Tpen{PS_NULL, 0, 0, {}};
      return true;
    default:
      return true; // fonts and palettes: nothing to change
    }
  }

  bool text(const uint8_t* r, uint32_t len) {
    if (len < 76) return false;
    const TPoint ref{loadLeI32(r + 36), loadLeI32(r + 40)};
    const uint32_t chars = loadLe32(r + 44), off = loadLe32(r + 48);
    if (off > len || chars > (len - off) / 2) return false;
    const std::string s =
        utf16BytesToUtf8(reinterpret_cast<const char*>(r + off), chars * 2, false);
    // The advances the record gives, one a UTF-16 unit (two with
    // ETO_PDY), summed over the units of each code point; an advance beyond
    // the coordinates leaves the record out.
    const uint32_t options = loadLe32(r + 52), offDx = loadLe32(r + 72);
    const uint32_t step = (options & 0x2000) ? 8 : 4; // ETO_PDY
    std::vector<int64_t> adv;
    if (chars > 0 && offDx >= 76 && offDx <= len && chars <= (len - offDx) / step) {
      for (uint32_t i = 0; i < chars; ++i) {
        const uint16_t unit = uint16_t(r[off + 2 * i] | (r[off + 2 * i + 1] << 8));
        const int64_t a = loadLeI32(r + offDx + size_t(i) * step);
        if (unit >= 0xDC00 && unit < 0xE000 && !adv.empty())
          adv.back() += a;
        else
          adv.push_back(a);
      }
    }
    // One advance a code point of the text drawn, whatever the units held.
    size_t points = 0;
    for (unsigned char c : s) points += (c & 0xC0) != 0x80;
    if (!adv.empty()) adv.resize(points, adv.back());
    // The pen positions the advances reach, at their farthest either way.
    int64_t at = ref.x, lo = ref.x, hi = ref.x;
    for (int64_t a : adv) {
      at += a;
      lo = std::min(lo, at);
      hi = std::max(hi, at);
      if (lo < -kEmfMaxCoord || hi > kEmfMaxCoord) return false;
    }
    const TPoint reach[3] = {ref, {int32_t(lo), ref.y}, {int32_t(hi), ref.y}};
    if (!draws(reach, 3)) return true;
    applyTransform();
    fdc->SelectFont(Tfont(fstate.font));
    fdc->SetTextColor(fstate.textColour);
    fdc->SetBkColor(fstate.bkColour);
    fdc->SetBkMode(fstate.bkMode);
    fdc->SetTextAlign(fstate.textAlign & ~TA_UPDATECP);
    if (!adv.empty()) {
      const std::vector<int32_t> dx(adv.begin(), adv.end());
      fdc->ExtTextOut(ref.x, ref.y, 0, nullptr, s, dx.data());
    } else {
      fdc->TextOut(ref.x, ref.y, s);
    }
    return true;
  }

  // EMR_STRETCHDIBITS: a device-independent bitmap (1, 4, 8, 24 or 32 bits
  // a pixel, uncompressed) stretched into a logical rectangle.
  bool stretchDib(const uint8_t* r, uint32_t len) {
    if (len < 80) return false;
    const int32_t xDest = loadLeI32(r + 24), yDest = loadLeI32(r + 28);
    const int32_t xSrc = loadLeI32(r + 32), ySrc = loadLeI32(r + 36);
    const int32_t cxSrc = loadLeI32(r + 40), cySrc = loadLeI32(r + 44);
    const uint32_t offBmi = loadLe32(r + 48), cbBmi = loadLe32(r + 52);
    const uint32_t offBits = loadLe32(r + 56), cbBits = loadLe32(r + 60);
    const uint32_t usage = loadLe32(r + 64), rop = loadLe32(r + 68);
    const int32_t cxDest = loadLeI32(r + 72), cyDest = loadLeI32(r + 76);
    if (usage != 0 || cbBmi < 40 || offBmi < 80 || offBmi > len || cbBmi > len - offBmi ||
        offBits > len || cbBits > len - offBits)
      return false;
    const uint8_t* bmi = r + offBmi;
    const uint32_t biSize = loadLe32(bmi);
    const int32_t width = loadLeI32(bmi + 4), rawHeight = loadLeI32(bmi + 8);
    const uint16_t bits = loadLe16(bmi + 14);
    const uint32_t compression = loadLe32(bmi + 16), used = loadLe32(bmi + 32);
    if (biSize < 40 || biSize > cbBmi || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN ||
        (compression != 0 && !(compression == 3 && bits == 32)))
      return false;
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (int64_t(width) * height > kEmfMaxDibPixels) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    if (rowBytes * uint64_t(height) > cbBits) return false;
    // The palette of 1, 4 and 8 bits after the header.
    std::vector<TColorRef> palette;
    if (bits <= 8) {
      const uint32_t n = used ? used : (1u << bits);
      if (n > 256 || biSize + uint64_t(n) * 4 > cbBmi) return false;
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* q = bmi + biSize + 4 * i;
        palette.push_back(RGB(q[2], q[1], q[0]));
      }
    }
    // The source rectangle lies inside the bitmap, the far corner of the
    // destination inside the coordinates.
    const int64_t right = int64_t(xDest) + cxDest, bottom = int64_t(yDest) + cyDest;
    if (right < INT32_MIN || right > INT32_MAX || bottom < INT32_MIN || bottom > INT32_MAX ||
        xSrc < 0 || ySrc < 0 || cxSrc <= 0 || cySrc <= 0 || int64_t(xSrc) + cxSrc > width ||
        int64_t(ySrc) + cySrc > height)
      return false;
    TPoint corners[2] = {{xDest, yDest}, {int32_t(right), int32_t(bottom)}};
    if (!draws(corners, 2)) return true;
    if (cxDest == 0 || cyDest == 0) return true;
    TdibSection dib(width, height, 24);
    if (!dib.ok()) return false;
    for (int32_t y = 0; y < height; ++y) {
      // Row y from the top: a positive height stores the rows bottom-up.
      const uint8_t* src = r + offBits + rowBytes * uint64_t(rawHeight > 0 ? height - 1 - y : y);
      uint8_t* d = dib.scanLine(y);
      for (int32_t x = 0; x < width; ++x, d += 3) {
        TColorRef c = 0;
        if (bits == 24) {
          c = RGB(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        } else if (bits == 32) {
          c = RGB(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
        } else {
          const uint32_t perByte = 8 / bits;
          const uint32_t byte = src[uint32_t(x) / perByte];
          const uint32_t shift = 8 - bits - (uint32_t(x) % perByte) * bits;
          const uint32_t index = (byte >> shift) & ((1u << bits) - 1);
          c = index < palette.size() ? palette[index] : 0;
        }
        d[0] = uint8_t((c >> 16) & 0xFF);
        d[1] = uint8_t((c >> 8) & 0xFF);
        d[2] = uint8_t(c & 0xFF);
      }
    }
    // The source rectangle from the top of the rows as stored here.
    const int32_t top = rawHeight > 0 ? height - ySrc - cySrc : ySrc;
    applyTransform();
    fdc->StretchDIBits(xDest, yDest, cxDest, cyDest, xSrc, top, cxSrc, cySrc, dib, rop);
    return true;
  }

  bool record(uint32_t type, const uint8_t* r, uint32_t len) {
    // A check leaves the paths to the canvas alone.
    if (fcheck && ((type >= 59 && type <= 64) || type == 68)) return true;
    switch (type) {
    case 1:
      return true; // header
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      return poly(type, r, len, false);
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
      return poly(type - 83, r, len, true);
    case 7:
      return polyPoly(false, r, len, false);
    case 8:
      return polyPoly(true, r, len, false);
    case 90:
      return polyPoly(false, r, len, true);
    case 91:
      return polyPoly(true, r, len, true);
    case 9:  // SETWINDOWEXTEX
    case 11: // SETVIEWPORTEXTEX
      if (len < 16) return false;
      (type == 9 ? fstate.winExt : fstate.vpExt) = TSize{loadLeI32(r + 8), loadLeI32(r + 12)};
      return true;
    case 10: // SETWINDOWORGEX
    case 12: // SETVIEWPORTORGEX
      if (len < 16) return false;
      (type == 10 ? fstate.winOrg : fstate.vpOrg) = TPoint{loadLeI32(r + 8), loadLeI32(r + 12)};
      return true;
    case 17: // SETMAPMODE
      if (len < 12) return false;
      fstate.mapMode = loadLeI32(r + 8);
      return true;
    case 18: // SETBKMODE
      if (len < 12) return false;
      fstate.bkMode = loadLeI32(r + 8);
      return true;
    case 19: // SETPOLYFILLMODE
      if (len < 12) return false;
      fstate.fillMode = loadLeI32(r + 8) == WINDING ? WINDING : ALTERNATE;
      return true;
    case 22: // SETTEXTALIGN
      if (len < 12) return false;
      fstate.textAlign = loadLe32(r + 8);
      return true;
    case 24: // SETTEXTCOLOR
    case 25: // SETBKCOLOR
      if (len < 12) return false;
      (type == 24 ? fstate.textColour : fstate.bkColour) = loadLe32(r + 8) & 0xFFFFFF;
      return true;
    case 27: // MOVETOEX
    case 54: // LINETO
      if (len < 16) return false;
      {
        const TPoint p{loadLeI32(r + 8), loadLeI32(r + 12)};
        if (!draws(&p, 1)) return true;
      }
      applyTransform();
      applyObjects();
      if (type == 27)
        fdc->MoveToEx(loadLeI32(r + 8), loadLeI32(r + 12));
      else
        fdc->LineTo(loadLeI32(r + 8), loadLeI32(r + 12));
      return true;
    case 33: // SAVEDC
      if (fsaved.size() < 1024) fsaved.push_back(fstate);
      return true;
    case 34: { // RESTOREDC
      if (len < 12) return false;
      const int32_t rel = loadLeI32(r + 8);
      if (rel >= 0 || size_t(-int64_t(rel)) > fsaved.size()) return true;
      fsaved.resize(fsaved.size() - size_t(-int64_t(rel)) + 1);
      fstate = fsaved.back();
      fsaved.pop_back();
      return true;
    }
    case 35: // SETWORLDTRANSFORM
      if (len < 32) return false;
      fstate.world = TxForm{emfFloat(r + 8),  emfFloat(r + 12), emfFloat(r + 16),
                            emfFloat(r + 20), emfFloat(r + 24), emfFloat(r + 28)};
      return true;
    case 36: { // MODIFYWORLDTRANSFORM
      if (len < 36) return false;
      const TxForm x{emfFloat(r + 8),  emfFloat(r + 12), emfFloat(r + 16),
                     emfFloat(r + 20), emfFloat(r + 24), emfFloat(r + 28)};
      switch (loadLe32(r + 32)) {
      case 1:
        fstate.world = TxForm{};
        break;
      case 2:
        fstate.world = combineTransform(x, fstate.world);
        break;
      case 3:
        fstate.world = combineTransform(fstate.world, x);
        break;
      case 4:
        fstate.world = x;
        break;
      default:
        return false;
      }
      return true;
    }
    case 37: { // SELECTOBJECT
      if (len < 12) return false;
      const uint32_t index = loadLe32(r + 8);
      if (index & 0x80000000u) return selectStock(index);
      TemfObject* ob = object(index);
      if (!ob) return false;
      if (auto* p = std::get_if<TemfPen>(ob))
        fstate.pen = p->pen;
      else if (auto* b = std::get_if<TemfBrush>(ob))
        fstate.brush = b->brush;
      else if (auto* f = std::get_if<TemfFont>(ob))
        fstate.font = f->font;
      return true;
    }
    case 38: { // CREATEPEN
      if (len < 28) return false;
      Tpen p;
      p.style = loadLe32(r + 12) & PS_STYLE_MASK;
      p.width = std::clamp(loadLeI32(r + 16), 0, 10000);
      p.colour = loadLe32(r + 24) & 0xFFFFFF;
      store(loadLe32(r + 8), TemfPen{p});
      return true;
    }
    case 95: { // EXTCREATEPEN
      if (len < 52) return false;
      Tpen p;
      // Dash tables of user styles are not kept: such a pen draws solid.
      p.style = loadLe32(r + 28) & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_GEOMETRIC);
      if ((p.style & PS_STYLE_MASK) == PS_USERSTYLE) p.style &= ~PS_STYLE_MASK;
      p.width = int32_t(std::min<uint32_t>(loadLe32(r + 32), 10000));
      p.colour = loadLe32(r + 40) & 0xFFFFFF;
      if (loadLe32(r + 36) == BS_NULL) p.style = PS_NULL;
      store(loadLe32(r + 8), TemfPen{p});
      return true;
    }
    case 39: { // CREATEBRUSHINDIRECT
      if (len < 24) return false;
      Tbrush b;
      const uint32_t style = loadLe32(r + 12);
      b.style = style == BS_HATCHED ? BS_HATCHED : style == BS_NULL ? BS_NULL : BS_SOLID;
      b.colour = loadLe32(r + 16) & 0xFFFFFF;
      b.hatch = std::clamp(loadLeI32(r + 20), 0, 5);
      store(loadLe32(r + 8), TemfBrush{b});
      return true;
    }
    case 82: { // EXTCREATEFONTINDIRECTW
      if (len < 104) return false;
      TlogFont f;
      f.height = loadLeI32(r + 12);
      f.width = loadLeI32(r + 16);
      f.escapement = loadLeI32(r + 20);
      f.orientation = loadLeI32(r + 24);
      f.weight = loadLeI32(r + 28);
      f.italic = r[32] != 0;
      f.underline = r[33] != 0;
      f.strikeOut = r[34] != 0;
      size_t n = 0;
      while (n < 32 && loadLe16(r + 40 + 2 * n) != 0) ++n;
      f.faceName = utf16BytesToUtf8(reinterpret_cast<const char*>(r + 40), n * 2, false);
      if (f.faceName.empty()) f.faceName = "Arial";
      store(loadLe32(r + 8), TemfFont{f});
      return true;
    }
    case 40: { // DELETEOBJECT
      if (len < 12) return false;
      if (TemfObject* ob = object(loadLe32(r + 8))) *ob = std::monostate{};
      return true;
    }
    case 42:   // ELLIPSE
    case 43:   // RECTANGLE
    case 44: { // ROUNDRECT
      if (len < (type == 44 ? 32u : 24u)) return false;
      const int32_t a = loadLeI32(r + 8), b = loadLeI32(r + 12), c = loadLeI32(r + 16),
                    d = loadLeI32(r + 20);
      {
        const TPoint box[4] = {{a, b}, {c, b}, {c, d}, {a, d}};
        if (!draws(box, 4)) return true;
      }
      applyTransform();
      applyObjects();
      if (type == 42)
        fdc->Ellipse(a, b, c, d);
      else if (type == 43)
        fdc->Rectangle(a, b, c, d);
      else
        fdc->RoundRect(a, b, c, d, loadLeI32(r + 24), loadLeI32(r + 28));
      return true;
    }
    case 59: // BEGINPATH
      applyTransform();
      finPath = fdc->BeginPath();
      return true;
    case 60:
      fdc->EndPath();
      return true;
    case 61:
      fdc->CloseFigure();
      return true;
    case 68: // ABORTPATH
      fdc->AbortPath();
      finPath = false;
      return true;
    case 62: // FILLPATH
    case 63: // STROKEANDFILLPATH
    case 64: // STROKEPATH
      applyObjects();
      if (type == 62)
        fdc->FillPath();
      else if (type == 63)
        fdc->StrokeAndFillPath();
      else
        fdc->StrokePath();
      finPath = false;
      return true;
    case 84:
      return text(r, len); // EXTTEXTOUTW
    case 81:
      return stretchDib(r, len);
    case 13: // SETBRUSHORGEX
    case 16: // SETMAPPERFLAGS
    case 20: // SETROP2
    case 21: // SETSTRETCHBLTMODE
    case 58: // SETMITERLIMIT
    case 70: // GDICOMMENT
    case 98: // SETICMMODE
      return true;
    default:
      return false;
    }
  }

  Tcanvas& fcanvas;
  Tdc* fdc;
  const uint8_t* fdata;
  size_t fsize;
  TxForm fbase; // the canvas's world transform before the play
  TxForm fdest; // reference pixels to the destination
  int32_t fmode = GM_COMPATIBLE;
  double fscale = 1; // how much the current mapping enlarges lengths
  TemfState fstate;
  std::vector<TemfState> fsaved;
  std::vector<TemfObject> fobjects;
  int32_t fskipped = 0;
  bool finPath = false;
  bool fcheck = false;
  bool ffar = false;
  double flimit[4] = {0, 0, 0, 0}; // left, top, right, bottom in reference pixels
};

} // namespace

bool readEmfHeader(const uint8_t* data, size_t size, TemfHeader& h) {
  if (!data || size < emfHeaderMin) return false;
  const uint32_t type = loadLe32(data), len = loadLe32(data + 4);
  if (type != 1 || len < emfHeaderMin || len > size || loadLe32(data + 40) != emfSignature)
    return false;
  h.bounds = {loadLeI32(data + 8), loadLeI32(data + 12), loadLeI32(data + 16),
              loadLeI32(data + 20)};
  h.frame = {loadLeI32(data + 24), loadLeI32(data + 28), loadLeI32(data + 32),
             loadLeI32(data + 36)};
  h.bytes = loadLe32(data + 48);
  h.records = loadLe32(data + 52);
  h.device = {loadLeI32(data + 72), loadLeI32(data + 76)};
  h.millimeters = {loadLeI32(data + 80), loadLeI32(data + 84)};
  return true;
}

bool playEnhMetaFile(Tcanvas& canvas, const uint8_t* data, size_t size, const TRect& dest,
                     int32_t* skipped, std::string* error) {
  TemfHeader h;
  if (!readEmfHeader(data, size, h) || !canvas.Handle()) {
    if (error) *error = "not an enhanced metafile";
    return false;
  }
  bool far = false;
  {
    TemfPlayer check(canvas, data, size, h, dest, true);
    check.play();
    far = check.far();
  }
  if (far) {
    const std::string why = "the metafile draws farther than " +
                            std::to_string(int64_t(emfCoordMargin)) + " pixels outside its picture";
    log("r_emf.playEnhMetaFile: " + why);
    if (error) *error = why;
    return false;
  }
  int32_t n = 0;
  {
    TemfPlayer player(canvas, data, size, h, dest, false);
    n = player.play();
  }
  if (n > 0) log("r_emf.playEnhMetaFile: " + std::to_string(n) + " records skipped");
  if (skipped) *skipped = n;
  return true;
}

} // namespace korvane
