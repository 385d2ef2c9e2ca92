#pragma once
// The Utilities tab's page (TutilityPage): a side page whose bar holds the
// sections that prepare and convert data. Each section's panel is made on
// its first opening from the table of panel makers by section code; a
// section without a maker is shown disabled, its hint saying that it is not
// available yet.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "ui/frame/r_sidePanel.h"

namespace korvane {

class TmacroEdit;
class TmacroPanel;
class TviewScroll;
class TwmsPanel;

// The section codes of the Utilities tab.
constexpr int32_t us_vector = 1, us_bitmaps = 2, us_styles = 3, us_latlong = 4, us_scripts = 5,
                  us_databases = 6, us_terrain = 7, us_legacy = 8, us_system = 9, us_wms = 10;

class TutilityPage : public TsidePage {
public:
  explicit TutilityPage(Tcontrol* owner);
  ~TutilityPage() override;
  const char* ClassName() const override { return "TutilityPage"; }
  const char* moduleName() const override { return "r_utility"; }

  void doNeedPanel(Tcontrol* section);
  // The page of a section: the script editor's for code 5.
  void doNeedPage(Tcontrol* section);
  void doOpenSection(Tcontrol* section);
  void doCloseSections();
  void doResize2();
  void reenter() {}
  // Places the shared preview and the full-size pages right of the side bar.
  void placePages();

  // Makers of the panels of other subsystems by section code; a section
  // whose code has none shows disabled. Web Map Services is made here.
  static std::map<int32_t, std::function<Tcontrol*(TutilityPage& page, TsideItem& section)>>
      panelMakers;
  // What a section's panel does when a section of the bar closes, by section
  // code; called with the panel that section holds at the time.
  static std::map<int32_t, std::function<void(Tcontrol& panel)>> panelClosers;
  // What a section's panel does each time its section opens, by code.
  static std::map<int32_t, std::function<void(Tcontrol& panel)>> panelOpeners;

  TwmsPanel* wmsPanel = nullptr;     // child of its section; freed with the page
  TmacroPanel* macroPanel = nullptr; // the script editor's menu, child of its section
  TmacroEdit* macroEdit = nullptr;   // the script editor, a child right of the side bar
  TviewScroll* preview = nullptr;    // the shared preview right of the side bar; a child, hidden
  // Controls that fill the area right of the side bar (the table view of the
  // Databases section); hidden when a section closes. Not owned.
  std::vector<Tcontrol*> fullPages;
};

} // namespace korvane
