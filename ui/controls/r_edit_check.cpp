// Check boxes, hit labels and wrapped text: TwordWrapLite (value, layout,
// draw), TcheckBox (sizes, resize, redraw, click) and ThitLabel (paint).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_delayed.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "ui/controls/r_edit.h"

namespace korvane {

namespace {

// Code points of a UTF-8 text; a broken sequence counts as U+FFFD.
std::vector<char32_t> chkCodePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = n >= 0 && i + size_t(n) < s.size();
    for (int k = 1; ok && k <= n; ++k) {
      const uint8_t t = uint8_t(s[i + size_t(k)]);
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    out.push_back(ok ? cp : char32_t(0xFFFD));
    i += ok ? size_t(n) + 1 : 1;
  }
  return out;
}

std::string chkUtf8(char32_t cp) {
  std::string s;
  appendUtf8(s, cp);
  return s;
}

int32_t chkRound(double v) {
  return int32_t(std::nearbyint(v));
}

constexpr int32_t kChkSilver = 0xC0C0C0;
constexpr int32_t kChkBlue = 0xFF0000; // 0x00BBGGRR

} // namespace

// ---------------------------------------------------------------------------
// TwordWrapLite

std::string TwordWrapLite::value() const {
  std::string s;
  for (const Tchar& c : a) {
    if (c.ch == 13)
      s += "||";
    else
      appendUtf8(s, c.ch);
  }
  return s;
}

void TwordWrapLite::setvalue(const std::string& text) {
  a.clear();
  fheight = factualwid = 0;
  const std::vector<char32_t> cps = chkCodePoints(text);
  for (size_t i = 0; i < cps.size(); ++i) {
    Tchar c;
    c.ch = cps[i];
    if (c.ch == '|' && i + 1 < cps.size() && cps[i + 1] == '|') {
      c.ch = 13;
      ++i;
    }
    a.push_back(c);
  }
  if (!canvas) return;
  const int32_t h0 = canvas->Font.Height;
  issmall = std::abs(h0) < 6;
  if (issmall) {
    const int32_t h = h0 == 0 ? 1 : h0;
    canvas->Font.Height = h * 10;
    fwidth *= 10;
  }
  for (Tchar& c : a) c.width = (c.ch == 13 || c.ch == 10) ? 0 : canvas->TextWidth(chkUtf8(c.ch));
  layout();
  if (issmall) {
    canvas->Font.Height = h0;
    fwidth /= 10;
    fheight /= 10;
    factualwid /= 10;
    for (Tchar& c : a) {
      c.x /= 10;
      c.y /= 10;
      c.width /= 10;
    }
  }
}

// Walks the records with a running line width; a line ends at a paragraph
// end or where the next character reaches the width. A wrap goes back to the
// last break point of the line (after a hyphen or after a word); a word
// without one breaks where it overflowed, that character ending the line.
void TwordWrapLite::layout() {
  if (!canvas || fwidth <= 20) return;
  const int32_t lineH = chkRound(
      (fontman ? fontman->VisualFontHeight(*canvas) : -canvas->Font.Height) * fspace * 1.4);
  int32_t w = 0, y = 0;
  int32_t breakAt = -1, wAtBreak = 0;
  bool lineHasChars = false;
  const int32_t n = int32_t(a.size());
  for (int32_t i = 0; i < n; ++i) {
    Tchar& r = a[size_t(i)];
    r.x = w;
    r.y = y;
    const bool para = r.ch == 13;
    if (para || w + r.width >= fwidth) {
      int32_t lineW = w;
      if (!para && breakAt >= 0) {
        lineW = wAtBreak;
        i = breakAt; // the loop's step continues after the break point
      }
      factualwid = std::max(factualwid, lineW);
      w = para ? Indent : hangingIndent;
      y += lineH + (para ? paraSpace : 0);
      breakAt = -1;
      lineHasChars = false;
      continue;
    }
    if (!(r.ch == ' ' && w == 0)) w += r.width;
    lineHasChars = true;
    const bool nextSpace = i + 1 < n && a[size_t(i) + 1].ch == ' ';
    if ((r.ch == '-' || (nextSpace && r.ch != ' ')) && i > 0) {
      breakAt = i;
      wAtBreak = w;
    }
  }
  if (lineHasChars) {
    factualwid = std::max(factualwid, w);
    y += lineH;
  }
  fheight = lineH / 3 + y;
}

