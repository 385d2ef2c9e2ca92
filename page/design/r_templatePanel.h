#pragma once
// The page design panel of the Page tab's "Page design" section: it binds
// itself to a page canvas, shows the pointer's page position in its
// section's status, zooms the canvas and redraws the page when a property
// page reports a change. One panel serves the Page tab and, with asTemplate,
// the page templates of the Resources tab.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/r_base_controls.h"

namespace korvane {

class Tproject;
class TsideItem;
class TtemplatePage;
class TtemplateView;
class Tpageitem;
class Tfurniture;

class TZQbutton;
class TmapPage;
class TnorthPage;
class TscalePage;
namespace r_furniturePages {
class TimagePage;
}
class TdocPage;

// The legend box's page: names the box's legend file and hands the box to
// the Resources tab's legend editor. The editor leaves the file it saved
// in the page's key; reenter gives it to the box.
class TlegendBoxPage : public TZQcontrol {
public:
  explicit TlegendBoxPage(Tcontrol* owner);
  ~TlegendBoxPage() override;
  const char* ClassName() const override { return "TlegendBoxPage"; }
  const char* moduleName() const override { return "r_templatePanel"; }

  // Binds the page to legend box `box` (none: unbound).
  void setBox(Tpageitem* box);
  // "Go to legend file editor": the box's file in key, then onGoToLegend.
  void doGoTo();
  // The editor may have saved the legend under another name: the box takes it.
  void reenter();
  void Paint(Tcanvas& canvas) override;

  Tpageitem* box = nullptr;    // not owned
  TZQbutton* button = nullptr; // child
  std::function<void(void* legendBox)> onGoToLegend;
  TZQevent onChange; // the box's file changed
};

class TtemplatePanel : public TZQcontrol {
public:
  TtemplatePanel(Tcontrol* owner, bool asTemplate);
  ~TtemplatePanel() override;
  const char* ClassName() const override { return "TtemplatePanel"; }
  const char* moduleName() const override { return "r_templatePanel"; }

  // Binds the panel to canvas page `page`: its pointer position, change,
  // forced-arrow and selection events come here.
  void setTp(TtemplatePage* page);
  // Fits `box` (the whole page for the root or none) into the canvas, sets
  // the page model's magnify, centres the view, updates the scroll bars and
  // redraws unless the canvas suppresses redraws.
  void zoomto(Tpageitem* box);
  // The menu follows the selected box.
  void updatemenu();
  // The pointer entered or left the canvas.
  void doEnter();
  void doLeave();
  // A property page changed its box: the page model is drawn again and the
  // canvas repainted.
  void doClick(void* sender);
  // A document box became an image box: the panel binds to it again.
  void doConvert(void* sender);
  // The canvas's pointer position as the status text ("x mm, y mm", one
  // decimal; empty off the paper).
  void doCoord();
  void Paint(Tcanvas& canvas) override;
  // The property page of the selected box's type shown (made on first use)
  // and bound to it; the others hidden. The panel grows to hold the page.
  void showBoxPage(Tpageitem* box);

  Tproject* fproject = nullptr;      // not owned
  double mapViewX = 0, mapViewY = 0; // the main map's centre remembered for map boxes
  double mapScale = 0;               // the main map's scale
  TsideItem* si = nullptr;           // the panel's section
  std::function<void(void* legendBox)> onGoToLegend;
  TlegendBoxPage* legendpage = nullptr; // child; made for the first legend box selected
  void* arrowPage = nullptr;            // the arrow tab; none until made
  TtemplateView* tv = nullptr;          // the bound canvas; not owned
  TtemplatePage* tp = nullptr;          // its page; not owned
  bool asTemplate = false;
  std::string status;        // the last status text
  int32_t zoomPercent = 100; // shown after every zoom
  std::string menuCaption;   // what the menu shows for the selected box

  // The box pages: children, each made for the first box of its type.
  TmapPage* mappage = nullptr;
  TnorthPage* northpage = nullptr;
  TscalePage* scalepage = nullptr;
  r_furniturePages::TimagePage* imagepage = nullptr;
  TdocPage* docpage = nullptr;
};

} // namespace korvane
