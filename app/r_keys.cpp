// Key routing and coordinate read-out: routeKeyUp, coordReadout.
#include "app/r_keys.h"

#include <cmath>

#include "app/OxbelMain.h"
#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_units.h"
#include "view/r_snapper.h"

namespace korvane {

TkeyAction routeKeyUp(const TkeyContext& c, uint16_t key, TShiftState shift) {
  const bool onMap = c.tab == tab_map;
  switch (key) {
  case vk_escape:
    // Escape closes an open pop-out, else the quick menus on the screen
    // (the edit panel's drawing-order menu), whatever has the focus.
    if (onMap && c.popOutOpen) return TkeyAction::closePopOut;
    if (c.quickMenuOpen) return TkeyAction::closeMenus;
    return onMap && c.currentTool == tool_select && c.selectionCount > 0 ? TkeyAction::endSelect
                                                                         : TkeyAction::none;
  case vk_home:
  case vk_add:
  case vk_subtract:
    return c.editFocused ? TkeyAction::none : TkeyAction::navKeyUp;
  case vk_left:
  case vk_up:
  case vk_right:
  case vk_down:
    // A caption being moved by the edit tool keeps the arrows for itself.
    if (c.editFocused || (c.currentTool == tool_edit && c.snapType == snap_label))
      return TkeyAction::none;
    if (onMap) return TkeyAction::navKeyUp;
    if (c.tab == tab_page) return TkeyAction::pageKeyUp;
    return TkeyAction::none;
  case vk_M:
    return onMap && !c.editFocused && c.mouseInMapView ? TkeyAction::navKeyUp : TkeyAction::none;
  case vk_R:
    return onMap && (shift & ssCtrl) && c.projectTool != tool_pan && c.projectTool != tool_zoom
               ? TkeyAction::navCtrlR
               : TkeyAction::none;
  case vk_W:
    return onMap && !c.editFocused && c.mouseInMapView && c.hasW3wKey ? TkeyAction::threeWords
                                                                      : TkeyAction::none;
  default:
    break;
  }
  if (key >= vk_F1 && key <= vk_F12) {
    if (onMap || (c.tab == tab_page && c.fkeyAction == 1)) return TkeyAction::fkeySide;
    return TkeyAction::beep;
  }
  return TkeyAction::none;
}

bool cursorLongLat(int32_t projType, int32_t epsgCode, double x, double y, double& Long,
                   double& lat) {
  if (projType == p_genericXY) return false;
  TlatLong2& ll = getLL2();
  ll.setProj(projType);
  if (projType == p_epsg) ll.setEpsg(epsgCode);
  TacceptWithoutOstn accept(ll);
  Long = lat = NAN;
  const bool ok = ll.getLL(x, y, Long, lat);
  return ok && std::isfinite(Long) && std::isfinite(lat);
}

TcoordReadout coordReadout(double x, double y, double scale, int32_t projType, int32_t epsgCode,
                           bool layersLatLong) {
  TcoordReadout r;
  TprojectionBase& pb = getProjection();
  r.coord = pb.coordStr(layersLatLong ? 100 : projType, x, y, scale);
  r.coordLength = pb.coordLength;
  if (layersLatLong || projType == p_genericXY) return r;
  double lon = 0, lat = 0;
  if (!cursorLongLat(projType, epsgCode, x, y, lon, lat)) return r;
  if (!units) units = std::make_unique<Tunits>();
  r.right =
      units->NorthSouthStr(lat, 202, 2, false) + "   " + units->EastWestStr(lon, 202, 2, false);
  return r;
}

} // namespace korvane