void TwordWrapLite::draw(int32_t x, int32_t y) {
  if (!canvas) return;
  Tdc* dc = canvas->Handle();
  if (!dc) return;
  canvas->applyFont();
  dc->SetTextCharacterExtra(0);
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(colorToRGB(fontColour));
  const bool dotted = std::abs(canvas->Font.Height) <= 3;
  for (const Tchar& c : a) {
    if (c.ch == 10 || c.ch == 13) continue;
    if (dotted)
      dc->SetPixel(x + c.x, y + c.y, colorToRGB(fontColour));
    else
      dc->TextOut(x + c.x, y + c.y, chkUtf8(c.ch));
  }
}

// ---------------------------------------------------------------------------
// TcheckBox

TcheckBox::TcheckBox(Tcontrol* owner)
    : TZQcontrol(owner), bm(std::make_unique<Tbitmap>()),
      fdelays(std::make_unique<TdelayedOwner>()) {
  auto* zp = dynamic_cast<TZQcontrol*>(owner);
  fcolour = zp ? zp->colour : appState().dlgColour;
  fontsize = osScreen().fontsize();
  SetBounds(Left(), Top(), osScreen().gp(100), osScreen().gp(16));
  sethand(true);
}

TcheckBox::~TcheckBox() = default;

void TcheckBox::setcaption(const std::string& value) {
  fcaption = value;
  Resize();
}

void TcheckBox::setchecked(bool value) {
  fchecked = value;
  redraw();
}

void TcheckBox::setAutosize(bool value) {
  fauto = value;
  Resize();
}

void TcheckBox::setenabled(bool value) {
  fenabled = value;
  SetEnabled(value);
  redraw();
}

void TcheckBox::setvarious(bool value) {
  fvarious = value;
  redraw();
}

void TcheckBox::setColour(int32_t value) {
  fcolour = value;
  bm->Canvas().Brush.Color = value;
}

int32_t TcheckBox::NaturalWidth() {
  Tcanvas& cv = bm->Canvas();
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(fontsize);
  cv.Font.Style = asRadio ? fsBold : 0;
  int32_t text = osScreen().gp(150);
  if (!fcaption.empty() && cv.Handle()) text = cv.TextWidth(fcaption);
  cv.Font.Style = 0;
  return std::max(text + chkRound(2.5 * fontsize) + 4, int32_t(osScreen().gp(18)));
}

int32_t TcheckBox::NaturalHeight() {
  if (fauto) return osScreen().gp(18);
  Tcanvas& cv = bm->Canvas();
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(fontsize);
  TwordWrapLite wr;
  wr.canvas = &cv;
  wr.fwidth = Width() - chkRound(2.5 * fontsize); // the lines start right of the mark
  wr.setvalue(fcaption);
  return std::max(wr.height() + osScreen().gp(8), int32_t(osScreen().gp(18)));
}

void TcheckBox::Resize() {
  if (fresizing) return;
  fresizing = true;
  if (fauto && !fcaption.empty()) {
    const int32_t nw = NaturalWidth();
    if (nw != Width()) {
      if (rightaligned)
        SetBounds(Left() + Width() - nw, Top(), nw, Height());
      else
        SetBounds(Left(), Top(), nw, Height());
    }
  }
  if (Width() > 0 && Height() > 0) bm->SetSize(Width(), Height());
  fresizing = false;
  redraw();
}

