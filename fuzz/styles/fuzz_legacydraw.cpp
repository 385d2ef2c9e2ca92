// Older styles drawn from arbitrary style lines: the text is read as the
// lines of one line, polygon, point or text style, resolved, and drawn at a
// random scale into a 256 x 256 image, extents of a billion pixels
// included: a line's simple lines and its composite line along a polyline,
// a polygon's fill and outside edge into a polygon with a hole, a point's
// symbol with its caption, panel and callout, a text with its halo; then
// the style's patch and its preview. Drawing stays bounded by the image
// and ends; there is no dialog.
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
#include "styles/legacy/r_legacyCaptionDraw.h"
#include "styles/legacy/r_legacyCompositeLine.h"
#include "styles/legacy/r_legacyFillDraw.h"
#include "styles/legacy/r_legacyLineDraw.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbolDraw.h"
#include "styles/legacy/r_legacyTextDraw.h"

using namespace korvane;
using namespace korvane::r_style;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

namespace {

// The style drawn as a patch, and the preview of its record.
void fuzzLegacyDrawPatch(Tstyledef& sd, Tstylesetrec& set) {
  TstyleMan& m = styleman();
  TdibSection dib(140, 66, 24);
  Tcanvas canvas(&dib);
  m.setStyleDef(&sd);
  m.Patch(canvas, TRect{8, 8, 132, 58}, 4, true, false);
  m.setStyleDef(nullptr);
  if (Tstylerec* sr = set.getrec(0)) sr->getPreview();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 8192) return 0;
  uint32_t scaleBits;
  std::memcpy(&scaleBits, data, 4);
  const std::string text(reinterpret_cast<const char*>(data) + 8, size - 8);
  const int32_t kind = int32_t((scaleBits >> 16) & 3);
  const bool polygon = kind == 1;
  static const char* const kinds[] = {"line", "polygon", "point", "text"};
  std::string section =
      std::string("[styles]\r\n10001.type=") + kinds[kind] + "\r\n10001.name=x\r\n";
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
    fuzzLegacyDrawPatch(sd, set);
    return 0;
  }
  const int32_t k = int32_t(std::min(scale, 1e9));
  if (kind == 2 || kind == 3) {
    m.ppmm = 4;
    m.setStyleDef(&sd);
    const int32_t x = 128 + k / 2, y = 128 - k / 3;
    if (kind == 2) {
      TsymbolDraw& s = m.symbol();
      s.load(sd.Symbol.get());
      s.Draw(canvas, x, y);
      s.Draw(canvas, x, y, 0.6, 0.8);
    } else {
      TtextDraw& t = m.text();
      t.load(sd.Text.get());
      const TRect whole{0, 0, 256, 256};
      t.Draw(canvas, xy, m.PixelWidthD(sd.Text ? sd.Text->height : 2), int32_t(scaleBits >> 20) % 3,
             int32_t(scaleBits >> 22) % 3 * 100, 0.3, "Text", nullptr, &whole, 5, false);
    }
    TcaptionDraw& c = m.caption();
    c.load(sd.cap.get());
    c.setcaption("A caption\r\nof two lines");
    c.panel.arrowType = int32_t(scaleBits >> 24) % 7;
    c.panel.arrowPath = int32_t(scaleBits >> 27) % 7;
    c.draw(canvas, x, y, 128 - k, 128 + k, 3.0, 0, 50);
    m.setStyleDef(nullptr);
    fuzzLegacyDrawPatch(sd, set);
    m.roadstatus = 0;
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
  r_style::TlineDraw& line = m.line();
  line.load(&sd);
  line.Draw(canvas, xy, false);
  line.Draw(canvas, xy, true);
  m.roadstatus = 0;
  fuzzLegacyDrawPatch(sd, set);
  return 0;
}
