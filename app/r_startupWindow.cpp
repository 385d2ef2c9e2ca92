// The entry routine's window: start-up, the channel's start strings, and the
// close with its exit question and session keeping.
#include "app/r_startupWindow.h"

#include "app/OxbelMain.h"
#include "app/r_exitDlg.h"
#include "app/r_startup.h"
#include "app/r_system.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "project/r_project.h"

namespace korvane {

TstartWindow::TstartWindow(const std::string& paramstring, const std::string& programPath) {
  SetCaption("Korvane");
  const int32_t cw = 1204, ch = 681;
  SetBounds(std::max(0, (Screen().Width() - cw) / 2), std::max(0, (Screen().Height() - ch) / 2), cw,
            ch);
  SetColor(0xFFFFFF);
  std::string start = paramstring;
  TStrings startScript;
  const bool hasScript = takeStartupScript(start, startScript);
  sys = std::make_unique<Tsystem>(start);
  sessionFolder = setInstanceID();
  MakeAssociations(programPath, os.resourcedir);
  view = std::make_unique<Tview>();
  view->box = TRect{0, 0, cw, ch};
  view->setppmm(os.getppmm());
  project = std::make_unique<Tproject>(view.get(), sys->ms.get());
  view->centrex = project->defaultx;
  view->centrey = project->defaulty;
  view->setscale(project->defaultscale > 0 ? project->defaultscale : 10000);
  script = std::make_unique<TOxbelForm>();
  script->project = project.get();
  script->view = view.get();
  script->onCaption = [this] { Invalidate(); };
  // "exit" closes the window once its script has run, through the same
  // question as the close box.
  script->onClose = [this] { Application().Queue([this] { Close(); }); };
  onClose = [this](Tform&, TCloseAction& action) {
    if (!formClose()) action = TCloseAction::caNone;
  };
  if (hasScript)
    Application().Queue([this, startScript] {
      if (script) script->doMacros(startScript);
    });
}

TstartWindow::~TstartWindow() {
  if (!fended) {
    // Ended without the close (the application was terminated): the work is
    // kept as the project's session files, as a keep would.
    closing = true;
    project.reset();
    endSession(exit_keep);
    sys.reset();
    script.reset();
  }
}

void TstartWindow::runChannelText(const std::string& text) {
  if (!script || fended) return;
  const TscriptResult r = script->doChannelText(text);
  if (!r.ok)
    log("script from a later start failed at line " + std::to_string(r.line) + ": " + r.error);
  Invalidate();
}

void TstartWindow::raise() {
  log("raised by a later start");
  // Showing the window again maps it on the desktop, which restores a
  // minimised window and puts it above the others.
  if (Visible()) SetVisible(false);
  SetVisible(true);
}

bool TstartWindow::formClose() {
  if (fended) return true;
  log("close a1");
  const int32_t result = askExit(project.get(), runExitDialog);
  if (result != exit_keep && result != exit_discard) return false;
  fended = true;
  log("close b1");
  Hide();
  settings().writestring("preferences", "maximized", "no");
  closing = true;
  log("close b2 project");
  project.reset();
  log("close b3 project");
  endSession(result);
  log("close a");
  settings().writestring("preferences", "logging", logging ? "yes" : "no");
  sys.reset();
  log("close c");
  log("close d");
  script.reset();
  log("close e");
  return true;
}

void TstartWindow::Paint(Tcanvas& canvas) {
  canvas.Font.Name = os.fontname();
  canvas.Font.SetSize(os.fontsize(12));
  canvas.Font.Color = TColor(0x404040);
  canvas.Brush.Style = bsClear;
  std::string name = project ? project->fname : std::string();
  if (name.empty()) name = "New project";
  canvas.TextOut(os.gp(12), os.gp(12), name);
}

} // namespace korvane
