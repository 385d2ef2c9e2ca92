#pragma once
// The gazetteer manager of the Resources tab: Tgazpanel, a side menu that
// creates, opens, deletes, imports and exports system gazetteers and opens
// the project's gazetteer; TgazPage, the editor of one gazetteer's entry
// lines ("name=x,y,scale[,bearing,fov]"), edited in place in the list that
// owns them (a system gazetteer of sysGaz, or the project's list). Edits mark
// only the system set changed. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tgaz;
class TcomboBox;
class Tsidemenu;
class TsideItem;
class Tgazpanel;

// Side-menu command ids of the panel.
constexpr int32_t gaz_create = 1, gaz_edit = 2, gaz_delete = 3, gaz_import = 4, gaz_export = 5,
                  gaz_importSet = 6, gaz_exportAll = 7, gaz_projectRow = 99, gaz_firstRow = 100;

// The 135 scales of the page's scale box, 1 to 10000000000: 1..9, then the
// cycle 1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9 times each decade.
std::vector<int64_t> gazScaleList();

class TgazPage : public TZQcontrol {
public:
  explicit TgazPage(Tcontrol* owner);
  ~TgazPage() override;
  const char* ClassName() const override { return "TgazPage"; }
  const char* moduleName() const override { return "r_gazPanel"; }

  // Shows the system gazetteer of that name (case ignored), or empties and
  // hides the page when no system gazetteer has it.
  void setname(const std::string& text);
  // Edits `list` (none: nothing); keepSelection reselects the row of the
  // same text (case ignored).
  void load(TStrings* list, bool keepSelection);
  // Reacts to a control, or to the page itself (the close cross).
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  void doMouseMove(int32_t x, int32_t y);

  int32_t index = -1;   // list row of the entry being edited; -1 none
  int32_t current = -1; // shown system gazetteer; -1 project's or none
  TlistBox* listBox = nullptr;
  TRect closeBox{};  // close cross; empty when nothing is shown
  std::string fname; // display name of the shown gazetteer; empty: none
  TeditPlus* nameedit = nullptr;
  TeditPlus* itemedit = nullptr;
  Tbutton *addbut = nullptr, *delbut = nullptr, *sortBut = nullptr;
  Tedit *xedit = nullptr, *yedit = nullptr;
  TcomboBox* scaleBox = nullptr;
  TStrings* st = nullptr; // entry lines being edited, borrowed
  std::string name;       // the chosen entry's name
  double x = 0, y = 0;    // the chosen entry's position, map units
  int32_t scale = 10000;  // the chosen entry's scale denominator
  int32_t hit = 0;        // 1 while the mouse is over the close cross
  TeditEvent onClose;     // the user closed the page with its cross
  Tgazpanel* panel = nullptr;

private:
  void refresh();
  void writeBack();
  void markChanged();
  bool fquiet = false; // controls being set by the page: their events are ignored
};

class Tgazpanel : public TZQcontrol {
public:
  explicit Tgazpanel(Tcontrol* owner);
  ~Tgazpanel() override;
  const char* ClassName() const override { return "Tgazpanel"; }
  const char* moduleName() const override { return "r_gazPanel"; }

  void doResize();
  // Fills the fly-out of "edit gazetteer" and enables the rows.
  void doPopulate();
  // Runs a menu command (a row id, or a fly-out id 99 / 100 + n) with the
  // file pickers and dialogs placed at the screen point.
  void command(int64_t id, int32_t screenx, int32_t screeny);
  // Opens gazetteer n in the page; -1 the project's.
  void open(int32_t n);
  void doClose(void* sender);

  Tsidemenu* sidemenu = nullptr; // owned as a child
  TsideItem* si = nullptr;       // side-bar item holding the panel, borrowed
  TgazPage* gazPage = nullptr;   // borrowed

  // Seams set by the Resources tab:
  TStrings* projectGaz = nullptr; // the project's gazetteer list
  // File picker at a screen point for one of the types; false when cancelled.
  std::function<bool(int32_t x, int32_t y, const std::string& group,
                     const std::vector<int32_t>& types, bool save, std::string& file)>
      onPick;
  // The go-to dialog asking which column of a drawing gives place names
  // (col_caption -10, col_id -4 or a column index); false when cancelled.
  std::function<bool(const std::string& file, int32_t x, int32_t y, int32_t& column)>
      onChooseColumn;
  // Shows a message (default: yo).
  std::function<void(const std::string& text)> onMessage;

private:
  void message(const std::string& text);
};

} // namespace korvane
