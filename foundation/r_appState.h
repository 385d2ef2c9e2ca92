#pragma once
// The program's run-wide state: the flags and values of the base module that
// the program's start and its parts set and any layer reads. One object holds
// them; the program's start in app/ makes it and puts it in force, and a
// process without that start (a test, a tool, a fuzz target) runs on its own.
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class TmessagePresenter;
class Tdesktop;
class TprogressSink;

class TappState {
public:
  std::string appTitle = "Korvane";       // the main window's caption
  uint32_t wm_korvane = 0;                // the registered message "wm_korvane"; 0 until registered
  int32_t dlgColour = 0;                  // dialog background colour
  int32_t dlgFontColour = 0;              // dialog text colour
  int32_t instanceID = 0;                 // this copy's instance number; 0 until set
  std::string lastUnassign;               // class name of the last object freed, and a blank
  bool suppressCursors = false;           // no tool cursors are installed
  bool logging = true;                    // switched on by every call of log
  bool yoActive = false;                  // a message of yo is showing
  bool closing = false;                   // the main window is being closed
  bool unassignBug = false;               // a freeing step failed
  bool delayActive = false;               // a delayed event waits for its timer
  int32_t busyCnt = 0;                    // depth of busy work under way (a map being drawn)
  int32_t progOption = 0;                 // progress display option
  std::function<void()> onChangedChanged; // the settings' "changed" key changed
  // What the program's start installs for the layers below the windows; none
  // in a process without it (setProgressSink, setDesktop,
  // setMessagePresenter).
  TprogressSink* progressSink = nullptr;
  Tdesktop* desktop = nullptr;
  TmessagePresenter* messagePresenter = nullptr;
  // The user's request to stop the work under way, latched until reset, and
  // the steady-clock ms before which the progress sink is not asked again
  // (foundation/r_progress.h).
  std::atomic<bool> cancelRequest{false};
  std::atomic<int64_t> nextCancelAskMs{INT64_MIN};
};

// The state in force: the one installed, else the process's own.
TappState& appState();

// Puts `state` in force; nullptr puts the process's own back. The caller
// keeps `state` alive while it is in force.
void installAppState(TappState* state);

} // namespace korvane
