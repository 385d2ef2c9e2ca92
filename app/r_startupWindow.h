#pragma once
// The window the entry routine runs until the tabbed main window takes its
// place: a plain top-level form ("Korvane", 1204 x 681, centred) that owns
// the process-wide resources, the map view, the project and the script
// entry, makes the instance's folders and file associations at creation,
// runs a start-up script, takes start strings from later starts and ends
// the run through the exit dialog and session keeping.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/controls.h"

namespace korvane {

class TOxbelForm;
class TcloseBox;
class Tsystem;
class Tview;

class TstartWindow : public Tform {
public:
  // The start-up: process-wide resources from the start string, the
  // instance folders, the associations, the project, the script entry and
  // (when the start string names a ".script" file) the start-up script,
  // queued to run once the message loop runs.
  TstartWindow(const std::string& paramstring, const std::string& programPath);
  ~TstartWindow() override;
  const char* ClassName() const override { return "TOxbelForm"; }

  // Script text from a later start: runs in this window.
  void runChannelText(const std::string& text);
  // Restores the window and brings it to the front.
  void raise();
  // The close: the exit question, then the session's end (window hidden,
  // project freed into its session files, discarded files deleted, the
  // settings written, the resources freed). False when the user went back.
  bool formClose();
  void Paint(Tcanvas& canvas) override;

  std::unique_ptr<Tsystem> sys;
  std::unique_ptr<Tview> view;
  std::unique_ptr<TOxbelForm> script; // the script entry
  std::string sessionFolder;
  // The exit dialog's modal run; tests replace it (none: TcloseBox::execute).
  std::function<bool(TcloseBox& box)> runExitDialog;

private:
  bool fended = false;
};

} // namespace korvane
