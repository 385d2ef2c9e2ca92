#pragma once
// The terrain shading model (Tslope): one node per pixel of a map view
// holding the ground's height, slope, bearing, curvature across the slope
// and the plane of the facet that answered, asked of a height source through
// events; the user's shading settings (section "terraform" of the program
// settings, or a ".terstyle" file's section "slope"); and the passes that
// paint shaded relief from the model into the view's bitmap: altitude
// colours or a plain background, slope shading, contours, catchment traces
// and ridges and troughs.
//
// The model never reads terrain itself. For each request it stores the
// world point in pendingx/pendingy and fires onNeedZ or onNeedZplus; the
// handler answers in pendingz (and pendingSlope, pendingBearing, and the
// plane of its facet in pendingA/B/C for onNeedZplus; pendingValid false
// where it has no ground). A handler that names no plane leaves the model to
// lay one through the slope and bearing of its answer.
//
// A source that answers many points at once binds onNeedRun instead: the
// model hands it a run of points (a row of the view, then the row's
// curvature probes) and it fills an answer for each, as the events would.
//
// setView builds the whole model. Draw builds only what its passes read:
// the heights for the altitude colours, the slopes and bearings for the
// shading and the traces, and the whole model (planes and curvatures too)
// for the contours; a field it did not build reads as 0 (node and the
// measures). For an equal view Draw keeps a model that holds what its
// passes read, and otherwise builds it again with what it held and what
// they read.
//
// A model larger than memoryLimit bytes is never built: setView fails with
// a message and Draw leaves the bitmap as it was. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/r_object.h"
#include "graphics/r_view.h"

namespace korvane {

class TZQini;
class TcntBuf;

// Kinds of terrain shading.
constexpr int32_t terrain_altitude = 1001, terrain_slope = 1002, terrain_slopebear = 1003,
                  terrain_bear = 1004, terrain_slope2 = 1005;

struct pixRec {
  double z = 0;               // height, metres
  double slope = 0;           // radians
  double bearing = 0;         // radians, clockwise from grid north
  double curve = 0;           // curvature across the slope; positive on convex ground
  double A = 0, B = 0, C = 0; // plane of the answering facet
  bool valid = false;
};

struct bandrec {
  double min = 0, max = 0;
  int32_t mincolour = 0, maxcolour = 0;
};

// A run of points for a source to answer (see onNeedRun). For each i below
// n the handler sets z[i] and valid[i] (0 where it has no ground); with
// `plus` also slope[i], bearing[i] and its facet's plane a/b/c[i] (all
// three left 0: no facet named). Answers come filled as the events' pending
// fields start: 0, and valid 1; a probe's z holds the node's height. With
// heightsOnly (only with plus) the model reads only z and valid, and
// without bearings it reads no bearing (nor plane): a handler may leave
// what is not read, but answers the heights and the ground of a plus run.
struct TslopeRun {
  int32_t n = 0;
  bool plus = false;
  bool heightsOnly = false;
  bool bearings = true;
  const double* x = nullptr;
  const double* y = nullptr;
  double* z = nullptr;
  double* slope = nullptr;
  double* bearing = nullptr;
  double* a = nullptr;
  double* b = nullptr;
  double* c = nullptr;
  uint8_t* valid = nullptr;
};

class Tslope : public TzqObject {
public:
  static constexpr int64_t defaultMemoryLimit = int64_t(1) << 30; // 1 GB
  // The settings keys in the order they are read and in the order they are written.
  static const std::vector<std::string>& loadOrder();
  static const std::vector<std::string>& saveOrder();

  Tslope();
  ~Tslope() override;
  const char* moduleName() const override { return "r_slope"; }

  void LoadDefault();
  // Defaults, then the 26 keys of the section; a missing key keeps its
  // default. The memory limit is not among them.
  void loadfromIni(TZQini& ini, const std::string& section);
  // The memory limit from a key "model memory limit MB" of the program's
  // settings, when present (it is not written back; style files never set it).
  void loadLimit(TZQini& ini, const std::string& section);
  void saveToIni(TZQini& ini, const std::string& section) const;
  void initcolours();
  // Builds the whole model for the view unless one was built for an equal
  // view (also by Draw, holding only what its passes read). False (the model emptied, the cause in
  // err()) when the view has no pixels or its model would need more than memoryLimit bytes.
  bool setView(Tview& view);
  Tview* view() const { return fview; }
  // Lets go of the view before it is freed; the model stays for an equal view.
  void forgetView() { fview = nullptr; }
  // Bytes a model of w x h pixels needs.
  static int64_t modelBytes(int64_t w, int64_t h);

