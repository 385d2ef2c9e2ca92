#pragma once
// The Resources tab's page (unit r_resourcePage): a side page whose side bar
// lists the resources every new project uses or that serve more than one
// project. Each section's panel, and its page where it has one, comes from
// a table of makers by section code that the program fills at start-up; a
// section without a maker shows disabled with a hint saying it is not yet
// available. The page only routes the side page's events to the makers and
// keeps what they made. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ui/frame/r_sidePanel.h"

namespace korvane {

class TsideHeader;
class TresourcePage;

// Section codes of the Resources tab.
constexpr int32_t rs_styles = 1, rs_legends = 3, rs_symbols = 4, rs_colours = 5, rs_copyright = 6,
                  rs_attributes = 7, rs_liveOptions = 8, rs_pickLists = 21, rs_templates = 31,
                  rs_tokens = 41, rs_data = 51, rs_gazetteers = 61, rs_ukLibrary = 91;

// The makers of one section. `panel` makes the section's panel with the page
// as owner (nullptr: none); `page` makes the page shown right of the side
// bar (none or nullptr: no page). `opened` runs after the section opened
// with a page; `reenter` and `leave` when the tab is entered or left with
// the section open; `closed` when the section closes.
struct TresourceMaker {
  std::function<Tcontrol*(TresourcePage& page, TsideItem& section)> panel;
  std::function<Tcontrol*(TresourcePage& page, TsideItem& section)> page;
  std::function<void(TresourcePage&page, TsideItem&section)> opened, reenter, leave, closed;
};

// The table of makers by section code; codes without an entry show their
// section disabled.
std::map<int32_t, TresourceMaker>& resourceMakers();

// One row of the side bar: caption and its word group, code, help key and
// whether it is shown only with the UK features on.
struct TresourceSection {
  const char* caption;
  const char* group;
  int32_t code;
  const char* help; // "section|key" of the help file; empty: none
  bool ukOnly;
};
// The side bar's sections in their order.
const std::vector<TresourceSection>& resourceSections();

// The single Resources page once made; nullptr before and after.
extern TresourcePage* resourcePage;

class TresourcePage : public TsidePage {
public:
  // `ukEnabled` adds the UK basemap library section.
  TresourcePage(Tcontrol* owner, bool ukEnabled);
  ~TresourcePage() override;
  const char* ClassName() const override { return "TresourcePage"; }
  const char* moduleName() const override { return "r_resourcePage"; }

  // The side page's handlers: a section needs its panel or its page, opened
  // or closed.
  void doNeedPanel(Tcontrol* sender);
  void doNeedPage(Tcontrol* sender);
  void doOpenSection(Tcontrol* sender);
  void doCloseSection(Tcontrol* sender);
  // 3 opens the Legends section; other numbers do nothing.
  void doCommand(int32_t id);
  void setOnCaption(TsideEvent handler);
  // Tab entry and exit: the open section's reenter or leave.
  void reenter();
  void leave();

  // The panel or page made for a section code; nullptr when none yet.
  Tcontrol* panelOf(int32_t code) const;
  Tcontrol* pageOf(int32_t code) const;

  TsideEvent fonCaption;
  // The page designer's legend box whose legend command 3 edits (its key
  // names the legend file); not owned, none when the section was opened here.
  TZQcontrol* legendControl = nullptr;
  TsideHeader* sh = nullptr;           // child of the side bar
  std::unique_ptr<Tcontrol> sse;       // the open style set editor; none when closed
  std::map<int32_t, Tcontrol*> panels; // made panels by code; owned, freed with the page
  std::map<int32_t, Tcontrol*> pages;  // made pages by code (children; not owned here)
};

} // namespace korvane
