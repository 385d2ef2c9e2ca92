#pragma once
// Quick menus (unit r_sidePanel): hover menus drawn from a menu-item tree
// that open beside a row or button, open a row's sub-menu as soon as the
// pointer enters it and report a click 50 ms later, once per level. One
// monitor lists every open quick menu so that other panels can close them all.
//
// A quick menu is freed by closeQuickMenu: it hides at once, leaves the
// monitor, clears its opener's reference and is deleted on the next turn of
// the message loop (a menu may be closed from inside one of its own rows'
// handlers). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_types.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

class TmenuItem3;
class TquickMenu;
class Tquickmenuitem;

// A choice of a quick menu: the row clicked (forceQmi, or a ticked Boolean
// item) or the chosen menu item; exactly one is set.
using TquickEvent = std::function<void(Tcontrol* row, TmenuItem3* item)>;

// Hides `menu`, takes it off the monitor, clears every reference its opener
// and parent menu keep, closes its sub-menus, and deletes it on the next
// turn of the message loop. Nothing for none or a menu already closed.
void closeQuickMenu(TquickMenu* menu);
// Quick-menu choices sent and not yet delivered; a click meanwhile is dropped.
int32_t quickChoicesPending();

class TquickmenuMonitor : public TzqObject {
public:
  ~TquickmenuMonitor() override;
  void add(TquickMenu* menu);
  void remove(TquickMenu* menu);
  int32_t count() const { return int32_t(a.size()); }
  // Closes every listed menu, the last first.
  void clear();
  std::vector<TquickMenu*> a;
};
// The one monitor: made with the first quick menu.
extern std::unique_ptr<TquickmenuMonitor> QuickMenuMonitor;

class TquickMenu : public TZQcontrol {
public:
  // `owner` is the control the menu opens beside; `ownerRef`, when given, is
  // the opener's field that holds the menu and is cleared when it closes.
  TquickMenu(Tcontrol* owner, TmenuItem3* root, TquickMenu** ownerRef = nullptr);
  ~TquickMenu() override;
  const char* ClassName() const override { return "TquickMenu"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  // Beside the owner (below its top-right corner).
  void show() { doShow(false, 0); }
  // At a screen point.
  void show(int32_t screenx, int32_t screeny);
  // Rows shifted up by `offset` rows.
  void show(int32_t offset) { doShow(false, offset); }
  // Growing upwards, the last row level with the owner.
  void showAbove() { doShow(true, 0); }
  void highlight(int32_t id) { highlitID = id; }
  int32_t naturalHeight() const;
  // The pointer is over this menu, one of its rows, or an open sub-menu below it.
  bool MouseInMenu() const;
  // Builds the rows and places the menu.
  void doShow(bool upwards, int32_t offset);
  // The pointer left a row or the menu: closes or passes it on (see the .cpp).
  void domouseleave();
  // A click on a row (row set) or a choice passed up from a sub-menu (item set).
  void domenuclick(Tcontrol* row, TmenuItem3* item);
  void Paint(Tcanvas& canvas) override;

  Tcontrol* ownerCtl = nullptr; // the control the menu opened beside
  Tcontrol* smi = nullptr;      // the side-menu row that opened it; none
  int32_t highlitID = -99;
  Tquickmenuitem* ownerqmi = nullptr; // the row that opened this as a sub-menu
  std::vector<Tquickmenuitem*> a;     // the rows (children)
  TmenuItem3* root = nullptr;         // not owned
  int32_t forceX = -1, forceY = 0;    // fixed place in the parent; forceX -1: beside the owner
  bool forceQmi = false;
  Tcontrol* ownerControl = nullptr;   // parent instead of the main form
  Tcontrol* noCloseControl = nullptr; // the pointer may go there without closing
  TquickMenu* parentQm = nullptr;
  TquickMenu* subqm = nullptr;
  int32_t menucolour = 0;
  TquickEvent onMenuClick;
  TsideEvent onMouseleave2;
  std::function<void(TmenuItem3* item)> onMenuOver; // help lookup; none clears
  // Told the screen rectangle of a clicked row of this (top) menu.
  std::function<void(const TRect& screenRect)> onRowRect;
  bool closed = false; // closeQuickMenu ran

protected:
  void MouseLeave() override;

private:
  friend void closeQuickMenu(TquickMenu* menu);
  TquickMenu** fownerRef = nullptr;
};

class Tquickmenuitem : public TZQcontrol {
public:
  Tquickmenuitem(TquickMenu* menu, TmenuItem3* item);
  ~Tquickmenuitem() override;
  const char* ClassName() const override { return "Tquickmenuitem"; }
  const char* moduleName() const override { return "r_sidePanel"; }
  // The text as drawn: "a|b" as "a [b]", an empty caption as "empty".
  static std::string shownText(const std::string& caption);
  void Paint(Tcanvas& canvas) override;

