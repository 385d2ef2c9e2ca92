#pragma once
// Tab strips of the control toolkit: Ttabs draws a row of owner-drawn tabs
// (Ttab) along its top and lays one page control per tab out below the row,
// showing only the selected tab's page. Pages may be made on first selection
// (Ttab::onNeedPage); the row scrolls with two arrow buttons when the tabs
// do not fit; a tab may carry a centred second row (a sub-strip); pages may
// be narrower than the strip (maxWidth, Ttab::maxwidth), with hatched
// margins beside them.
//
// The strip owns its tabs, the row picture, the buttons and the hint window;
// it never owns a page at run time: deleting a tab or clearing the strip
// only takes the page off the strip. Pages still on the strip when the strip
// itself is freed go with it, as every child control does.
//
// Events are called with the object named beside them as sender. An event
// handler that throws counts as a failed event (see Ttabs::setSel).
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"

namespace korvane {

class Tgradient;
class TPopHint;
class Ttabs;

// ---------------------------------------------------------------------------
// One tab. Fields marked "set by the strip" are only read by others.
class Ttab : public TzqObject {
public:
  Ttab();
  // Frees the sub-strip; takes the page off the strip unless the strip
  // itself is being freed.
  ~Ttab() override;
  const char* moduleName() const override { return "r_edit"; }

  int32_t leftx = 0;            // left edge at the last layout, before scrolling (set by the strip)
  Ttabs* fhost = nullptr;       // the strip that holds the tab (set by the strip)
  Ttabs* fsub = nullptr;        // the sub-strip, owned; none when withSubTabs is off
  bool fwithsubtabs = false;    // the tab carries a sub-strip
  TRect tabbox;                 // box in strip pixels after scrolling (set by the strip)
  TeditEvent onResize;          // the tab: after its page was placed and after its selection
  TeditEvent onPreDisplay;      // the page: just before it is made visible
  TeditEvent onLeave;           // the tab: another tab is selected in its place
  TeditEvent onIcon;            // the tab: after its box was drawn; reserves icon room
  TeditEvent onNeedPage;        // the tab: selected while it has no page
  TeditEvent onPostPaint;       // the strip's canvas: end of every paint while selected
  TeditEvent onMenu;            // the tab: its drop-down button was clicked
  bool selected = false;        // set by the strip
  bool enabled = true;          // shown in the row; false: no room, no hit, page hidden
  bool grayed = false;          // drawn greyed; not hovered or clicked
  bool openedFromMenu = false;  // cleared at every selection
  Tbutton* menuBut = nullptr;   // drop-down button of a tab with onMenu (a child of the strip)
  int32_t fontcolour = 0;       // text when not selected
  int32_t baseLineColour = -1;  // strip base line while selected; -1 silver
  int32_t tabcolour = 0xFFFAF5; // fill, #F5FAFF
  int32_t selectColour = -1;    // outline while selected; -1 the strip's highLightColour
  int32_t id = 0;               // the caller's number
  bool isMenu = false;          // selecting only reports the tab
  int32_t maxwidth = 0;         // page width when positive; -1 always full width
  int32_t index = 0;            // position in the strip (set by the strip)
  int32_t group = 0;            // positive: alternatives of which only the selected shows
  int32_t leftIndent = 0;       // extra left indent of the page, pixels
  int32_t topEdge = 0;          // extra top offset of the page (no sub-strip), pixels
  TRect iconRect;               // where the icon or drop-down button goes (set by the strip)
  const Tbitmap* hoverBm = nullptr; // picture below the hovered tab; not owned
  bool alwaysShowHint = false;      // hover hint also while selected
  std::string hoverCaption;         // hint text while hovered
  std::string dynaCaption;          // drawn after the name in square brackets

