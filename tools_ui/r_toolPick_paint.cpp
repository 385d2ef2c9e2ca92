// The tool palette's painting: caption bar, tool rows with undo and redo, the
// diameter bar, the option captions, the tape's colour readout, the brush
// sample with its size in the other unit, and the red help box.
#include <algorithm>
#include <cmath>
#include <exception>

#include "backup/r_backUp.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "tools_ui/r_brushEdit.h"
#include "tools_ui/r_toolInfo.h"
#include "tools_ui/r_toolPick.h"
#include "tools_ui/r_toolPick_internal.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "platform/core/text_case.h"

namespace korvane {

using namespace toolpick;

namespace {

constexpr int32_t tpNavy = 0x00500000;      // (0, 0, 80)
constexpr int32_t tpRowGray = 0x00DCDCDC;   // (220, 220, 220)
constexpr int32_t tpLightBlue = 0x00EAC8AC; // (172, 200, 234)
constexpr int32_t tpGreen = 0x00008000;     // (0, 128, 0)

void tpCentred(Tcanvas& c, const TRect& r, const std::string& s, int32_t bottomExtra) {
  const TSize e = c.TextExtent(s);
  c.TextOut((r.left + r.right - e.cx) / 2, (r.top + r.bottom + bottomExtra - e.cy) / 2, s);
}

void tpDotted(Tcanvas& c, const TRect& r, int32_t colour) {
  c.Pen.Style = psDot;
  c.Pen.Color = colour;
  c.Brush.Style = bsClear;
  c.Rectangle(r);
  c.Pen.Style = psSolid;
}

} // namespace

void TtoolPick::Paint(Tcanvas& c) {
  if (list.empty()) return;
  try {
    paintAll(c);
    if (info) info->tipbox = tipBox;
  } catch (const std::exception&) {
    log("ttoolpick paint fail");
  }
}

void TtoolPick::paintAll(Tcanvas& c) {
  brushRect = TRect{};
  const int32_t w = Width(), h = Height();
  c.Font.Name = osScreen().fontname();
  c.Pen.Style = psSolid;
  c.Brush.Style = bsSolid;

  // Caption bar with title and minimise arrow, drawn at twice its size and
  // reduced with halftone, which smooths the bold capitals.
  if (w > 0 && capH > 0) {
    Tbitmap band(2 * w, 2 * capH);
    Tcanvas& bc = band.Canvas();
    bc.Brush.Style = bsSolid;
    bc.Brush.Color = fenabled ? tpNavy : clGray;
    bc.FillRect({0, 0, 2 * w, 2 * capH});
    bc.Brush.Style = bsClear;
    bc.Font.Name = osScreen().fontname();
    bc.Font.SetSize(osScreen().fontsize(13));
    bc.Font.Style = fsBold;
    bc.Font.Color = clWhite;
    if (fontman) fontman->fontSpace(bc, 12);
    const std::string title = asciiUpper(osText().wd("general", "tool box"));
    bc.TextOut(8, (2 * capH - bc.TextHeight(title)) / 2, title);
    if (fontman) fontman->fontSpace(bc, 0);
    bc.Font.Name = "DejaVu Sans";
    bc.Font.Style = 0;
    tpCentred(bc, {2 * w - 2 * capH + 6, 6, 2 * w - 6, 2 * capH - 6},
              fminimized ? "\xE2\x96\xB2" : "\xE2\x96\xBC", 0);
    c.StretchDraw({0, 0, w, capH}, band, HALFTONE);
  }

  // Tool rows' background.
  const int32_t rowsBottom = box.empty() ? capH : box.back().bottom;
  c.Brush.Style = bsSolid;
  c.Brush.Color = tpRowGray;
  c.FillRect({0, capH, w, rowsBottom + 1});

  // Undo and redo.
  if (backUp) {
    backUp->onChange = [this](TzqObject*) { doBackUpChange(); };
    const struct {
      const TRect* r;
      bool on;
      const char* glyph;
    } ur[] = {{&undoRect, backUp->undoAvailable(), "\xE2\x97\x84"},
              {&redoRect, backUp->redoAvailable(), "\xE2\x96\xBA"}};
    for (const auto& b : ur) {
      if (b.on) {
        c.Brush.Style = bsSolid;
        c.Brush.Color = tpLightBlue;
        c.FillRect(*b.r);
      }
      tpDotted(c, *b.r, b.on ? clBlue : clGray);
      c.Font.Name = "DejaVu Sans";
      c.Font.Style = 0;
      c.Font.Color = b.on ? clBlue : clGray;
      c.Brush.Style = bsClear;
      tpCentred(c, *b.r, b.glyph, 0);
      c.Font.Name = osScreen().fontname();
    }
  } else {
    undoRect = redoRect = TRect{};
  }

  // Options area.
  c.Brush.Style = bsSolid;
  c.Brush.Color = backColour;
  c.FillRect({0, rowsBottom + 1, w, h});

  // Tool buttons: their captions spaced by 4 % of the font's height, the
  // selected tool's bold caption smoothed (its one-colour hinted glyphs fill
  // the counters of "A" and "P" at this size).
  c.Font.SetSize(toolCaptionPoints());
  if (fontman) fontman->fontSpace(c, 4);
  for (size_t i = 0; i < list.size() && i < box.size(); ++i) {
    const TRect r = box[i];
    const int32_t row = capH > 0 ? (r.top - capH) / std::max(1, toolHt) : 0;
    const int32_t face = osBlend().FadeColour(clWhite, tpLightBlue, 20.0 * row);
    c.Brush.Style = bsSolid;
    if (int32_t(i) == selected) {
      c.Brush.Color = fenabled ? tpGreen : clSilver;
      c.Pen.Color = backColour;
      c.Rectangle(r);
      c.Font.Style = fsBold;
      c.Font.Color = fenabled ? face : clGray;
    } else {
      c.Brush.Color = tpRowGray;
      c.FillRect(r);
      const TRect in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      c.Brush.Color = int32_t(i) == hit ? osBlend().FadeColour(face, clRed, 8) : face;
      c.FillRect(in);
      c.Pen.Color = clSilver;
      c.MoveTo(in.left, in.bottom - 1);
      c.LineTo(in.left, in.top);
      c.LineTo(in.right - 1, in.top);
      c.Pen.Color = clGray;
      c.LineTo(in.right - 1, in.bottom - 1);
      c.LineTo(in.left, in.bottom - 1);
      c.Font.Style = 0;
      c.Font.Color = fenabled ? clBlack : clGray;
    }
    c.Brush.Style = bsClear;
    c.Font.Quality = int32_t(i) == selected ? ANTIALIASED_QUALITY : DEFAULT_QUALITY;
    tpCentred(c, r, asciiUpper(list[i].caption), 2);
  }
  c.Font.Quality = DEFAULT_QUALITY;
  if (fontman) fontman->fontSpace(c, 0);
  c.Font.Style = 0;
  c.Font.SetSize(osScreen().fontsize());

  // Divider and outline.
  c.Pen.Color = clBlue;
  c.MoveTo(0, rowsBottom);
  c.LineTo(w, rowsBottom);
  c.Pen.Color = clBlack;
  c.Brush.Style = bsClear;
  c.Rectangle({0, 0, w, h});

  // Diameter bar.
  if (diaBox && diaBox->Visible() && diaRect.right > diaRect.left) {
    tpDotted(c, diaRect, clGray);
    double v = 0;
    int32_t n = 0;
    if (parseNumber(diaBox->text(), v) && v == std::floor(v) && std::fabs(v) < 1e6) n = int32_t(v);
    if (n > 0) {
      c.Brush.Style = bsSolid;
      c.Brush.Color = osBlend().FadeColour(backColour, clRed, 8);
      c.FillRect({diaRect.left + 1, diaRect.top + 1, std::min(diaRect.left + n, diaRect.right - 1),
                  diaRect.bottom - 1});
    }
  }

  paintOptionCaptions(c);
  paintColour(c);
  paintBrush(c);

  // Red help box.
  if (tipBox.right > tipBox.left) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = clRed;
    c.FillRect({tipBox.left + 1, tipBox.top + 1, tipBox.right - 1, tipBox.bottom - 1});
    tpDotted(c, tipBox, clBlack);
    c.Font.Style = fsBold;
    c.Font.Color = clWhite;
    c.Font.SetSize(std::max(5, osScreen().fontsize(10.0)));
    c.Brush.Style = bsClear;
    tpCentred(c, tipBox, "?", 0);
    c.Font.Style = 0;
    c.Font.SetSize(osScreen().fontsize());
  }
}

