#pragma once
// `TbrushFlood`: the one-click fill of the add brush. The lines of two
// drawings are drawn white on black into a one-bit base at three times the
// view's resolution; under the brush the base is cut to the brush circle and
// flooded (4-connected, bounded by the 8-connected lines, so a flood cannot
// slip between two diagonal pixels) from the cursor; the flooded pixels tint
// a preview, and on a click they are traced back into a world polygon whose
// vertices are snapped onto the lines they came from. Main thread only.
#include <cstdint>
#include <memory>

#include "foundation/r_object.h"
#include "foundation/r_types.h"
#include "platform/gdi/gdi_types.h"

namespace korvane {

class TbitmapMono;
class TdibSection;
class TgobArray;
class TrgnMake;
class Tview;

class TbrushFlood : public TzqObject {
public:
  TbrushFlood();
  ~TbrushFlood() override;
  const char* moduleName() const override { return "r_BrushFlood"; }

  // The preview target: a 24-bit bitmap (rows bottom-up, padded to 4 bytes).
  void setTop(TdibSection& bm);
  // Redraws the base for the view from the lines of both drawings (either may be nil).
  void DrawBase(Tview& view, TgobArray* allLines, TgobArray* liveLines);
  // Floods inside the brush circle (radius in view pixels) at the view's
  // cursor and tints the flooded pixels of the top bitmap, when one is set.
  void DrawBrush(Tview& view, int32_t radius);
  // The flood of the last DrawBrush as a world polygon snapped to the lines.
  // False, with area unchanged, when nothing was flooded (a click on a line),
  // when no traced polygon holds the cursor, or when snapping would leave
  // the outer ring without points.
  bool Flood(TpolyXyValues& area);
  // Moves the area's vertices onto the lines within 1.5 view pixels, drops
  // those that found none, and removes straight-through vertices and the
  // spikes left where a ring ran out and back along a line ending inside it
  // (a ring left without area is emptied; a hole so emptied goes).
  void snapToLines(TpolyXyValues& area);

  std::unique_ptr<TbitmapMono> mono1, mono2, mono3; // base, cut base, flood; set bits white
  uint8_t* pt0 = nullptr;                           // bottom row of the top bitmap
  int32_t rowL = 0;                                 // bytes per row of the top bitmap
  int32_t height = 0;                               // rows of the top bitmap
  int32_t k = 3;                                    // oversampling factor
  double xd = 0, yd = 0; // world centre of the brush square, clipped to the view
  TRect t;               // brush square at the working resolution
  TRect traw;            // brush square in view pixels
  Tview* fview = nullptr;
  std::unique_ptr<Tview> vw; // the working view
  TgobArray* allLines = nullptr;
  TgobArray* liveLines = nullptr;
  TrgnMake* rm = nullptr; // the owner's region maker; one of our own when nil
  bool withIslands = true;

private:
  std::unique_ptr<TrgnMake> fownRm;
  int32_t fwidthTop = 0; // pixels per row of the top bitmap
};

} // namespace korvane