  // The page; none when unset or when its control has been freed elsewhere.
  Tcontrol* page() const;
  // Attaches a page (see the page rule in r_edit_tabs.cpp); none detaches.
  void setPage(Tcontrol* page);
  Ttabs* tabs() const { return fhost; }
  Ttabs* subTabs() const { return fsub; }
  bool withSubTabs() const { return fwithsubtabs; }
  // Creates or frees the sub-strip; with a change the page is attached again.
  void setwithsub(bool on);
  // Selected in its strip, and so is the tab owning each enclosing sub-strip.
  bool isCurrent() const;

  uint64_t serial = 0; // unique for the run; tells a live tab from a new one at a freed address

private:
  Tcontrol* fpage = nullptr; // not owned
  HWND fpageHandle = 0;      // the page's handle, to notice a page freed elsewhere
};

// ---------------------------------------------------------------------------
class Ttabs : public TZQcontrol {
public:
  explicit Ttabs(Tcontrol* owner);
  ~Ttabs() override;
  const char* ClassName() const override { return "Ttabs"; }
  const char* moduleName() const override { return "r_edit"; }

  // ---- tabs ----
  Ttab* add(const std::string& name);
  Ttab* add(const std::string& name, int32_t id);
  Ttab* add(const std::string& name, const std::string& hoverCaption, int32_t id);
  Ttab* insert(int32_t index, const std::string& name);
  // Frees the tab; a selected one passes the selection to a neighbour.
  void delete_(int32_t index);
  // Takes the tab out without freeing it (the caller owns it); its page is
  // hidden and taken off the strip.
  Ttab* cut(int32_t index);
  // Appends a tab taken from another strip; the strip owns it.
  void paste(const std::string& name, Ttab* tab);
  void swap(int32_t a, int32_t b);
  void clear();
  // nullptr for an index out of range.
  Ttab* gettab(int32_t index) const;
  Ttab* getIDtab(int32_t id) const;
  int32_t IndexOfID(int32_t id) const;
  int32_t IndexOfPage(const Tcontrol* page) const;
  int32_t indexOf(const Ttab* tab) const;
  int32_t getcount() const { return int32_t(list.size()); }
  int32_t getVcount() const;
  // "" / nothing for an index out of range.
  std::string getname(int32_t index) const;
  void setname(int32_t index, const std::string& name);
  std::vector<std::string> names() const;
  // fsel's id; -1 when no tab is selected.
  int32_t getid() const;
  void setid(int32_t id);

  // ---- selection, layout, state ----
  Ttab* selectedTab() const { return fsel; }
  Ttab* previouslySelected() const { return foldsel; }
  void setSel(Ttab* tab);
  void redraw() { doResize(); }
  void redrawtabs();
  void doResize();
  int32_t gettabheight();
  void repairSize();
  std::string getDomain() const;
  void setEnabled(bool on);
  bool enabled() const { return fenabled; }
  void setfontsize(int32_t size);
  int32_t fontsize() const { return ffontsize; }
  void setSupress(bool on);
  bool supressRedraw() const { return fsupress; }
  void setCentre(Ttab* tab);
  Ttab* centreTab() const { return fcentre; }
  void setPagesize(Ttab* tab);
  int32_t extent() const { return fextent; }
  void doLeft();
  void doRight();
  // Always one pixel wider than asked.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  Tcanvas* canvas() { return bm ? &bm->Canvas() : nullptr; }
  TPopHint* hintBox() const { return ph.get(); }
  Ttab* hitTab() const { return hit; }
  // The shown, clickable tab whose box holds (x, y) in strip pixels; none.
  Ttab* tabAt(int32_t x, int32_t y) const;

  void Paint(Tcanvas& canvas) override;

