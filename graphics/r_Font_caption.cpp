// Captions beside rectangles (left, right, above, below) and word wrapping a
// text into a column; the captions beside controls are in
// graphics/ui/r_Font_controlCaptions.cpp.
#include <algorithm>
#include <cmath>

#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"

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
