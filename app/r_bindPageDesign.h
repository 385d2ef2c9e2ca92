#pragma once
// The Page tab's design panel in the running program: "Save project as"
// from the panel gives the project its new name through the Map side bar.

namespace korvane {

class TsidePanel;
class TtemplatePanel;

// The side bar learns the panel's project name (its templateFile hook).
void bindPageDesignSide(TsidePanel& bar);
// The panel's project saved under a new name reaches the side bar.
void bindPageDesignPanel(TtemplatePanel& panel);

} // namespace korvane
