// Canvas text output of the font manager: doText, top, baseline and centred
// text with halos and greeking, ink-box centring, multi-line, shadowed and
// stretched text, alignment helpers, letter spacing, bracketed remarks, text
// extents and one glyph scaled into a box.
#include <algorithm>
#include <cmath>

#include "graphics/r_Font.h"
#include "graphics/r_Font_internal.h"
#include "platform/gdi/canvas.h"

namespace korvane {

namespace {

constexpr double piText = 3.14159265358979323846;
constexpr TColor clLightGrey = 0xB4B4B4;

int32_t roundEvenText(double v) {
  return int32_t(std::nearbyint(v));
}

// Background of the text cell: the brush colour when opaque, else none.
void setBackgroundText(Tcanvas& canvas, bool opaque) {
  Tdc* dc = canvas.Handle();
  if (opaque) dc->SetBkColor(colorToRGB(canvas.Brush.Color));
  dc->SetBkMode(opaque ? OPAQUE : TRANSPARENT);
}

// Text in the canvas font at (x, y) with the context's own alignment and
// background (the canvas's TextOut would reset the background from the brush).
void rawText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) {
  canvas.applyFont();
  canvas.Handle()->TextOut(x, y, s);
}

// Records the outline of a text at (x, y) as the context's path.
void textPath(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) {
  canvas.applyFont();
  Tdc* dc = canvas.Handle();
  dc->BeginPath();
  dc->TextOut(x, y, s);
  dc->EndPath();
}

// Strokes the current path with a solid pen; the canvas pen keeps its colour
// and gets width 1 afterwards.
void strokeOutline(Tcanvas& canvas, int32_t colour, int32_t width) {
  Tpen pen;
  pen.style = PS_SOLID | PS_GEOMETRIC | PS_JOIN_ROUND | PS_ENDCAP_ROUND;
  pen.width = width;
  pen.colour = colorToRGB(colour);
  canvas.Handle()->SelectPen(pen);
  canvas.Handle()->StrokePath();
  canvas.Pen.Width = 1;
  canvas.applyPen();
}

} // namespace

void TfontMan::doText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) {
  const std::vector<std::string> cps = utf8CodePoints(s);
  if (charAtt.size() != cps.size()) {
    rawText(canvas, x, y, s);
    return;
  }
  Tdc* dc = canvas.Handle();
  const TColor colour = canvas.Font.Color;
  const TfontStyles style = canvas.Font.Style;
  const uint32_t al = dc->GetTextAlign();
  dc->SetTextAlign(al | TA_UPDATECP);
  dc->MoveToEx(x, y);
  for (size_t i = 0; i < cps.size(); ++i) {
    canvas.Font.Color = charAtt[i].colour;
    canvas.Font.Style = charAtt[i].style;
    rawText(canvas, x, y, cps[i]);
  }
  dc->SetTextAlign(al);
  canvas.Font.Color = colour;
  canvas.Font.Style = style;
  canvas.applyFont();
  for (attRec& a : charAtt) a.style = 0;
  charAtt.clear();
}

void TfontMan::placedText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s,
                          int32_t colour, int32_t width, int mode) {
  Tdc* dc = canvas.Handle();
  if (s.empty() || !dc) return;
  const double h = VisualFontHeight(canvas);
  const uint32_t saved = dc->GetTextAlign();
  dc->SetTextAlign(saved | TA_BASELINE);
  if (mode == 1) setBackgroundText(canvas, opaque);
  if (h <= 2) {
    if (mode == 0) {
      // greeking: a line as long as the text would be
      const int32_t keep = canvas.Font.Height;
      const int32_t size = canvas.Font.Size();
      canvas.Font.SetSize(20);
      const int32_t w20 = canvas.TextWidth(s);
      canvas.Font.Height = keep;
      canvas.applyFont();
      canvas.Pen.Color = canvas.Font.Color;
      canvas.MoveTo(x, y + 1);
      canvas.LineTo(x + roundEvenText(w20 * double(size) / 20), y + 1);
    }
    dc->SetTextAlign(saved);
    return;
  }
  if (mode != 1) setBackgroundText(canvas, opaque);
  const int32_t yy = mode == 0 ? y + roundEvenText(h) : mode == 1 ? y : y + roundEvenText(h / 2);
  if (colour >= 0) {
    int32_t w;
    if (mode == 0) {
      if (width > 0) {
        w = width;
      } else {
        w = roundEvenText(width == 0 ? h / 6 : h / 4);
        if (w == 0) w = 2;
        if (w % 2 != 0) ++w;
      }
    } else {
      w = std::max(roundEvenText(h / 6), 2);
    }
    textPath(canvas, x, yy, s);
    strokeOutline(canvas, colour, w);
  }
  if (mode == 0 && !antiAlias) {
    // filled outlines in exactly the font colour
    textPath(canvas, x, yy, s);
    canvas.Pen.Color = canvas.Font.Color;
    canvas.Brush.Color = canvas.Font.Color;
    canvas.Brush.Style = bsSolid;
    canvas.applyPen();
    canvas.applyBrush();
    dc->StrokeAndFillPath();
    setBackgroundText(canvas, opaque);
  } else {
    doText(canvas, x, yy, s);
  }
  dc->SetTextAlign(saved);
}

