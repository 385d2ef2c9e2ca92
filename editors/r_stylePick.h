#pragma once
// The style picker: TstylePick2 shows the chosen style of a style set for
// one object type with an arrow strip; a click opens "Pick style"
// (TstylePickForm), a list of the set's styles of that type with a
// "filtered" switch and the style search, drawn inside the main window over
// what it shows while a modal loop runs. A row click chooses the style; a
// click on the list's own surface, outside it, or Escape closes it without a
// choice. The list opens downward from the control's top or upward to its
// bottom, no taller than the main window has room for. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TmicroLibrary;
class TmicroLibraryItem;
class TmicroSearch;
class TstylePickBox;

// Where the list goes in the main window's client pixels: at the control's
// right edge; downward from its top, or upward ending at its bottom; its
// height the natural one held to the room (which is also its largest).
struct TstylePickPlace {
  TRect bounds;
  int32_t maxHeight = 0;
};
TstylePickPlace stylePickPlace(const TRect& control, int32_t windowHeight, bool dropDown,
                               int32_t naturalHeight, int32_t width);

class TstylePickForm : public TZQcontrol {
public:
  explicit TstylePickForm(Tcontrol* window);
  ~TstylePickForm() override;
  const char* ClassName() const override { return "TstylePickForm"; }
  const char* moduleName() const override { return "r_stylePick"; }

  void setml(TmicroLibrary* lib); // fills the rows
  void setObType(int32_t type);
  void setSel(TmicroLibraryItem* style) { fselected = style; }
  TmicroLibraryItem* selected() const { return fselected; }
  // The chosen style's uid, else the type's built-in default's.
  uint32_t getuid() const;
  void setuid(uint32_t uid);
  int32_t naturalHeight() const;
  // The height follows the rows: the fixed edge stays, never past maxHeight.
  void doChangeHeight();
  void doClick(void* sender);
  void doResize();
  // Shows the list and runs a modal loop until it closes; true for a choice.
  bool execute();
  void close(bool chosen);
  void Paint(Tcanvas& canvas) override;
  TmicroLibraryItem* row(int32_t i) const;

  TmicroLibrary* ml = nullptr;
  int32_t fObType = 6;
  int32_t maxHeight = 0;
  int32_t capH = 20;
  bool dropDown = true;
  bool withFilter = false;
  bool supress = true;
  TmicroSearch* search = nullptr;
  TlistBox* listBox = nullptr;
  TcheckBox* filterBox = nullptr;

protected:
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  void drawRow(int32_t index, const TRect& rect, uint32_t state);
  void centreSelected();
  TmicroLibraryItem* fselected = nullptr;
  int32_t result = 0; // 0 open, 1 chosen, 2 closed without a choice
  bool swallowUp = false;
};

class TstylePick2 : public TZQcontrol {
public:
  explicit TstylePick2(Tcontrol* owner);
  ~TstylePick2() override;
  const char* ClassName() const override { return "TstylePick2"; }
  const char* moduleName() const override { return "r_stylePick"; }

  // Holds the style by its uid in `ml` (set ml first), never by pointer: the
  // set may be reloaded or freed while the picker shows it.
  void setselected(TmicroLibraryItem* style);
  // The style of the held uid in `ml` now; none when there is none, or when
  // `ml` has been freed since setselected.
  TmicroLibraryItem* selected() const;
  void setEnabled(bool on);
  bool enabled() const { return fenabled; }
  void refresh();
  // Opens "Pick style" in the main window; true when a style was chosen.
  bool openList();
  int32_t NaturalHeight() const { return fnatural; }
  void Paint(Tcanvas& canvas) override;

  TmicroLibrary* ml = nullptr;
  int32_t fObType = 6;
  int32_t fnatural = 40;
  bool dropDown = true;
  bool open = false;
  int32_t min = 0, max = 99999;
  std::string searchStr;
  TeditEvent onResult;
  // The list while it is open (for its owner's eyes only); none otherwise.
  TstylePickForm* list = nullptr;

protected:
  void Click() override;

private:
  bool fenabled = true;
  bool fchosen = false;              // a style is held
  uint32_t fuid = 0;                 // its uid
  std::weak_ptr<const void> fmlLife; // the life of `ml` when it was held
};

// The layer style page's picker: a TstylePick2 opening downward.
std::unique_ptr<TstylePickBox> makeLayerStylePick(Tcontrol* owner);
// Runs "Pick style" for a control elsewhere (the tool palette's style
// button): upward from it, the style set's styles of a type, with the search
// values handed in and out. True with the chosen style.
bool pickStyleUpward(Tcontrol* control, TmicroLibrary* lib, int32_t type,
                     TmicroLibraryItem*& chosen, int32_t& min, int32_t& max,
                     std::string& searchText);

} // namespace korvane
