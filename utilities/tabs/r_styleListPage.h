#pragma once
// The style list page: the styles of one style set by object type (polygon,
// line, point, text) with their previews; styles are added, deleted, moved,
// cut, copied and pasted, and exchanged with a second style set loaded
// beside the list by dragging rows between the two lists. The page changes
// its engine's library in memory only: writing it is up to the engine's
// owner. No tab of the program opens this page. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_edit.h"
#include "ui/controls/r_zqControls.h"

namespace korvane {

class TimportList;
class TmicroArray;
class TmicroLibraryItem;
class TmicroStyle;
class TsymbolEditor;
class Ttabs;
namespace r_edit {
class TopenFileButton;
}

class TstyleListPage : public TZQcontrol {
public:
  TstyleListPage(Tcontrol* owner, TmicroStyle* engine);
  ~TstyleListPage() override;
  const char* ClassName() const override { return "TstyleListPage"; }
  const char* moduleName() const override { return "r_styleListPage"; }

  // The styles of a type that are not built-in defaults, in set order.
  void fillList(int32_t type);
  // The import set's styles that are not built-in defaults: polygons, lines,
  // points, then texts, each in set order.
  void refreshImport();
  void UpdateButtons();
  // The symbol editor right of the list, made on the first call.
  TsymbolEditor* geteditor();
  // Loads a second style set beside the list (empty: clears it), as the
  // import button's choice does. Styles dragged into a loaded set are
  // written to its file when it is let go (another choice, "Clear", or the
  // page freed).
  void loadImport(const std::string& filename);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  TmicroLibraryItem* row(int32_t index) const;
  TmicroLibraryItem* importRow(int32_t index) const;
  // The held styles of the last cut or copy (owned by the page).
  const TmicroArray& held() const { return *cutMa; }
  bool heldIsCopy() const { return isCopy; }

  TmicroStyle* ms = nullptr; // not owned
  int32_t obType = 6;
  Ttabs* tabs = nullptr;
  TimportList* listBox = nullptr;
  Tbutton* addbut = nullptr;
  Tbutton* delBut = nullptr;
  Tbutton* upBut = nullptr;
  Tbutton* downBut = nullptr;
  Tbutton* cutBut = nullptr;
  Tbutton* copyBut = nullptr;
  Tbutton* pasteBut = nullptr;
  r_edit::TopenFileButton* importBut = nullptr;
  std::unique_ptr<TmicroStyle> fImport; // the second set, or none
  TimportList* importListBox = nullptr; // its styles; made on the first load
  std::string importName;
  TRect controlBox;
  TeditEvent onSelected; // sender: the selected style, or none

private:
  void drawRow(TimportList* box, TmicroStyle* set, int32_t index, const TRect& rect,
               uint32_t state);
  void selectTab(int32_t type);
  void clearHeld();
  int32_t firstSelected() const;
  // Copies of the selected rows of `from` (styles of `fromSet`) into `into`,
  // each a new style of its type with fresh uids; the last one copied.
  TmicroLibraryItem* copyRows(TimportList* from, TmicroStyle& into, int32_t& copied);
  bool dropOn(TimportList* from, TPoint screen);
  std::unique_ptr<TmicroArray> cutMa;
  std::vector<std::unique_ptr<TmicroLibraryItem>> heldStyles;
  bool isCopy = false;
  void releaseImport();
  TsymbolEditor* feditor = nullptr; // a child, made by geteditor
};

} // namespace korvane
