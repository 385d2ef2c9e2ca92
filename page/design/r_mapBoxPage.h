#pragma once
// The map box's property page of the page design panel: which project the
// box shows, whether its centre and scale follow the main map or are its
// own, gazetteer places for them, the preview of the map content, the
// location-map outline and the box's anchors. Every change is written
// straight into the box's map record and drawn into the page canvas.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tpageitem;
class Tmapdata;
class TtemplatePanel;
class TtemplateView;
class TcheckBox;
class TcolourButton;
class Tedit;
class TZQbutton;
class TmenuItem3;
namespace r_pick {
class TopenFileButton;
}

// Why `name` cannot be a gazetteer place name: it holds "=", "," or a line
// break, which the "name=x,y,scale" line would misread. Empty when it can.
std::string gazetteerNameFault(const std::string& name);

class TmapPage : public TZQcontrol {
public:
  explicit TmapPage(Tcontrol* owner);
  ~TmapPage() override;
  const char* ClassName() const override { return "TmapPage"; }
  const char* moduleName() const override { return "r_mapBoxPage"; }

  // Binds the page to map box `box` and shows its settings.
  void setP(Tpageitem* box);
  // The centre texts again and the gazetteer button's state.
  void reenter();
  // A map content drag began on a box following the main map.
  void doSpecifyCentre(void* sender);
  // The box's centre or scale changed; no sender: the canvas's scale menu.
  void doChangeCentre(void* sender);
  void doChangeBox(void* sender);
  void doClick(void* sender);
  void doMouseMove(int32_t x, int32_t y);
  void doMouseDown(int32_t x, int32_t y);
  void doResize();
  // The controls' places in the window, for the program log.
  void logPlaces();
  void Paint(Tcanvas& canvas) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  // The gazetteer menu's choice: (id, caption, value) of a place, or the
  // dialog's list for ids 99 and 100 + k. Split out so the menu and the
  // dialog can be answered without a pointer.
  void gazChosen(int32_t id, const std::string& caption, const std::string& value);
  // "Save location to gazetteer" with `name` typed: false, nothing stored
  // and the reason in `why`, for a name the list cannot hold.
  bool saveLocation(const std::string& name, std::string& why);
  // Builds the gazetteer menu into `root` (exposed for the page's tests).
  void buildGazMenu(TmenuItem3& root);

  TtemplatePanel* tp = nullptr; // the design panel; not owned
  bool astemplate = false;      // the page belongs to a page template
  TtemplateView* tv = nullptr;  // the canvas; not owned
  Tpageitem* fp = nullptr;      // the map box; not owned
  std::string gazName;          // the present centre and scale's place; empty: none
  std::string message;          // the last refusal, shown under the gazetteer buttons
  TRect box{};                  // the anchor square
  TRect boundsBox{};            // not used
  int32_t fhit = 0;             // anchor square corner under the pointer, 0..4
  TcheckBox *projectBox = nullptr, *fileBox = nullptr;
  r_pick::TopenFileButton* openBut = nullptr;
  TcheckBox *defaultBox = nullptr, *specifyBox = nullptr, *previewBox = nullptr, *locBox = nullptr,
            *scaleBox = nullptr, *scaleSpecifyBox = nullptr;
  TZQbutton *previewBut = nullptr, *gazBut = nullptr, *saveGazBut = nullptr;
  Tedit *xedit = nullptr, *yedit = nullptr, *scaleEdit = nullptr;
  TcolourButton* colourBut = nullptr;
  Tedit* widEdit = nullptr;
  TZQevent onChange; // an anchor or a setting changed: the panel redraws the page

private:
  // The box's events to this page check that it still lives: the page may go
  // after the canvas and the page model, or before them.
  std::shared_ptr<bool> falive = std::make_shared<bool>(true);
  Tmapdata* md() const;
  TStrings* projectGaz() const;
  bool hasProjectView() const;
  void redrawBox(bool clearMp);
  void redrawLocations();
  void refreshPreview();
  void applyPlace();
  void enablePreviewBut();
  void readEdits();
  void showOpenedFile();
  void changed();
  bool fbinding = false; // setP runs: the clicks it replays change nothing else
};

} // namespace korvane