void TtoolPick::paintOptionCaptions(Tcanvas& c) {
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  c.Brush.Style = bsClear;
  auto colourOf = [](const Tcontrol* k) { return k->Enabled() ? clBlack : clSilver; };
  auto left = [&](const Tcontrol* k, const std::string& s) {
    if (!k || !k->Visible()) return;
    c.Font.Color = colourOf(k);
    const TSize e = c.TextExtent(s);
    c.TextOut(k->Left() - e.cx - osScreen().gp(4), k->Top() + (k->Height() - e.cy) / 2, s);
  };
  auto right = [&](const Tcontrol* k, const std::string& s) {
    if (!k || !k->Visible()) return;
    c.Font.Color = colourOf(k);
    const TSize e = c.TextExtent(s);
    c.TextOut(k->Left() + k->Width() + osScreen().gp(4), k->Top() + (k->Height() - e.cy) / 2, s);
  };
  left(linearBox, osText().wd("units", "linear units"));
  left(areaBox, osText().wd("units", "area units"));
  left(decplacesBox, osText().wd("units", "linear decimal places"));
  left(AreaDecPlacesBox, osText().wd("units", "area decimal places"));
  right(gridsizeBox, osText().wd("units", "metres"));
  right(circleEdit, osText().wd("units", "metres"));
  left(brushBox, osText().wd("tools", "brush shape"));
  if (rangeSlider && rangeSlider->Visible()) {
    c.Font.Color = clBlack;
    c.TextOut(rangeSlider->Left(), rangeSlider->Top() - c.TextHeight("A") - osScreen().gp(2),
              osText().wd("tools", "drag influence range"));
    right(rangeSlider, osText().wd("units", "pixels"));
  }
  if (ftool == tool_cutter) {
    left(diaBox, osText().wd("tools", "cutter width"));
    right(diaBox, osText().wd("units", "metres"));
    left(cutterBox, osText().wd("tools", "cutter mode"));
  } else {
    left(diaBox, osText().wd("tools", "brush size"));
  }
  if (queryBox && queryBox->Visible()) {
    c.Font.Color = clBlack;
    const std::string s = osText().wd("tools", "query layer");
    c.TextOut(queryBox->Left() - c.TextWidth(s) - osScreen().gp(4), queryBox->Top(), s);
  }
  if (pickBox && pickBox->Visible()) {
    c.Font.Color = clBlack;
    const std::string a = osText().wd("tools", "attributes"), b = osText().wd("tools", "to copy");
    c.TextOut(pickBox->Left() - c.TextWidth(a) - osScreen().gp(4), pickBox->Top(), a);
    c.TextOut(pickBox->Left() - c.TextWidth(b) - osScreen().gp(4), pickBox->Top() + c.TextHeight(a),
              b);
  }
  if (stylePick && stylePick->Visible()) {
    const char* note = ftool == tool_line    ? "current live layer line style"
                       : ftool == tool_point ? "current live layer point style"
                       : ftool == tool_text  ? "current live layer text style"
                                             : "current live layer polygon style";
    c.Font.Color = clNavy;
    c.TextOut(stylePick->Left(), stylePick->Top() - c.TextHeight("A") - osScreen().gp(2),
              osText().wd("tools", note));
  }
}

