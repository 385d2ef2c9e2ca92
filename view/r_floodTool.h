#pragma once
// The flood tool (TfloodOps, tool 65): a click makes a new polygon of the
// live drawing from the area that the lines and polygons of the live drawing
// and of the snapper's `others` enclose around it. The boundaries are drawn
// black on white into a one-bit image (lines 8-connected, polygons filled);
// every mouse move floods (4-connected) the white area under the pointer in
// an 8-bit copy of it and tints those pixels red on the overlay. A click cuts
// a box around the flooded pixels by the nearby polygons and by the network
// of nearby lines and adds the piece holding the click.
//
// The boundary image is rebuilt before a move whenever the view was panned,
// zoomed or resized or the live drawing or `others` changed since it was
// drawn (a signature of the placement and of every object's geometry), so
// the flood never works on a stale picture. A flood that reaches the border
// of the view with "flood to edge" off shows no tint and a click then adds
// nothing. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_types.h"
#include "graphics/r_view.h"

namespace korvane {

class TbackUpLive;
class TdibSection;
class TgobArray;
class TnavOps;
class TpolyAdd;
class Tsnapper;
class TTwoPolys;
class TZQini;

class TfloodOps : public TviewOps {
public:
  // bul may be none: no undo steps are stored then.
  explicit TfloodOps(TbackUpLive* bul);
  ~TfloodOps() override;
  const char* moduleName() const override { return "r_floodTool"; }

  // Builds the boundary image for the current view, drawing and `others`.
  void redraw();
  // True when the boundary image no longer matches the view or the drawings.
  bool boundaryStale() const;
  // "close line gaps" and "flood to edge" of group "options"; on only for "yes".
  void setOptions(const TZQini& ini);
  static std::string helpStr(int32_t tool);
  // Copies the live bitmap onto the top bitmap and that onto the canvas.
  void doMouseLeave(TzqObject* sender);

  void doMouseDown2(TzqObject* sender) override;
  void doMouseUp2(TzqObject*) override {}
  void doMouseMove2(TzqObject* sender) override;
  void doPaint2(TzqObject*) override {}
  void doKeyUp(TzqObject* sender, uint16_t& key, TShiftState shift) override;
  void doKeyDown(TzqObject*, uint16_t&, TShiftState) override {}

  // The flood of the last move at the view's cursor: found, extent and the
  // flooded pixels (value 128) of bm.
  void floodAtCursor();
  // Turns the flooded area of the last move into a polygon of g (the click).
  // False, adding nothing, when nothing usable was flooded.
  bool addFlooded();

  TbackUpLive* bul = nullptr;        // undo store, not owned; may be none
  std::unique_ptr<TdibSection> bm;   // 8-bit copy of the boundary image, grey palette
  std::unique_ptr<TdibSection> mono; // 1-bit boundary image: white background, black boundaries
  TpolyAdd* polyadd = nullptr;       // the live overlay's polygon editor, else one of our own
  TTwoPolys* twoPolys = nullptr;     // the polygon editor's two-polygon overlay
  bool found = false;                // the last move flooded at least one pixel
  bool escaped = false;              // the last move's flood reached the border (edge off)
  TRect extent;                      // flooded pixels of the last move, right/bottom inclusive
  TnavOps* navOps = nullptr;         // navigation keys, not owned
  TgobArray* g = nullptr;            // the live drawing, not owned
  Tsnapper* snapper = nullptr;       // the shared snapper, not owned
  bool closeGaps = false;            // extend line ends by 3 pixels before cutting
  bool allowFloodToEdge = false;     // a flood may run to the border of the view
  int32_t boundaryBuilds = 0;        // boundary images built so far

private:
  uint64_t signature() const;
  TpolyAdd& editor();

  std::unique_ptr<TpolyAdd> fownPolyAdd; // used when the live overlay has no editor
  uint64_t fsig = 0;                     // signature at the last redraw
  bool fbuilt = false;
};

} // namespace korvane
