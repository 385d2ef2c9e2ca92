#pragma once
// Choosing a library style for a drawing object from a list of the style
// set's styles of its type. TpredefinedStyleList shows the rows (preview,
// number, name), optionally narrowed by the style search when its type's
// filter switch is on; a click makes the row's style current, gives its
// style number to the bound object and tells the owner.
// TgobStyleEditor2 is the object edit panel's "default style" section: the
// chosen style's preview with its name and its set's name, the filter
// switch, and the list bound to the object. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "ui/controls/r_edit.h"

namespace korvane {

class Tgob;
class TliveMan;
class TmicroLibraryItem;
class TmicroSearch;
class TmicroStyle;
class TstylePickList;

class TpredefinedStyleList : public TZQcontrol {
public:
  TpredefinedStyleList(Tcontrol* owner, TmicroStyle* engine);
  ~TpredefinedStyleList() override;
  const char* ClassName() const override { return "TpredefinedStyleList"; }
  const char* moduleName() const override { return "r_predefinedList"; }

  // Lists the styles of a type (0: none); the same type keeps the rows.
  void setType(int32_t type);
  // Lists the type again (after the filter, the search or the engine changed).
  void relist();
  // Makes a style current by uid and selects its row, scrolled towards the
  // middle when out of view; an unknown uid makes the type's default current.
  void setUid(uint32_t uid);
  bool getwith(int32_t type) const;
  void setWith(int32_t type, bool on);
  // The handler of the rows and the search.
  void doClick(void* sender);
  // A filter switch of the owner changed: stored, and the type listed again.
  void filterSwitched(bool on);
  void doResize();
  TmicroLibraryItem* row(int32_t i) const;

  TmicroStyle* ms = nullptr; // not owned
  int32_t ftype = 0;
  TlistBox* listBox = nullptr;
  TmicroSearch* search = nullptr;
  uint8_t fwith = 0;
  uint32_t fuid = 0;
  TmicroLibraryItem* fcurrent = nullptr;
  int32_t lastItemIndex = -1;
  Tgob* fgob = nullptr;        // the one object the list is bound to
  TliveMan* liveman = nullptr; // its edit style follows the current style
  TeditEvent onchange;         // the user chose another style; sender: the list

private:
  void drawRow(int32_t index, const TRect& rect, uint32_t state);
  bool filling = false;
};

class TgobStyleEditor2 : public TZQcontrol {
public:
  TgobStyleEditor2(Tcontrol* owner, TmicroStyle* engine);
  ~TgobStyleEditor2() override;
  const char* ClassName() const override { return "TgobStyleEditor2"; }
  const char* moduleName() const override { return "r_predefinedList"; }

  // Lists the current type's styles of another engine.
  void setms(TmicroStyle* engine);
  // Binds the panel to an object (none changes nothing) and selects its style.
  void setgob(Tgob* ob);
  // Empties the list; the next binding lists again.
  void leaving();
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // The set's name under the preview: the file's name, or "Project style set"
  // for a set without a file of its own or kept in a settings file.
  std::string setName() const;

  TmicroStyle* fms = nullptr;
  TpredefinedStyleList* pp = nullptr;
  TcheckBox* withBox = nullptr;
  Tgob* fgob = nullptr;
  TliveMan* liveman = nullptr;
  TmicroLibraryItem* currentMli = nullptr;
  TeditEvent onchange; // after the user chose a style; sender: the panel

private:
  void drawPreview(Tcanvas& canvas);
};

// The apply-style dialog's list: a predefined list not bound to objects.
std::unique_ptr<TstylePickList> makePredefinedPickList(Tcontrol* owner, TmicroStyle* engine);

} // namespace korvane
