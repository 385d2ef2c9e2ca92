// The quick colours: cell geometry, drawing the grid from the colour
// library, choosing a cell, redefining it through the colour chooser, the
// cell's name as the hint, and handing a choice to the attribute picker.
#include "tools_ui/r_quickColours.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_colour.h"
#include "graphics/r_colourLib.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"

namespace korvane {

namespace {

constexpr const char* qcoSection = "quick colours";

TcolourLibrary& qcoLibrary() {
  if (!colourLibrary) colourLibrary = std::make_unique<TcolourLibrary>();
  return *colourLibrary;
}

int32_t qcoEdge(int32_t i, int32_t parts, int32_t size) {
  return int32_t(std::lround(double(i) / parts * size));
}

// A cell name is one line of the colour library file: control characters
// would end the line early or start another key.
std::string qcoCleanName(const std::string& s) {
  std::string out = s;
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 32) ch = ' ';
  return out;
}

} // namespace

TquickColours::TquickColours(Tcontrol* owner, TZQini* toolOptions)
    : TZQcontrol(owner), ini(toolOptions), bm(std::make_unique<Tbitmap>(1, 1, pf24bit)) {
  sethand(true);
  SetShowHint(true);
}

TquickColours::~TquickColours() = default;

TRect TquickColours::cellRect(int32_t n) const {
  if (n < 0 || n >= cols * rows) return TRect{};
  const int32_t c = n % cols, r = n / cols;
  return TRect{qcoEdge(c, cols, Width()), qcoEdge(r, rows, Height()), qcoEdge(c + 1, cols, Width()),
               qcoEdge(r + 1, rows, Height())};
}

// The cell whose drawn rectangle holds the point. The whole part of
// x / width * 10 alone can name the neighbour of the cell drawn under the
// point where an edge was rounded up, so the estimate is moved to the cell
// the rounded edges give.
int32_t TquickColours::cellAt(int32_t x, int32_t y) const {
  const int32_t w = Width(), h = Height();
  if (w <= 0 || h <= 0 || x < 0 || y < 0 || x >= w || y >= h) return -1;
  int32_t c = std::min(cols - 1, int32_t(double(x) / w * cols));
  int32_t r = std::min(rows - 1, int32_t(double(y) / h * rows));
  while (c > 0 && x < qcoEdge(c, cols, w)) --c;
  while (c < cols - 1 && x >= qcoEdge(c + 1, cols, w)) ++c;
  while (r > 0 && y < qcoEdge(r, rows, h)) --r;
  while (r < rows - 1 && y >= qcoEdge(r + 1, rows, h)) ++r;
  return r * cols + c;
}

void TquickColours::redraw() {
  names.clear();
  if (Width() <= 0 || Height() <= 0) return;
  if (bm->Width() != Width() || bm->Height() != Height()) bm->SetSize(Width(), Height());
  Tcanvas& c = bm->Canvas();
  TcolourLibrary& lib = qcoLibrary();
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(7);
  c.Font.Style = 0;
  for (int32_t n = 0; n < cols * rows; ++n) {
    int32_t colour = 0, fill = f_solid;
    std::string name;
    lib.getQuickColour(n, colour, fill, name);
    names.push_back(name);
    const TRect box = cellRect(n);
    c.Pen.Style = psSolid;
    c.Brush.Style = bsSolid;
    c.Brush.Color = colour;
    c.FillRect(box);
    if (fill != f_solid) {
      Tdc* dc = c.Handle();
      const int32_t saved = dc ? dc->SaveDC() : 0;
      if (dc) dc->IntersectClipRect(box.left, box.top, box.right, box.bottom);
      c.Pen.Color = osBlend().FadeColour(colour, 0, 40);
      c.Pen.Width = 1;
      osCanvas().drawHatch(c, box, fill, 6);
      if (dc && saved > 0) dc->RestoreDC(saved);
    }
    const int32_t sum = (colour & 255) + ((colour >> 8) & 255) + ((colour >> 16) & 255);
    const bool dark = sum / 3.0 < 140;
    c.Brush.Style = bsClear;
    c.Font.Color = dark ? 0x00FFFFFF : 0;
    const std::string t = std::to_string(n);
    c.TextOut((box.left + box.right - c.TextWidth(t)) / 2,
              (box.top + box.bottom - c.TextHeight(t)) / 2, t);
  }
  Invalidate();
}

void TquickColours::Resize() {
  TZQcontrol::Resize();
  redraw();
}

void TquickColours::doMouseDown(int32_t x, int32_t y) {
  downx = x;
  downy = y;
  const int32_t n = cellAt(x, y);
  if (n < 0) return;
  col = n % cols;
  row = n / cols;
  int32_t colour = 0, fill = f_solid;
  std::string name;
  qcoLibrary().getQuickColour(n, colour, fill, name);
  current = colour;
  currentFillStyle = fill;
  lastName = name;
  redraw();
}

void TquickColours::doMouseUp(int32_t x, int32_t y) {
  const int32_t n = row * cols + col;
  if (std::abs(x - downx) <= 3 && std::abs(y - downy) <= 3 && cellAt(downx, downy) == n) {
    TcolourLibrary& lib = qcoLibrary();
    int32_t colour = 0, intensity = 100, fill = f_solid;
    std::string name;
    lib.getQuickColour(n, colour, intensity, fill, name);
    TcolourPick pick(nullptr);
    pick.withFillstyle = true;
    pick.setcolour(colour);
    pick.setintensity(intensity);
    pick.fillStyle = fill;
    pick.name = name;
    const bool chosen = onRunChooser && onRunChooser(pick);
    if (chosen && !pick.NoColour() && pick.colour() >= 0) {
      const std::string cleanName = qcoCleanName(pick.name);
      std::string value = colourNameFromRGB(pick.colour()) + ":" +
                          std::to_string(pick.intensity()) + ";" + std::to_string(pick.fillStyle);
      if (!cleanName.empty()) value += ";" + cleanName;
      lib.settings().writestring(qcoSection, std::to_string(n), value);
      lib.settings().save();
      if (size_t(n) < names.size()) names[size_t(n)] = cleanName;
      // The colour the cell shows: the base colour with its intensity.
      current = pick.fadedColour();
      currentFillStyle = pick.fillStyle;
      lastName = cleanName;
      redraw();
    }
  }
  if (onChanged) onChanged(this);
}

void TquickColours::doMouseMove(int32_t x, int32_t y) {
  const int32_t n = cellAt(x, y);
  if (n >= 0 && size_t(n) < names.size() && !names[size_t(n)].empty())
    SetHint(names[size_t(n)]);
  else
    SetHint("");
}

void TquickColours::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  doMouseDown(x, y);
}

void TquickColours::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  doMouseUp(x, y);
}

bool TquickColours::runDialog(TcolourPick& pick) {
  return pick.execute(this);
}

void TquickColours::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  doMouseMove(x, y);
}

void TquickColours::Paint(Tcanvas& c) {
  if (bm->Width() != Width() || bm->Height() != Height()) redraw();
  c.Draw(0, 0, *bm);
}

} // namespace korvane
