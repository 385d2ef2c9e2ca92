#pragma once
// Keyboard routing and the coordinate read-out of the main window, as plain
// decisions that the window carries out: routeKeyUp says what a key release
// does in a given state of the window; coordReadout gives the scale bar's
// coordinate text and the right-hand status text for a cursor position.
#include <cstdint>
#include <string>

#include "platform/vcl/vcl_types.h"

namespace korvane {

// What a key release does in the main window.
enum class TkeyAction {
  none,        // nothing here
  endSelect,   // the side bar ends the manual selection; the Map view refreshes
  closePopOut, // the topmost open pop-out closes as its close cross does
  closeMenus,  // the open quick menus close
  navKeyUp,    // the navigation tool's key-up with the same key and shift
  navCtrlR,    // the navigation tool's key-up with R and Ctrl alone
  pageKeyUp,   // the Page tab's key-up
  threeWords,  // the three-word marker at the cursor
  fkeySide,    // the side bar runs the function key's action
  beep,        // a function key with no place to go
};

// The state of the window a key release is judged in.
struct TkeyContext {
  int32_t tab = 0;             // selected tab id (tab_map, tab_page, ...); 0 none
  bool editFocused = false;    // an edit box, memo or rich edit has the focus
  bool mouseInMapView = false; // the pointer is inside the Map view
  int32_t currentTool = 0;     // the tool manager's current tool (tool_*)
  int32_t projectTool = 0;     // the project's current tool (tool_*)
  int32_t snapType = 0;        // the snapper's current snap (snap_*)
  int32_t selectionCount = 0;  // objects on the selection page
  bool hasW3wKey = false;      // a three-word address key is stored
  int32_t fkeyAction = 0;      // the function-key table's action for F1..F12
  bool popOutOpen = false;     // a pop-out editor is open over the Map tab
  bool quickMenuOpen = false;  // a quick menu is shown (side menus, the edit panel's order menu)
};

// Virtual-key codes the routing knows.
constexpr uint16_t vk_escape = 27, vk_home = 36, vk_left = 37, vk_up = 38, vk_right = 39,
                   vk_down = 40, vk_add = 107, vk_subtract = 109, vk_M = 77, vk_R = 82, vk_W = 87,
                   vk_F1 = 112, vk_F12 = 123;

// The action of releasing `key` with `shift` held in state `c`.
TkeyAction routeKeyUp(const TkeyContext& c, uint16_t key, TShiftState shift);

// The coordinate read-out of one cursor position.
struct TcoordReadout {
  std::string coord;       // the scale bar's text: coordinates, then a grid reference
  int32_t coordLength = 0; // characters of `coord` before the grid reference
  std::string right;       // the right-hand status text: latitude, three blanks, longitude
};

// Longitude and latitude (WGS84 degrees) of world position (x, y) in a project
// of projection type `projType` (EPSG code `epsgCode` for p_epsg). Where the
// OSTN15 grid is not installed, the British grids take the datum-shift
// fallback (a few metres off), which a cursor read-out can show. False for
// p_genericXY and for a position the converter cannot take.
bool cursorLongLat(int32_t projType, int32_t epsgCode, double x, double y, double& Long,
                   double& lat);

// The read-out of world position (x, y) at scale `scale` (1 : value) for a
// project of projection type `projType` (EPSG code `epsgCode` for p_epsg).
// With `layersLatLong` the coordinates are longitude and latitude (type 100)
// and the right-hand text stays empty, as it does for p_genericXY, which has
// no longitude and latitude. A position the converter cannot take leaves the
// right-hand text empty.
TcoordReadout coordReadout(double x, double y, double scale, int32_t projType, int32_t epsgCode,
                           bool layersLatLong);

class TmapPage2;
struct TmapTabLinks;

// Binds what the window's keys and the scale bar need of the Map tab's page:
// the function keys run the side bar's actions, and the scale bar is painted
// again after every full redraw of the map (wheel, keys, go-to, zoom to extent).
void bindMapKeys(TmapTabLinks& links, TmapPage2& page);

} // namespace korvane
