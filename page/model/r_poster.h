#pragma once
// Poster sheets: a page larger than the printer's paper printed as a grid of
// sheets (panes), each with trim margins on the poster's outer edges and
// overlaps towards its neighbours, so that the sheets can be cut and pasted
// together. The layout is recomputed from the page and paper sizes each time;
// only the panes' selection for printing lasts across layouts.
//
// Page coordinates: millimetres from the page's bottom-left corner, y up.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// One sheet: its own part of the page (neighbours meet edge to edge) and that
// part grown by half the overlap on every side that has a neighbour.
struct paneRec {
  double left = 0, top = 0, right = 0, bottom = 0;
  double left2 = 0, top2 = 0, right2 = 0, bottom2 = 0;
  bool selected = false, isBottom = false, isRight = false;
  int32_t colnum = 0, rownum = 0;
};

class TposterData {
public:
  TposterData();
  ~TposterData();

  // Lays the sheets out over posterwidth x posterHeight with sheets of
  // maxpagewidthmm x maxpageHeightmm, trim `trim` and overlap `overlap`
  // (halved between neighbours). Panes that existed keep their selection.
  // A trim and overlap that leave no printable part of a sheet, a size that
  // is not a positive finite number, or a layout needing more than
  // kMaxPosterSheets sheets give one sheet over the whole page, and
  // `message` says why (empty otherwise).
  void getDefaults(double trim, double overlap);
  int32_t inPane(double x, double y) const;
  bool getSel(int32_t index) const { return boxes[size_t(index)].selected; }
  void setSel(int32_t index, bool value) { boxes[size_t(index)].selected = value; }
  bool AllSelected() const;
  int32_t getSelCount() const;
  paneRec getItem(int32_t index) const { return boxes[size_t(index)]; }
  void setItem(int32_t index, const paneRec& pane) { boxes[size_t(index)] = pane; }
  void getPane(int32_t col, int32_t row, double& x1, double& y1, double& x2, double& y2) const;
  int32_t count() const { return fcount; }

  static constexpr int32_t kMaxPosterSheets = 1000;

  int32_t fcount = 0;
  std::vector<paneRec> boxes; // row by row from the top: column + row * cols
  int32_t cols = 1, rows = 1;
  double posterwidth = 0, posterHeight = 0; // mm
  double maxpagewidthmm = 210, maxpageHeightmm = 297;
  double overlapmm = 10; // half the overlap between neighbours, mm
  double trimMm = 10;    // mm
  std::string message;   // why the last layout fell back to one sheet; empty: it did not
};

} // namespace korvane
