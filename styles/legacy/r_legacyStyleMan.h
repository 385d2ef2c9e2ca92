#pragma once
// The one manager of the older, text-keyed style engine: its default values,
// the colour-text rules and the fill- and line-type lists built from its word
// tables. It is made once, by whichever user asks first (`styleman()`), and
// freed at exit. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacyVocab.h"

namespace korvane::r_style {

class TsymbolMan;

class TstyleMan {
public:
  TstyleMan();
  ~TstyleMan();
  TstyleMan(const TstyleMan&) = delete;
  TstyleMan& operator=(const TstyleMan&) = delete;

  // ---- defaults a cleared record starts with ----
  double ppmm = 4.0;      // screen pixels per millimetre of the surface drawn
  double currentMp = 1.0; // metres per screen pixel of the map drawn
  double defLineWidth = 0.2, defLineGap = 1.0, defLineDot = 0.5, defLineDash = 2.0; // mm
  int32_t defaultColour = 0xDCFFFF; // "light yellow"
  int32_t defOpacity = 60;          // percent
  std::string defFontName = "Arial";
  std::string defLegendCaption = "Abc";
  double defFontSize = 2.0;         // mm
  double defSymbolSize = 4.0;       // mm
  int32_t defSymbolCode = 1;        // "solid circle"
  double defPointLabelOffset = 8.0; // mm
  int32_t mintextheight = 6;
  int32_t lastcolour = -1; // the colour last picked from the map; -1 none
  int32_t ghostcolour = 0xDCDCDC;
  bool grayscale = false; // colours read from texts turn grey
  std::string currentPolygonStyle = "none", currentLinestyle = "none", currentPointstyle = "none",
              currentTextStyle = "none";
  // Fill names 0..11 and line names 19..27, 29, 30 with their codes.
  std::vector<std::pair<int32_t, std::string>> ffillTypes, flineTypes;

  // ---- colours ----
  // Reads a colour text (grey when `grayscale` is set); always true.
  bool colourFromName(const std::string& text, int32_t& colour, int32_t& tint) const;
  // The colour itself, or at its tint when that is below 100; "none" -1.
  int32_t colourFromName(const std::string& text) const;
  int32_t colourCodeFromName(const std::string& name) const;
  int32_t colourFromCode(int32_t code) const;
  std::string colourNameFromCode(int32_t code) const;
  std::string colourNameFromRGB(int32_t colour) const;
  int32_t colourCodeFromRGB(int32_t colour) const;
  int32_t colourToGray(int32_t colour) const;
  // The 23 names in code order.
  std::vector<std::string> colourList() const;

  TstyleSetMan styleSetMan; // registry of open sets

  // The basic symbols, made on first request.
  TsymbolMan& symbolMan();

  // ---- words (see r_legacyVocab.h) ----
  std::string name(Tvocab family, int32_t code) const { return vocabName(family, code); }
  int32_t code(Tvocab family, const std::string& text) const { return vocabCode(family, text); }

private:
  std::unique_ptr<TsymbolMan> fsymbolMan;
};

// The manager, made on first use (the log records it); freed at exit.
TstyleMan& styleman();
// The manager when one has been made; none before.
TstyleMan* stylemanIfMade();
// How many managers this process has made (one at most).
int32_t stylemanMade();

} // namespace korvane::r_style