void TcheckBox::redraw() {
  const int32_t w = Width(), h = Height();
  if (w <= 1 || h <= 0) return;
  if (bm->Width() != w || bm->Height() != h) {
    if (!bm->SetSize(w, h)) return;
  }
  Tcanvas& cv = bm->Canvas();
  if (!cv.Handle()) return;
  if (fcolour == 0) {
    auto* zp = dynamic_cast<TZQcontrol*>(Parent());
    fcolour = zp ? zp->colour : appState().dlgColour;
  }
  cv.Brush.Color = fcolour;
  cv.Brush.Style = bsSolid;
  cv.FillRect(TRect{0, 0, w, h});
  cv.Brush.Style = bsClear;

  // Caption.
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(fontsize);
  cv.Font.Style = (asRadio && fchecked) ? fsBold : 0;
  int32_t capColour = !fenabled ? kChkSilver : fchecked ? selectedFontColour : fontcolour;
  cv.Font.Color = capColour;
  const int32_t x = chkRound(2.5 * fontsize);
  if (!fcaption.empty()) {
    const TSize ext = cv.TextExtent(fcaption);
    const int32_t ty = h / 2 - ext.cy / 2;
    if (rightaligned) {
      cv.TextOut(w - x - ext.cx, ty, fcaption);
    } else if (fauto) {
      const size_t br = fcaption.find('[');
      if (fenabled && br != std::string::npos) {
        const std::string head = fcaption.substr(0, br), tail = fcaption.substr(br);
        cv.TextOut(x, ty, head);
        cv.Font.Color = kChkBlue;
        cv.TextOut(x + cv.TextWidth(head), ty, tail);
        cv.Font.Color = capColour;
      } else {
        cv.TextOut(x, ty, fcaption);
      }
    } else {
      TwordWrapLite wr;
      wr.canvas = &cv;
      wr.fwidth = w - x;
      wr.fontColour = capColour;
      wr.setvalue(fcaption);
      wr.draw(x, osScreen().gp(4));
    }
  }

  // Mark.
  int32_t markColour = capColour;
  if (fontcolour != 0xFFFFFF) {
    markColour = !fenabled   ? kChkSilver
                 : fvarious  ? varColour
                 : !fchecked ? 0x0000A0
                 : negative  ? 0x000080
                             : 0x008000;
  }
  char16_t code = 0;
  if (fvarious)
    code = asRadio ? 0xA5 : 0x6E;
  else if (fchecked)
    code = asRadio ? 0xA4 : (negative ? 0xFD : 0xFE);
  else
    code = asRadio ? 0xA1 : 0xA8;
  TsymbolMark mark;
  if (symbolMark("Wingdings", code, mark)) {
    cv.Font.Name = mark.face;
    cv.Font.Style = 0;
    cv.Font.SetSize(
        osScreen().ArialFontSize(chkRound(9.0 * fontsize / std::max(osScreen().fontsize(), 1))));
    cv.Font.Color = markColour;
    const TSize me = cv.TextExtent(mark.text);
    if (rightaligned)
      cv.TextOut(w - me.cx, h / 2 - me.cy / 2, mark.text);
    else if (fauto)
      cv.TextOut(0, h / 2 - me.cy / 2, mark.text);
    else
      cv.TextOut(0, osScreen().gp(3), mark.text);
  }
  cv.Font.Name = osScreen().fontname();
  cv.Font.SetSize(osScreen().fontsize());
  cv.Font.Style = 0;
  indent = osScreen().gp(14);
  Invalidate();
}

void TcheckBox::Paint(Tcanvas& canvas) {
  if (!bm->Empty()) canvas.Draw(0, 0, *bm);
}

void TcheckBox::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  fchecked = !fchecked;
  redraw();
  if (onClick)
    fdelays->delay(25, [this](TzqObject*) {
      if (onClick) onClick(this);
    });
}

// ---------------------------------------------------------------------------
// ThitLabel

ThitLabel::ThitLabel(Tcontrol* owner) : TZQcontrol(owner) {
  colour = osBlend().levelcolour(2);
  sethand(true);
}

void ThitLabel::setcaption(const std::string& value) {
  fcaption = value;
  if (Visible()) Invalidate();
}

void ThitLabel::setvarious(bool value) {
  fvarious = value;
  Invalidate();
}

void ThitLabel::setenabled(bool value) {
  fenabled = value;
  SetEnabled(value);
  Invalidate();
}

void ThitLabel::Paint(Tcanvas& canvas) {
  const TRect r{0, 0, Width(), Height()};
  const int32_t fill = fvarious ? varColour : colour;
  if (withborder) {
    canvas.Brush.Color = fill;
    canvas.Brush.Style = bsSolid;
    canvas.Rectangle(r);
  } else {
    canvas.Brush.Color = fill;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(r);
  }
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Style = 0;
  canvas.Font.Color = fenabled ? 0x000000 : 0x808080;
  const std::string text = fvarious ? osText().wd("general", "various") : fcaption;
  const int32_t th = canvas.TextHeight(text.empty() ? std::string("X") : text);
  canvas.TextOut(osScreen().gp(6), (Height() - th) / 2, text);
}

} // namespace korvane
