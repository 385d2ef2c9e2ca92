// The tool info panel: creation, wrapping the help text to the panel's
// width, painting and hiding itself when the cursor leaves the help box.
#include "tools_ui/r_toolInfo.h"

#include <cctype>

#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr int32_t tinTextColour = 0x0000283C; // (60, 40, 0)
constexpr int32_t tinNavy = 0x00800000;
constexpr int32_t tinBlue = 0x00FF0000;

bool tinIn(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

TtoolInfo::TtoolInfo(Tcontrol* owner)
    : TZQcontrol(owner), ww(std::make_unique<TwordWrapLite>()),
      fmeasure(std::make_unique<Tbitmap>(1, 1)) {
  ww->hangingIndent = 8;
  ww->paraSpace = 6;
  ww->fontColour = tinTextColour;
}

TtoolInfo::~TtoolInfo() = default;

// Lays `value` out on the panel's canvas in the text font; an empty text
// leaves an empty block.
void TtoolInfo::wrap() {
  Tcanvas& c = fmeasure->Canvas();
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(9);
  c.Font.Style = 0;
  c.Font.Color = tinTextColour;
  ww->canvas = &c;
  ww->fontColour = tinTextColour;
  ww->setvalue(value);
}

void TtoolInfo::setText(const std::string& text) {
  value = text;
  ww->setwidth(Width() - 4);
  wrap();
  Invalidate();
  Update();
}

void TtoolInfo::Resize() {
  if (ww && Width() != ww->width() + 8) {
    ww->setwidth(Width() - 8);
    wrap();
  }
  TZQcontrol::Resize();
}

void TtoolInfo::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  if (tipbox.right > tipbox.left && !tinIn(tipbox, x, y)) Hide();
}

void TtoolInfo::Paint(Tcanvas& c) {
  const TRect all{0, 0, Width(), Height()};
  c.Pen.Style = psSolid;
  c.Brush.Style = bsSolid;
  if (!Enabled()) {
    c.Brush.Color = 0x00F5F5F5;
    c.FillRect(all);
    return;
  }
  c.Brush.Color = backcolour;
  c.FillRect(all);
  if (tipbox.right > tipbox.left) {
    c.Brush.Color = tinBlue;
    c.FrameRect(all);
    c.Brush.Color = 0x000000FF;
    c.FillRect(tipbox);
    c.Brush.Style = bsClear;
    c.Font.Name = osScreen().fontname();
    c.Font.SetSize(9);
    c.Font.Style = fsBold;
    c.Font.Color = 0x00FFFFFF;
    const int32_t tw = c.TextWidth("?"), th = c.TextHeight("?");
    c.TextOut((tipbox.left + tipbox.right - tw) / 2, (tipbox.top + tipbox.bottom - th) / 2, "?");
  }
  c.Brush.Style = bsClear;
  int32_t y = 8;
  if (!caption.empty()) {
    c.Font.Name = osScreen().fontname();
    c.Font.SetSize(10);
    c.Font.Style = fsBold;
    c.Font.Color = tinNavy;
    c.TextOut(4, y, asciiUpper(caption));
    y += 18;
  }
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(9);
  c.Font.Style = 0;
  c.Font.Color = tinTextColour;
  ww->canvas = &c;
  ww->draw(4, y);
  ww->canvas = &fmeasure->Canvas();
}

} // namespace korvane