  double Curvature(double x, double y) const;
  double Altitude(double x, double y) const;
  double Slope(double x, double y) const;
  double Bearing(double x, double y) const;
  void getcolour(double z, uint8_t& r, uint8_t& g, uint8_t& b) const;
  // The passes into the view's bitmap; false (bitmap untouched, cause in
  // err()) when the model cannot be built or the view has no 24- or 32-bit
  // bitmap.
  bool Draw(Tview& view);
  // Makes the altitude grain repeat: the same seed gives the same picture.
  void seedGrain(uint64_t seed) { grain = seed; }

  int32_t width() const { return wid; }
  int32_t height() const { return hei; }
  // Node [column][row]; none outside the model.
  std::optional<pixRec> node(int32_t c, int32_t r) const;
  const bandrec& getband(int32_t i) const { return band[size_t(i)]; }
  // Builds of the model so far.
  int32_t builds() const { return fbuilds; }

  TNotifyEvent onNeedZ, onNeedZplus;
  std::function<void(TslopeRun&)> onNeedRun; // when bound, used instead of the two events
  // A source whose runs may be answered at once on several threads binds
  // onNeedBandRun as well, with runBands above 1: a build of heights or
  // slopes alone (the altitude colours, the slope shading) then splits the
  // view's rows in up to runBands bands, each built on a thread of its own,
  // and hands each band's runs, one at a time, to onNeedBandRun with the
  // band's number (0 to runBands - 1). The model is the same either way.
  std::function<void(TslopeRun&, int32_t band)> onNeedBandRun;
  int32_t runBands = 0;
  double pendingx = 0, pendingy = 0;
  double pendingz = 0, pendingSlope = 0, pendingBearing = 0;
  double pendingA = 0, pendingB = 0, pendingC = 0; // plane of the answering facet
  bool pendingValid = true;                        // cleared by a handler that has no height there

  double maxslope = 0.6981317007977318; // 40 degrees
  double emphasisBear = 0.5;
  double emphasisSlope = 0.5;
  double emphasisTint = 100.0;
  bool withalt = true;
  bool withSlope = true;
  bool withSlopePlus = true;
  bool withContours = true;
  bool withDirection = true;
  bool withForce = false;
  bool withBackground = true;
  uint32_t altPercent = 30;
  uint32_t contourPercent = 35;
  uint32_t slopePercent = 30;
  uint32_t directionPercent = 12;
  uint32_t contourSpacing = 5;
  int32_t contour = 0;
  int32_t slopeColour = 0;
  int32_t mMinus100 = 0, mMinus10 = 0, mMinus0 = 0, m0 = 0, m150 = 0, m300 = 0, m450 = 0, m1000 = 0,
          m1500 = 0;
  int32_t backColour = 0;
  uint32_t forcePercent = 60;
  double forceSpacingMM = 1.0;
  double forceMinSlope = 1.0;
  uint32_t forceLimit = 20;
  double curvatureRadius = 5.0;
  int64_t memoryLimit = defaultMemoryLimit;

  // The passes, on the bitmap of the view the model was last built for.
  struct Tpix;
  void ApplyAltitude(Tpix& bm, int32_t opacity);
  void ApplyShade(Tpix& bm, int32_t kind, int32_t opacity, const TcntBuf* mask);
  void ApplyContours(Tpix& bm, double spacing, int32_t opacity);
  void ApplyDirection(Tpix& bm, double spacing, int32_t opacity);
  void ApplyRidges(Tpix& bm, double spacing, int32_t opacity) {
    doApplyRidges(bm, spacing, opacity, true);
  }
  void ApplyTroughs(Tpix& bm, double spacing, int32_t opacity) {
    doApplyRidges(bm, spacing, opacity, false);
  }

