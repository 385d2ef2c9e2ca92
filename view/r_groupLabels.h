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

#include "foundation/r_base.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class Tcanvas;
class Tgob;
class TgobArray;
class Tview;
class Ttrans;

// Label content codes: which line a label shows.
constexpr int32_t lb_none = 0;
constexpr int32_t lb_default = 1;
constexpr int32_t lb_id = 2;
constexpr int32_t lb_area = 3;
constexpr int32_t lb_length = 4;
constexpr int32_t lb_default_area = 5;
constexpr int32_t lb_id_area = 6;
constexpr int32_t lb_stylenumber = 8;
constexpr int32_t lb_stylename = 9;
constexpr int32_t lb_coordinate = 10;
constexpr int32_t lb_OS10 = 11;
constexpr int32_t lb_OS8 = 12;
constexpr int32_t lb_OS6 = 13;
constexpr int32_t lb_OS = 14;
constexpr int32_t lb_type = 16;
constexpr int32_t lb_x = 17;
constexpr int32_t lb_y = 18;
constexpr int32_t lb_z = 19;
constexpr int32_t lb_zq3id = 20;
constexpr int32_t lb_internaldata = 21;
constexpr int32_t lb_externaldata = 22;
constexpr int32_t lb_multiple = 23;
constexpr int32_t lb_hectares = 26;

// Label backgrounds.
constexpr int32_t labelback_circle = 2;
constexpr int32_t labelback_split = 3;

// Arrow types.
constexpr int32_t arrow_none = 0;
constexpr int32_t arrow_simple = 1;
constexpr int32_t arrow_solid = 2;
constexpr int32_t arrow_arrow = 3;
constexpr int32_t arrow_sharp = 4;
constexpr int32_t arrow_blob = 5;
constexpr int32_t arrow_ring = 6;
constexpr int32_t arrow_grocer = 7;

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

class TgroupLabels : public TzqObject {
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
  void setg(TgobArray* value);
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
  void Draw(Tview& view, TColorRef colour, int32_t opacity) {
    Draw(view, fontMM, colour, opacity, labelType);
  }
  // An arrow of arrowType from (x1, y1) to the tip (x2, y2).
  void DrawArrow(Tcanvas& canvas, double arrowSize, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // One opaque circle label of font height fontHt pixels centred on (xi, yi).
  void DrawCircle(Tcanvas& canvas, int32_t fontHt, int32_t xi, int32_t yi,
                  const std::string& caption);
  // One opaque split-circle label with the hectares of area (m²) below.
  void DrawSplitCircle(Tcanvas& canvas, int32_t fontHt, int32_t xi, int32_t yi,
                       const std::string& caption, double area);

  TgobArray* fg = nullptr; // the drawing grouped, not owned
  bool found = false;      // some group has more than one member (allowDuplicates: any label)
  // One entry per group: its caption and the owned group, in creation order.
  std::vector<std::pair<std::string, std::unique_ptr<TgroupLabel>>> captions;
  TStrings list;                      // the lines of the last getCaption
  std::unique_ptr<Ttrans> trans;      // canvas transform for arrowheads
  TidStrings* labelOptions = nullptr; // the lb_* codes by item id, one per line; not owned
  TNotifyEvent onData;                // asked for content only the owner has
  int32_t pendingCol = 0;
  Tgob* pendingGob = nullptr;
  std::string pendingString;
  double scale = 0; // map scale denominator; at 1250 or less two decimals
  std::string fontname;
  double fontMM = 2.5; // font height, mm (metres with asMetres)
  TColorRef fontcolour = clBlack;
  bool asMetres = false;
  bool allowDuplicates = false;
  int32_t labelType = 0;
  int32_t arrowType = arrow_blob;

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

} // namespace korvane
