// Captions beside rectangles and controls (left, right, above, below, beside
// the top of a tall control), invalidating the strips they stand in, and word
// wrapping a text into a column.
#include <algorithm>
#include <cmath>

#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/controls.h"

namespace korvane {

namespace {

int32_t roundEvenCaption(double v) {
  return int32_t(std::nearbyint(v));
}

void setBackground(Tcanvas& canvas, bool opaque) {
  Tdc* dc = canvas.Handle();
  if (opaque) dc->SetBkColor(colorToRGB(canvas.Brush.Color));
  dc->SetBkMode(opaque ? OPAQUE : TRANSPARENT);
}

bool shown(const Tcontrol* c) {
  return c && c->Visible();
}

bool enabledWithParent(const Tcontrol* c) {
  return c->Enabled() && (!c->Parent() || c->Parent()->Enabled());
}

// Splits at every `sep`; pieces may be empty.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t at = s.find(sep, from);
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

// Paragraphs: cut at "|" when the text has one, else at line breaks (CR, LF or
// CR LF); a separator at the very end adds no empty paragraph.
std::vector<std::string> paragraphs(const std::string& caption) {
  if (caption.empty()) return {};
  std::vector<std::string> out;
  if (caption.find('|') != std::string::npos) {
    out = split(caption, '|');
  } else {
    std::string line;
    for (size_t i = 0; i < caption.size(); ++i) {
      const char ch = caption[i];
      if (ch == '\r' || ch == '\n') {
        out.push_back(line);
        line.clear();
        if (ch == '\r' && i + 1 < caption.size() && caption[i + 1] == '\n') ++i;
      } else {
        line += ch;
      }
    }
    out.push_back(line);
  }
  if (out.size() > 1 && out.back().empty()) out.pop_back();
  return out;
}

} // namespace

// ---- Captions beside a rectangle ----

void TfontMan::CaptionL(Tcanvas& canvas, const TRect& box, const std::string& caption,
                        int32_t colour) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  setBackground(canvas, opaque);
  if (colour >= 0) canvas.Font.Color = colour;
  dc->SetTextAlign(TA_RIGHT);
  VCentredText(canvas, box.left - canvas.Font.Size() / 2, (box.top + box.bottom) / 2, caption);
  dc->SetTextAlign(TA_LEFT);
}

void TfontMan::CaptionR(Tcanvas& canvas, const TRect& box, const std::string& caption) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  setBackground(canvas, opaque);
  dc->SetTextAlign(TA_LEFT);
  VCentredText(canvas, box.right + canvas.Font.Size() / 4, (box.top + box.bottom) / 2, caption);
}

void TfontMan::CaptionT(Tcanvas& canvas, const TRect& box, const std::string& caption) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  setBackground(canvas, opaque);
  dc->SetTextAlign(TA_LEFT);
  BaseTextOut(canvas, box.left, box.top - roundEvenCaption(VisualFontHeight(canvas) * 0.5),
              caption);
}

void TfontMan::CaptionB(Tcanvas& canvas, const TRect& box, const std::string& caption) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  setBackground(canvas, opaque);
  dc->SetTextAlign(TA_LEFT);
  TopTextOut(canvas, box.left, box.bottom + roundEvenCaption(VisualFontHeight(canvas) / 2),
             caption);
}

// ---- Captions beside a control ----

void TfontMan::CaptionL(Tcanvas& canvas, const Tcontrol* c, const std::string& caption) {
  CaptionL(canvas, 0, c, caption);
}

void TfontMan::CaptionL(Tcanvas& canvas, int32_t yoffset, const Tcontrol* c,
                        const std::string& caption) {
  if (!shown(c)) return;
  canvas.Font.Color = enabledWithParent(c) ? clBlack : clSilver;
  TRect b = c->BoundsRect();
  b.top += yoffset;
  b.bottom += yoffset;
  CaptionL(canvas, b, caption);
  canvas.Font.Color = clBlack;
}

void TfontMan::CaptionL(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                        int32_t colour) {
  if (!shown(c)) return;
  canvas.Font.Color = colour;
  CaptionL(canvas, c->BoundsRect(), caption);
  canvas.Font.Color = clBlack;
}

void TfontMan::CaptionR(Tcanvas& canvas, const Tcontrol* c, const std::string& caption) {
  if (!shown(c)) return;
  canvas.Font.Color = c->Enabled() ? clBlack : clSilver;
  CaptionR(canvas, c->BoundsRect(), caption);
  if (!c->Enabled()) canvas.Font.Color = clBlack;
}

void TfontMan::CaptionR(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                        int32_t colour) {
  if (!c) return;
  canvas.Font.Color = colour;
  CaptionR(canvas, c->BoundsRect(), caption);
  canvas.Font.Color = clBlack;
}

