// TdcTextCanvas: fonts, measures, turned text and path read-back on a Tdc.
#include "graphics/r_textCanvas.h"

#include <cmath>

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"

namespace korvane {

TdcTextCanvas::TdcTextCanvas(Tdc& dc) : fdc(&dc) {}

TdcTextCanvas::TdcTextCanvas(int32_t width, int32_t height)
    : fbitmap(std::make_unique<TdibSection>(width, height, 24)),
      fown(std::make_unique<Tdc>(fbitmap.get())), fdc(fown.get()) {}

TdcTextCanvas::~TdcTextCanvas() = default;

void TdcTextCanvas::setFont(const std::string& fontname, int32_t height) {
  TlogFont lf;
  lf.faceName = fontname;
  lf.height = height; // the cell height, as a canvas font's positive height
  fdc->SelectFont(Tfont(lf));
}

int32_t TdcTextCanvas::capHeight() {
  TtextMetric tm;
  if (!fdc->GetTextMetrics(tm)) return 0;
  return tm.tmAscent - tm.tmInternalLeading;
}

void TdcTextCanvas::setCharacterExtra(int32_t extra) {
  fdc->SetTextCharacterExtra(extra);
}

int32_t TdcTextCanvas::textWidth(const std::string& text) {
  return fdc->GetTextExtentPoint32(text).cx;
}

void TdcTextCanvas::beginPath() {
  fdc->BeginPath();
}

void TdcTextCanvas::endPath() {
  fdc->EndPath();
}

// The frame is moved to (ox, oy) and turned clockwise on screen (y down) by
// rotation, then the text is drawn on its baseline at (lx, ly) in that frame.
void TdcTextCanvas::drawText(double ox, double oy, double rotation, int32_t lx, int32_t ly,
                             const std::string& text) {
  const int32_t mode = fdc->SetGraphicsMode(GM_ADVANCED);
  const TxForm kept = fdc->GetWorldTransform();
  const double c = std::cos(rotation), s = std::sin(rotation);
  TxForm xf;
  xf.eM11 = c;
  xf.eM12 = s;
  xf.eM21 = -s;
  xf.eM22 = c;
  xf.eDx = ox;
  xf.eDy = oy;
  fdc->SetWorldTransform(xf);
  const int32_t bk = fdc->SetBkMode(TRANSPARENT);
  const uint32_t align = fdc->SetTextAlign(TA_BASELINE | TA_LEFT);
  fdc->TextOut(lx, ly, text);
  fdc->SetTextAlign(align);
  fdc->SetBkMode(bk);
  fdc->SetWorldTransform(kept);
  fdc->SetGraphicsMode(mode);
}

void TdcTextCanvas::flatPath(std::vector<xyrec>& points) {
  points.clear();
  fdc->FlattenPath();
  std::vector<TPoint> pts;
  std::vector<uint8_t> types;
  if (!fdc->GetPath(pts, types)) return;
  for (size_t i = 0; i < pts.size() && i < types.size(); ++i) {
    if (types[i] & PT_CLOSEFIGURE) continue;
    const uint8_t t = types[i];
    if (t == PT_MOVETO || t == PT_LINETO)
      points.push_back(xyrec{double(pts[i].x), double(pts[i].y)});
  }
}

} // namespace korvane
