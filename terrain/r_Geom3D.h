#pragma once
// Smooth heights between the nodes of a regular grid. TgridGeom2 gives
// bicubic Catmull-Rom heights (optionally averaged with the same curves on
// the grid's two diagonal lattices) and flat facet heights; TgridGeom3 makes
// every cell a Coons patch of four Bezier edge curves (TgridEdge). Neither
// holds the grid: both ask their owner for node heights through a callback.
// Positions are in cell units: col = (x - left) / cell, row = (y - bottom) /
// cell; the integer part (truncated toward zero) names the cell.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/r_types.h"

namespace korvane {

class TplaneMin;

class TgridGeom2 {
public:
  // The callback reads node (col, row) and stores its height in requestedZ.
  using TwantZ = std::function<void(TgridGeom2* sender)>;
  // Reads `rows` (1 to 4) rows of four nodes from (col, row) at once: z[i][j]
  // is node (col + i, row + j). Used, where set, for the cells of fixedNodes.
  using TwantWindow =
      std::function<void(int32_t col, int32_t row, int32_t rows, double (&z)[4][4])>;
  // Reads a block of `rows` rows of `cols` nodes from (col, row) at once:
  // z[j * stride + i] is node (col + i, row + j). Used, where set, by the
  // runs of fixedNodes.
  using TwantBlock = std::function<void(int32_t col, int32_t cols, int32_t row, int32_t rows,
                                        double* z, int32_t stride)>;
  TgridGeom2(double cell, TwantZ onWantZ);
  TgridGeom2(double xcell, double ycell, TwantZ onWantZ);
  ~TgridGeom2();
  TgridGeom2(const TgridGeom2&) = delete;
  TgridGeom2& operator=(const TgridGeom2&) = delete;

  // The curved height at (col, row); 0 inside a cell whose four corners are 0.
  double getCurvedZ(double col, double row);
  // The same, with the slope and bearing (radians) of the plane through the
  // curved heights at (col - 0.001, row), (col, row) and (col, row + 0.001);
  // the bearing is the direction in which the surface falls.
  double getCurvedZ(double col, double row, double& slope, double& bearing);
  // The height on the cell's two flat triangles (split along the diagonal
  // from (c, r + 1) to (c + 1, r)).
  double facetZ(double col, double row);
  // getCurvedZ at n places, with slope (not null) the three-point form:
  // each answer the same to the bit as its own call; bearing may be null
  // with slope for the slopes alone. The
  // places of a slope run that share a row read each column of nodes once
  // for the stretch; nearby places without slopes read their band of cells
  // at once.
  void curvedRun(int32_t n, const double* col, const double* row, double* z,
                 double* slope = nullptr, double* bearing = nullptr);
  // curvedRun's slope planes short of their angles: the heights into z, and
  // for each place the length of its plane normal's level part (rise) and
  // the normal's upright part (up), to the bit as curvedRun finds them; its
  // slope is the right angle less the arc tangent of up over rise
  // (arcTanClassic), taken as 0 below 1e-6. False, with nothing written,
  // unless the nodes are fixed and the surface is not smoothed.
  bool curvedPlanes(int32_t n, const double* col, const double* row, double* z, double* rise,
                    double* up);

