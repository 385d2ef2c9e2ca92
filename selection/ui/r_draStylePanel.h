#pragma once
// The drawing restyle panel (TdraStylePanel): gives the objects of one
// drawing new per-object styles, type by type, and writes the drawing back
// to its file. A "select" tab holds the criteria selection page, which
// decides which objects a restyle reaches; one tab per object type present
// holds a TdraStyleItem, a template object whose own style list the user
// edits or fills from a library style. "Refresh preview" copies each
// template's style list onto the objects of its type; "Update file" writes
// the drawing through a temporary name and reports a failed write.
//
// A style file opened for "Import style" is opened read-only and never
// written.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tgob;
class TgobArray;
class TgobSelectPage;
class TmicroStyle;
class TmicroStyleEdit;
class TmicroLibraryItem;
class Tbutton;
class Ttabs;
class TsidePopOut;

class TdraStyleItem : public TZQcontrol {
public:
  TdraStyleItem(Tcontrol* owner, TmicroStyle* engine);
  ~TdraStyleItem() override;
  const char* ClassName() const override { return "TdraStyleItem"; }
  const char* moduleName() const override { return "r_draStylePanel"; }

  int32_t obType() const { return fobType; }
  void setType(int32_t type);
  // Empties the template's style list and rebinds the editor.
  void clear();
  // Restyles one object of the page's type: with `selectionOnly`, only an
  // object in state gob_select.
  void apply(Tgob& ob, bool selectionOnly) const;
  // "Import style" from `source`: "system" for the panel's engine, else a
  // ".styles" file opened read-only. The styles of the page's type are
  // offered through onPickStyle; false when none is found (said through
  // onMessage) or none is picked.
  bool importStyle(const std::string& source);
  // The template's own style list (code, value pairs).
  Tgob& templateObject() const { return *gob; }
  void doClick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  int32_t fobType = 0;
  TmicroStyle* ms = nullptr;           // the system style set; not owned
  std::unique_ptr<TmicroStyle> ms1own; // an engine opened from a file for one import
  std::unique_ptr<Tgob> gob;
  Tbutton* importBut = nullptr;
  TmicroStyleEdit* mse = nullptr;
  std::function<void(void*)> onChange;
  // Picks one of the offered styles (list order); -1 when cancelled. A pick
  // list beside the button by default.
  std::function<int32_t(TmicroStyle& engine, const std::vector<TmicroLibraryItem*>& styles)>
      onPickStyle;
  // The source of an import: "system", a ".styles" file, or empty when
  // cancelled. The button's menu and the file picker by default.
  std::function<std::string()> onPickSource;
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override { doResize(); }
};

class TdraStylePanel : public TZQcontrol {
public:
  TdraStylePanel(Tcontrol* owner, TmicroStyle* engine);
  ~TdraStylePanel() override;
  const char* ClassName() const override { return "TdraStylePanel"; }
  const char* moduleName() const override { return "r_draStylePanel"; }

  TgobArray* g() const { return fg; }
  // Binds the drawing (not owned): the tabs of the types it holds, the
  // templates emptied, the selection page rebound.
  void setG(TgobArray* g);
  const std::string& filename() const { return fname; }
  void setFilename(const std::string& name) { fname = name; }
  // Selects the tab of `id` (99 select, 1 point, 2 line, 6 polygon, 20
  // text), creating its page when needed; false when there is none.
  bool selectTab(int32_t id);
  // The tab names in strip order.
  std::vector<std::string> tabNames() const;
  // The templates' styles onto the objects (the selected ones while the
  // selection is not every object).
  void refreshPreview();
  // Writes the drawing to its file; false, the cause told through
  // onMessage and kept in lastError, when the file could not be written
  // (an existing file is then left whole).
  bool updateFile();
  TdraStyleItem* page(int32_t type) const;
  void doClick(void* sender);
  void doChanged(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;

  TgobArray* fg = nullptr;
  std::string fname;
  Tbutton* refreshBut = nullptr;
  Tbutton* updateBut = nullptr;
  Ttabs* tabs = nullptr;
  TdraStyleItem *polyPage = nullptr, *linePage = nullptr, *pointPage = nullptr, *textPage = nullptr;
  bool hasPolys = false, hasLines = false, hasPoints = false, hasText = false;
  std::function<void()> onNeedRedraw;
  TmicroStyle* ms = nullptr;
  TgobSelectPage* selectPage = nullptr;
  TsidePopOut* sidePopOut = nullptr; // the host's pop-out; kept for the host
  std::string lastError;
  std::function<void(const std::string& text)> onMessage;

protected:
  void Resize() override { doResize(); }

private:
  void tabChosen(int32_t id);
};

} // namespace korvane
