#pragma once
// Side panels (unit r_sidePanel): the side page of the Page, Resources,
// Utilities and Help tabs, made of a side bar of collapsible sections on the
// left and the open section's page on the right. A section's panel and page
// are made by the owner on first use through onNeedPanel and onNeedPage and
// kept from then on. The bar shows help texts of the help file in its
// information panel when the pointer is over a section.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"
#include "foundation/r_os_free.h"

namespace korvane {

class Tbitmap;
class TinfoPanel;
class TminiToolStrip;
class TZQini;
class TsideBar;
class TsideItem;
class TsidePopOut;

// A notify event of the side panels; the sender is a section, a page, a
// menu or none.
using TsideEvent = std::function<void(Tcontrol* sender)>;

// ---- unit-level values ----
// The width every new side bar gets: 300 raw pixels.
extern int32_t defaultWidth;
// The help file the side bars read (not owned). The program's start-up sets
// it to the recent-files module's helpIni; none: no help texts are shown.
extern TZQini* sideHelpFile;
// The help value of a key "section|name" in sideHelpFile: empty when either
// part is empty, there is no help file or the key is absent.
std::string sideHelpValue(const std::string& helpkey);
// A help value split at its first ";" into a title (double quotes removed)
// and a body; without ";" the whole value is the title and the body is empty.
void splitHelpValue(const std::string& value, std::string& title, std::string& body);

// ---------------------------------------------------------------------------
// One collapsible section of a side bar: a caption band and, when open, the
// section's panel under it. Parent and owner are the bar.
class TsideItem : public TZQcontrol {
public:
  explicit TsideItem(TsideBar* bar);
  ~TsideItem() override;
  const char* ClassName() const override { return "TsideItem"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  // Opens (making the panel through onNeedPanel when there is none) or closes.
  void setOpen(bool value);
  bool open() const { return fopen; }
  // The panel becomes the section's child; the open height follows its
  // height. None closes the section down to its caption band.
  void setPanel(Tcontrol* control);
  Tcontrol* panel() const { return fpanel; }
  void setPage(Tcontrol* control) { fpage = control; }
  Tcontrol* page() const { return fpage; }
  int32_t openHeight() const { return fheight; }
  // For panels whose height changed: the open height follows, then onchangesize.
  void doChangeHeight(Tcontrol* sender);
  void setSubCaption(const std::string& text);
  const std::string& subCaption() const { return fsubcaption; }
  void setStatus(const std::string& text);
  const std::string& currentstatus() const { return fStatus; }
  void setEnabled(bool value);
  bool enabled() const { return fenabled; }
  // The caption colour: #C0C0C0 disabled, else specialColour or the bar's
  // colour, darkened 25% towards black when open.
  int32_t getColour() const;
  int32_t currentColour() const { return fcolour; }
  // A click at (fx, fy): toggles the section when it is on the caption band.
  void doTopClick();

  void Paint(Tcanvas& canvas) override;

  int32_t fcapHt = 16; // height of the caption text band, pixels
  int32_t fheight = 0; // open height, pixels
  int32_t fx = 0;      // last pointer position inside the section
  int32_t fy = 0;      //
  int32_t fcolour = 0; // caption colour last painted
  std::string fsubcaption;
  bool fopen = false;
  bool fenabled = true;
  Tcontrol* fpage = nullptr;  // not owned
  Tcontrol* fpanel = nullptr; // child while set; its owner frees it
  TRect buttonBox{};          // caption button as last drawn; empty: none
  int32_t capHt = 16;         // caption band height, pixels
  int32_t openingCursor = -1;
  TsideBar* sidebar = nullptr;
  TsideItem* previouslySelected = nullptr;
  TsideEvent onClose, onNeedSize, onchangesize, onNeedPanel, onStatus;
  std::string fStatus;
  std::string caption;       // "main|second": upper-case main part, lighter second part
  std::string helpString;    // "section|key" of the help file
  std::string buttonCaption; // small caption-band button; empty: none
  int32_t defaultHeight = 0; // non-zero: the open section takes the bar's free height
  int32_t maxheight = 0;     // positive: upper limit of that height
  int32_t code = 0;          // id given by add
  bool alwaysShowSubCaption = false;
  bool hidepage = false;          // the page stays hidden when the section opens
  bool hidden = false;            // not shown and takes no space
  int32_t specialColour = 0;      // caption colour instead of the bar's; 0 none
  Tcontrol* quickArrow = nullptr; // placed at the caption band's right end

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void Resize() override;
};

// The header text kept at the top of a bar; creating one makes it the bar's topPanel.
class TsideHeader : public TZQcontrol {
public:
  explicit TsideHeader(TsideBar* bar);
  const char* ClassName() const override { return "TsideHeader"; }
  const char* moduleName() const override { return "r_sidePanel"; }
  // 0 for an empty caption, else the word-wrapped caption's height + 10.
  int32_t height();
  void Paint(Tcanvas& canvas) override;