  // ---- fields ----
  struct Tentry {
    std::string name;
    std::unique_ptr<Ttab> tab;
  };
  std::unique_ptr<Tgradient> g;    // row background gradient
  std::vector<Tentry> list;        // one entry per tab, in index order
  Ttab* fsel = nullptr;            // the selected tab, or none
  Ttab* foldsel = nullptr;         // the tab selected before, or none
  Ttab* hit = nullptr;             // the tab under the pointer, or none
  Ttab* fcentre = nullptr;         // sub-strip: the owning tab of the enclosing strip
  bool fsupress = false;           // adding neither selects nor lays out; pages hidden
  bool fenabled = true;            // the strip takes clicks
  int32_t showing = 0;             // tabs with enabled set at the last layout
  TRect helpbox;                   // the help mark
  TRect dropBox;                   // the drop-down mark
  std::unique_ptr<Tbitmap> helpbm; // the help mark's picture, made on first use
  bool fHideSingle = false;        // one shown tab: no row, the page takes the strip
  TZQbutton* leftBut = nullptr;    // scroll arrows (children)
  TZQbutton* rightBut = nullptr;
  int32_t ffontsize = 8;                // points of the tab names
  int32_t fextent = 0;                  // right end of the row before scrolling, pixels
  std::string fdomain;                  // this strip's part of the help domain
  std::unique_ptr<TPopHint> ph;         // hover hint window, made on first use
  TeditEvent onPostDraw;                // the row bitmap's canvas, after every layout
  TeditEvent onPreSelect;               // the new tab, before it becomes fsel
  int32_t maxWidth = 0;                 // page width when positive and narrower than the strip
  bool tight = false;                   // small margins and a 2-pixel gap
  bool suppressProcessmessages = false; // no message pump at the end of a selection
  bool withDropDown = false;            // drop-down mark left of the first tab
  int32_t selTabColour = 0;             // fill of the selected tab
  bool grayed = false;                  // every tab greyed; not fenabled
  bool ischoice = false;                // choice marks before the names
  bool DrawOnly = false;                // the layout never resizes pages for maxWidth
  std::unique_ptr<Tbitmap> bm;          // the row: strip width by row height
  TeditEvent onTab;                     // the selected tab, after every selection
  TeditEvent onPageShown;               // the tab, at the very end of a selection
  int32_t colour = 0xFFFAF5;            // tabcolour of new tabs
  int32_t firstTab = 0;                 // first tab shown when scrolled; 0 not scrolled
  bool centred = false;                 // the row is centred
  int32_t centreIndent = 0;             // x the row is centred on (computed)
  int32_t leftIndent = 0;               // left indent of the row (computed)
  int32_t pageIndent = 0;               // extra left indent of every page
  std::string caption;                  // bold caption right of the last tab
  std::string helptopic;                // non-empty: help mark at the right end
  bool withCentreVtab = false;          // connector from the selected tab to the top-left
  int32_t baseLineColour = -1;          // -1: derived from backcolour2
  int32_t highLightColour = 0xFF0000;   // outline of the selected tab (blue)
  int32_t backcolour = 0xFFFFFF;        // row background above
  int32_t backcolour2 = 0xFAFAFA;       // bottom of the lower half's gradient
  bool closeOnMouse = false;            // passed to the hint window
  TRect rightRect, leftRect;            // hatched areas beside a narrowed page (set by paint)
  bool fdestroying = false;             // the strip is being freed

protected:
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseLeave() override;
  void WndProc(Tmsg& msg) override;

private:
  friend class Ttab;
  void layoutRow();
  int32_t measure(Tcanvas& cv, int32_t x, int32_t margin, int32_t gap);
  void drawTab(Tcanvas& cv, Ttab& t, int32_t margin);
  void placeSub(Ttab& t);
  void placePage(Ttab& t);
  void setRowFont(Tcanvas& cv);
  void hatchMargins(Tcanvas& canvas);
  void moveSelAfterRemoval(int32_t index, bool wasSel);
  void renumber();
  void forget(const Ttab* t);
  bool holds(const Ttab* t, uint64_t serial) const;
  std::shared_ptr<bool> falive; // false once the strip is being freed
};

} // namespace korvane
