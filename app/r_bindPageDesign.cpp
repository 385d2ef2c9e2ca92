// The Page tab's design panel in the running program.
#include "app/r_bindPageDesign.h"

#include <functional>
#include <string>

#include "app/r_sideBar.h"
#include "page/design/r_templatePanel.h"

namespace korvane {

namespace {

// The Map side bar's project change, once the side bar is made.
std::function<void(Tcontrol* sender)> pageDesignProjectChanged;

} // namespace

void bindPageDesignSide(TsidePanel& bar) {
  bar.hooks.templateFile = [](Tcontrol* sender, std::string& file) {
    auto* panel = dynamic_cast<TtemplatePanel*>(sender);
    if (!panel || panel->pendingprojectname.empty()) return false;
    file = panel->pendingprojectname;
    return true;
  };
  pageDesignProjectChanged = [&bar](Tcontrol* sender) { bar.doProjectChanged(sender); };
}

void bindPageDesignPanel(TtemplatePanel& panel) {
  panel.onNewProject = [](void* sender) {
    if (pageDesignProjectChanged) pageDesignProjectChanged(static_cast<Tcontrol*>(sender));
  };
}

} // namespace korvane
