#pragma once
// The cell grid generator of the Vector section: a regular grid of
// hexagonal, triangular or rectangular polygon cells centred on a point and
// filling a rectangular area (generateCells), and the panel that edits its
// values, previews the grid and saves it as a drawing file or a shapefile
// (TgeneratePanel). The grid is rebuilt after every accepted change.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TcheckBox;
class Tedit;
class TgobArray;
class TsidePopOut;
namespace r_pick {
class TsaveFileButton;
}

// The largest grid made; a larger request makes none.
constexpr double maxGridCells = 1e6;

struct TcellGrid {
  int32_t option = 0; // 0 hexagonal, 1 triangular, 2 rectangular
  double xc = 10000, yc = 10000, wid = 1000, hei = 1000, edge = 100, cellheight = 100, gap = 0;
};

// The number of cells the values give without making them; -1 when a value
// is not finite or a column or row step is not positive (no defined grid).
double cellCount(const TcellGrid& p);
// Empties g and fills it with the grid's cells, rows from the bottom up and
// cells from left to right. False, g left empty and `why` saying why, when
// the grid is not defined or would hold more than maxGridCells cells.
bool generateCells(const TcellGrid& p, TgobArray& g, std::string& why);

class TgeneratePanel : public TZQcontrol {
public:
  explicit TgeneratePanel(Tcontrol* owner);
  ~TgeneratePanel() override;
  const char* ClassName() const override { return "TgeneratePanel"; }
  const char* moduleName() const override { return "r_generatePanel"; }

  void doClick(void* sender);
  // Rebuilds g; repaints when asked.
  void doGenerate(bool repaint);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Writes g to the file (a drawing or, by its name, a shapefile); false with
  // the cause shown when nothing was written.
  bool saveTo(const std::string& filename);

  TsidePopOut* sidePopOut = nullptr;
  std::unique_ptr<TgobArray> g;
  TcellGrid grid;
  std::string status; // the refusal of the last generation, empty when made
  TcheckBox *hexBox = nullptr, *triBox = nullptr, *rectBox = nullptr;
  r_pick::TsaveFileButton* saveBut = nullptr;
  Tedit *xedit = nullptr, *yedit = nullptr, *widEdit = nullptr, *heiEdit = nullptr,
        *edgeEdit = nullptr, *cellHeightEdit = nullptr, *gapedit = nullptr;

protected:
  void Resize() override;
};

} // namespace korvane
