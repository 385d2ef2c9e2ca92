#pragma once
// The page canvas: one page model on screen, edited with the pointer and the
// arrow keys. TtemplateView keeps the rendered page in an off-screen bitmap
// and only copies it and draws outlines over it while the pointer hovers or
// drags; the whole page is drawn again at the end of a drag, after a key
// nudge, a resize and a released scroll thumb. TtemplatePage holds the canvas
// with its two scroll bars.
//
// The view's world units are metres of paper (a page position in mm / 1000),
// y upward from the paper's bottom edge. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tview;
class Tbitmap;
class Tfurniture;
class Tpageitem;
class THscrollBar2;
class TVscrollBar2;

// The neat scales offered for a map box at `scale`: (id, caption) for every
// value of the 1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9 series
// from 1 to 10^10 lying within scale / 5 .. scale * 5.
std::vector<std::pair<int32_t, std::string>> neatPageScales(double scale);

class TtemplateView : public TZQcontrol {
public:
  explicit TtemplateView(Tcontrol* owner);
  ~TtemplateView() override;
  const char* ClassName() const override { return "TtemplateView"; }
  const char* moduleName() const override { return "r_templateView"; }

  // Binds the canvas to `model`; an owned model is freed first. With
  // owned false the caller keeps the model alive while the canvas shows it.
  void setFurniture(Tfurniture* model, bool owned);
  // The whole page into the page bitmap (with box outlines: the desk too).
  void redraw(bool withBoxes);
  void doMouseMove(TShiftState shift, int32_t x, int32_t y);
  void doMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void doMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // Arrow keys (37..40) nudge the selected box by 1 mm, 0.25 mm zoomed in.
  void doKeyUp(uint16_t key, TShiftState shift);
  void doResize();
  // The page model's token filling: "<scale>", "<projection>" and the token
  // manager's names; "<<" gives "<", a token open at the end is dropped.
  std::string doDetoken(const std::string& text);
  // Points the token manager at this view's token view, which takes the
  // project view's centre, scale and coordinate system.
  void prepareTokenView();
  // Text, rich-text and document boxes drawn again so their tokens refresh.
  void updateTextBoxes();
  void Paint(Tcanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  // Text typed on the canvas goes to the selected text or rich-text box.
  void TextInput(const std::string& text) override;

  std::unique_ptr<Tview> view;         // the page view over bm
  std::unique_ptr<Tview> tokenView;    // handed to the token manager while tokens are filled
  std::unique_ptr<Tbitmap> bm;         // the rendered page, the control's size
  int32_t fHit = 0;                    // hit code of the box under the pointer
  void* arrowT = nullptr;              // the design panel's arrow tab; not used here
  Tpageitem* boxmenuItem = nullptr;    // highlighted by the design panel's box menu
  int32_t downxi = 0, downyi = 0;      // pointer at the last press
  int32_t scrollx = 0, scrolly = 0;    // page bitmap offset while a scroll thumb is dragged
  double originalx = 0, originaly = 0; // the pressed box's leftmm, topmm
  Tpageitem* fover = nullptr;          // box under the pointer or being dragged
  Tpageitem* priorOver = nullptr;
  bool changed = false;       // a press is under way
  bool draggingMap = false;   // the press drags a map box's content
  bool furnitureOwned = true; // f was made here
  bool supressredraw = true;  // no whole-page redraw through resizing or scrolling
  Tfurniture* f = nullptr;    // the page model
  int32_t pageDraws = 0;      // whole-page redraws so far (the log and tests read it)

  TZQevent onCoord;                                 // after every pointer move
  TZQevent onChanged;                               // a drag ended or a click changed the selection
  std::function<void(Tpageitem* box)> onSelect;     // a click on a box
  std::function<void(Tpageitem* box)> onForceArrow; // an arrow tip is dragged
  // Text typed while a text or rich-text box is selected.
  std::function<void(Tpageitem* box, const std::string& text)> onTypeText;
  std::function<void()> onEnterCanvas, onLeaveCanvas; // the canvas's enter and leave events
  // The scale menu of a map box at the screen point; the chosen id, -1 none.
  // By default the program's own pop-up menu.
  std::function<int32_t(const std::vector<std::pair<int32_t, std::string>>& items, int32_t x,
                        int32_t y)>
      popupScales;

private:
  void keepArrowTip(Tpageitem* p);
  void afterMapMove(Tpageitem* p);
  void raiseEnter();
  std::unique_ptr<Tfurniture> owned;
  int32_t priorHit = -1;
};

class TtemplatePage : public TZQcontrol {
public:
  explicit TtemplatePage(Tcontrol* owner);
  ~TtemplatePage() override;
  const char* ClassName() const override { return "TtemplatePage"; }
  const char* moduleName() const override { return "r_templateView"; }

  void doResize();
  // The bars follow the view: a page that fits disables its bar and is
  // centred in that axis.
  void updatescroll();
  void doClick(void* sender);
  void Paint(Tcanvas& canvas) override;
  void Resize() override;

  THscrollBar2* hscroll = nullptr; // children, freed with the page
  TVscrollBar2* vscroll = nullptr;
  TtemplateView* tv = nullptr;
};

} // namespace korvane
