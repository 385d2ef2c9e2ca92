// The main window frame's caption row: title bitmaps, the menu box, the
// status strip with its left and right texts, and the painting of the row,
// its caption boxes and the window border.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "ui/frame/r_baseForm.h"

namespace korvane {

namespace {

constexpr TColorRef captionInactive = RGB(220, 220, 220);

std::string captionFontName() {
  return fontman && !fontman->SansSerif().empty() ? fontman->SansSerif() : std::string("Arial");
}

// The code points of UTF-8 text, each as its bytes.
std::vector<std::string> statusCodePoints(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    n = std::min(n, s.size() - i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Marks for a file name shown as status text: from the first "[" to the end
// white and bold; the file's base name (after the last folder separator and
// before the last ".") white; the rest black. No base name is marked without
// a "." or without a separator before the last ".".
std::vector<attRec> statusFileMarks(const std::string& s) {
  const std::vector<std::string> cps = statusCodePoints(s);
  std::vector<attRec> marks(cps.size());
  int32_t bracket = -1, sep = -1, dot = -1;
  for (int32_t i = 0; i < int32_t(cps.size()); ++i) {
    if (cps[size_t(i)] == "[" && bracket < 0) bracket = i;
    if (cps[size_t(i)] == "\\" || cps[size_t(i)] == "/") sep = i;
    if (cps[size_t(i)] == ".") dot = i;
  }
  for (int32_t i = 0; i < int32_t(marks.size()); ++i) {
    attRec& m = marks[size_t(i)];
    m.colour = int32_t(clBlack);
    m.style = 0;
    if (dot >= 0 && sep >= 0 && sep < dot && i > sep && i < dot) m.colour = int32_t(clWhite);
    if (bracket >= 0 && i >= bracket) {
      m.colour = int32_t(clWhite);
      m.style = fsBold;
    }
  }
  return marks;
}

} // namespace

void TbaseForm::setTitle(const std::string& value) {
  fTitle = value;
  if (!titlebm || !titlebm2) return;
  // Drawn at twice the caption's size and shrunk by half with halftone
  // stretching, which smooths the letters on the small caption row.
  const int32_t h = std::max(2, 2 * fcapH - 2);
  const std::string face =
      fontman && fontman->installed("Railway") ? std::string("Railway") : captionFontName();
  int32_t w = 0;
  Tbitmap* bms[2] = {titlebm.get(), titlebm2.get()};
  const TColorRef backs[2] = {colour, captionInactive};
  for (int i = 0; i < 2; ++i) {
    Tbitmap& bm = *bms[i];
    Tcanvas& c = bm.Canvas();
    bm.SetSize(std::max(w, 1), h);
    c.Font.Name = face;
    c.Font.SetSize(osScreen().fontsize(16.0));
    c.Font.Style = 0;
    if (i == 0) {
      if (fontman) fontman->fontSpace(c, 16);
      w = c.TextWidth(value) + 2;
      bm.SetSize(w, h);
      c.Font.Name = face;
      c.Font.SetSize(osScreen().fontsize(16.0));
      if (fontman) fontman->fontSpace(c, 16);
    }
    c.Brush.Color = backs[i];
    c.Brush.Style = bsSolid;
    c.FillRect({0, 0, w, h});
    c.Brush.Style = bsClear;
    c.Font.Color = clWhite;
    if (fontman)
      fontman->VCentredText(c, 1, 0, h, value);
    else
      c.TextOut(1, (h - c.TextHeight(value)) / 2, value);
    if (fontman) fontman->fontSpace(c, 0);
    c.Brush.Style = bsSolid;
    const int32_t hw = std::max(1, w / 2), hh = std::max(1, fcapH - 2);
    Tbitmap half(hw, hh);
    if (Tdc* dc = half.Canvas().Handle()) {
      dc->SetStretchBltMode(HALFTONE);
      dc->StretchBlt(0, 0, hw, hh, c.Handle(), 0, 0, w, h, SRCCOPY);
    }
    bm.SetSize(hw, hh);
    bm.Canvas().CopyRect({0, 0, hw, hh}, half.Canvas(), {0, 0, hw, hh});
  }
}

void TbaseForm::setOnmenu(TframeEvent handler) {
  fonMenu = std::move(handler);
  menuW = fonMenu ? osScreen().gp(6) : 0;
  Invalidate();
}

void TbaseForm::setFname(const std::string& value) {
  fname = value;
  setStatus(value);
  fname.clear();
}

void TbaseForm::setRStatus(const std::string& value) {
  frStatus = value;
  setStatus(fstatus);
}

void TbaseForm::setStatus(const std::string& value) {
  drawStatus(value);
  InvalidateRect({statusx, 1, statusx + (statusBm ? statusBm->Width() : 0), fcapH - 1});
}

void TbaseForm::drawStatus(const std::string& text) {
  if (!statusBm) return;
  try {
    Tcanvas& c = statusBm->Canvas();
    const int32_t w = statusBm->Width(), h = statusBm->Height();
    const TColorRef back = active ? colour : captionInactive;
    c.Brush.Color = back;
    c.Brush.Style = bsSolid;
    if (w < 100) {
      c.FillRect({0, 0, w, h});
      return;
    }
    c.Font.Name = captionFontName();
    c.Font.SetSize(osScreen().fontsize());
    c.Font.Style = fsBold;
    captionW = c.TextWidth(text) + osScreen().gp(16);
    fstatus = text;
    std::string s = text;
    int32_t room = w;
    c.Font.Style = 0;
    if (!frStatus.empty()) room = w - c.TextWidth(frStatus) - osScreen().gp(8);
    c.Font.Style = fsBold;
    if (captionW > room) {
      const int32_t fit = room - osScreen().gp(16);
      s = osScreen().shortenedFilename(c, fit, text);
      // A text with no path to shorten (a name and the cursor's place) is
      // cut at its end, so that the message on the right is shown whole.
      if (c.TextWidth(s) > fit && !s.empty()) {
        while (!s.empty() && c.TextWidth(s + "...") >= fit) {
          s.pop_back();
          while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
          if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
        }
        s += "...";
      }
      captionW = c.TextWidth(s) + osScreen().gp(16);
    }
    c.FillRect({0, 0, w, h});
    c.Brush.Style = bsClear;
    if (!frStatus.empty()) {
      c.Font.Style = 0;
      c.Font.Color = active ? RGB(0, 0, 128) : RGB(128, 128, 128);
      const int32_t x = w - c.TextWidth(frStatus) - osScreen().gp(8);
      if (x > captionW) c.TextOut(x, (h - 2 - c.TextHeight(frStatus)) / 2, frStatus);
      c.Font.Style = fsBold;
    }
    c.Font.Style = 0;
    c.Font.Color = statusFontColour;
    const int32_t x = osScreen().gp(8);
    const int32_t y = (h - 2 - c.TextHeight("Ag")) / 2;
    const size_t br = s.find('[');
    if (!fname.empty() && fontman) {
      fontman->charAtt = statusFileMarks(s);
      fontman->VCentredText(c, x, 0, h - 2, s);
    } else if (active && br != std::string::npos) {
      const std::string head = s.substr(0, br);
      std::string tail = s.substr(br + 1);
      if (!tail.empty()) tail.pop_back();
      c.TextOut(x, y, head);
      const int32_t x2 = x + c.TextWidth(head);
      c.Font.Style = fsBold;
      c.Font.Color = clWhite;
      c.TextOut(x2, y, tail);
    } else {
      c.TextOut(x, y, s);
    }
    c.Brush.Style = bsSolid;
  } catch (const std::exception&) {
    // The strip stays as far as it was drawn.
  }
}

void TbaseForm::DrawMenuBox(bool pressed) {
  Invalidate();
  (void)pressed;
  fmenuBox = {2, 2, fcapH + menuW - osScreen().gp(8), fcapH - 2};
}

namespace {

void paintMenuBox(TbaseForm& f, Tcanvas& c, bool pressed) {
  const int32_t k = pressed ? 1 : 0;
  c.Brush.Color = f.active ? f.colour : captionInactive;
  c.Brush.Style = bsSolid;
  c.FillRect({1, 1, f.fcapH + f.menuW - osScreen().gp(4), f.fcapH - 1});
  f.fmenuBox = {k + 2, k + 2, f.fcapH + f.menuW - osScreen().gp(8) + k, f.fcapH + k - 2};
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  c.Brush.Style = bsClear;
  c.Rectangle(f.fmenuBox);
  if (!pressed) {
    c.Pen.Color = clWhite;
    c.MoveTo(f.fmenuBox.left, f.fmenuBox.bottom - 1);
    c.LineTo(f.fmenuBox.left, f.fmenuBox.top);
    c.LineTo(f.fmenuBox.right - 1, f.fmenuBox.top);
  }
  c.Brush.Style = bsSolid;
  if (f.iconbm)
    osBlend().BitmapToBox(c, *f.iconbm, {k + 4, k + 4, f.fcapH + k - 4, f.fcapH + k - 4}, true);
}

} // namespace

void TbaseForm::Paint(Tcanvas& c) {
  Tform::Paint(c);
  const int32_t w = Width(), h = Height();
  // The window border and the client area no page covers.
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  c.Brush.Color = clWhite;
  c.Brush.Style = bsSolid;
  c.Rectangle(0, fcapH - 1, w, h);
  c.Pen.Color = clSilver;
  c.Brush.Style = bsClear;
  c.Rectangle(fclient.left - 1, fclient.top - 1, fclient.right + 1, fclient.bottom + 1);
  c.Brush.Style = bsSolid;
  if (!fclient.isEmpty()) osCanvas().NullFill(c, fclient);
  paintCaption(c);
  paintCanvas = &c;
  if (onInternalPaint) onInternalPaint(this);
  if (onPostPaint) onPostPaint(this);
  paintCanvas = nullptr;
}

void TbaseForm::paintCaption(Tcanvas& c) {
  const int32_t w = Width();
  const TColorRef back = active ? colour : captionInactive;
  const TColorRef line = active ? linecolour : RGB(128, 128, 128);
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  c.Brush.Color = back;
  c.Brush.Style = bsSolid;
  c.Rectangle(0, 0, w, fcapH);
  const int32_t k = fcapH / 4;
  const int32_t boxes = onHelp ? 4 : 3;
  for (int32_t n = 1; n <= boxes; ++n) {
    const int32_t x = w - n * fcapH;
    const int32_t cx = x + fcapH / 2 + 1, cy = fcapH / 2;
    c.Pen.Color = line;
    c.Pen.Width = 1;
    c.Brush.Style = bsClear;
    if (n == 4) {
      c.Rectangle(x, 0, x + fcapH + 1, fcapH);
      if (active) {
        const int32_t m = osScreen().gp(2);
        c.Brush.Color = RGB(180, 0, 0);
        c.Brush.Style = bsSolid;
        c.FillRect({x + m, m, x + fcapH + 1 - m, fcapH - m});
      }
      c.Brush.Style = bsClear;
      c.Font.Name = osScreen().fontname().empty() ? captionFontName() : osScreen().fontname();
      c.Font.Style = fsBold;
      c.Font.SetSize(int32_t(std::lround(fcapH * 0.5)));
      c.Font.Color = clWhite;
      c.TextOut(cx - c.TextWidth("?") / 2, cy - c.TextHeight("?") / 2, "?");
      c.Font.Style = 0;
    }
    c.MoveTo(x, 1);
    c.LineTo(x, fcapH - 1);
    if (n == 1) {
      c.Pen.Width = 2;
      c.MoveTo(cx - (k - 2), cy - (k - 2));
      c.LineTo(cx + (k - 2), cy + (k - 2));
      c.MoveTo(cx - (k - 2), cy + (k - 2));
      c.LineTo(cx + (k - 2), cy - (k - 2));
      c.Pen.Width = 1;
    } else if (n == 2) {
      if (!fmaximized) {
        c.Rectangle(cx - k, cy - k, cx + k, cy + k);
        c.MoveTo(cx - k, cy + k - 2);
        c.LineTo(cx + k, cy + k - 2);
      } else {
        c.Rectangle(cx - k, cy - 2, cx + k - 1, cy + k);
        c.Rectangle(cx - k + 2, cy - 4, cx + k + 1, cy + k - 2);
      }
    } else if (n == 3) {
      c.Rectangle(cx - k, cy, cx + k, cy + k);
      c.MoveTo(cx - k, cy + k - 2);
      c.LineTo(cx + k, cy + k - 2);
    }
    c.Brush.Style = bsSolid;
  }
  if (fonMenu) paintMenuBox(*this, c, hit == hit_menuPressed);
  if (!xBox.isEmpty()) {
    c.Brush.Color = TColorRef(osBlend().FadeColour(int32_t(back), int32_t(clWhite), 40));
    c.FillRect(xBox);
    c.Pen.Color = RGB(255, 0, 0);
    c.Pen.Style = psDot;
    c.MoveTo(xBox.left + 2, xBox.top);
    c.LineTo(xBox.left + 2, xBox.bottom);
    c.Pen.Style = psSolid;
  }
  Tbitmap* tb = active ? titlebm.get() : titlebm2.get();
  if (tb && !tb->Empty()) c.Draw(fcapH + k + menuW - 4, 1, *tb);
  if (!fonMenu && iconbm) osBlend().BitmapToBox(c, *iconbm, {4, 4, fcapH - 4, fcapH - 4}, true);
  if (statusBm && statusBm->Width() > 10) c.Draw(statusx, 1, *statusBm);
  c.Pen.Color = clBlack;
  c.Brush.Style = bsClear;
  c.Rectangle(0, 0, w, fcapH);
  c.Brush.Style = bsSolid;
}

void TbaseForm::loadIcon() {
  // The program's picture: a white map sheet with a blue route on the red
  // (transparent) background.
  Tcanvas& c = iconbm->Canvas();
  c.Pen.Color = clBlack;
  c.Brush.Color = clWhite;
  c.Rectangle(4, 4, 28, 28);
  c.Pen.Color = RGB(0, 64, 192);
  c.Pen.Width = 3;
  c.MoveTo(8, 24);
  c.LineTo(14, 12);
  c.LineTo(24, 9);
  c.Pen.Width = 1;
}

} // namespace korvane
