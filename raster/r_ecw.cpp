// ECW and JPEG 2000 files on the raster side: setname, clear, DrawToBMP,
// prepareView with its indents, GetBand and Draw (view).
#include "raster/r_ecw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "raster/r_ecwCompress.h"

namespace korvane {

void bitmanStretch24(const TdibSection& src, TdibSection& dst); // r_bitMan.cpp

namespace {
constexpr int64_t kEcwReadMaxPixels = int64_t(1) << 28; // a larger read is refused
constexpr int32_t kEcwStripRows = 500;                  // screen rows drawn at a time
} // namespace

Tecw::Tecw() : reader(std::make_unique<TecwLite>()) {}

Tecw::~Tecw() = default;

bool Tecw::present() const {
  return reader->present();
}

void Tecw::clear() {
  reader->finishView();
  fname.clear();
  fwidth = fheight = BMProwL = 0;
  fx1 = fy1 = fx2 = fy2 = fmperp = 0;
}

void Tecw::setname(const std::string& filename) {
  clear();
  reader->setname(filename);
  if (reader->filename().empty()) {
    seterr(reader->err());
    return;
  }
  fname = filename;
  fwidth = reader->fwidth;
  fheight = reader->fheight;
  BMProwL = int32_t((int64_t(fwidth) * 3 + 3) / 4 * 4);
  fx1 = reader->fx1, fy1 = reader->fy1, fx2 = reader->fx2, fy2 = reader->fy2;
  fmperp = reader->fmperp;
}

// Sets the view to width x height pixels of mp from (x1, y1) and reads its
// lines into the top rows of into (24-bit, at least the view's size).
bool Tecw::readView(TdibSection& into, int32_t width, int32_t height, double x1, double y1,
                    double mp) {
  if (!prepareView(width, height, x1, y1, mp)) {
    seterr("the window misses \"" + fname + "\"");
    return false;
  }
  const int32_t w = reader->wid, h = reader->hei;
  if (int64_t(xindent) + w > into.width() || int64_t(yindent) + h > into.height()) {
    seterr("the view is larger than its bitmap");
    return false;
  }
  for (int32_t i = 0; i < h; i++)
    if (reader->getNextLine(into.scanLine(yindent + i) + 3 * size_t(xindent)) != 0) {
      seterr("the ECW library could not read a line of \"" + fname + "\"");
      return false;
    }
  return true;
}

bool Tecw::DrawToBMP(TdibSection& bm, int32_t targetwidth, int32_t targetheight, const TRect& box) {
  setproc("DrawToBMP");
  ProcGuard g(*this);
  const TRect b{std::max(0, box.left), std::max(0, box.top), std::min(fwidth, box.right),
                std::min(fheight, box.bottom)};
  if (fname.empty() || b.right <= b.left || b.bottom <= b.top || targetwidth <= 0 ||
      targetheight <= 0 || !bm.ok() || bm.bitCount() != 24 || bm.width() < targetwidth ||
      bm.height() < targetheight) {
    seterr("nothing to read");
    return g.fail();
  }
  const double west = fx1 + b.left * fmperp, south = fy1 + (fheight - b.bottom) * fmperp;
  const double d = double(b.right - b.left) / targetwidth * fmperp; // metres per target pixel
  if (d < fmperp) {
    // Enlarging: the window is read at the data's own size, then stretched.
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    if (int64_t(w) * h > kEcwReadMaxPixels) {
      seterr("the window is too large to read");
      return g.fail();
    }
    if (!temp) temp = std::make_unique<TdibSection>();
    if (!temp->create(w, h, 24) || !readView(*temp, w, h, west, south, fmperp)) return g.fail();
    TdibSection sized;
    if (!sized.create(targetwidth, targetheight, 24)) return g.fail();
    bitmanStretch24(*temp, sized);
    for (int32_t y = 0; y < targetheight; y++)
      std::memcpy(bm.scanLine(y), sized.scanLine(y), size_t(targetwidth) * 3);
    return true;
  }
  const double mp = (double(b.right - b.left) / targetwidth) * fmperp;
  return g.result(readView(bm, targetwidth, targetheight, west, south, mp));
}

// The reader snaps the window's corner to the mp grid; the indents are the
// whole target pixels between that corner's edges and the image's west and
// north edges, 0 when the window starts inside.
bool Tecw::prepareView(int32_t width, int32_t height, double x1, double y1, double mp) {
  xindent = yindent = 0;
  if (fname.empty() || !reader->prepareView(width, height, x1, y1, mp)) return false;
  const double wx1 = std::nearbyint(x1 / mp) * mp;
  const double wy2 = std::nearbyint(y1 / mp) * mp + height * mp;
  // Half a pixel or less (the corner's snapping) is no indent.
  auto whole = [mp](double d, int32_t most) {
    return std::clamp(int32_t(std::ceil(d / mp - 0.5 - 1e-9)), 0, most);
  };
  if (wx1 < fx1) xindent = whole(fx1 - wx1, width);
  if (wy2 > fy2) yindent = whole(wy2 - fy2, height);
  return true;
}

int32_t Tecw::getNextLine(uint8_t* line) {
  return fname.empty() ? -1 : reader->getNextLine(line);
}

bool Tecw::NewFile(const std::string& filename, const TdibSection& bm) {
  return NewCalibratedFile(filename, bm, 0, 0, 1);
}

bool Tecw::NewCalibratedFile(const std::string& filename, const TdibSection& bm, double leftx,
                             double bottomy, double mp) {
  return korvane::NewCalibratedFile(filename, bm, leftx, bottomy, mp, *this);
}

bool Tecw::GetBand(int32_t xleft, int32_t xright, int32_t y, int32_t rows, uint8_t* pt) {
  setproc("GetBand");
  ProcGuard g(*this);
  if (fname.empty() || !pt || xleft < 0 || xright > fwidth || xleft >= xright || y < 0 ||
      rows <= 0 || y + rows > fheight) {
    seterr("the band lies outside the image");
    return g.fail();
  }
  const int32_t w = xright - xleft;
  if (!reader->prepareView(w, rows, fx1 + xleft * fmperp, fy1 + double(fheight - y - rows) * fmperp,
                           fmperp) ||
      reader->wid != w || reader->hei != rows) {
    seterr("the band's view cannot be set");
    return g.fail();
  }
  std::vector<uint8_t> line(size_t(w) * 3);
  for (int32_t i = 0; i < rows; i++) {
    if (reader->getNextLine(line.data()) != 0) {
      seterr("the ECW library could not read a line of \"" + fname + "\"");
      return g.fail();
    }
    std::memcpy(pt + size_t(rows - 1 - i) * size_t(BMProwL) + size_t(xleft) * 3, line.data(),
                line.size());
  }
  return true;
}

bool Tecw::Draw(Tview& view) {
  setproc("Draw");
  ProcGuard g(*this);
  Tdc* dc = view.canvas ? view.canvas->Handle() : nullptr;
  TdibSection* dst = dc ? dc->bitmap() : nullptr;
  if (fname.empty() || !dst || !dst->ok() || (dst->bitCount() != 24 && dst->bitCount() != 32) ||
      !(view.mp() > 0)) {
    seterr("nothing to draw on");
    return g.fail();
  }
  const double west = std::max(view.leftx(), fx1), east = std::min(view.rightx(), fx2);
  const double south = std::max(view.bottomy(), fy1), north = std::min(view.topy(), fy2);
  if (!(west < east) || !(south < north)) {
    seterr("the image lies outside the view");
    return g.fail();
  }
  int32_t sl, st, sr, sb;
  view.screenXY(west, north, sl, st);
  view.screenXY(east, south, sr, sb);
  if (sr <= sl || sb <= st) return g.fail();
  if (!tempbm) tempbm = std::make_unique<TdibSection>();
  bool any = false;
  for (int32_t top = st; top < sb; top += kEcwStripRows) {
    const int32_t bottom = std::min(sb, top + kEcwStripRows);
    // The strip's world window, from the view.
    double wx, wn, ex, ws;
    view.worldXY(wx, wn, sl, top);
    view.worldXY(ex, ws, sr, bottom);
    const TRect box{int32_t(std::nearbyint((west - fx1) / fmperp)),
                    int32_t(std::nearbyint((fy2 - std::min(wn, north)) / fmperp)),
                    int32_t(std::nearbyint((east - fx1) / fmperp)),
                    int32_t(std::nearbyint((fy2 - std::max(ws, south)) / fmperp))};
    const int32_t w = sr - sl, h = bottom - top;
    if (!tempbm->create(w, h, 24)) return g.fail();
    tempbm->fill(0xFFFFFF);
    if (!DrawToBMP(*tempbm, w, h, box)) continue;
    const int32_t bpp = dst->bitCount() / 8;
    for (int32_t y = 0; y < h; y++) {
      const int32_t dy = top + y;
      if (dy < 0 || dy >= dst->height()) continue;
      for (int32_t x = 0; x < w; x++) {
        const int32_t dx = sl + x;
        if (dx < 0 || dx >= dst->width()) continue;
        std::memcpy(dst->scanLine(dy) + bpp * dx, tempbm->scanLine(y) + 3 * x, 3);
      }
    }
    any = true;
  }
  if (!any) seterr("nothing of the image could be read");
  return g.result(any);
}

} // namespace korvane
