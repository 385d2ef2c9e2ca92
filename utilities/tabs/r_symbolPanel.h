#pragma once
// The symbol management menu (TsymbolPanel): the user's own point symbols.
// Creates, edits and imports symbols (from a drawing of lines and polygons,
// a font character or an existing symbol), loads another symbol set, and
// imports, exports and manages symbols through the symbol list utility,
// which its host gives it as `symbolPage`. Editing is done in the symbol
// editor, which this menu creates, places and frees.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class TmicroStyle;
class TsymbolEditor;
class TsymbolElements;
class TsymbolUtils;
class TsideItem;

class TsymbolPanel : public Tsidemenu {
public:
  TsymbolPanel(Tcontrol* owner, TmicroStyle* engine);
  ~TsymbolPanel() override;
  const char* ClassName() const override { return "TsymbolPanel"; }
  const char* moduleName() const override { return "r_symbolPanel"; }

  // Enables "Edit symbol", "Export symbols" and "Manage symbols" only while
  // the custom store holds a symbol.
  void reenter();
  void doClick(Tcontrol* sender);
  // The work of row `topId` (sub-menu item `id` of row 14).
  void run(int64_t topId, int64_t id);
  // Opens the editor on the symbol (hides it when it is showing).
  void docustom(TsymbolElements* symbol);
  void doCustomChange();
  void doCustomClose();

  std::unique_ptr<TsymbolEditor> symbolEdit;
  TsymbolUtils* symbolPage = nullptr; // set by the host; not owned
  TsideItem* si = nullptr;
  TsymbolElements* sy = nullptr;    // the symbol being edited; not owned
  TmicroStyle* ms = nullptr;        // the system style engine
  Tcontrol* editorParent = nullptr; // where the editor shows; the main window by default
  // The pickers: a file of `fileType` to open; a font character (font,
  // character, bold, italic); a symbol code from the "Pick symbol" list.
  // False when cancelled. The program's pickers at the row by default.
  std::function<bool(int32_t fileType, std::string& file)> onPickFile;
  std::function<bool(std::string& font, char32_t& ch, bool& bold, bool& italic)> onPickChar;
  std::function<bool(int32_t& code)> onPickCustom;
  std::function<TsymbolElements*()> onPickExisting;

private:
  void hidePage();
  void fromUtility(int32_t option);
  // The editor shows in another control, which may free it first (a form
  // frees its last children first): a freed editor is let go, not freed again.
  void dropFreedEditor();
  HWND editHandle = 0;
};

} // namespace korvane
