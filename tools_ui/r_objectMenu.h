#pragma once
// The object menu (TtoolMenu): the pop-up that a right click in the map view
// opens. It is built anew for every right click from what the snapper last
// snapped onto in the live drawing (a vertex, a segment, a point or text, the
// inside of a polygon, a marker), from the markers, the selection and the
// live layer, and offers the edit actions that fit. The chosen row's id,
// caption and parent hint are left on the menu for the drawing manager,
// which onMenu reaches; ids are the edit-action command numbers.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/r_object.h"
#include "view/r_drawMan.h"

namespace korvane {

class Tcontrol;
class TgobArray;
class TmenuItem3;
class TpopUpMenu3;
class TtoolMan;

class TtoolMenu : public TtoolMenuLink {
public:
  TtoolMenu();
  ~TtoolMenu() override;
  const char* moduleName() const override { return "r_objectMenu"; }

  // Sender: the tool manager. Releases cursor clipping, takes the tool
  // manager's snapper, its selection and live drawing, and runs execute at
  // the pointer's screen position. False when no tool manager is set.
  bool doExecute(TzqObject* sender) override;
  // Builds the rows, shows the pop-up at (x, y) (shifted for points and
  // polygon insides), records the choice and calls onMenu for an id above
  // 0. The snapper's snapType is 0 afterwards whatever was chosen. True
  // when a row was chosen.
  bool execute(int32_t x, int32_t y);
  // The rows for the current snapper, markers, selection and live drawing,
  // appended to `root`; sets shiftX, shiftY. Used by execute.
  void buildMenu(TmenuItem3& root);
  // The pop-up's measure and draw hooks: negative-id rows (headers and
  // separators) are 12 design pixels high, drawn in a 7-point bold font.
  void doMeasureItem(void* sender);
  void doDrawItem(void* sender);

  TpopUpMenu3* pm = nullptr;      // the pop-up of the current right click; only during execute
  TgobArray* g = nullptr;         // the live drawing; not owned
  TgobArray* selG = nullptr;      // the selection; not owned
  TtoolMan* toolMan = nullptr;    // set once by the drawing manager
  Tcontrol* menuOwner = nullptr;  // owner of the pop-up; none: the main window
  int32_t shiftX = 0, shiftY = 0; // pop-up shift of the last build, screen pixels

  // The recent files of group "live", newest first: the recent store's
  // group when it exists (recentStoreLive) unless a test answers.
  std::function<TStrings()> recentLiveFiles = &TtoolMenu::recentStoreLive;
  static TStrings recentStoreLive();
  // The edit tool's quit-edit and delete handlers (id 9 and 105 in edit mode).
  std::function<void()> onQuitEdit, onDeleteEdit;
  // Called once the pop-up shows (tests and owners act on `pm`).
  TNotifyEvent onPopup;
};

// Binds a menu to the drawing manager: the manager makes it on its first
// right click with the tool manager and the edit tool's handlers; a chosen
// row is copied into the manager's `menu` and run by its doMenu. The option
// dialogs are bound too (bindToolDialogs).
void bindToolMenu(TdrawMan& dm);

} // namespace korvane
