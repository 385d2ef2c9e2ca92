#pragma once
// The style set editor: a floating panel over one style engine's library.
// Its "Style set" tab lists the set's styles by object type on the left
// (TmicroPage: previews, picking one or several, adding and deleting) and
// edits the picked ones in the style editor on the right (one or two
// styles; nothing picked shows the empty page). On the Map tab it carries
// "Refresh map". The close box hides the panel and tells its owner after
// the click has been handled. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TmicroArray;
class TmicroLibraryItem;
class TquickButton;
class TmicroNum;
class TmicroSearch;
class TmicroStyle;
class TmicroStyleEdit;
class TnumberPage;
class TmicroRange;
class TimportPage;
class TsymbolSetEdit;
class Ttab;
class Ttabs;

// The right-hand page while no style is picked.
class TemptyPage : public TZQcontrol {
public:
  using TZQcontrol::TZQcontrol;
  const char* ClassName() const override { return "TemptyPage"; }
  void Paint(Tcanvas& canvas) override;
  std::string text; // empty: "No style has been selected"
};

// The style list: one tab per object type, the styles of that type with
// their previews, and the commands that add and delete styles.
class TmicroPage : public TZQcontrol {
public:
  TmicroPage(Tcontrol* owner, TmicroStyle* engine);
  ~TmicroPage() override;
  const char* ClassName() const override { return "TmicroPage"; }
  const char* moduleName() const override { return "r_styleSetEdit"; }

  // Refills the list with the styles of obType, in library order; the four
  // built-in defaults and uids that are multiples of 10000 are left out.
  void fill();
  // Selects a style's tab and entry; raises nothing.
  void setSel(TmicroLibraryItem* style);
  TmicroLibraryItem* selected() const { return fselected; }
  // The picked styles, in list order.
  void pickedStyles(TmicroArray& into) const;
  int32_t pickedCount() const;
  void refreshList();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  // The filter switch of a type (point 1, line 2, polygon 4, text 8 bits),
  // kept under the list's own settings key.
  bool getwith(int32_t type) const;
  void setWith(int32_t type, bool on);

  TmicroStyle* ms = nullptr; // not owned
  TmicroNum* microNum = nullptr;
  TmicroSearch* searchBox = nullptr;
  TcheckBox* withBox = nullptr; // "filter"
  int32_t obType = 6;
  bool withNumbers = true;
  Ttabs* tabs = nullptr;
  TlistBox* listBox = nullptr;
  Tbutton* addbut = nullptr;
  Tbutton* insertBut = nullptr;
  Tbutton* delBut = nullptr;
  Tbutton* upBut = nullptr;
  Tbutton* downBut = nullptr;
  Tbutton* cutBut = nullptr;
  Tbutton* copyBut = nullptr;
  Tbutton* pasteBut = nullptr;
  Tbutton* dupBut = nullptr;
  TquickButton* sortBut = nullptr; // results: 1 by name, 2 by style number
  // The sort menu's choice, as the quick button reports it.
  void doSort(int32_t how);
  // Enables the commands for the list and its selection.
  void updateButtons();
  // Copies of the import list's picked styles go in after the first picked
  // entry (an empty list: at the end), with the custom symbols they use;
  // one style of another type shows its tab. False when nothing came.
  bool dropFromImport();
  TimportPage* importPage = nullptr; // the drag source, set by the owner
  bool fWithImport = false;          // the import tab is shown
  // The clipboard: copies still belong to the library, cut styles to the page.
  const TmicroArray& clipboard() const;
  bool clipboardIsCopy() const { return isCopy; }
  // Before the listed styles are freed: the owner lets its editors go.
  std::function<void()> onBeforeDelete;
  TeditEvent onSelected; // sender: the picked style, or none
  TeditEvent onChanged;  // the list of styles changed; sender: the page

private:
  void drawRow(int32_t index, const TRect& rect, uint32_t state);
  void emptyClipboard();
  int32_t firstPicked() const;
  // Refills the list and picks a style, reporting it and the change.
  void changedTo(TmicroLibraryItem* style);
  std::unique_ptr<TmicroArray> cutMa;
  std::vector<std::unique_ptr<TmicroLibraryItem>> cutHeld; // cut, not yet pasted
  bool isCopy = true;
  TmicroLibraryItem* fselected = nullptr;
  bool filling = false;
  uint8_t fwith = 0;
};