  TsideBar* sb = nullptr;
  std::string caption;
};

// The side bar: sections stacked from the top, only one open, then the
// bottom panel and the information panel; a tool strip at the bottom.
class TsideBar : public TZQcontrol {
public:
  explicit TsideBar(Tcontrol* owner);
  ~TsideBar() override;
  const char* ClassName() const override { return "TsideBar"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  TsideItem* add(const std::string& caption);
  TsideItem* add(const std::string& caption, int32_t id);
  // The last section with the code; nullptr when none.
  TsideItem* find(int32_t id) const;
  // Selects the section with the id unless it is selected already.
  void open(int32_t id);
  // The open section when it belongs to this bar, else nullptr.
  TsideItem* selected();
  void setSel(TsideItem* section);
  int32_t count() const { return int32_t(a.size()); }
  TsideItem* getitem(int32_t index) const;
  // The bar's height less every caption band and the visible information panel.
  int32_t getMaxHeight() const;
  void refreshHeight() { doChangeOpen(fselected); }
  // Lays the sections out with `section` open (none: all closed).
  void doChangeOpen(Tcontrol* section);
  void doStatus(Tcontrol* sender);
  void doClose(Tcontrol* section);
  void setInfoText(const std::string& title, const std::string& value);
  void setInfoText(const std::string& value);
  void setPopUpInfoText(const std::string& text);
  // Shows the help value of "section|key", or clears the text.
  void setHelp(const std::string& helpkey);
  // Loads the banner picture; a missing or unreadable file leaves none.
  void setBanner(const std::string& filename);
  void NullFill(Tcanvas& canvas, const TRect& box) const;
  // Takes every panel off its section, frees the sections.
  void clear();
  // Frees the panel held in `variable` (clearing it) from every section
  // showing it; true when one did.
  template <class T> bool clear(std::unique_ptr<T>& variable) {
    if (!variable || !releasePanel(variable.get())) return false;
    return osFreeing().unassign(variable);
  }
  void Paint(Tcanvas& canvas) override;

  std::vector<std::unique_ptr<TsideItem>> a;
  TsideItem* fselected = nullptr;
  int32_t infoY = 0;
  std::unique_ptr<Tbitmap> bm; // banner; none
  std::string fPopText;        // standing information text "title;body"
  TsideEvent onOpen, onClose, onStatus, onPaint2, onNeedPanel;
  std::unique_ptr<TminiToolStrip> tools;
  std::unique_ptr<TinfoPanel> infoPanel;
  bool withGradient = true;
  int32_t colour = 0x000080;      // #800000
  int32_t fontcolour = 0xFFFFFF;  // caption text
  int32_t fontcolour2 = 0xDCDCDC; // sub-caption text
  int32_t boldBorder = -1;
  std::string prompt;
  Tcontrol* topPanel = nullptr;
  Tcontrol* bottomPanel = nullptr;

protected:
  void Resize() override;

private:
  bool releasePanel(Tcontrol* panel);
};

// A small captioned frame that hosts one control beside the bar.
class TsidePopOut : public TZQcontrol {
public:
  explicit TsidePopOut(Tcontrol* owner);
  const char* ClassName() const override { return "TsidePopOut"; }
  const char* moduleName() const override { return "r_sidePanel"; }
  // Shows it at a screen point, moved up to end inside its parent.
  void show(int32_t screenx, int32_t screeny);
  Tcontrol* win() const { return fwin; }
  void setwin(Tcontrol* control);
  void refreshSize();
  void doRefreshSize(Tcontrol*) { refreshSize(); }
  void Paint(Tcanvas& canvas) override;

