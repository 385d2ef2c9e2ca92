#pragma once
// The shortcut editor's window: a borderless pop-up at a screen point that
// shows the controls of one shortcut line's kind (caption, hint, the file of
// "open", "view" and "script", the coordinates and scale of "goto"), moves
// the line up and down the list, and ends with OK (1), Delete (7) or the
// close cross (2). The line itself is built by the editor model Tshort2.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tshort2;
class TcomboBox;
namespace r_pick {
class TopenFileButton;
}

class Tshort2Form : public TzqForm {
public:
  // The window over an editor model that already holds its line.
  explicit Tshort2Form(Tshort2& model);
  ~Tshort2Form() override;
  const char* moduleName() const override { return "r_shortcutEditor"; }

  // Shows the model's line in the controls.
  void load();
  // Places the window's corner at the screen point and shows it modally:
  // 1 OK, 7 Delete, 2 cancelled.
  int32_t execute(int32_t screenx, int32_t screeny);
  // Reacts to a control, or to the window itself (the close cross).
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  void doMouseMove(int32_t x, int32_t y);

  Tshort2& model;
  Tbutton *delBut = nullptr, *upBut = nullptr, *downBut = nullptr, *okBut = nullptr;
  r_pick::TopenFileButton *openBut = nullptr, *viewbut = nullptr, *scriptBut = nullptr;
  TeditPlus *nameedit = nullptr, *hintEdit = nullptr;
  Tedit *xedit = nullptr, *yedit = nullptr;
  TcomboBox* scaleBox = nullptr;
  TRect topbox{}, crossBox{};

private:
  bool fhand() const;
  bool fover = false;  // the pointer is over the close cross
  bool fquiet = false; // controls being set by the window: their events are ignored
};

// Runs the editor window for `ed` at a screen point (the shortcut manager's
// onEdit): 1 OK, 7 Delete, 2 cancelled.
int32_t runShortcutEditor(Tshort2& ed, int32_t screenx, int32_t screeny);
// Asks the user whether the project's file and script shortcuts may run (the
// shortcut manager's onAllow); false at once without message windows.
bool askAllowShortcutsNow(const std::string& projectFile, const std::string& line);

} // namespace korvane