void TtoolPick::paintColour(Tcanvas& c) {
  if (ftool != tool_tape) return;
  const int32_t w = Width(), h = Height();
  colourRect = {w - osScreen().gp(80), h - osScreen().gp(20), w, h};
  if (!colourBm) {
    colourBm = std::make_unique<Tbitmap>(osScreen().gp(76), osScreen().gp(16));
    Tcanvas& bc = colourBm->Canvas();
    bc.Brush.Style = bsSolid;
    bc.Brush.Color = backColour;
    bc.FillRect({0, 0, colourBm->Width(), colourBm->Height()});
  }
  Tcanvas& bc = colourBm->Canvas();
  bc.Brush.Style = bsSolid;
  bc.Brush.Color = backColour;
  bc.FillRect({0, 0, colourBm->Width(), colourBm->Height()});
  const std::string s = colourText();
  if (!s.empty()) {
    bc.Font.Name = osScreen().fontname();
    bc.Font.SetSize(osScreen().fontsize());
    bc.Font.Style = 0;
    bc.Brush.Style = bsClear;
    // Right-aligned, baseline 4 above the bottom: each part in its colour.
    const int32_t colours[5] = {clRed, clBlack, tpGreen, clBlack, clBlue};
    const std::string parts[5] = {s.substr(0, 3), ":", s.substr(4, 3), ":", s.substr(8, 3)};
    int32_t x = colourBm->Width() - bc.TextWidth(s) - osScreen().gp(2);
    const int32_t y = colourBm->Height() - osScreen().gp(4) - bc.TextHeight(s) * 4 / 5;
    for (int32_t i = 0; i < 5; ++i) {
      bc.Font.Color = colours[i];
      bc.TextOut(x, y, parts[i]);
      x += bc.TextWidth(parts[i]);
    }
  }
  c.Draw(colourRect.left, colourRect.top, *colourBm);
}

