#pragma once
// The legend box: the legend of a style set file laid out in as many
// columns as the box holds, each filled from the top, under the set's
// title. Entries and the title are drawn by the style engine's legend
// routines; this module places them and measures a legend's height.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

class Tcanvas;
struct TRect;
class TmicroStyle;
class TmicroLibrary;
class TcustomSymbols;

class TlegendData {
public:
  virtual ~TlegendData() = default;
  void assign(const TlegendData&) {}
};

class Tlegend : public TlegendData {
public:
  explicit Tlegend(TmicroStyle* ms);
  ~Tlegend() override;
  // The legend of the style set file `filename` in `box` (pixels) at `ppmm`
  // output pixels per mm; nothing for an empty name. The file is read afresh
  // and never written back.
  void Draw(Tcanvas& canvas, const TRect& box, double ppmm, const std::string& filename);
  // Lays out and draws the legend of a style set in memory. The set is left
  // as it was: defaults are taken out and auto-updating styles refreshed in
  // a copy.
  void doDraw(Tcanvas& canvas, const TRect& box, double ppmm, TmicroLibrary& library);
  // Pixel height of the legend drawn as one column `widthMM` wide.
  int32_t NaturalHeight(Tcanvas& canvas, double widthMM, double ppmm, TmicroLibrary& library);

  TmicroStyle* fms = nullptr;           // not owned; not used by the drawing
  std::unique_ptr<TmicroStyle> localMs; // the engine over the file last drawn
  std::string fname;
  double scaleForLegend = 10000;             // map scale for ground-metre sizes
  TcustomSymbols* stylesetsymbols = nullptr; // not owned; may be none
  // The last drawing: its column count n and where each entry went.
  struct Tplaced {
    int32_t index = 0, column = 0, x = 0, y = 0;
    bool withLine = false; // the entry was drawn with its separating line
  };
  int32_t columnCount = 0; // 0: nothing drawn
  int32_t titleHeight = 0; // pixels
  std::vector<Tplaced> placed;
};

} // namespace korvane
