// TliveMan: the live overlay over the base map.
#include "view/r_liveMan.h"

#include "drawing/r_Data.h"
#include "platform/gdi/canvas.h"
#include "raster/r_bufLine.h"
#include "view/r_groupLabels.h"
#include "view/r_markers.h"

namespace korvane {

TliveMan::TliveMan() : TzqObject("") {}
TliveMan::~TliveMan() = default;

void TliveMan::checksize() {}
void TliveMan::clearVis() {
  viscnt = 0;
}
int32_t TliveMan::addToVis(Tgob*) {
  return -1;
}
int32_t TliveMan::findOrAddToVis(Tgob*) {
  return -1;
}
void TliveMan::removeFromVis(Tgob*) {}
bool TliveMan::findCaption(const Tgob*, captionBoxRec*& cbr) {
  cbr = nullptr;
  return false;
}
void TliveMan::updateCaptionBox(captionBoxRec&) {}
Tgob* TliveMan::visItem(int32_t) const {
  return nullptr;
}
void TliveMan::clearRedrawRect() {}
void TliveMan::repaintFinished() {}
void TliveMan::RedrawBaseMap(const TRect*) {}
void TliveMan::RedrawLive() {}
void TliveMan::RedrawLive(const TRect*) {}
void TliveMan::RedrawLive(const TRect*, Tgob*) {}
void TliveMan::RedrawLive(const TRect*, TgobArray*) {}
void TliveMan::RedrawLive(double, double, double, double) {}
void TliveMan::RedrawLiveWithout(Tgob*) {}
void TliveMan::RedrawLiveWithout(TgobArray*) {}
void TliveMan::DrawToCanvas(Tcanvas&) {}
void TliveMan::DrawAllToCanvas(Tcanvas&) {}
int32_t TliveMan::getId(int32_t, int32_t) const {
  return 16777215;
}
void TliveMan::paintId(Tview&, Tgob&) {}
void TliveMan::HighlightObject(Tview&, Tgob&, TColorRef, bool) {}
void TliveMan::HighlightObjects(Tview&, TgobArray&, TColorRef) {}
void TliveMan::HighlightStart(Tcanvas&, Tview&, Tgob&) {}
void TliveMan::HighlightBox(Tview&, TgobArray&) {}
void TliveMan::showDragged(Tcanvas&, int32_t, int32_t) {}
void TliveMan::showRotated(Tview&, double, double) {}
void TliveMan::applyRotation(Tview&, double, double) {}

} // namespace korvane