void TtoolPick::paintBrush(Tcanvas& c) {
  if (!isBrushTool()) return;
  const int32_t r = brushRadius();
  tempbox = {0, y0 - 2, Width(), Height()};
  const int32_t x = 2 * colwidth + r, y = y0 + r;
  brushRect = {x - r, y - r, x + r, y + r};
  const int32_t opacity = std::clamp(storedBrushOpacity(), 0, 100);
  const int32_t fill = osBlend().FadeColour(storedBrushColour(), clWhite, 100.0 - opacity);
  c.Brush.Style = bsSolid;
  c.Brush.Color = fill;
  c.Pen.Style = psClear;
  if (brushShape == 3) {
    c.FillRect(brushRect);
  } else if (brushShape == 1 || brushShape == 2) {
    const int32_t k = int32_t(std::lround(2.0 * r / 1.732));
    const int32_t dx = int32_t(std::lround(k / 2.0 * 1.732));
    const int32_t dy = int32_t(std::lround(k / 2.0));
    if (brushShape == 1) {
      const int32_t cc = y - r + k;
      const TPoint p[3] = {{x, cc - k}, {x + dx, cc + dy}, {x - dx, cc + dy}};
      c.Polygon(p, 3);
    } else {
      const TPoint p[3] = {{x, y + k}, {x + dx, y - dy}, {x - dx, y - dy}};
      c.Polygon(p, 3);
    }
  } else {
    c.Ellipse(brushRect);
  }
  c.Pen.Style = psSolid;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  c.Brush.Style = bsClear;
  if (diaBox) {
    const std::string a = approxText();
    if (!a.empty()) {
      c.Font.Color = clBlue;
      c.TextOut(diaBox->Left() - osScreen().gp(50),
                diaBox->Top() + diaBox->Height() + osScreen().gp(4), a);
    }
    const std::string m = osText().wd("units", "metres"), p = osText().wd("units", "pixels");
    const int32_t tw = std::max(c.TextWidth(m), c.TextWidth(p)) + osScreen().gp(8);
    const int32_t right = diaBox->Left() + diaBox->Width();
    pixelBox = {right + 2, diaBox->Top(), right + tw + 2, diaBox->Top() + diaBox->Height()};
    tpDotted(c, pixelBox, clGray);
    c.Font.Color = clBlack;
    tpCentred(c, pixelBox, brushAsMetres ? m : p, 0);
  }
}

} // namespace korvane