  double z[4][4] = {};  // axis nodes [column offset][row offset]; kept cells hold their own
  double z2[4][4] = {}; // the odd lattice's patch, [along (1,1)][along (-1,1)]
  double z3[4][4] = {}; // the even lattice's patch
  std::unique_ptr<TplaneMin> pl;                           // working plane for slope and bearing
  double xcell = 1, ycell = 1;                             // cell width and height in map units
  double angleX = 0, angleY = 0, angleX3 = 0, angleY3 = 0; // positions in the diamonds
  TwantZ fonWantZ;
  bool isZero = false;                          // the current cell's four corners are 0
  int32_t fcol = -1, frow = -1;                 // the cell held in z; -1 when none
  int32_t fcol2 = INT32_MIN, frow2 = INT32_MIN; // anchor of z2; none at creation
  int32_t fcol3 = INT32_MIN, frow3 = INT32_MIN; // anchor of z3
  int32_t col = 0, row = 0;                     // the node asked for
  double requestedZ = 0;                        // the callback's answer
  bool smoothen = false;                        // average with the two diagonal lattices
  // The callback reads nodes that never change: recent cells are kept with
  // their nodes, and a cell east or north of a kept one takes the twelve
  // nodes the two share and asks only for four.
  bool fixedNodes = false;
  // getCurvedZ takes the cell holding a position west or south of node
  // (0, 0) (floor), where otherwise the cell of the truncation, as the runs
  // do: a tile grid answering to its box's edge there.
  bool floorCells = false;
  TwantWindow fonWantWindow;
  TwantBlock fonWantBlock;
  // Nodes the callback would give, read in place instead: node (c, r), c
  // below cols and r below rows, is nodes[r * stride + c] unless that is
  // askFor (then the callback answers). None while nodes is null; the owner
  // keeps the nodes while it is set.
  struct Theld {
    const double* nodes = nullptr;
    int32_t cols = 0, rows = 0;
    size_t stride = 0;
    double askFor = std::numeric_limits<double>::quiet_NaN();
  } held;
  // Keeps cells for rows of n cells (at least 8, at most 4096): a pass along
  // a row of points finds the row below's cells still kept.
  void keepColumns(int32_t n);

private:
  struct Tkept; // a kept cell: its nodes and the terms of its curves along columns
  Tkept* keptCell(int32_t c, int32_t r);
  const Tkept* enterKept(int32_t c, int32_t r);
  const Tkept& keptOrEntered(int32_t c, int32_t r);
  double keptHeight(double cf, double rf);
  std::unique_ptr<Tkept[]> fkept;
  uint32_t fkeptColumns = 8;
  const Tkept* fcurKept = nullptr; // the current cell's, with fixedNodes
  double want(int32_t c, int32_t r);
  // The smoothed surface in a cell is a sum of three bicubic patches, each
  // linear in the nodes: for a place (fx, fy) in it, one weight for each
  // node of the eight by eight around the cell (nodes (c - 3 + i, r - 3 + j)
  // at w[j][i]). A row of places shares its fy and mostly a few fx, so the
  // weights of recent places are kept, a slot for each pair of bits.
  struct Tstencil {
    uint64_t fx = ~uint64_t(0), fy = ~uint64_t(0);
    double w[8][8];
  };
  static constexpr uint32_t kStencils = 16;
  std::unique_ptr<Tstencil[]> fstencils;
  const Tstencil& stencil(double fx, double fy);
  void makeStencil(Tstencil& k, double fx, double fy);
  // The smoothed height at (fx, fy) of cell (c, r) from its weights: false
  // where a node of the eight by eight is not a finite number (the patches
  // then add them up one by one).
  bool smoothedByWeights(int32_t c, int32_t r, double fx, double fy, double& h);
  // getCurvedZ at (colf, rowf) and (colf, rowf2), found at once where both
  // lie in one cell whose nodes are read in place and have a number: false,
  // the two heights unknown, otherwise.
  bool smoothedPair(double colf, double rowf, double rowf2, double& z1, double& z2);
  // The eight by eight nodes of the last two cells read, where not read in
  // place.
  double fwindow[2][8][8] = {};
  int32_t fwinC[2] = {INT32_MIN, INT32_MIN}, fwinR[2] = {INT32_MIN, INT32_MIN};
  int fwinLast = 0; // the one read last
  // The heights and plane normals (a, b, c) of m places (at most
  // kPlaneBatch) for curvedRun's slopes: of the smoothed surface, or of
  // fixedNodes without smoothing.
  static constexpr int32_t kPlaneBatch = 64;
  void planeBatch(int32_t m, const double* colf, const double* rowf, double* z, double* pa,
                  double* pb, double* pc);
  // The three heights of the slopes of n places on the row rf (not the
  // smoothed surface): false, having read nothing, when their probes above
  // reach the next row of cells or the places span too many columns.
  // Nodes (c0 + i, r0 + j) for i below cols and j below rows (rows at most
  // seven) into nodes[j][i]: through the block callback where set, else four
  // columns of the window callback at a time.
  static constexpr int32_t kBlockColumns = 96;
  void readBlock(int32_t c0, int32_t cols, int32_t r0, int32_t rows,
                 double (*nodes)[kBlockColumns]);
  // The heights of n places (not the smoothed surface) lying within four
  // rows of cells: false, having read nothing, when they spread wider.
  bool bandRun(int32_t n, const double* colf, const double* rowf, double* z);
  bool rowStretch(int32_t n, const double* colf, double rf, double* za, double* zb, double* zc);
  double lattice(double (&p)[4][4], int32_t& pc, int32_t& pr, int32_t ac, int32_t ar, double s,
                 double t);
  bool fhaveFacet = false;
  int32_t ffc = 0, ffr = 0;                  // the cell of the facet corners
  double f00 = 0, f10 = 0, f01 = 0, f11 = 0; // its corner heights
};

// One edge curve of a cell: a cubic Bezier with control abscissas 0, f,
// 1 - f, 1 and control heights z0..z3, its abscissas sampled at fsteps + 1
// points.
class TgridEdge {
public:
  void init(int32_t steps, double z0, double z1, double z2, double z3);
  void setSteps(int32_t n);
  void BezierPt(double u, double& x, double& y) const;
  // The fractional step position of abscissa x (0..fsteps).
  double findU(double x);
  double findTrueZ(double x);
  // The curve's height at x, and the chord's (z0 to z3) in straight.
  double findZ(double x, double& straight);
  int32_t steps() const { return fsteps; }

