#pragma once
// Colour ranges of the older style engine: an ordered list of bands, each
// starting at a value, that maps a number (a terrain height, say) to a
// colour, a size or a style name, or a text value to a style name. A range
// reads and writes itself as a definition text of "key=value" lines with
// one "band N=" line per band ("mincolour=red:50,minsize=2.5,mode=use max,
// min=0.5"); numbers are written and read with "." whatever the locale.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terrain/r_gridRender.h"

namespace korvane {
class Tcanvas;
class Tgradient;
} // namespace korvane

namespace korvane::r_style {

class Tstyledef;
class Tstylesetrec;

// One band.
class Tbandrec {
public:
  int32_t minColour = 0, minIntensity = 0; // the colour at the band's start
  int32_t maxColour = 0, maxIntensity = 0; // the colour at its end
  int32_t mode = 0;                        // 0 solid, 1 use max, 2 use next min
  double min = 0;                          // where the band starts
  double minsize = 5, maxsize = 5;         // millimetres
  std::string strValue;                    // text value of a text range
  std::string caption;                     // legend caption
  std::string stylename;                   // style in the range's set
  int32_t y = 0;

  // "mincolour=...,minsize=...,maxcolour=...": items written only where
  // they differ from what reading assumes. A caption or text value holding
  // a comma, a double quote or outer blanks is written in double quotes,
  // with "%" as %25 and a double quote as %22; the style always is.
  std::string getdef() const;
  // Intensities 100, mode 0 and style "default" first; others kept.
  void setdef(const std::string& text);
};

class TcolourRange : public TvalueColour {
public:
  TcolourRange();
  ~TcolourRange() override;
  TcolourRange(const TcolourRange&) = delete;
  TcolourRange& operator=(const TcolourRange&) = delete;

  std::string fType = "colour"; // "colour", or the styles' type: "fill", "line", "point"
  std::vector<std::unique_ptr<Tbandrec>> bands; // in order of min, lowest first
  std::unique_ptr<Tgradient> grad;              // made when a band is first drawn
  std::unique_ptr<Tstyledef> sd;                // work definition of style bands
  Tstylesetrec* ssr = nullptr;                  // the set the bands' styles are in
  double topvalue = 100;                        // where the last band ends
  double snap = 5;
  bool asStrings = false; // bands selected by text value
  bool grayscale = false; // getColour gives greys
  bool withcontours = true, withseacontour = false;
  std::string contourColour = "172,113,106";
  bool withedges = false;
  double contourspacing = 50, singlecontour = -9999;
  int32_t units = 0, slopemin = 3, slopemax = 25, altPercent = 40, slopePercent = 20,
          bearPercent = 20;
  bool hidden = false;
  std::string name;
  std::string allOtherStr; // caption of text values matching no band
  int32_t defaultcolour = 0, defaultintensity = 30;
  std::string defaultstyle = "default";
  std::string legTitle, legUserUnits;
  double legWidth = 80, legHeight = 80, legMargin = 6, legColWidth = 30; // millimetres
  std::string legTitleFont, legTitleFontColour = "black", Legbackcolour = "none";
  bool legTitleBold = false, legTitleItalic = false, legTitleUnderline = false;
  double legTitleFontSize = 4;
  std::string legFont, legFontColour = "black";
  bool legBold = false, legItalic = false, legUnderline = false;
  double legFontSize = 3;
  bool LegTerrain = false;
  int32_t LegUnits = 0;

  void clear();
  int32_t getcount() const { return int32_t(bands.size()); }
  // The band at a position; none outside the list.
  Tbandrec* getItem(int32_t index) const;
  // The first and the last band's start; 0 with no bands.
  double getmin() const;
  double getmax() const;
  // Reads "range type=" and the text: the range is cleared to one band.
  void setType(const std::string& type);
  int32_t add();
  // Splits the band at the index in two; nothing outside the list.
  void insert(int32_t index);
  void delete_(int32_t index);
  void swap(int32_t a, int32_t b);

  // White with no bands. A band of no width gives its end colour.
  int32_t getColour(double value) const;
  int32_t colourOf(double z) const override { return getColour(z); }
  // 1.0 with no bands. A band of no width gives its end size.
  double getSize(double value) const;
  std::string getStyle(double value) const;
  std::string getStrStyle(const std::string& text) const;

  // One colour gives one band at min.
  void initRange(const std::vector<int32_t>& colours, double min, double max, int32_t mode);
  void TerrainColours(double maxz);
  void UKterraincolours();
  void DataSurface(double minz, double maxz);

  std::string getdef() const;
  void setdef(const std::string& text);

  // The swatch of a band in a pixel rectangle. A colour range gives its
  // tinted start colour, or a vertical gradient up to its end colour (mode
  // 1) or the next band's start colour (mode 2); a style range the patch of
  // the band's style (found in ssr by name and type), a point band of two
  // ends as two halves with an arrow. Index -1 is the row of text values
  // that match no band. An index outside the bands, or a colour of none,
  // draws nothing.
  void DrawBand(Tcanvas& canvas, int32_t index, const TRect& r, double ppmm);
  // The legend, legWidth by legHeight millimetres, its top-left corner at
  // (left, top): title, a bar of swatches, value and band captions, ticks;
  // shaped as a terrain section with LegTerrain.
  void DrawLegend(Tcanvas& canvas, int32_t left, int32_t top, double ppmm);
  // The caption the legend gives band n ("0...9", "< 2.5", ">= 2.5", its own
  // caption, with legUserUnits), and the value caption of v (a terrain
  // legend's 0 is "Sea level", others in the altitude unit).
  std::string legendBandCaption(int32_t n) const;
  std::string legendValueCaption(double v) const;

private:
  void drawStyleBand(Tcanvas& canvas, int32_t index, TRect r, double ppmm);
  void drawBar(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double ppmm);
  // Band i and the fraction along it for a value strictly inside the range.
  void bandAt(double value, int32_t& i, double& u, bool useMaxBefore) const;
};

} // namespace korvane::r_style