  int32_t capH = 18; // title band height
  int32_t hit = -1;  // 1 on the close box
  Tcontrol* fwin = nullptr;
  Tcontrol* fwinOwner = nullptr; // where fwin goes back
  std::string caption;
  TsideEvent onClose; // set: a close cross shows

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;
};

// A tab page of the main window: the side bar and the open section's page.
class TsidePage : public TZQcontrol {
public:
  explicit TsidePage(Tcontrol* owner);
  ~TsidePage() override;
  const char* ClassName() const override { return "TsidePage"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  TsideBar* sidebar() const { return fbar.get(); }
  TsidePopOut* popOut() const { return fout.get(); }
  void doOpen(Tcontrol* section);
  void doClose(Tcontrol* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  std::unique_ptr<TsideBar> fbar;
  std::unique_ptr<TsidePopOut> fout;
  TsideEvent onNeedPage, onNeedPanel, onResize2, onCaption, onClose, onOpen;

protected:
  void Resize() override;
};

} // namespace korvane

namespace korvane {

class Ttimer;
class TZQscrollBar;

// One text of a quick pick list with its id (a check list shows id 1 as checked).
struct TquickEntry {
  std::string text;
  int64_t id = 0;
};
using TquickEntries = std::vector<TquickEntry>;

// The quick pick list dropped under a table cell or a form field: highlights
// and reports the row under the pointer, scrolls past maximumItems rows, can
// toggle check marks and choose by itself after a time-out. Its owner reads
// naturalwidth and naturalHeight and places it.
class Tquicklist : public TZQcontrol {
public:
  // `list` is not owned and must outlive the list.
  Tquicklist(Tcontrol* owner, TquickEntries* list, Tcontrol* parentControl);
  ~Tquicklist() override;
  const char* ClassName() const override { return "Tquicklist"; }
  const char* moduleName() const override { return "r_sidePanel"; }

  int32_t maximumItems() const { return fmax; }
  // Recomputes the sizes; more texts than `value` make a scroll bar.
  void setMaximumItems(int32_t value);
  bool asCheckList() const { return fasCheck; }
  void setAsCheckList(bool value);
  TquickEntries* checkList() const { return list; }
  // The first shown row follows the scroll bar.
  void doScroll();
  void Paint(Tcanvas& canvas) override;

  Tcontrol* parentControl = nullptr;
  bool fasCheck = false;
  int32_t itemheight = 18;
  int32_t fmax = 20;
  int32_t visCnt = 0;
  int32_t topIndex = 0;
  TquickEntries* list = nullptr;
  std::unique_ptr<TZQscrollBar> scroll; // only with more texts than fmax
  std::unique_ptr<Ttimer> timer;        // auto-select timer
  TsideEvent onMouseLeave2, onSelect, onCheckSelect;
  std::string result;   // text under the pointer
  int64_t resultOb = 0; // its id
  int32_t hit = -1;     // visible row under the pointer
  bool hideOnLeave = true;
  int32_t naturalwidth = 0, naturalHeight = 0;
  int32_t minwidth = 60;
  int32_t timeout = 0; // ms of the auto-select timer; 0 or less: none

protected:
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;
  void MouseLeave() override;
  void Resize() override;

private:
  void pointerLeft(Tcontrol* under);
  void startTimer();
};

} // namespace korvane