  TquickMenu* qm = nullptr; // the open sub-menu
  TquickMenu* ownerqm = nullptr;
  TquickMenu* parentqm = nullptr;
  bool isOver = false;
  bool clickable = false; // the menu's domenuclick runs on a click
  int32_t minwidth = 0;
  int32_t menuColour = 0;
  bool endOfGroup = false;
  TmenuItem3* mi = nullptr;

protected:
  void MouseEnter() override;
  void MouseLeave() override;
  void Click() override;
  // A press here released over another quick-menu row clicks that row.
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

// ---------------------------------------------------------------------------
// Side menus: command rows with ids, help keys, sub-menus opened as quick
// menus on hover, and recent-file groups; a choice is stored in the menu
// (id, topId, value, selectedMenuItem) and onClick dispatches on it.

class Ttimer;
class Tedit;
class Tsidemenu;
class TvaluePopOut;

class Tsidemenuitem;
// Shows the row disabled with the hint "<what> is not available yet" (a
// feature not built yet).
void markRowNotAvailableYet(Tsidemenuitem& row, const std::string& what);

class Tsidemenuitem : public TZQcontrol {
public:
  explicit Tsidemenuitem(Tsidemenu* menu);
  ~Tsidemenuitem() override;
  const char* ClassName() const override { return "Tsidemenuitem"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  void setCaption(const std::string& value);
  const std::string& caption() const { return fcaption; }
  void setEnabled(bool value);
  bool enabled() const { return fenabled; }
  void setSel(bool value);
  bool selected() const { return fselected; }
  bool highlit() const { return fhighlit; }
  void setheight(int32_t value);
  void setPanel(Tcontrol* control);
  Tcontrol* panel() const { return fpanel; }
  // True when resting on the row opens something (sub-menu, file group, onPopulate).
  bool opensSomething() const;
  // The hover timer's tick; opens the quick menu once the pointer rested.
  void doTimer();
  // Opens the quick menu (filling it first); nothing when one is open.
  void openQuick();
  // The pointer left the row or its quick menu.
  void doMouseleave();
  void doClick();
  void Paint(Tcanvas& canvas) override;

  Tsidemenu* sidemenu = nullptr;
  std::unique_ptr<Ttimer> timer; // hover timer while it runs
  bool populating = false;
  int32_t lastx = 0, lasty = 0, x = 0, y = 0;
  bool isOver = false;
  bool fselected = false;
  bool fenabled = true;
  bool fhighlit = false;
  TquickMenu* qm = nullptr; // the open quick menu
  std::string fcaption = "unset";
  int32_t fheight = 18;
  Tcontrol* fpanel = nullptr;
  TsideEvent onPreClick, onPopulate, onCheckBox;
  TquickEvent onMenuClick;
  std::function<void(Tcontrol* row, TmenuItem3* item)> onMenuOver;
  bool endOfGroup = false;
  bool startOfGroup = false;
  bool wantTopClick = false;
  std::unique_ptr<TmenuItem3> menu; // root of the sub-menu
  int32_t id = 0;
  int32_t specialcolour = 0;
  int32_t specialDisabledColour = 0;
  int32_t menucolour = 0;
  int32_t fontColour = 0;
  int32_t fileType = 0;
  std::string fileGroup; // set: the sub-menu is "browse for file" and the group's files
  std::string helpString;
  std::string leftText;
  bool asSave = false;
  bool asCheckBox = false;
  bool checked = false;
  bool bold = false;

  // ---- value rows (r_sidePanel_value.cpp): a value on the left, changed
  // in a value pop-out at the row's right edge ----
  void setPercent(int32_t value);
  int32_t percent() const { return fpercent; }
  void setValueI(int32_t value);
  int32_t valueI() const { return fValueI; }
  void setValueD(double value);
  double valueD() const { return fvalueD; }
  void setValueS(const std::string& value);
  const std::string& valueS() const { return fvalueS; }
  // Opens the quick menu (refilled through onPopulate) or the value pop-out.
  void ForceOpen();
  // The value the pop-out reported as it hid.
  void valueChanged(TvaluePopOut* pop);
  // The percentage bar: drawing, the pointer over the row, a click (true
  // when the click set the percentage).
  void paintPercent(Tcanvas& canvas);
  void percentMove(int32_t px, int32_t py);
  bool percentClick();

  int32_t fType = 0;  // 52 percentage, 3 integer, 6 decimal, 1 text; 0 no value
  TRect percentBox{}; // the percentage bar as last drawn
  int32_t hit = 0;    // 1 while the pointer is in the bar
  int32_t hitPercent = 0;
  int32_t fpercent = -1; // -1: no percentage
  int32_t fValueI = 0;
  double fvalueD = 0;
  std::string fvalueS;
  std::string units = "%";
  double min = 0, max = 100;
  int32_t decplaces = 2;
  bool asGrey = false; // grey gradient bar with a red marker
  std::unique_ptr<TvaluePopOut> popOut;

protected:
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;
  void Resize() override;
};

// A small frame floating at a row's right edge that hides itself when the
// pointer moves onto a window other than its own, its row's, or one of its
// controls' (it stays while one of its combo boxes is dropped down or a
// modal pop-up is open). While shown it holds the environment's
// mouse-moving handler and hands it back when it hides.
class TsideAutoPopOut : public TZQcontrol {
public:
  explicit TsideAutoPopOut(Tcontrol* owner);
  ~TsideAutoPopOut() override;
  const char* ClassName() const override { return "TsideAutoPopOut"; }
  const char* moduleName() const override { return "r_sidePanel"; }
  void show();
  void hide();
  // One mouse-move message for window `win`.
  void doMoving(HWND win);
  void Paint(Tcanvas& canvas) override;

