#pragma once
// The map mask (TmetaClip): the settings and outline of TmetaClipBase plus
// the 1-bit mask bitmap of the outline polygons for the current view (white
// inside, black outside), the hatch over the map outside the outline while
// the drawing tools are in use, and the soft band and boundary line along
// the inner side of the outline after each full redraw.
#include <memory>

#include "project/r_metaClipBase.h"

namespace korvane {

class Tbitmap;
class TBitOps;

class TmetaClip : public TmetaClipBase {
public:
  TmetaClip();
  ~TmetaClip() override;

  // Makes the mask bitmap for the view from the outline g (the mask's own
  // clipG, or none): reused when g's object count and the view's centre and
  // metres per pixel equal those it was made for, else sized to the view,
  // filled black and the polygons meeting the view filled white.
  void setClip(Tview* view, TgobArray* g) override;
  void clear() override;
  // The mask bitmap when it exists and was made from a non-empty outline;
  // none otherwise.
  Tbitmap* getBm() const;
  Tbitmap* clipBm() const { return getBm(); }
  // With showclip: every pixel of the 24-bit bm outside the outline whose
  // column + row is a multiple of 4 is blended toward black at intensity
  // percent (a diagonal hatch every 4 pixels).
  void Draw(Tbitmap& bm);
  // With an outline meeting the view, showBoundary and bandMM > 0: a band of
  // bandColour inside the outline, strongest on it and fading over the band
  // width, then (boundaryMM > 0) the outline in boundaryColour, on the
  // view's bitmap. Widths in pixels are at least 1.
  void DrawBoundary(Tview& view);

  std::unique_ptr<TBitOps> bo;  // pixel operations
  std::unique_ptr<Tbitmap> fbm; // the mask bitmap, 1 bit per pixel; none until made

private:
  int32_t pixels(const Tview& view, double width) const;
};

// Makes every new mask of an owner (newMetaClip) a TmetaClip.
void installMetaClip();

} // namespace korvane
