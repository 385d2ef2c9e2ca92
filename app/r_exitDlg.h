#pragma once
// The exit dialog (TcloseBox) and the session keeping around it. Closing the
// main window while [settings] "changed" is "yes" asks what to do with the
// work: save the project, save the live layer as a drawing file, keep it for
// the next session, discard it, or go back. The two save buttons end the run
// only when their save succeeded: a failed save keeps the dialog open and
// shows why, so no work is lost behind a dialog that closed as if saved.
//
// Session files: the project writes "current.geo" and "current.livelayer"
// into the instance's session folder when it is freed; discarding deletes
// them afterwards (endSession).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"

namespace korvane {

class TZQbutton;
class Tproject;

// The dialog's results.
constexpr int32_t exit_keep = 7;    // saved or kept for the next session
constexpr int32_t exit_discard = 5; // discard the session files
constexpr int32_t exit_cancel = 2;  // back to the program

class TcloseBox : public Tform {
public:
  // A dialog over the project (not owned); `livechanged` and the live
  // layer's button come from the live drawing holding objects now.
  explicit TcloseBox(Tproject* aproject);
  ~TcloseBox() override;
  const char* ClassName() const override { return "TcloseBox"; }

  // Shows or hides the "Preserve changes" button and works out the height.
  void setUselastProject(bool value);
  // Places the dialog ((screen - dialog) / 2 across, / 3 down), shows it
  // modally and keeps the result in fresult; true for exit_keep and
  // exit_discard.
  bool execute();
  // The buttons' click handler.
  void doClick(TZQbutton* sender);
  // Lays the buttons out: w wide, 24 high, centred, from 40 down, 30 apart.
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Design height: 200 with the live button, else 170; 30 less without the
  // preserve button; 8 + 16 a line more while a failure message shows.
  int32_t designHeight() const;

  TZQbutton* projBut = nullptr;
  TZQbutton* yesbut = nullptr; // only when livechanged
  TZQbutton* tempBut = nullptr;
  TZQbutton* noBut = nullptr;
  TZQbutton* cancelBut = nullptr;
  bool livechanged = false;
  bool uselastProject = false;
  int32_t w = 0; // button width, screen pixels
  int32_t fresult = 0;
  // Why the last save failed; shown under the buttons, wrapped to the
  // dialog's width in messageLines. Empty when none.
  std::string message;
  std::vector<std::string> messageLines;

  // The file choice of the save buttons: a name to save to, or empty when
  // the user chose none. (x, y) is the screen point under the button's
  // lower left corner. Default: the program's file picker.
  std::function<std::string(int32_t x, int32_t y, const std::string& group, int32_t fType)>
      pickSave;

private:
  // Saves the project (and the live layer when asked); false when the
  // dialog must stay open (nothing chosen, or a save failed: message says why).
  bool saveProject(TZQbutton* button);
  bool saveLive(TZQbutton* button);
  void setResult(int32_t value);
  // Wraps message into messageLines and sets the height for them.
  void showMessage();
  Tproject* project = nullptr;
};

// The exit question of the main window's close: with [settings] "changed"
// at "yes", runs the dialog (the preserve button shown when [preferences]
// "start project" is "last") and returns its result, or exit_cancel when the
// user went back; without changes, exit_keep and no dialog. A call made
// while the dialog is open answers exit_cancel without a second dialog. `run` replaces
// the dialog's modal run in tests (none: TcloseBox::execute).
int32_t askExit(Tproject* project, const std::function<bool(TcloseBox& box)>& run = nullptr);

// After the project was freed (and wrote its session files): a discard
// deletes "current.geo" and "current.livelayer" from the session folder;
// every exit leaves [settings] "changed" at "no".
void endSession(int32_t result);

} // namespace korvane