void TfontMan::TopTextOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s,
                          int32_t highLightColour, int32_t highlightWidth) {
  placedText(canvas, x, y, s, highLightColour, highlightWidth, 0);
}

void TfontMan::BaseTextOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s,
                           int32_t highLightColour) {
  placedText(canvas, x, y, s, highLightColour, 0, 1);
}

void TfontMan::VCentredText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text,
                            int32_t highlightcolour) {
  placedText(canvas, x, y, text, highlightcolour, 0, 2);
}

void TfontMan::VCentredText(Tcanvas& canvas, int32_t x, int32_t y1, int32_t y2,
                            const std::string& text) {
  placedText(canvas, x, (y1 + y2) / 2, text, -1, 0, 2);
}

void TfontMan::drawVerticallyCentredText(Tcanvas& canvas, const std::string& text, int32_t x,
                                         int32_t y, int32_t hAlign) {
  if (text.empty() || !canvas.Handle()) return;
  Tcanvas& r = ref().Canvas();
  r.Font = canvas.Font;
  r.Pen.Width = 1;
  TRect b;
  inkBox(text, b);
  int32_t px;
  if (hAlign == 0)
    px = x;
  else if (hAlign == 2)
    px = x - (b.right - b.left);
  else if (hAlign == 6)
    px = x - (b.right - b.left) / 2 - b.left;
  else
    return;
  canvas.Handle()->SetTextAlign(TA_LEFT | TA_TOP);
  setBackgroundText(canvas, opaque);
  doText(canvas, px, y - (b.bottom - b.top) / 2 - b.top, text);
}

void TfontMan::drawCentredText(Tcanvas& canvas, const std::string& text, int32_t x, int32_t y) {
  drawVerticallyCentredText(canvas, text, x, y, 6);
}

int32_t TfontMan::TopMultiTextOut(Tcanvas& canvas, int32_t x, int32_t y,
                                  const std::string& bartext) {
  const double h = VisualFontHeight(canvas);
  const int32_t step = roundEvenText(h * 1.4);
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    const size_t bar = bartext.find('|', from);
    lines.push_back(
        bartext.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  for (const std::string& line : lines) {
    TopTextOut(canvas, x, y, line);
    y += step;
  }
  return roundEvenText(h) + step * int32_t(lines.size() - 1);
}

void TfontMan::ShadowTopTextOut(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s) {
  Tdc* dc = canvas.Handle();
  if (s.empty() || !dc) return;
  const double h = VisualFontHeight(canvas);
  const uint32_t saved = dc->GetTextAlign();
  dc->SetTextAlign(saved | TA_BASELINE);
  textPath(canvas, x, y + roundEvenText(h), s);
  dc->SetTextAlign(saved);
  canvas.Pen.Color = clBlack;
  strokeOutline(canvas, clBlack, 4);
  TopTextOut(canvas, x, y, s);
}

void TfontMan::StretchText(Tcanvas& canvas, int32_t x, int32_t y, int32_t width,
                           const std::string& s) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  const int32_t keep = dc->SetTextCharacterExtra(0);
  canvas.applyFont();
  const int32_t w = dc->GetTextExtentPoint32(s).cx;
  const int32_t n = int32_t(utf8CodePoints(s).size());
  if (n >= 2) {
    const int32_t extra = (width - w) / (n - 1);
    if (extra > 0) dc->SetTextCharacterExtra(extra);
  }
  TopTextOut(canvas, x, y, s);
  dc->SetTextCharacterExtra(keep);
}

uint32_t TfontMan::align(Tcanvas& canvas, uint32_t value) {
  Tdc* dc = canvas.Handle();
  if (!dc) return 0;
  const uint32_t prev = dc->GetTextAlign();
  dc->SetTextAlign(value == TA_BOTTOM ? TA_BOTTOM + prev % 8 : value);
  return prev;
}

void TfontMan::getJustify(const Tcanvas& canvas, int32_t& hjustify, int32_t& vjustify) const {
  const uint32_t a = canvas.Handle() ? canvas.Handle()->GetTextAlign() : 0;
  hjustify = (a & TA_CENTER) == TA_CENTER ? 6 : (a & TA_RIGHT) ? 2 : 0;
  vjustify = (a & TA_BASELINE) == TA_BASELINE ? 24 : (a & TA_BOTTOM) ? 8 : 0;
}