void TfontMan::CaptionT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption) {
  if (!shown(c)) return;
  CaptionT(canvas, c, caption, c->Enabled() ? clBlack : clSilver);
}

void TfontMan::CaptionT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                        int32_t colour) {
  if (!shown(c)) return;
  canvas.Font.Color = colour;
  CaptionT(canvas, c->BoundsRect(), caption);
  if (!c->Enabled()) canvas.Font.Color = clBlack;
}

void TfontMan::CaptionB(Tcanvas& canvas, const Tcontrol* c, const std::string& caption) {
  if (!shown(c)) return;
  if (!c->Enabled()) canvas.Font.Color = clSilver;
  CaptionB(canvas, c->BoundsRect(), caption);
  if (!c->Enabled()) canvas.Font.Color = clBlack;
}

void TfontMan::CaptionLT(Tcanvas& canvas, const Tcontrol* c, const std::string& caption,
                         const std::string& caption2, int32_t colour) {
  Tdc* dc = canvas.Handle();
  if (!dc || !shown(c)) return;
  canvas.Font.Color = c->Enabled() ? colour : clSilver;
  dc->SetTextAlign(TA_RIGHT);
  setBackground(canvas, opaque);
  const TRect b = c->BoundsRect();
  const int32_t s = canvas.Font.Size();
  const int32_t x = b.left - s / 2;
  VCentredText(canvas, x, b.top, b.top + 2 * s, caption);
  if (!caption2.empty()) TopTextOut(canvas, x, b.top + 2 * s, caption2);
  dc->SetTextAlign(TA_LEFT);
  if (!c->Enabled()) canvas.Font.Color = clBlack;
}

// ---- Repainting caption strips ----

void TfontMan::refreshL(Tcontrol* win, const Tcontrol* c) {
  if (!win || !shown(c)) return;
  const TRect b = c->BoundsRect();
  win->InvalidateRect({0, b.top, b.left, b.bottom});
}

void TfontMan::refreshR(Tcontrol* win, const Tcontrol* c) {
  if (!win || !shown(c)) return;
  const TRect b = c->BoundsRect();
  win->InvalidateRect({b.right, b.top, b.right + 500, b.bottom});
}

void TfontMan::InvalidateL(const Tcontrol* c) {
  if (!c || !c->Parent()) return;
  const TRect b = c->BoundsRect();
  c->Parent()->InvalidateRect({0, b.top, b.left, b.bottom});
}

void TfontMan::InvalidateR(const Tcontrol* c) {
  if (!c || !c->Parent()) return;
  const TRect b = c->BoundsRect();
  c->Parent()->InvalidateRect({b.right, b.top, c->Parent()->Width(), b.bottom});
}

// ---- Word wrap ----

int32_t TfontMan::WordWrap(Tcanvas& canvas, int32_t x, int32_t y, int32_t width,
                           const std::string& caption, bool drawit, double lineSpacing) {
  const std::vector<std::string> paras = paragraphs(caption);
  int32_t widest = 0, total = 0;
  for (size_t i = 0; i < paras.size(); ++i) {
    const int32_t h = wrapParagraph(canvas, x, y, width, paras[i], drawit, lineSpacing,
                                    i + 1 == paras.size(), widest);
    y += h;
    total += h;
  }
  lastWordWrapWidth = widest;
  return total;
}

// One paragraph from y: words are added to a line while they fit in `width`;
// a word wider than the column stands alone on its line (it is never broken
// and never pushed below an empty line). Returns the paragraph's height.
int32_t TfontMan::wrapParagraph(Tcanvas& canvas, int32_t x, int32_t y, int32_t width,
                                const std::string& text, bool drawit, double lineSpacing, bool last,
                                int32_t& widest) {
  const int32_t step = roundEvenCaption(std::abs(canvas.Font.Size()) * lineSpacing);
  const int32_t sw = canvas.TextWidth(" ");
  std::string line;
  int32_t words = 0, r = -sw, v = 0;
  auto finish = [&] {
    if (drawit) TopTextOut(canvas, x, y + v, line);
    widest = std::max(widest, canvas.TextWidth(line));
  };
  for (const std::string& word : split(text, ' ')) {
    const int32_t ww = canvas.TextWidth(word);
    if (words > 0 && r + sw + ww > width) {
      finish();
      line.clear();
      words = 0;
      r = -sw;
      v += step;
    }
    if (words > 0) line += ' ';
    line += word;
    ++words;
    r += sw + ww;
  }
  finish();
  return v + (last ? roundEvenCaption(VisualFontHeight(canvas)) : step);
}

} // namespace korvane
