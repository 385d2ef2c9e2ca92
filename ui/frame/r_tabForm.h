#pragma once
// The tabbed main-window base: a row of tabs in the frame's caption row, each
// with a page made on its first selection and one left status text kept per
// tab; a divider position where the tab row starts; and small caption-row
// buttons left of the divider.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "ui/frame/r_baseForm.h"

namespace korvane {

class TtabForm;
// An event of the tabbed window; the sender is a tab, a button, the window or none.
using TtabEvent = std::function<void(Tcontrol* sender)>;

class TformTab : public TZQcontrol {
public:
  explicit TformTab(TtabForm* owner);
  ~TformTab() override;
  const char* ClassName() const override { return "TformTab"; }
  const char* moduleName() const override { return "r_tabForm"; }

  TtabForm* form = nullptr;     // the window that owns the tab
  std::unique_ptr<Tbitmap> bm;  // the tab's picture
  std::string fname;            // caption
  bool fshort = false;          // short tab: 16 design pixels high instead of 18
  Tcontrol* page = nullptr;     // the tab's page; none until onNeedpage makes it
  int32_t id = 0;               // the owner's number for the tab
  int32_t spacer = 0;           // extra gap after the tab, pixels
  std::string currentStatusStr; // the left status when the tab was last left
  TColorRef backcolour = 0;     // caption row colour behind the rounded corners
  TColorRef colour = clWhite;
  TColorRef selcolour = 0; // selected background in the active window
  TColorRef nonselcolour = RGB(245, 255, 255);
  TColorRef nonSelFontColour = clBlack;
  // The tab's page is not available: the tab is drawn as a disabled one and
  // a click does not select it, while its hint (why) still shows.
  bool unavailable = false;
  // Drawn and clicked as enabled: enabled and not unavailable.
  bool usable() const { return Enabled() && !unavailable; }

  // Caption; the width becomes its text width + 16 design pixels.
  void setname(const std::string& value);
  void setshort(bool value);
  // Draws the tab into bm and invalidates it.
  void redraw();
  void Paint(Tcanvas& canvas) override;
};

class TformButton : public TZQcontrol {
public:
  explicit TformButton(TtabForm* owner);
  ~TformButton() override;
  const char* ClassName() const override { return "TformButton"; }
  const char* moduleName() const override { return "r_tabForm"; }

  TtabForm* form = nullptr;
  bool active = true;
  std::unique_ptr<Tbitmap> bm;
  int32_t ftype = 0; // glyph: 0 none, 1 and 5 plus, 2 and 6 minus, 3 right, 4 left pointer
  std::string fname;
  bool fProhibit = false; // disabled and hatched
  int32_t id = 0;
  TColorRef colour = 0;

  void setname(const std::string& value);
  void setType(int32_t value);
  void setProhibit(bool value);
  void redraw();
  void Paint(Tcanvas& canvas) override;
};

class TtabForm : public TbaseForm {
public:
  TtabForm();
  ~TtabForm() override;
  const char* ClassName() const override { return "TtabForm"; }

  std::vector<std::unique_ptr<TformTab>> a;    // the tabs, in the order added
  std::vector<std::unique_ptr<TformButton>> b; // the caption-row buttons
  TformTab* fsel = nullptr;                    // the selected tab
  int32_t fx = 200;                            // divider position, design pixels
  std::string fleft;                           // text left of the divider
  int32_t maxXdivide = 400, minXdivide = 200;
  TformTab* priorTab = nullptr;
  TColorRef disabledColour = clWhite;
  TtabEvent onSelect, onLeaveTab, onNeedpage, onActivateForm, onButton;
  // The caption row shows a divider box the user can drag (the main window
  // leaves it off and moves the divider only through setx).
  bool dividerBox = false;

  void start();
  TformTab* add(const std::string& caption, int32_t id);
  TformButton* addLeftButton(const std::string& caption, int32_t id);
  int32_t tabCount() const { return int32_t(a.size()); }
  TformTab* getTab(int32_t index) const;
  TformTab* find(int32_t id) const;
  void selectTab(int32_t index);
  TformTab* selected() const { return fsel; }
  void setSel(TformTab* tab);
  void redrawtabs(bool firstSelection = true);
  void RefreshButtons();
  int32_t xDivide() const { return fx; }
  void setx(int32_t value);
  const std::string& leftStatus() const { return fleft; }
  void setLeftStatus(const std::string& value);

  // Handlers: a click of a tab or button, the resize, the delayed layout,
  // the resizing message, the divider and activation.
  void doClick(Tcontrol* sender);
  void doTabResize();
  void doResize2();
  void doPaint2(Tcanvas& canvas);
  void doMoveX();
  void doActivate(bool activeNow);

  void Paint(Tcanvas& canvas) override;

private:
  uint64_t flayoutCall = 0; // pending delayed layout; 0 when none
};

} // namespace korvane
