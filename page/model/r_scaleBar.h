#pragma once
// Scale bars and north points of a page: their settings records, read from
// and written to the box's section of the page file, and their drawers.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tcanvas;
class TdibSection;
class Tmapdata;

constexpr int32_t sc_simple = 0, sc_wiggle = 1, sc_bar = 2, sc_twinbar = 3, sc_simplest = 4;

class TscaleData {
public:
  TscaleData();
  virtual ~TscaleData() = default;
  void clear();
  void assign(const TscaleData& source);
  void loadFromList(const TStrings& list);
  void saveToList(TStrings& list) const;

  int32_t version = 0;
  int32_t option = sc_simplest;
  int32_t colour = 0;
  int32_t justify = 0; // 0 left, 2 right, 6 centre
  double max = 5000, step = 1000;
  std::string fontname;
  double fontsizeMM = 1.7;
  bool showNumericScale = true;
  Tmapdata* mapdata = nullptr; // the map whose scale the bar shows; not owned
  bool bold = false, italic = false;
};

// What a bar of a record comes to at one scale and resolution.
struct TscaleLayout {
  bool drawn = false;
  bool feet = false;
  double fs = 0, fm = 0; // step and total length, metres
  int32_t n = 0;         // whole steps (not used by the simplest bar)
  int32_t width = 0;     // bar length, pixels
  std::string stepText, totalText;
};

class TscaleBar : public TscaleData {
public:
  // The lengths a bar of type `choice` takes for the map scale at `ppmm`,
  // within `maxwidth` pixels (below 1: no limit).
  TscaleLayout layout(double scale, double ppmm, int32_t choice, int32_t maxwidth) const;
  // The same within a limit of `limit` metres on the ground (not above 0:
  // no limit).
  TscaleLayout layoutWithin(double scale, double ppmm, int32_t choice, double limit) const;
  // The lengths of a bar in a box `widthmm` wide on the paper: the longest
  // whose bracket and labels ("0" and the total length, in the canvas's
  // font as Draw sets it) lie inside the box. Text widths are measured at
  // one fixed resolution, so the screen, the PDF and images of a page
  // choose the same length whatever their pixels per millimetre.
  TscaleLayout fitLayout(Tcanvas& canvas, double scale, double ppmm, int32_t choice,
                         double widthmm);
  // Draws into the band from (x, y), in the canvas pen's colour. With
  // `widthmm` above 0 (the box's width on the paper) the lengths are
  // fitLayout's, else layout's for `maxwidth` pixels. `drawn` keeps them.
  void Draw(Tcanvas& canvas, double scale, double ppmm, int32_t choice, int32_t x, int32_t y,
            int32_t maxwidth, double widthmm = 0);
  static std::string metricText(double metres);
  static std::string feetText(double feet);

  TscaleLayout drawn; // the lengths and texts of the last Draw; not drawn before one
};

constexpr int32_t n_arrow0 = 0, n_arrow3 = 3, n_arrow4 = 4, n_rose0 = 5, n_rose7 = 12, n_font = 14,
                  n_bmp = 15, n_emf = 16, n_old0 = 17, n_old3 = 20;

class Tnorthdata {
public:
  Tnorthdata();
  virtual ~Tnorthdata();
  void clear();
  void assign(const Tnorthdata& source);
  void loadImage(const std::string& filename);
  void loadFromList(const TStrings& list);
  void saveToList(TStrings& list) const;

  std::unique_ptr<TdibSection> fbm; // the picture; none when empty
  std::vector<uint8_t> meta;        // the metafile picture's bytes; none when empty
  int32_t colour = 0;
  int32_t option = n_arrow0;
  int32_t version = 0;
  double trueNorth = 0; // degrees clockwise from page-up
  double centrex = 0, centrey = 0;
  std::string symbolfont = "Wingdings";
  std::string fontname, northstring, NESWstring;
  std::string filename;
  int32_t ch = 65;
  bool bold = false, italic = false, showTrueNorth = false;
};

class Tnorth : public Tnorthdata {
public:
  void Draw(Tcanvas& canvas, int32_t choice, const TRect& box, double ppmm);

  double ppmm = 0;
  int32_t colour1 = 0, colour2 = 0;

private:
  void drawArrow(Tcanvas& canvas, int32_t choice, const TRect& box);
  void drawRose(Tcanvas& canvas, int32_t choice, const TRect& box);
  void drawOld(Tcanvas& canvas, int32_t choice, const TRect& box);
  void drawSymbol(Tcanvas& canvas, const TRect& box);
  void drawPicture(Tcanvas& canvas, const TRect& box);
};

} // namespace korvane
