#pragma once
// The Utilities tab's older-version section (TlegacyPanel): converts the
// projects, style files, symbol files and shortcut buttons of versions 3 and
// 4 into the current files, each through the reader and writer that own the
// format. The conversions are free routines so that they run without a
// window; each refuses a target that is the source itself and writes its
// target under a temporary name renamed over it when complete.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

// True when `a` and `b` name one file (through links too); a missing
// target is compared by its resolved path.
bool legacySameFile(const std::string& a, const std::string& b);

// A project of any form into `target` in the current form: version 5 is
// copied byte for byte; versions 3 and 4 are read with their layers and
// saved, then given their page layout (when the page model is bound) and
// their shortcut buttons with paths below the target's folder as "<root>".
// The shared coordinate system's type is given back on every path. False
// with the cause in `why` (nothing written).
bool legacyConvertProject(const std::string& source, const std::string& target, std::string& why);

// The styles of a version 4 style file, a version 3 ".stl" file or a version
// 4 project into a style library file. False with the cause in `why`.
bool legacyImportStyles(const std::string& source, const std::string& target, std::string& why);

// The symbols of a version 4 style file or project (`fromSyb` false) or of a
// version 3 symbol file (true) into a symbol file; the program's own custom
// symbols are not touched. False with `why` "no symbols found" when the
// source holds none, else the cause.
bool legacyImportSymbols(const std::string& source, const std::string& target, bool fromSyb,
                         std::string& why);

// The page layout of a version 4 page template or project (`version` 4) or
// of a version 3 project or page template (3) into the page template
// `target`, which is replaced only when the whole template is written. False
// with the cause in `why`; the target is then as it was.
bool legacyImportPage(const std::string& source, const std::string& target, int32_t version,
                      std::string& why);

// The shortcut lines of a version 4 (`version` 4) or 3 project; empty when
// it holds none.
bool legacyShortcuts(const std::string& source, int32_t version, TStrings& lines);
// Writes the lines as section "shortcuts" of `target`, which is written
// anew through a temporary file. False with the cause in `why`.
bool legacyWriteShortcuts(const std::string& target, const TStrings& lines, std::string& why);

class TlegacyPanel : public Tsidemenu {
public:
  explicit TlegacyPanel(Tcontrol* owner);
  ~TlegacyPanel() override;
  const char* ClassName() const override { return "TlegacyPanel"; }
  const char* moduleName() const override { return "r_legacy"; }

  void doClick(Tcontrol* sender);
  // Runs row `row` of section `section` (the menu's ids).
  void run(int32_t section, int32_t row);

private:
  void message(const std::string& text);
  // A file chosen at the clicked row; false when cancelled.
  bool chooseOpen(int32_t fType, std::string& file);
  bool chooseSave(int32_t fType, const std::string& source, std::string& file);
};

} // namespace korvane
