// The main window's project switching: doOpenProject, doOpenProject2,
// openProjectFile, setStatusName, ProjectChanged.
#include "app/OxbelMain.h"
#include "app/r_projectSwitch.h"
#include "coords/r_LL.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "platform/vcl/screen.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "view/r_markers.h"
#include "view/r_snapper.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"

namespace korvane {

void TOxbelForm::doOpenProject(TzqObject* sender) {
  (void)sender;
  if (!project) return;
  if (map.setTool) map.setTool(project->currentTool);
  doCaptionProject();
  if (map.purgeLiveHistory) map.purgeLiveHistory();
  if (projectPanelChanged) projectPanelChanged();
}

void TOxbelForm::doOpenProject2(TZQcontrol* sender) {
  if (sender) openProjectFile(sender->key);
}

void TOxbelForm::doOpenProject2(TzqObject* sender) {
  if (sender) openProjectFile(sender->key);
}

void TOxbelForm::setStatusName(const std::string& filename) {
  settings().writestring("settings", "last project", filename);
  setStatus(filename);
  for (int32_t i = 0; i < 2; ++i)
    if (TformTab* t = getTab(i)) t->currentStatusStr = filename;
}

void TOxbelForm::ProjectChanged() {
  if (map.projectChanged) map.projectChanged();
  if (map.setTool) map.setTool(project->currentTool);
  if (map.toolMan && map.toolMan->snapperRef().markers) map.toolMan->snapperRef().markers->clear();
  // The palette shows exactly when the project is not in clean-screen mode;
  // the page is laid out once, without redraws in between.
  if (map.toolPick && map.toolPick->Visible() == project->cleanScreen) {
    map.toolPick->SetVisible(!project->cleanScreen);
    const bool held = map.toolMan && map.toolMan->supressRedraw;
    if (map.toolMan) map.toolMan->supressRedraw = true;
    if (map.doResize) map.doResize();
    if (map.toolMan) map.toolMan->supressRedraw = held;
  }
  clearChanged();
}

bool TOxbelForm::openProjectFile(const std::string& filename) {
  if (filename.empty() || !project) return false;
  Screen().SetCursor(crHourGlass);
  if (recent) {
    // offered again at the next start, however this run ends
    recent->add("project", filename);
    if (recent->ini && !recent->ini->save())
      log("recent projects not written: " + recent->ini->err());
  }
  // A missing file leaves the open project as it is (loading empties the
  // project before it reads); one that cannot be read says why.
  if (!osFiles().FileExists(filename)) {
    ferr = "cannot open the project \"" + filename + "\": the file does not exist";
    setRStatus(ferr);
    Screen().SetCursor(crDefault);
    return false;
  }
  if (!project->LoadFromFile(filename)) {
    ferr = "cannot open the project \"" + filename + "\": " + project->err();
    setRStatus(ferr);
    Screen().SetCursor(crDefault);
    return false;
  }
  project->fname = filename;
  getLL2().setProj(project->projType);
  if (recent) recent->lastLiveLayer.clear();
  setStatusName(filename);
  clearChanged();
  ProjectChanged();
  if (project->projectVersion < 5) {
    if (showMessage) showMessage(oldProjectMessage(filename, project->projectVersion));
    project->doDelayed(nullptr);
  }
  if (projectPanelChanged) projectPanelChanged();
  if (map.toolMan && project->live) map.toolMan->g = &project->live->liveG();
  // The next refresh of the view is not held back.
  if (map.viewpanel) map.viewpanel->refreshTickCount = 0;
  project->redraw();
  if (map.sideProjectChanged) map.sideProjectChanged();
  Screen().SetCursor(crDefault);
  return true;
}

} // namespace korvane
