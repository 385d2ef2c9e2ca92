#pragma once
// Captions of the older style engine drawn in screen pixels: the caption's
// lines through a text drawer, the panel behind them (rectangular or with
// round corners, turned, translucent, with a drop shadow and a border) and
// a callout towards a tip (bubble tail, line, sharp arrow, blob or ring),
// an optional symbol above the text; and callout arrows on their own. Work
// images under translucent panels and shadows cover only what the canvas's
// clip box shows. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"
#include "styles/legacy/r_legacyLineDraw.h"

namespace korvane {
class Tblend;
class Tcanvas;
class TdibSection;
} // namespace korvane

namespace korvane::r_style {

class TarrowData;
class TcaptionData;
class TpanelData;
class TsymbolDraw;
class TtextDraw;

// The path of a caption's arrow from the label point (x, y) to the tip, by
// path kind (0 straight, 1 and 2 orthogonal, 3 and 4 curved, 5 curved by
// the larger offset, 6 orthogonal about the label's box); angle in radians,
// 0 up the screen, pi/2 right. Other kinds give no points, angle unchanged.
void legacyArrowPath(int32_t tipsize, int32_t x, int32_t y, int32_t tipx, int32_t tipy,
                     int32_t pathType, double labelRotation, const TRect& extent, Tpoints& out,
                     double& arrowangle);

class TrectPanel {
public:
  TrectPanel();
  ~TrectPanel();
  TrectPanel(const TrectPanel&) = delete;
  TrectPanel& operator=(const TrectPanel&) = delete;

  TSimplelineDraw line; // the border, also the callout path
  int32_t colour = 0xFFFFFF, opacity = 60;
  int32_t arrowType = 0; // 0 none, 1 simple, 2 bubble, 3 arrow, 4 sharp arrow, 5 blob, 6 ring
  int32_t arrowPath = 5;
  int32_t backType = 1; // 0 none, 1 rectangular, 2 round cornered
  int32_t vmargin = 0, hmargin = 0, tipsize = 0, shadow = 0; // pixels
  // The outline of the last Draw, and the radius of its round corners.
  Tpoints outline;
  int32_t cornerRadius = 0;

  void clear();
  void load(const TpanelData* panel);
  void Draw(Tcanvas& canvas, const TRect& box, double rotation);
  void Draw(Tcanvas& canvas, const TRect& box, double rotation, const TPoint* tip);

private:
  std::unique_ptr<Tblend> fblend;
  std::unique_ptr<TdibSection> bm, sbm;
};

class TarrowDraw {
public:
  bool curved = false;
  int32_t colour = 0;
  double linewidth = 0.3, size = 2; // millimetres
  int32_t tipType = 4;

  void load(const TarrowData* ad);
  void clear() { load(nullptr); }
  void Draw(Tcanvas& canvas, int32_t tipx, int32_t tipy, int32_t endx, int32_t endy);
  // The polyline whose first point is the tip.
  void Draw(Tcanvas& canvas, const Tpoints& pts);
  void arrowHead(Tcanvas& canvas, int32_t x, int32_t y, int32_t x1, int32_t y1);
};

class TcaptionDraw {
public:
  TcaptionDraw();
  ~TcaptionDraw();
  TcaptionDraw(const TcaptionDraw&) = delete;
  TcaptionDraw& operator=(const TcaptionDraw&) = delete;

  TrectPanel panel;
  std::unique_ptr<TtextDraw> text;
  std::unique_ptr<TsymbolDraw> symbol;
  TarrowDraw arrow;
  int32_t location = 0; // 0 none, 1 horizontal, 2 on the line, 3 above, 4 below, 5 left, 6 right
  int32_t hjustify = 0, vjustify = 0;
  bool justSymbol = false;
  std::vector<std::string> list;

  void setcaption(const std::string& value);
  std::string getcaption() const;
  void load(const TcaptionData* cap);
  TRect draw(Tcanvas& canvas, int32_t xi, int32_t yi);
  TRect draw(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t tipx, int32_t tipy);
  // A tip x of -1000 is no tip; rotation in radians.
  TRect draw(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t tipx, int32_t tipy, double rotation,
             double offsety, double offsetpercent);
  TRect measure(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t tipx, int32_t tipy,
                double rotation, double offsety, double offsetpercent);

private:
  TRect run(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t tipx, int32_t tipy, double rotation,
            double offsety, double offsetpercent, bool measuring);
};

} // namespace korvane::r_style
