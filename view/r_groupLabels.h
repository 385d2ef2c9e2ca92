#pragma once
// Group labels (TgroupLabels): one label per caption in place of the many
// labels of polygons that share it. The caption stands in a white circle,
// or in a split circle whose lower half shows the group's total area in
// hectares, at the label position of the group's largest polygon, with an
// arrow from the circle to the label point of every other member. The live
// overlay uses it for the live layer; the layer rendering for any drawing
// layer with a circle label background.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/r_object.h"
#include "layers/r_styleChoice.h" // the label codes lb_* and backgrounds labelBack_*
#include "layers/r_vecDraw.h"     // the group labeller the layer drawing calls
#include "platform/gdi/gdi_types.h"
#include "styles/r_styleCodes.h" // the arrow types arrow_*

namespace korvane {

class Tcanvas;
class Tgob;
class TgobArray;
class Tview;
class Ttrans;

// The layer drawing knows the group labeller through korvane::TgroupLabels;
// this module's class of the same name implements it.
namespace r_groupLabels {

// One polygon of a group.
struct labelRec {
  double x = 0, y = 0;         // label position: label point plus label offset
  double area = 0;             // square metres
  double seedx = 0, seedy = 0; // label point
  int32_t index = 0;           // slot in the drawing
};

// One group: its members in drawing order.
class TgroupLabel {
public:
  std::vector<labelRec> a;
  double area = 0;          // sum of the members' areas
  int32_t largestIndex = 0; // position in a of the largest member (the earlier on a tie)
};

class TgroupLabels : public TzqObject, public korvane::TgroupLabels {
public:
  TgroupLabels();
  ~TgroupLabels() override;
  const char* moduleName() const override { return "r_groupLabels"; }

  // Frees every group and clears found.
  void clear();
  // Builds the groups of a drawing: its visible polygons and multipolygons
  // with a first label line, grouped by that line ignoring case (one group
  // per polygon with allowDuplicates). The drawing must not change before
  // Draw, which reads the objects by index.
  void setg(TgobArray* value) override;
  TgobArray* g() const { return fg; }
  bool containsGroups() const { return found; }
  int32_t groupCount() const { return int32_t(captions.size()); }
  const std::string& groupCaption(int32_t i) const { return captions[size_t(i)].first; }
  const TgroupLabel& group(int32_t i) const { return *captions[size_t(i)].second; }

  // The label lines of one object under labelOptions (empty without them).
  // Computes the object's label point first when it is unset.
  const TStrings& getCaption(Tgob& gob);

  // Draws every group on the view's bitmap: colour and opacity are those of
  // the circle's background.
  void Draw(Tview& view, double fontHtMM, TColorRef colour, int32_t opacity, int32_t labelType);
  void Draw(Tview& view, int32_t colour, int32_t opacity) override {
    Draw(view, fontMM, TColorRef(colour), opacity, labelType);
  }
  // An arrow of arrowType from (x1, y1) to the tip (x2, y2); nothing for
  // arrow_none, and for 0 or below (no arrow type set).
  void DrawArrow(Tcanvas& canvas, double arrowSize, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // One opaque circle label of font height fontHt pixels centred on (xi, yi).
  void DrawCircle(Tcanvas& canvas, int32_t fontHt, int32_t xi, int32_t yi,
                  const std::string& caption);
  // One opaque split-circle label with the hectares of area (m²) below.
  void DrawSplitCircle(Tcanvas& canvas, int32_t fontHt, int32_t xi, int32_t yi,
                       const std::string& caption, double area);

  // Inherited: labelOptions (the lb_* codes by item id, one per line; not
  // owned), asMetres, allowDuplicates, fontMM (font height, mm or metres
  // with asMetres), labelType, arrowType and found (some group has more than
  // one member; with allowDuplicates: there is a label).
  TgobArray* fg = nullptr; // the drawing grouped, not owned
  // One entry per group: its caption and the owned group, in creation order.
  std::vector<std::pair<std::string, std::unique_ptr<TgroupLabel>>> captions;
  TStrings list;                 // the lines of the last getCaption
  std::unique_ptr<Ttrans> trans; // canvas transform for arrowheads
  TNotifyEvent onData;           // asked for content only the owner has
  int32_t pendingCol = 0;
  Tgob* pendingGob = nullptr;
  std::string pendingString;
  double scale = 0; // map scale denominator; at 1250 or less two decimals
  std::string fontname;
  TColorRef fontcolour = clBlack;

private:
  void doLabel(Tcanvas& canvas, const TgroupLabel& grp, const std::string& caption, int32_t xi,
               int32_t yi, int32_t w, bool tooSmall, int32_t lineWidth, TColorRef colour,
               int32_t opacity, int32_t type, uint8_t* pt0, int32_t rowLen, int32_t bmw,
               int32_t bmh);
  void doArrow(Tcanvas& canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t w,
               int32_t lineWidth, double arrowSize);
  void splitText(Tcanvas& canvas, int32_t xi, int32_t yi, int32_t& w, int32_t r,
                 const std::string& caption, double area);
  std::string contentOf(Tgob& gob, int32_t code);
  std::unordered_map<std::string, int32_t> keys; // folded caption -> position in captions
};

// The whole hectares and the truncated hundredths (".23") of an area in m².
std::pair<std::string, std::string> groupLabelHectares(double area);

} // namespace r_groupLabels

// Lets the layer drawing make this group labeller (makeGroupLabels); the
// map view tools call it once when they start.
void installGroupLabels();

} // namespace korvane
