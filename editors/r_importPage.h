#pragma once
// The style import page of the style set editor: the user chooses another
// style set file (a ".styles" file or a project file); the page opens it
// read-only and lists its styles of the type being worked on, narrowed by
// the style search. Rows are dragged onto the style list with the mouse
// held (the list box keeps the mouse while the button is down), which
// inserts copies there. The page never changes either set. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class TmicroSearch;
class TmicroStyle;
class TmicroLibraryItem;
namespace r_edit {
class TopenFileButton;
}

// Opens a style set file read-only for importing: its own custom symbols
// are the ones it draws with; empty: a set of the built-in defaults only.
// The file is never written, also not when the engine is freed.
std::unique_ptr<TmicroStyle> openImportSet(const std::string& filename);
// The styles of a type that the import list offers, in library order: no
// uid that is a multiple of 10000, and only those the search (when given)
// accepts.
void importRows(TmicroStyle& set, int32_t type, const TmicroSearch* search,
                std::vector<TmicroLibraryItem*>& rows);

// The import list: several rows can be picked; a press on a picked row
// keeps the pick so that it can be dragged.
class TimportList : public TlistBox {
public:
  explicit TimportList(Tcontrol* owner);
  const char* ClassName() const override { return "TimportList"; }
  // A drag ended at a screen point; true when it was taken.
  std::function<bool(TPoint screen)> onDrop;
  bool dragging() const { return fdragging; }

protected:
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

private:
  bool fdown = false, fdragging = false;
  int32_t fpressX = 0, fpressY = 0, fkeepRow = -1;
};

class TimportPage : public TZQcontrol {
public:
  explicit TimportPage(Tcontrol* owner);
  ~TimportPage() override;
  const char* ClassName() const override { return "TimportPage"; }
  const char* moduleName() const override { return "r_importPage"; }

  // Lists the opened set's styles of a type.
  void FillList(int32_t type);
  int32_t obType() const { return fobtype; }
  // Opens a set read-only (empty: none) and lists it.
  void open(const std::string& filename);
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  TmicroLibraryItem* row(int32_t i) const;

  int32_t fobtype = 6;
  TmicroSearch* searchBox = nullptr;
  TimportList* listBox = nullptr;
  TcheckBox* withBox = nullptr;
  r_edit::TopenFileButton* importBut = nullptr;
  std::unique_ptr<TmicroStyle> ms; // the opened set, read-only
  std::string fname;
  bool withDragHint = false; // drawn while the import tab is shown

private:
  void drawRow(int32_t index, const TRect& rect, uint32_t state);
};

} // namespace korvane