  TsideEvent onHide2, onShow;
  std::function<void(int64_t)> saveMoving; // the handler in place before showing
  Tsidemenuitem* smi = nullptr;
  HWND ownerWindow = 0;
  Tcontrol* fowner = nullptr; // parent between showings
  bool installed = false;     // os.onMouseMoving is this pop-out's

private:
  bool keepsOpen(const Tcontrol* c, HWND win) const;
};

// The side pop-out with an edit box for a percentage, integer, decimal or text.
class TvaluePopOut : public TsideAutoPopOut {
public:
  explicit TvaluePopOut(Tcontrol* owner);
  const char* ClassName() const override { return "TvaluePopOut"; }
  void setValue(int32_t value); // percentage
  void setValueI(int32_t value);
  void setValueD(double value);
  void setValueStr(const std::string& value);
  int32_t value() const { return fvalueP; }
  double valueD() const { return fvalueD; }
  const std::string& valueStr() const { return fValueS; }
  // The edit box changed (sender the box), or the pop-out hid (sender itself).
  void doClick(Tcontrol* sender);

  Tedit* edit = nullptr; // child
  int32_t fType = 1;
  int32_t fvalueP = 0;
  double fvalueD = 0;
  std::string fValueS;
  bool changed = false;
  TsideEvent onChange;
  double min = 0, max = 100;
  int32_t decplaces = 2;
  int32_t strWidth = 300;

protected:
  void Resize() override;

private:
  void setNumber(int32_t type, int32_t value);
};

// Browses for the file of a row's file group: true with the chosen name.
// By default the picking service beside the row; tests may replace it.
using TsideBrowse = std::function<bool(Tsidemenuitem& row, std::string& filename)>;
extern TsideBrowse sideBrowse;

class Tsidemenu : public TZQcontrol {
public:
  explicit Tsidemenu(Tcontrol* owner);
  ~Tsidemenu() override;
  const char* ClassName() const override { return "Tsidemenu"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  Tsidemenuitem* add(const std::string& caption, int64_t id);
  Tsidemenuitem* addAtTop(const std::string& caption, int64_t id);
  void clear();
  int32_t count() const { return int32_t(a.size()); }
  Tsidemenuitem* getitem(int32_t index) const;
  // The first row whose 32-bit id equals `id`; ids beyond 32 bits match none.
  Tsidemenuitem* find(int64_t id) const;
  bool forceclick(int64_t id);
  void enable(int64_t id, bool value);
  void highlight(int64_t id);
  void setHighlit(Tsidemenuitem* row);
  void clearSel();
  Tsidemenuitem* selected();
  void setSelected(Tsidemenuitem* row);
  void getScreenXY(Tsidemenuitem* row);
  int32_t naturalHeight() const;
  // A choice: a row (row set), a quick-menu row (row set, a Tquickmenuitem)
  // or a quick-menu item passed up (item set).
  void doClick(Tcontrol* row, TmenuItem3* item);
  void domenuOver(Tcontrol* row, TmenuItem3* item);
  int64_t id() const { return fid; }
  int64_t topId() const { return ftopid; }
  const std::string& value() const { return fvalue; }
  TmenuItem3* selectedMenuItem() const { return fsel; }
  int32_t screenx() const { return fx; }
  int32_t screeny() const { return fy; }
  void Paint(Tcanvas& canvas) override;

  int32_t fx = 0, fy = 0;
  int64_t fid = 0, ftopid = 0;
  TmenuItem3* fsel = nullptr;
  std::string fvalue;
  Tsidemenuitem* fselected = nullptr;
  std::vector<Tsidemenuitem*> a; // the rows (children)
  TsideBar* sidebar = nullptr;   // shows the help texts; none: no help
  Tsidemenuitem* fover = nullptr;
  TsideEvent onClose, onClick;
  std::function<void(Tcontrol* row, TmenuItem3* item)> onMenuOver;
  TRect menurect{};

protected:
  void Resize() override;

private:
  void sendClickLater();
};

// ---------------------------------------------------------------------------
// Sub-side bars: a section panel holding small collapsible items in a
// vertical scrolling container, with an optional side menu above or below
// the list and per-item remove, move and hide boxes.

class TVscrollControl2;
class TsubSideBar;

class TsubSideItem : public TZQcontrol {
public:
  TsubSideItem(TsubSideBar* bar, Tcontrol* parent);
  ~TsubSideItem() override;
  const char* ClassName() const override { return "TsubSideItem"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  void setPanel(Tcontrol* control);
  Tcontrol* panel() const { return fpanel; }
  void setEnabled(bool value);
  bool enabled() const { return fenabled; }
  bool open() const { return fopen; }
  // capHt closed; open: + the menu's natural height (with rows) + the panel's.
  int32_t naturalHeight() const;
  // The side bar of the bar's section; none.
  TsideBar* sidebar() const;
  // As a click on the item at the last pointer position (hit decides).
  void click();
  // Places the remove, move and hide boxes for the bar's events and the
  // item's position; boxAt answers which is at (x, y): 1 remove, 2 move
  // down, 3 move up, 4 hide; -1 none.
  void placeBoxes();
  int32_t boxAt(int32_t px, int32_t py) const;
  void Paint(Tcanvas& canvas) override;

  TsubSideBar* ssb = nullptr;
  Tcontrol* fpanel = nullptr;
  int32_t fheight = 0;
  int32_t fx = 0, fy = 0;
  bool fopen = false;
  bool fenabled = true;
  TRect closeBox{}, upBox{}, downBox{}, hideBox{};
  int64_t id = 0;
  int32_t colour = 0xFFFFFF;
  int32_t fontcolour = 0xFFFFFF;
  int32_t capHt = 16;
  int32_t hit = -1;
  int32_t index = 0;
  int32_t captionX = 0;
  std::unique_ptr<Tsidemenu> menu;
  bool active = true;
  std::string caption;
  std::string rightText;
  TsideEvent onOpen, onChangeHeight, onNeedPanel, onVisible;

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  void Click() override;
  void Resize() override;
};

class TsubSideBar : public TZQcontrol {
public:
  TsubSideBar(Tcontrol* owner, TsideItem* section);
  ~TsubSideBar() override;
  const char* ClassName() const override { return "TsubSideBar"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  TsubSideItem* add(const std::string& caption, int64_t id);
  TsubSideItem* addAtTop(const std::string& caption, int64_t id);
  void delete_(int32_t index);
  void exchange(int32_t i, int32_t j);
  void clear();
  int32_t count() const { return int32_t(a.size()); }
  int32_t find(int64_t id) const;
  int32_t find(const TsubSideItem* item) const;
  void scrollIntoView(TsubSideItem* item);
  int32_t maxHeight() const { return fmax; }
  void setMaxHeight(int32_t value);
  // The menu's natural height (+1 below) with rows, plus the items', at most fmax.
  int32_t naturalHeight() const;
  void RefreshSize() { layout(); }
  // The list's container: its height and whether its scroll bar shows.
  int32_t listHeight() const;
  bool scrolling() const;
  // An item's height changed (sender the item, or none).
  void doChangeHeight(Tcontrol* sender);
  void layout();
  void Paint(Tcanvas& canvas) override;

  std::vector<TsubSideItem*> a; // children of the container's inner panel
  TVscrollControl2* vScroll = nullptr;
  int32_t fmax = 120;
  TsideItem* si = nullptr;
  std::unique_ptr<Tsidemenu> menu;
  bool noMinus = false;
  bool menuBelow = false;
  bool onlyOneOpen = false;
  TsideEvent onNeedPanel, onOpen, onDelete, onReorder, onHide, onChangeheight;
  int32_t fontcolour = 0xFFFFFF;

protected:
  void Resize() override;

private:
  void remeasure();
  void renumber();
  bool fmeasuring = false;
};

// ---------------------------------------------------------------------------
// The quick button: a push button whose quick menu opens when the pointer
// rests on it; a file filter adds a browse row at the top.
class TquickButton : public Tbutton {
public:
  explicit TquickButton(Tcontrol* owner);
  ~TquickButton() override;
  const char* ClassName() const override { return "TquickButton"; }

  // The hover timer fired: fills and opens the menu.
  void doTimer();
  // The pointer left the button (or, fromMenu, the menu).
  void doLeave(bool fromMenu);
  // A choice of the menu.
  void doChoice(TmenuItem3* item);

  TquickMenu* qm = nullptr;
  std::unique_ptr<Ttimer> timer;
  std::unique_ptr<TmenuItem3> root;
  Tcontrol* ownerControl = nullptr; // parent of the menu; the main form when none
  bSet filter;                      // file types offered by a browse row
  int32_t resultId = -1;            // 0 a browsed file, -1 none
  std::string resultCaption, resultHint;
  TsideEvent onresult, onPopulate;

protected:
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;

private:
  void startTimer();
};

// Id of a quick button's browse row.
constexpr int32_t quickBrowseId = 99999;
// Browses for a file of the button's filter: true with the chosen name. By
// default the picking service beside the button; tests may replace it.
using TquickBrowse = std::function<bool(TquickButton& button, std::string& filename)>;
extern TquickBrowse quickBrowse;

} // namespace korvane
