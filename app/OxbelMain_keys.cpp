// The main window's keys and coordinate read-out: FormKeyDown, FormKeyUp,
// doArrowKey, doCoord, threeWordMarker.
#include "app/OxbelMain.h"
#include "app/r_keys.h"
#include "coords/r_LL.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "project/r_fkeys.h"
#include "project/r_navKeys.h"
#include "layers/r_layers_stack.h"
#include "project/r_project.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "view/r_markers.h"
#include "view/r_navTools.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace korvane {

namespace {

bool oxbelEditFocused(const TOxbelForm& f) {
  return f.editFocused ? f.editFocused() : os.isEditActive();
}

// The pointer is over the Map view control.
bool oxbelMouseInView(const TOxbelForm& f) {
  if (f.mouseInMapView) return f.mouseInMapView();
  const Tcontrol* vp = reinterpret_cast<const Tcontrol*>(f.map.viewpanel);
  if (!vp || !vp->Showing()) return false;
  const TPoint p = vp->ScreenToClient(GetCursorPos());
  return p.x >= 0 && p.y >= 0 && p.x < vp->Width() && p.y < vp->Height();
}

// A quick menu is on the screen.
bool quickMenuShown() {
  if (!QuickMenuMonitor) return false;
  for (const TquickMenu* m : QuickMenuMonitor->a)
    if (m && m->Visible()) return true;
  return false;
}

} // namespace

void TOxbelForm::FormKeyDown(uint16_t& key, TShiftState shift) {
  if (key == vk_escape) escapePressedHere = true;
  if (oxbelEditFocused(*this) || !fsel || fsel->id != tab_map || !map.viewpanel) return;
  map.viewpanel->doKeyDown(key, shift);
}

void TOxbelForm::FormKeyUp(uint16_t& key, TShiftState shift) {
  TkeyContext c;
  c.tab = fsel ? fsel->id : 0;
  c.editFocused = oxbelEditFocused(*this);
  c.mouseInMapView = oxbelMouseInView(*this);
  if (map.toolMan) {
    c.currentTool = map.toolMan->tool();
    c.snapType = map.toolMan->snapperRef().snapType;
  }
  c.projectTool = project ? project->currentTool : 0;
  c.selectionCount = map.selectionCount ? map.selectionCount() : 0;
  if (key == vk_W) c.hasW3wKey = what3wordsOffered();
  if (key == vk_escape) {
    c.popOutOpen = escapePressedHere && map.popOutOpen && map.popOutOpen();
    c.quickMenuOpen = escapePressedHere && quickMenuShown();
    escapePressedHere = false;
  }
  if (key >= vk_F1 && key <= vk_F12 && fkeys) c.fkeyAction = fkeys->getkey(key - vk_F1 + 1);
  // F8 copies the selection to the live layer unless the user bound it.
  if (key == vk_F1 + 7 && c.fkeyAction == 0) c.fkeyAction = 8;
  switch (routeKeyUp(c, key, shift)) {
  case TkeyAction::none:
    break;
  case TkeyAction::closeMenus:
    if (QuickMenuMonitor) QuickMenuMonitor->clear();
    key = 0;
    break;
  case TkeyAction::closePopOut:
    if (map.closePopOut) map.closePopOut();
    key = 0;
    break;
  case TkeyAction::endSelect:
    if (map.endManualSelect) map.endManualSelect();
    if (map.viewpanel) map.viewpanel->Invalidate();
    break;
  case TkeyAction::navKeyUp:
    // Handled here once: the Map view's tool would otherwise run the same
    // navigation again (it did so whenever the first redraw outlasted the
    // 200 ms repeat filter: one press panned twice).
    if (map.toolMan) {
      map.toolMan->navOps().doKeyUp(nullptr, key, shift);
      key = 0;
    }
    break;
  case TkeyAction::navCtrlR: {
    uint16_t r = vk_R;
    if (map.toolMan) map.toolMan->navOps().doKeyUp(nullptr, r, ssCtrl);
    break;
  }
  case TkeyAction::pageKeyUp:
    if (pageKeyUp) pageKeyUp(key, shift);
    break;
  case TkeyAction::threeWords:
    threeWordMarker();
    break;
  case TkeyAction::fkeySide:
    if (map.doFkey) map.doFkey(c.fkeyAction);
    break;
  case TkeyAction::beep:
    beep ? beep() : systemBeep();
    break;
  }
}

void TOxbelForm::doArrowKey() {
  if (!map.toolMan) return;
  map.toolMan->navOps().noteKeyDown();
}

bool TOxbelForm::threeWordMarker() {
  if (!map.view || !project) return false;
  // The key comes from the platform's secret store, never from the settings file.
  const std::string key = what3wordsKey();
  if (key.empty()) return false;
  double x = 0, y = 0;
  map.view->worldXY(x, y, map.view->cursorx, map.view->cursory);
  TlatLong2& ll = getLL2();
  ll.setProj(project->projType);
  if (project->projType == p_epsg) ll.setEpsg(project->projectionCode);
  double lon = 0, lat = 0;
  std::string words;
  const bool ok =
      ll.getLL(x, y, lon, lat) && threeWords && threeWords(key, lon, lat, words) && !words.empty();
  Tmarkers* markers = map.toolMan ? map.toolMan->snapperRef().markers : nullptr;
  if (markers) markers->add(x, y, ok ? words : std::string());
  if (map.doRedrawLiveLayer) map.doRedrawLiveLayer();
  return ok && markers;
}

void TOxbelForm::doCoord() {
  if (!map.view || !project) return;
  // A failed read-out must not break the mouse move that asked for it.
  std::string step = "a";
  try {
    double x = 0, y = 0;
    map.view->worldXY(x, y, map.view->cursorx, map.view->cursory);
    const bool layersLatLong =
        project->projType == p_latlong || project->projType == p_latlong_wgs84;
    const TcoordReadout r = coordReadout(x, y, map.view->scale(), project->projType,
                                         project->projectionCode, layersLatLong);
    step = "b";
    if (!layersLatLong && !noticeShown()) setRStatus(r.right);
    step = "c";
    if (map.hover) map.hover();
    step = "d";
    lastCoordText = r.coord;
    if (map.setCoord) map.setCoord(r.coord);
    step = "e";
    // The tape measure shows the colour under the pointer in the palette.
    if (map.toolMan && map.toolMan->tool() == tool_tape && map.setColourV) {
      const uint8_t* c = map.toolMan->snapperRef().colourV;
      map.setColourV(uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 |
                     uint32_t(c[3]) << 24);
    }
  } catch (const std::exception& e) {
    log("doCoord: " + step + " " + e.what());
  }
}

} // namespace korvane

namespace korvane {

void TOxbelForm::systemBeep() {
  korvane::beep();
}

} // namespace korvane