  // The ridge or trough counters as the last pass left them, and their
  // painting into the view's bitmap: a pixel crossed by fewer than two
  // traces stays, from forceLimit / 5 + 5 crossings on it takes the opacity.
  TcntBuf& counters() { return *cntBuf; }
  void paintRidges(Tview& view, int32_t opacity, bool up);

private:
  void paintCounts(Tpix& bm, int32_t opacity, bool up);
  void doApplyRidges(Tpix& bm, double spacing, int32_t opacity, bool up);
  // Walks n traces (at most kLanes) side by side from their starts (x[i],
  // y[i]), each into its `steps` points from pts + i * steps, their number
  // into count[i]; a trace is drawn with two points or more.
  // With shortCount, each lane also takes the shorter walk of the same
  // start that a trace of `shortSteps` steps, ending where there is no
  // slope, takes; its points are the first shortCount[i] of the trace's
  // block, which holds the longer of the two walks.
  static constexpr int32_t kLanes = 64;
  void traces(const double* x, const double* y, int32_t n, double step, int32_t steps, bool up,
              bool ridge, TPoint* pts, int32_t* count, int32_t shortSteps = 0,
              int32_t* shortCount = nullptr);
  // Every trace from the lattice of `spacing` (each seed moved a third of it
  // by the phase), handed to draw tile by tile of the lattice (the order is
  // not the seeds': draw must not depend on it); false as seeds. draw takes
  // the points, their number and, with shortSteps above 0, the number of
  // the first of them that the short walk of traces takes.
  template <class D>
  bool eachTrace(double spacing, double phase, double step, int32_t steps, bool up, bool ridge,
                 int32_t shortSteps, D&& draw);
  // The direction and trough passes of Draw from one walk of their traces.
  void directionAndTroughs(Tpix& bm, int32_t directionOpacity, int32_t troughOpacity);
  // The direction pass's shading through its mask.
  void shadeDirection(Tpix& bm, int32_t opacity);
  // Visits every seed of the lattice of `spacing` over the view; false when
  // the lattice would hold far more seeds than the view has pixels.
  template <class F> bool seeds(double spacing, F&& visit) const;
  double measure(double x, double y, int32_t which) const;
  void freeModel();
  // Answers a run through onNeedRun, or point by point through the events.
  void answerRun(TslopeRun& run);
  bool fail(const std::string& text);
  // What a build holds besides the validity: the heights, the slopes, the
  // bearings, the traces' floats, or all of the model.
  static constexpr uint32_t kHoldZ = 1, kHoldSlope = 2, kHoldBearing = 4, kHoldTraces = 8,
                            kHoldAll = 31;
  // Builds the model for the view with at least `holds`, unless the model
  // built for an equal view holds them already.
  bool build(Tview& view, uint32_t holds);
  // The nodes of row r of a model without planes and curvatures.
  // (band: the onNeedBandRun band answering the row's run; -1 answerRun)
  void buildLeanRow(int32_t r, const double* px, const double* py, double* pz, double* ps,
                    double* pb, double* pa, double* pB, double* pC, uint8_t* ok, int32_t band = -1);
  // The lean build's rows with runs in bands of rows on threads at once.
  void buildLeanBands(const double (&affine)[6], int32_t bands);

  Tview* fview = nullptr;
  std::unique_ptr<TcntBuf> mono;
  int32_t wid = 0, hei = 0;
  ViewRec vr;
  std::unique_ptr<TcntBuf> cntBuf;
  // The model, a plane of each field of the nodes: node [c][r] at r * wid + c.
  struct Tplanes {
    double *z = nullptr, *slope = nullptr, *bearing = nullptr, *curve = nullptr;
    double *A = nullptr, *B = nullptr, *C = nullptr;
    uint8_t* valid = nullptr;
  } fp;
  // Each plane's memory, kept from build to build: z, slope, bearing,
  // curve, A, B, C, the traces' floats, the validity bytes.
  static constexpr int32_t kStores = 9;
  std::unique_ptr<double[]> fstore[kStores];
  size_t fcap = 0;      // nodes each store has room for
  size_t fnodes = 0;    // nodes of the model; 0: none built
  uint32_t fhas = 0;    // what the model holds (kHold...)
  float* fsb = nullptr; // slope and bearing of each node, in the same order
  std::vector<bandrec> band;
  uint64_t grain = 0; // state of the altitude grain's generator
  // The view's world-to-pixel map, affine: u = u0 + ux (x - cx) + uy (y - cy).
  struct Taffine {
    double cx = 0, cy = 0, u0 = 0, v0 = 0, ux = 0, uy = 0, vx = 0, vy = 0;
  } faff;
  void setAffine(const Tview& view);
  // Slope and bearing at a world point together (as Slope and Bearing).
  void measureSB(double x, double y, double& s, double& b) const;
  // The same, the point's place (u, v) in pixels given.
  void measureSBat(double x, double y, double u, double v, double& s, double& b) const;
  // splitmix64: uniform in [0, 1) from the top 53 bits.
  static double grainStep(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return double(z >> 11) * (1.0 / 9007199254740992.0);
  }
  int32_t fbuilds = 0;
};

// The process-wide model; none until made at start or by the options.
extern std::unique_ptr<Tslope> slope;

} // namespace korvane