// The "Style set" page: the list on the left, the editor on the right.
class TstylesEdit : public TZQcontrol {
public:
  TstylesEdit(Tcontrol* owner, TmicroStyle* engine);
  ~TstylesEdit() override;
  const char* ClassName() const override { return "TstylesEdit"; }
  const char* moduleName() const override { return "r_styleSetEdit"; }

  void setMli(TmicroLibraryItem* style);
  // n < 0: the first polygon style; else the style at n past the defaults.
  void setIndex(int32_t n);
  int32_t index() const { return findex; }
  // The list's pick, handed to the style editor or the empty page.
  void doSelected(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  TmicroStyle* fms = nullptr;
  std::unique_ptr<TmicroNum> microNum;
  TmicroPage* listpage = nullptr;
  TmicroStyleEdit* mse = nullptr;
  TemptyPage* emptyPage = nullptr;
  TnumberPage* numberPage = nullptr;
  TimportPage* importPage = nullptr; // "Import styles"
  // Three or more picked styles: graded over them, across the whole right part.
  TmicroRange* rangePage = nullptr;
  std::unique_ptr<TmicroArray> rangeMa; // the range page's selection
  Tbutton* saveBut = nullptr; // "Save as the system style set"; hidden for a set with its own file
  // Asks, then writes the set as the system style set, which the running
  // system set then leaves alone at exit; false when not asked for or
  // failed (the old file is kept and the cause shown).
  bool saveAsSystemSet();
  void showSaveButton(bool on);
  // The right-hand tabs: "Edit selected style" (1), "Style numbers" (3),
  // "Import styles" (2).
  Ttabs* rightTabs = nullptr;
  void doTab(void* sender);
  TmicroArray* ma = nullptr; // the style editor's selection array
  int32_t findex = -1;
  TeditEvent onStyleSetChanged;

private:
  void definitionChanged(void* sender);
};

class TstyleSetEdit : public TZQcontrol {
public:
  // onMapTab: the panel carries "Refresh map".
  TstyleSetEdit(Tcontrol* owner, TmicroStyle* engine, bool onMapTab);
  ~TstyleSetEdit() override;
  const char* ClassName() const override { return "TstyleSetEdit"; }
  const char* moduleName() const override { return "r_styleSetEdit"; }

  void show();
  // `text`: the file of a set with a file of its own (its owner saves the
  // set there), empty for the project style set.
  void setCaption(const std::string& text);
  const std::string& caption() const { return fcaption; }
  // The set's name in the header: the caption's file name without folder
  // and extension.
  std::string title() const;
  void setMli(TmicroLibraryItem* style);
  void setIndex(int32_t n);
  TmicroStyle* ms() const { return fms; }
  // The close box: hides the panel; onHide follows once the click is over.
  void closeClicked();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  std::string fcaption;
  int32_t capH = 18;
  TRect closeBox;
  TmicroStyle* fms = nullptr;
  Ttabs* tabs = nullptr;
  TstylesEdit* se = nullptr;
  // The "Custom symbols" page, made when its tab is first chosen; the option
  // it is made with: 0 offers the choice of source, 1 the system set, 2 a
  // style file of its own.
  TsymbolSetEdit* symbolSet = nullptr;
  int32_t symbolSetOption = 0;
  Tbutton* refreshBut = nullptr;
  TeditEvent onHide;
  TeditEvent onNeedRefreshMap;
  TeditEvent onStyleSetChanged;

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;

private:
  void changed(void* sender);
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace korvane
