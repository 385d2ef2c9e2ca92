// TcharPickLt: the grid of a font's characters (layout, drawing through a
// scratch bitmap stretched down with half-tone, the click, the dialog).
#include <algorithm>
#include <cmath>

#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"

namespace korvane {

TcharPickLt::TcharPickLt(Tcontrol* owner) : TCustomControl(owner) {
  initEditUnit();
  SetColor(0xFFFFFF);
  targetcolwidth = osScreen().gp(17);
  rowheight = osScreen().gp(20);
  fontsize = 2 * osScreen().fontsize();
  bm = std::make_unique<Tbitmap>();
  bm1 = std::make_unique<Tbitmap>();
  scroll = new TScrollBar(this, TScrollBarKind::sbVertical);
  scroll->SetTabStop(false);
  scroll->onScroll = [](TScrollBar&, TScrollCode, int32_t&) {};
  scroll->onChange = [this](TScrollBar&) { redraw(); };
}

TcharPickLt::~TcharPickLt() = default;

void TcharPickLt::setFontname(const std::string& name) {
  if (name == ffont) return;
  ffont = name;
  a.clear();
  if (fontman) {
    TdibSection scratch(1, 1, 32);
    Tcanvas c(&scratch);
    c.Font.Name = name;
    c.Font.SetSize(100);
    fontman->CharactersInFont(c);
    a = fontman->charsInFont;
  }
  if (bm->Width() > 0) layout();
}

void TcharPickLt::layout() {
  const int32_t sw = scroll->Width();
  scroll->SetBounds(Width() - sw, 0, sw, Height());
  const int32_t pw = std::max(Width() - sw, 1), ph = std::max(Height(), 1);
  bm->SetSize(pw, ph);
  rowheight = std::max(fontsize, 1);
  targetcolwidth = std::max(int32_t(std::lround(0.8 * fontsize)), 1);
  cols = rows = 0;
  if (!a.empty()) {
    // A grid narrower than half a column still gets one column.
    cols = std::max(int32_t(std::lround(double(pw) / targetcolwidth)), 1);
    colwidth = pw / cols;
    rows = int32_t(a.size()) / cols + (int32_t(a.size()) % cols ? 1 : 0);
    const int32_t page = ph / rowheight;
    scroll->SetPageSize(page < rows ? page : 0);
    scroll->LargeChange = 5;
    scroll->SetParams(0, 0, rows);
  }
  redraw();
}

void TcharPickLt::redraw() {
  if (bm->Width() <= 0) return;
  Tcanvas& c = bm->Canvas();
  const int32_t pw = bm->Width(), ph = bm->Height();
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0xF0FAFA;
  c.FillRect({0, 0, pw, ph});
  if (cols > 0) {
    start = scroll->Position() * cols;
    const int32_t cw = colwidth, rh = rowheight;
    bm1->SetSize(2 * cw, 2 * rh);
    Tcanvas& s = bm1->Canvas();
    for (int32_t r = 0; r <= ph / rh; ++r) {
      for (int32_t k = 0; k < cols; ++k) {
        const int32_t i = start + r * cols + k;
        if (i < 0 || i >= int32_t(a.size())) continue;
        s.Brush.Style = bsSolid;
        s.Brush.Color = 0xF0FAFA;
        s.FillRect({0, 0, 2 * cw, 2 * rh});
        s.Font.Name = ffont;
        s.Font.SetSize(fontsize);
        s.Font.Color = 0;
        std::string t;
        appendUtf8(t, char32_t(a[size_t(i)]));
        const uint32_t old = s.Handle()->SetTextAlign(TA_CENTER | TA_TOP);
        s.Brush.Style = bsClear;
        s.TextOut(cw, (2 * rh - s.TextHeight(t)) / 2, t);
        s.Handle()->SetTextAlign(old);
        c.Handle()->SetStretchBltMode(HALFTONE);
        c.Handle()->StretchBlt(k * cw, r * rh, cw, rh, s.Handle(), 0, 0, 2 * cw, 2 * rh, SRCCOPY);
      }
    }
    c.Pen.Color = 0xC0C0C0;
    c.Pen.Style = psSolid;
    c.Pen.Width = 1;
    for (int32_t y = rh; y < ph; y += rh) {
      c.MoveTo(0, y);
      c.LineTo(pw, y);
    }
    for (int32_t x = cw; x < pw; x += cw) {
      c.MoveTo(x, 0);
      c.LineTo(x, ph);
    }
  }
  c.Brush.Color = 0x808080;
  c.FrameRect({0, 0, pw, ph});
  Invalidate();
}

int32_t TcharPickLt::cellAt(int32_t x, int32_t y) const {
  if (cols <= 0 || colwidth <= 0 || rowheight <= 0 || x < 0 || y < 0 || x >= cols * colwidth)
    return -1;
  const int32_t i = (y / rowheight) * cols + start + x / colwidth;
  return i >= 0 && i < int32_t(a.size()) ? i : -1;
}

void TcharPickLt::Paint(Tcanvas& canvas) {
  if (bm->Width() > 0) canvas.Draw(0, 0, *bm);
  TCustomControl::Paint(canvas);
}

void TcharPickLt::Resize() {
  layout();
  TCustomControl::Resize();
}

void TcharPickLt::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  const int32_t i = cellAt(x, y);
  if (i < 0) return;
  result = char32_t(a[size_t(i)]);
  if (onClick) onClick(this);
  if (dlg) dlg->ok();
}

bool TcharPickLt::execute(const TRect& r) {
  SetBounds(0, 0, 400, 400);
  auto d = std::make_unique<TZQdlg>(nullptr);
  dlg = d.get();
  d->SetCaption(osText().wd("general", "Choose character") + " - " + ffont);
  result = 0;
  const TModalResult res = d->showModal(r, this);
  dlg = nullptr;
  d.reset();
  return res == mrOk && result != 0;
}

bool TcharPickLt::execute(Tcontrol* beside) {
  if (!beside) return false;
  const TPoint tl = beside->ClientToScreen({0, 0});
  return execute(TRect{tl.x, tl.y, tl.x + beside->Width(), tl.y + beside->Height()});
}

} // namespace korvane