void TfontMan::fontSpace(Tcanvas& canvas, double percent) {
  if (canvas.Handle())
    canvas.Handle()->SetTextCharacterExtra(
        roundEvenText(percent * std::abs(canvas.Font.Height) / 100));
}

int32_t TfontMan::BracketTextWidth(Tcanvas& canvas, const std::string& text,
                                   const std::string& bracketText) {
  return canvas.TextWidth(bracketText.empty() ? text : text + " [" + bracketText + "]");
}

void TfontMan::BracketText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text,
                           const std::string& bracketText) {
  if (bracketText.empty()) {
    TopTextOut(canvas, x, y, text);
    return;
  }
  const TColor c = canvas.Font.Color;
  const std::string head = text + " [";
  TopTextOut(canvas, x, y, head);
  const int32_t x2 = x + canvas.TextWidth(head);
  canvas.Font.Color = c == clWhite || c == clGray ? c : clBlue;
  TopTextOut(canvas, x2, y, bracketText);
  canvas.Font.Color = c;
  TopTextOut(canvas, x2 + canvas.TextWidth(bracketText), y, "]");
}

void TfontMan::VcentredBracketText(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text,
                                   const std::string& bracketText) {
  if (bracketText.empty()) {
    VCentredText(canvas, x, y, text);
    return;
  }
  const TColor c = canvas.Font.Color;
  const std::string head = text + " [";
  VCentredText(canvas, x, y, head);
  const int32_t x2 = x + canvas.TextWidth(head);
  canvas.Font.Color = c == clWhite || c == clLightGrey ? c : clBlue;
  VCentredText(canvas, x2, y, bracketText);
  canvas.Font.Color = c;
  VCentredText(canvas, x2 + canvas.TextWidth(bracketText), y, "]");
}

TSize TfontMan::TextExtent(const std::string& fontname, int32_t fontsize, const std::string& s) {
  Tcanvas& c = refCanvas(fontname, fontsize);
  const int32_t w = c.TextWidth(s);
  return {w, roundEvenText(VisualFontHeight(c))};
}

TSize TfontMan::TextExtent(Tcanvas& canvas, const std::string& s) {
  return {canvas.TextWidth(s), roundEvenText(VisualFontHeight(canvas))};
}

void TfontMan::TextExtent(Tcanvas& canvas, int32_t x, int32_t y, const std::string& s, TRect& box,
                          double rotation) {
  Tdc* dc = canvas.Handle();
  if (!dc) return;
  const TcanvasFont keep = canvas.Font;
  if (rotation != 0) canvas.Font.Orientation = -roundEvenText(rotation * 180 / piText * 10);
  dc->SetBkMode(TRANSPARENT);
  textPath(canvas, x, y, s);
  Trgn rgn;
  if (dc->PathToRegion(rgn) && !rgn.isEmpty()) rgn.box(box);
  canvas.Font = keep;
  canvas.applyFont();
}

void TfontMan::drawCharInBox(Tcanvas& canvas, const std::string& ch, const std::string& fontname,
                             const TRect& box, double degrees) {
  Tdc* dc = canvas.Handle();
  if (!dc || ch.empty()) return;
  const std::string name = installed(fontname) ? fontname : "Arial";
  const TfontStyles style = canvas.Font.Style & (fsBold | fsItalic);
  const int32_t angle10 = -roundEvenText(degrees * 10);
  Tcanvas& r = ref().Canvas();
  r.Pen.Width = 1;
  r.Font = TcanvasFont{};
  r.Font.Name = name;
  r.Font.Height = -100;
  r.Font.Orientation = angle10;
  r.Font.Style = style;
  TRect g;
  if (!inkBox(ch, g)) return;
  const double w = g.right - g.left, gh = g.bottom - g.top;
  if (w == 0 || gh == 0) return;
  const double k = std::min((box.bottom - box.top) / gh, (box.right - box.left) / w);
  const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const int32_t x = roundEvenText(cx - w / 2 * k - g.left * k);
  const int32_t y = roundEvenText(cy - gh / 2 * k - g.top * k);
  const TcanvasFont keep = canvas.Font;
  canvas.Font.Name = name;
  canvas.Font.Height = -roundEvenText(k * 100 * ppmm(r) / ppmm(canvas));
  canvas.Font.Orientation = angle10;
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetBkMode(TRANSPARENT);
  rawText(canvas, x, y, ch);
  canvas.Font = keep;
  canvas.applyFont();
}

std::vector<std::string> utf8CodePoints(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

} // namespace korvane
