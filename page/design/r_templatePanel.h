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
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tproject;
class TsideItem;
class TtemplatePage;
class TtemplateView;
class Tpageitem;
class Tfurniture;
class TtypedValue;
class TdelayedOwner;

class TZQbutton;
class TcomboBox;
class Tedit;
class Tsidemenu;
class Tsidemenuitem;
class TmenuItem3;
class Ttabs;
class Ttab;
class TpanelPage;
class TcollarPage;
class TgridPage;
class TedgePage;
class TtextPage;
class TrtfPage;
class TarrowPage;
class TmapPage;
class TnorthPage;
class TscalePage;
namespace r_furniturePages {
class TimagePage;
}
class TdocPage;

// The name of a box type (wording group "furniture"); empty for types
// without one.
std::string TypeName(int32_t type);

// The design panel's tabs, in strip order.
constexpr int32_t ptab_north = 1, ptab_scale = 2, ptab_image = 3, ptab_doc = 4, ptab_map = 5,
                  ptab_collar = 6, ptab_grid = 7, ptab_edge = 8, ptab_text = 9, ptab_rtf = 10,
                  ptab_legend = 11, ptab_arrow = 12, ptab_panel = 13;
// The command rows.
constexpr int32_t pm_open = 1, pm_save = 2, pm_saveAs = 3, pm_add = 4, pm_delete = 5, pm_zoom = 6,
                  pm_saveDefault = 8, pm_editDefault = 9, pm_retype = 10, pm_new = 11,
                  pm_select = 12, pm_order = 14;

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
  // The one handler of the menu, the paper and snap controls, the page
  // model's selection change and the property pages: a page's change
  // draws the page again, repaints the canvas and, in page mode, marks the
  // work changed.
  void doClick(void* sender);
  // Shows a box (the page itself for the root) in the property area.
  void setP(Tpageitem* box);
  // A menu command: the row, the chosen id, the chosen recent file.
  void command(int64_t row, int64_t id, const std::string& value);
  void doZoom(int32_t id);
  // The "Zoom" row shows the view's percentage.
  void showZoom();
  // The rows' sub-menus that follow the page, filled as they open.
  void doPopulate(Tsidemenuitem* row);
  // Hovering over a "Select box" item highlights its box; none clears.
  void doBoxmenu(TmenuItem3* item);
  // The boxes "Select box" lists, the page first, depth first.
  std::vector<Tpageitem*> boxList() const;
  void refreshFileList();
  // The canvas moved or resized a box.
  void doChangeSize();
  // The user drags the arrow of `box`.
  void doForceTab(Tpageitem* box);
  // Text typed on the canvas for the selected text or rich-text box: its
  // editor on the Text tab takes the keyboard and the text at its end.
  void typeIntoBox(Tpageitem* box, const std::string& text);
  void doResize();
  // A layout's delayed click (which zooms the canvas to the page) is pending.
  bool layoutPending() const;
  // The tab's page, made on its first selection.
  void needPage(Ttab* tab);
  // The property page of the map box, north point, scale bar, image or
  // document box selected: made on first use as its tab's page and bound to
  // the box; the pages of the other types let their boxes go.
  void showBoxPage(Tpageitem* box);
  void selectTab(Ttab* tab);
  // Values typed in the pages and not yet applied go to their boxes.
  void flushPages();
  // Page mode: the work is marked changed.
  void changedWork();
  // The paper controls.
  void doPaper();
  void doSizeTyped(Tedit* edit);
  void doSnap();
  // The template file commands without their pickers. False, with the
  // cause in err() (and shown), when the file cannot be read or written.
  bool openTemplate(const std::string& filename);
  bool saveTemplateAs(const std::string& filename);
  bool saveTemplate();
  bool addTemplateBox(const std::string& filename);
  // Writes the page (relative to `dir` when given) as a template file by a
  // temporary name and a rename; false, `why` saying why.
  bool writeTemplate(const std::string& filename, const std::string& dir, std::string& why);
  // A new page: 20 with a map box and the default collar, 21 with a map box
  // without collar, 22 blank.
  void newPage(int32_t kind);
  // Adds a box of a type (not a template) sized from the canvas.
  Tpageitem* addBox(int32_t type);
  void setStatus(const std::string& text);
  void forgetBoxes();
  void failed(const std::string& what, const std::string& why);
  // A document box became an image box: the panel binds to it again.
  void doConvert(void* sender);
  // The canvas's pointer position as the status text ("x mm, y mm", one
  // decimal; empty off the paper).
  void doCoord();
  void Paint(Tcanvas& canvas) override;

  Tproject* fproject = nullptr;      // not owned
  double mapViewX = 0, mapViewY = 0; // the main map's centre remembered for map boxes
  double mapScale = 0;               // the main map's scale
  TsideItem* si = nullptr;           // the panel's section
  std::function<void(void* legendBox)> onGoToLegend;
  TlegendBoxPage* legendpage = nullptr; // made on the "Legend" tab's first selection
  TarrowPage* arrowPage = nullptr;      // made on the "Arrow" tab's first selection
  TmapPage* mappage = nullptr;          // each made for the first box of its type
  TnorthPage* northpage = nullptr;
  TscalePage* scalepage = nullptr;
  r_furniturePages::TimagePage* imagepage = nullptr;
  TdocPage* docpage = nullptr;
  TtemplateView* tv = nullptr; // the bound canvas; not owned
  TtemplatePage* tp = nullptr; // its page; not owned
  bool asTemplate = false;
  std::string status;        // the last status text
  int32_t zoomPercent = 100; // shown after every zoom
  std::string menuCaption;   // what the menu shows for the selected box

  Tpageitem* fp = nullptr; // the box shown; the root for the page
  std::string fname;       // the template file "Save template" writes
  std::string pendingprojectname;
  TZQevent onNewProject; // the project was saved under a new name
  // Tells the user what could not be done and why (a message box).
  std::function<void(const std::string& what, const std::string& why)> onFailure;
  bool aspage = true;
  Tsidemenu* sidemenu = nullptr;
  Tsidemenuitem *zoomsmi = nullptr, *openSmi = nullptr;
  TcomboBox* paperBox = nullptr;
  Tedit *widedit = nullptr, *heiedit = nullptr;
  TcomboBox* snapBox = nullptr;
  Ttabs* tabs = nullptr;
  Ttab *northT = nullptr, *scaleT = nullptr, *imageT = nullptr, *docT = nullptr, *mapT = nullptr,
       *collarT = nullptr, *gridT = nullptr, *edgeT = nullptr, *textT = nullptr, *rtfT = nullptr,
       *legT = nullptr, *arrowT = nullptr, *panelT = nullptr;
  TpanelPage* panelPage = nullptr;
  TcollarPage* collarPage = nullptr;
  TgridPage* gridPage = nullptr;
  TedgePage* edgepage = nullptr;
  TtextPage* textPage = nullptr;
  TrtfPage* rtfPage = nullptr;
  int32_t propertyTop = 0; // where the paper controls and the tabs begin
  bool laidOut = false;

private:
  void typedSize();
  std::unique_ptr<TtypedValue> fsizeTyped;
  std::shared_ptr<bool> falive = std::make_shared<bool>(true);
  std::unique_ptr<TdelayedOwner> fdelays; // the delayed click after a layout
};

} // namespace korvane
