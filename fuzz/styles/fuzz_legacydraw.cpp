// Older styles drawn from arbitrary style lines: the text is read as the
// lines of one line or polygon style, resolved, and its base, side and
// centre lines are drawn along a polyline, or its fill and outside edge into
// a polygon with a hole, at a random scale into a 256 x 256 image, extents
// of a billion pixels included. Drawing stays bounded by the image and
// ends; there is no dialog.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/r_ini.h"
#include "fuzz/common/fuzz_common.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyFillDraw.h"
#include "styles/legacy/r_legacyLineDraw.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"

using namespace korvane;
using namespace korvane::r_style;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 8192) return 0;
  uint32_t scaleBits;
  std::memcpy(&scaleBits, data, 4);
  const std::string text(reinterpret_cast<const char*>(data) + 8, size - 8);
  const bool polygon = (scaleBits >> 16) & 1;
  std::string section = std::string("[styles]\r\n10001.type=") + (polygon ? "polygon" : "line") +
                        "\r\n10001.name=x\r\n";
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    if (end > from) section += "10001." + text.substr(from, end - from) + "\r\n";
    from = end + 1;
  }
  std::unique_ptr<TZQini> ini = TZQini::fromText(section);
  if (!ini) return 0;
  Tstylesetrec set;
  set.loadFromFile(*ini);
  Tstyledef sd;
  if (set.getcount() < 1 || !set.getStyleDef(sd, 0, TStrings{})) return 0;

  // Scale 1 to a billion pixels per unit, from the first bytes.
  const double scale = std::pow(10.0, double(scaleBits % 10));
  const std::vector<TPoint> unit = {{-1, -1}, {1, 1}, {1, -1}, {0, 0}, {0, 0}, {-1, 1}};
  std::vector<TPoint> xy;
  for (const TPoint& p : unit)
    xy.push_back(
        {int32_t(128 + p.x * std::min(scale, 1e9)), int32_t(128 + p.y * std::min(scale, 1e9))});
  TdibSection dib(256, 256, 24);
  Tcanvas canvas(&dib);
  TstyleMan& m = styleman();
  m.roadstatus = int32_t(scaleBits >> 8) % 3;
  if (polygon) {
    // An outer ring and a hole, their box, the clip set to the polygon.
    const double k = std::min(scale, 1e9);
    auto at = [k](double u) { return int32_t(std::clamp(128 + u * k, -2e9, 2e9)); };
    const Tpoints pts{{at(-1), at(-1)},    {at(1), at(-1)},    {at(1), at(1)},
                      {at(-1), at(1)},     {at(-1), at(-1)},   {at(-0.5), at(-0.5)},
                      {at(-0.5), at(0.5)}, {at(0.5), at(0.5)}, {at(0.5), at(-0.5)},
                      {at(-0.5), at(-0.5)}};
    const TiList parts{5, 5};
    const TRect box{at(-1), at(-1), at(1) + 1, at(1) + 1};
    TfillDraw f;
    f.load(&sd);
    Tdc* dc = canvas.Handle();
    const int32_t saved = dc->SaveDC();
    // The clip path cut to the canvas's surroundings, as a caller does.
    Tpoints near;
    TiList nearCounts;
    fillClipRings(pts, parts, {-16, -16, 272, 272}, near, nearCounts);
    dc->BeginPath();
    if (!nearCounts.empty())
      dc->PolyPolygon(near.data(), nearCounts.data(), int32_t(nearCounts.size()));
    dc->EndPath();
    dc->SelectClipPath(RGN_AND);
    f.pa = &pts, f.pp = &parts;
    f.Draw(canvas, box);
    dc->RestoreDC(saved);
    f.DrawPerimeter(canvas, pts, parts, box);
    return 0;
  }
  TSimplelineDraw d;
  if (sd.Line) {
    for (TLineData* l :
         {sd.Line->base.get(), sd.Line->right.get(), sd.Line->left.get(), sd.Line->centre.get()}) {
      if (!l) continue;
      d.load(l);
      d.hasSecondSymbol = sd.Line->hassecondsymbol;
      d.Draw(canvas, xy);
    }
  }
  m.roadstatus = 0;
  return 0;
}