  std::vector<double> xs; // abscissas of samples evenly along the curve's parameter
  int32_t fsteps = 0;     // at least 1 once initialised
  double z0 = 0, z1 = 0, z2 = 0, z3 = 0;
  double f = 0.42;      // abscissa of the first inner control
  double localU = 0;    // fraction within the step of the last findU
  bool frising = false; // the abscissas of samples 1 to fsteps - 1 never fall
  double ax = 0, bx = 0, cx = 0, ay = 0, by = 0, cy = 0;

private:
  uint64_t fsampledF = ~uint64_t(0); // the bits of the f the abscissas were sampled for
};

class TgridGeom3 {
public:
  // The callback reads node (requestedcol, requestedrow) into requestedZ;
  // -999 marks a node without data.
  using TwantZ = std::function<void(TgridGeom3* sender)>;
  explicit TgridGeom3(TwantZ onWantz);
  ~TgridGeom3();
  TgridGeom3(const TgridGeom3&) = delete;
  TgridGeom3& operator=(const TgridGeom3&) = delete;

  void setsteps(int32_t n); // below 10 becomes 10
  int32_t steps() const { return fsteps; }
  TplaneMin& plane() { return *pl; }
  void init(int32_t col, int32_t row) {
    if (!fhave || col != lastCol || row != lastRow) enter(col, row);
  }
  // The patch height; 0 when every fetched height is 0. `valid` tells
  // whether any fetched height was -999.
  double getZ(double col, double row);
  // The same with slope and bearing (radians, the bearing uphill).
  double getZ(double col, double row, double cellsize, double& slope, double& bearing);
  // The same without the bearing when `bearing` is null.
  double getZ(double col, double row, double cellsize, double& slope, double* bearing);
  // Heights and slopes at the points (us[i], vs[j]) of the current cell
  // (init first), each equal to getZ(us[i], vs[j], cellsize, slope, nullptr):
  // written at j * stride + i, with done set there. A column's (row's)
  // readings of the four edges are taken once for all its points. A point
  // whose slope probes would leave the cell, or that lies just where the
  // probes move back into it, is left to getZ (done 0). With `tangent`,
  // each slope is given as its tangent (rise over run) instead. A point
  // whose height is -999, the mark of no data, is left to getZ too. Gives
  // the number of points done.
  size_t cellSlopes(const double* us, int32_t nu, const double* vs, int32_t nv, double cellsize,
                    double* z, double* slope, uint8_t* done, size_t stride, bool tangent = false);
  // cellSlopes of the points (us[i], vs[j]) of a row of cells at once, every
  // vs in cell row `row`, each point's value to the bit that of init and
  // cellSlopes, the cells' nodes given in rows: nodes[k][c - nodeC0] is node
  // (c, row - 1 + k) for c from nodeC0 below nodeC0 + nodeCols, NaN where the
  // node is to be asked of the supplier (no height, not at hand). A cell
  // whose twelve nodes are not all given, and every point cellSlopes would
  // leave, is left (done 0: done is only ever set). The probes' places of a
  // row of points are kept for the next row of cells. Gives the number of
  // points done.
  size_t rowSlopes(const double* us, int32_t nu, const double* vs, int32_t nv, int32_t row,
                   const double* const (&nodes)[4], int32_t nodeC0, int32_t nodeCols,
                   double cellsize, double* z, double* slope, uint8_t* done, size_t stride,
                   bool tangent);

