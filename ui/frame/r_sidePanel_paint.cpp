// Side panels' painting: the bar (banner or hatch, prompt), a section's
// caption band, body, captions, open mark and caption button, the header.
#include <algorithm>
#include <cmath>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

namespace {

constexpr int32_t kSideWhite = 0xFFFFFF;

std::string sideUpper(const std::string& s) {
  std::string r = s;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

// A vertical gradient from `top` to `bottom` over box, one line per row.
void sideGradientV(Tcanvas& c, const TRect& box, int32_t top, int32_t bottom) {
  const int32_t h = box.bottom - box.top;
  for (int32_t i = 0; i < h; ++i) {
    const double pc = h > 1 ? 100.0 * i / (h - 1) : 0;
    c.Brush.Color = TColor(osBlend().FadeColour(top, bottom, pc));
    c.Brush.Style = bsSolid;
    c.FillRect({box.left, box.top + i, box.right, box.top + i + 1});
  }
}

// Sets the font of `c` and the letter spacing as a percentage of its height.
void sideFont(Tcanvas& c, int32_t points, bool bold, int32_t colour, double spacingPc) {
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize(double(points)));
  c.Font.Style = bold ? fsBold : 0;
  c.Font.Color = TColor(colour);
  if (c.Handle())
    c.Handle()->SetTextCharacterExtra(
        int32_t(std::lround(std::abs(c.Font.Height) * spacingPc / 100.0)));
}

} // namespace

void TsideBar::Paint(Tcanvas& canvas) {
  const int32_t w = Width(), h = Height();
  if (bm && bm->Width() > 0 && bm->Height() > 0) {
    const int32_t bh = int32_t(std::lround(double(bm->Height()) * w / bm->Width()));
    canvas.Brush.Color = bm->Canvas().Pixel(0, 0);
    canvas.Brush.Style = bsSolid;
    canvas.FillRect({0, 0, w, h - bh});
    canvas.StretchDraw({0, h - bh, w, h}, *bm, HALFTONE);
  } else {
    osCanvas().NullFill(canvas, ClientRect(), osBlend().FadeColour(colour, kSideWhite, 91),
                        osBlend().FadeColour(colour, kSideWhite, 95));
  }
  canvas.Pen.Color = clBlack;
  canvas.Pen.Width = 1;
  canvas.MoveTo(w - 1, 0);
  canvas.LineTo(w - 1, h);
  if (!prompt.empty()) {
    canvas.Font.Name = osScreen().fontname();
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Style = 0;
    canvas.Font.Color = TColor(0xFF0000);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(w - osScreen().gp(4) - canvas.TextWidth(prompt), infoY + osScreen().gp(4),
                   prompt);
    canvas.Brush.Style = bsSolid;
  }
  if (onPaint2) onPaint2(this);
}

void TsideItem::Paint(Tcanvas& canvas) {
  const int32_t w = Width(), h = Height();
  fcolour = getColour();
  const bool gradient = !sidebar || sidebar->withGradient;
  const TRect band{0, 0, w, capHt};
  if (gradient) {
    sideGradientV(canvas, band, fcolour, osBlend().FadeColour(fcolour, kSideWhite, 25));
  } else {
    canvas.Brush.Color = TColor(fcolour);
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(band);
  }
  canvas.Brush.Color = TColor(osBlend().FadeColour(0xEAC8AC, kSideWhite, 70));
  canvas.Brush.Style = bsSolid;
  if (h > capHt) canvas.FillRect({0, capHt, w, h});

  // Caption: upper-case main part, then the part after "|" lighter and smaller.
  const int32_t fontc = sidebar ? sidebar->fontcolour : kSideWhite;
  const size_t bar = caption.find('|');
  const std::string main = sideUpper(caption.substr(0, bar));
  canvas.Brush.Style = bsClear;
  sideFont(canvas, 7, true, fontc, 12);
  int32_t x = osScreen().gp(18);
  canvas.TextOut(x, fcapHt / 2 - canvas.TextHeight(main.empty() ? "X" : main) / 2, main);
  x += canvas.TextWidth(main);
  int32_t drawnWidth = canvas.TextWidth(main);
  if (bar != std::string::npos) {
    const std::string second = caption.substr(bar + 1);
    sideFont(canvas, 8, false, osBlend().FadeColour(fcolour, kSideWhite, 70), 3);
    x += osScreen().gp(4);
    canvas.TextOut(x, fcapHt / 2 - canvas.TextHeight("X") / 2, second);
    drawnWidth += osScreen().gp(4) + canvas.TextWidth(second);
  }

  // Open mark.
  sideFont(canvas, fopen ? 16 : 12, false, fontc, 0);
  const std::string mark = fopen ? "-" : "+";
  const int32_t markSpan = fopen ? fcapHt - 4 : fcapHt - 1;
  canvas.TextOut(osScreen().gp(4), (markSpan - canvas.TextHeight(mark)) / 2, mark);

  if (!fsubcaption.empty()) {
    sideFont(canvas, 8, false, sidebar ? sidebar->fontcolour2 : 0xDCDCDC, 2);
    canvas.TextOut(osScreen().gp(26) + drawnWidth, fcapHt / 2 - 1 - canvas.TextHeight("X") / 2,
                   fsubcaption);
  }

  buttonBox = {};
  if (!buttonCaption.empty()) {
    sideFont(canvas, 5, true, fontc, 10);
    const int32_t bw = canvas.TextWidth(buttonCaption) + osScreen().gp(8);
    buttonBox = {w - osScreen().gp(24) - bw, 1, w - osScreen().gp(24), capHt - 3};
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(osBlend().FadeColour(fcolour, kSideWhite, 25));
    canvas.Pen.Color = TColor(osBlend().FadeColour(fcolour, kSideWhite, 50));
    canvas.Rectangle(buttonBox);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(buttonBox.left + osScreen().gp(4),
                   (buttonBox.top + buttonBox.bottom - canvas.TextHeight(buttonCaption)) / 2,
                   buttonCaption);
  }
  if (canvas.Handle()) canvas.Handle()->SetTextCharacterExtra(0);
  canvas.Brush.Style = bsSolid;

  if (!fopen) {
    // Dotted line across the band's foot.
    const TColor dot =
        TColor(osBlend().FadeColour(sidebar ? sidebar->colour : 0x000080, kSideWhite, 50));
    for (int32_t i = 0; i < w; i += 2) canvas.SetPixel(i, capHt - 1, dot);
  }
  if (onPostPaint) onPostPaint(this);
}

void TsideHeader::Paint(Tcanvas& canvas) {
  canvas.Brush.Color = TColor(osBlend().FadeColour(sb ? sb->colour : 0x000080, kSideWhite, 90));
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  if (caption.empty()) return;
  TwordWrapLite ww;
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = 0;
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  ww.canvas = &canvas;
  ww.setwidth(Width() - osScreen().gp(8));
  ww.setvalue(caption);
  ww.draw(osScreen().gp(4), osScreen().gp(4));
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane
