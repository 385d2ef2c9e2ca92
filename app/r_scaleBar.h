#pragma once
// The scale bar's scale arithmetic: the neat-scale rows its quick menu offers
// around the current scale (with the row at which the menu opens) and the
// scale its slider proposes. The owner-drawn bar itself builds on these.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// One menu row of a scale: caption "1: " and the scale with thousands
// separators, id the scale rounded to a whole number.
struct TscaleRow {
  std::string caption;
  int64_t id = 0;
};

// The neat scales 1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9 times
// each power of ten up to 10,000,000,000 that lie within scale / 5 and
// scale x 5. `rowsBefore` is the number of menu rows above them; `topy`
// becomes the menu row index of the first neat scale not below `scale`
// (-1 when there is none).
std::vector<TscaleRow> scaleBarNeatRows(double scale, int32_t rowsBefore, int32_t& topy);

// The neat scale the slider proposes at `fraction` (0 left end, 1 right
// end, clamped) of its width: logarithmic from scale / 25 to scale x 25.
// 0 for a scale that is not positive.
double scaleBarProposal(double scale, double fraction);

} // namespace korvane

// ---------------------------------------------------------------------------
// The scale bar control of the Map tab: a coordinate band at the top, the
// current scale with a small graphic bar, a slider over that bar proposing a
// scale on a logarithmic range (applied by a click), and a hot zone at the
// right end whose hover opens a quick menu of go-to commands and neat scales.

#include <functional>
#include <memory>
#include <utility>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tbitmap;
class TgobArray;
class TmenuItem3;
class TquickMenu;
class Ttimer;
class Tview;

// Go-to rows have ids 1,000,000,000 + the navigation command, so they never
// collide with scale rows (whose id is the scale).
constexpr int64_t scaleGotoBase = 1000000000;

// What the go-to rows depend on; the Map tab gathers it when the menu opens.
struct TscaleMenuFacts {
  struct Gazetteer {
    std::string name;
    std::vector<std::pair<std::string, std::string>> places; // name, stored value
  };
  bool asLL = false;            // latitude/longitude mode: no scale rows
  bool moreThanOneView = false; // the view history holds more than one view
  bool w3wOffered = false;      // a what3words key is stored
  bool liveHasObjects = false;
  bool searchableVectors = false;                          // the stack holds searchable vectors
  std::vector<std::pair<int32_t, std::string>> searchable; // layer position, name
  std::vector<std::string> layers;                         // every layer's name, stack order
  bool markersVisible = false;
  TgobArray* markers = nullptr; // the marker set the go-to searches; borrowed
  std::vector<std::pair<std::string, std::string>> projectGaz; // name, stored value
  std::vector<Gazetteer> sysGaz;
};

// Appends the go-to rows for `f` to `root`.
void scaleBarGotoRows(TmenuItem3& root, const TscaleMenuFacts& f);

constexpr int32_t sbHit_none = 0, sbHit_menu = 1, sbHit_slider = 2;

class TscalePanel : public TZQcontrol {
public:
  explicit TscalePanel(Tcontrol* owner = nullptr);
  ~TscalePanel() override;
  const char* ClassName() const override { return "TscalePanel"; }
  const char* moduleName() const override { return "r_scaleBar"; }

  bool asLatLong() const { return fasLL; }
  void setAsLL(bool on);
  // Redraws the coordinate band with `text`, or with the map centre when empty.
  void setCoord(const std::string& text);
  // The band's text: the text set, or "map centre: " and the centre's coordinate.
  std::string bandText() const;
  void Paint(Tcanvas& canvas) override;

  void doMouseMove(int32_t px, int32_t py);
  void doMouseUp();
  void doLeave();
  // A hover tick: the menu or the slider's proposal once the pointer rested.
  void doTimer();
  // Runs a chosen menu row: a scale, or a go-to command 10 ms later.
  void doMenu(TmenuItem3* item);
  void doLeaveMenu();
  // Clears `root`, adds the go-to rows, and the neat-scale rows outside
  // latitude/longitude mode (setting topy).
  void InitMenu(TmenuItem3& root);

  // Borrowed by the bar; set by the Map tab.
  Tview* view = nullptr;
  // The layers' latitude/longitude flag; false when unset.
  std::function<bool()> isLL;
  // The map centre's coordinate text in the current mode; empty when unset.
  std::function<std::string(bool asLL)> centreText;
  // Fills the facts the go-to rows depend on.
  std::function<void(TscaleMenuFacts&)> onFacts;
  // The project's gazetteer handed to the navigation manager; borrowed.
  TStrings* projectGaz = nullptr;
  std::function<void(TscalePanel&)> onNeedRedraw;  // the map is to be redrawn
  std::function<void(TscalePanel&)> onUpdatescale; // the side bar shows the new scale

  std::unique_ptr<Ttimer> timer;
  TRect box{}, slideBox{}, slideHitBox{};
  double slidescale = 0;
  std::string coordText; // the cursor's coordinate text; empty shows the map centre
  int32_t topy = -1;
  int32_t defaultTop = 0;
  int32_t lastx = -1, lasty = -1, x = -1, y = -1;
  int32_t hit = sbHit_none;
  int32_t operation = 0;
  std::unique_ptr<TmenuItem3> root;
  TquickMenu* qm = nullptr;

protected:
  void MouseMove(TShiftState shift, int32_t px, int32_t py) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t px, int32_t py) override;
  void MouseLeave() override;

private:
  void stopTimer();
  void startTimer();
  void paintBand(Tcanvas& canvas);
  double currentScale() const;
  bool fasLL = false;
  std::unique_ptr<Ttimer> delayTimer;
  std::unique_ptr<Tbitmap> slidebm; // the slider wedge at twice its size
  std::string pendingCaption;
};

} // namespace korvane