  double gz[4][4] = {};
  std::unique_ptr<TplaneMin> pl;
  int32_t fsteps = 10;
  TgridEdge topE, leftE, bottomE, rightE;
  TwantZ fonWantz;
  int32_t lastCol = -1, lastRow = -1; // the current cell
  bool allZero = true;
  int32_t requestedcol = 0, requestedrow = 0;
  double requestedZ = 0;
  bool valid = true; // no fetched height of the current cell was -999 (a supplier may clear it)
  // The supplier's nodes do not change until the next setsteps: cells are
  // kept with their edges and their readings across, and a cell entered
  // again (by the next row of pixels through it) fetches nothing. The edges
  // of a kept cell are its own, not topE, leftE, bottomE and rightE.
  bool fixedNodes = false;
  // Cleared when a cell entered since the owner last set it was not valid.
  bool allValid = true;

private:
  bool fhave = false;
  void enter(int32_t col, int32_t row); // makes (col, row) the current cell
  double patch(double ux, double uy);
  struct Tcell;
  Tcell* keptCell(int32_t col, int32_t row);
  std::unique_ptr<Tcell[]> fcells; // kept cells, a slot for each cell position hash
  Tcell* fcur = nullptr;           // the current cell when kept
  // The last few edge readings of the current cell: a row of pixels reads
  // the left and right edges at one height, and a slope reads each
  // position again. Each holds the two opposite edges' heights and chords.
  struct Treading {
    double at, z1, s1, z2, s2;
  };
  static constexpr int32_t kReadings = 4;
  Treading facross[kReadings] = {}, fdown[kReadings] = {};
  int32_t nacross = 0, ndown = 0;
  static const Treading* recall(const Treading* r, int32_t n, double at);
  static void keep(Treading* r, int32_t& n, const Treading& v);
  // cellSlopes' readings of one column (row) of points: its probes' places,
  // their places in the cell and step positions on the edges, the terms of
  // the patch that are the column's (row's) alone, and the places in world
  // units.
  struct TprobeLine {
    bool ok = false, still = false;
    double at[4] = {}, u[4] = {}, step[4] = {}, z[4] = {}, t1[4] = {}, w[4] = {};
    double d[3] = {}; // w[2] - w[3], w[3] - w[1], w[1] - w[2]
  };
  // The lines of the last cell's points across (down), and what they were
  // found for: the points, their cell and the edges' shaping.
  struct TprobeLines {
    std::vector<double> from;
    int32_t cell = INT32_MIN, steps = 0;
    double f = 0;
    std::vector<TprobeLine> lines;
  };
  static constexpr uint32_t kProbeSlots = 128;
  std::unique_ptr<TprobeLines[]> fprobeSlots; // across, then down
  // rowSlopes' probe lines: of the last row of points across (by point),
  // and of the current row's points down.
  TprobeLines frowAcross, frowDown;
  std::vector<int32_t> frowCells; // each point's cell column across
  // the probes' curve parameters (step over steps), four a point
  std::vector<double> frowParams, frowDownParams;
  // the across lines' terms field by field (kRowFields of them, nu each),
  // for four points at a time
  std::vector<double> frowFields;
};

// The Catmull-Rom value between z1 (u 0) and z2 (u 1).
double catmullRom(double z0, double z1, double z2, double z3, double u);

} // namespace korvane
