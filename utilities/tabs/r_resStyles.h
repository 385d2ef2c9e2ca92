#pragma once
// The Resources tab's "Styles" section (unit r_resStyles): TstylesPage, a
// side menu over the system style set and style files. It opens the one
// style set editor of the tab (kept by the Resources page), replaces the
// system set by a style file's styles or reverts it to the installed copy,
// saves the edited set under a new name or as CSV, and exports the list of
// style properties. A style file opened here is read only: its edits reach
// the file when its editor closes, and only when there were edits. Main
// thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tsidemenu;
class TsideItem;
class TmicroStyle;
class TstyleSetEdit;

// Side-menu rows.
constexpr int32_t stylesRow_editSystem = 1, stylesRow_file = 2, stylesRow_saveAs = 3,
                  stylesRow_replace = 4, stylesRow_revert = 5, stylesRow_csv = 6,
                  stylesRow_properties = 7;

// Copies `installed` over `target` through a temporary file beside it; the
// previous `target` is kept as `target` + "_old". False, the cause in
// `why`, when the copy failed: `target` is then as it was.
bool revertStyleFile(const std::string& installed, const std::string& target, std::string& why);

class TstylesPage : public TZQcontrol {
public:
  TstylesPage(Tcontrol* owner, TmicroStyle* systemEngine);
  ~TstylesPage() override;
  const char* ClassName() const override { return "TstylesPage"; }

  TmicroStyle* ms() const { return fms; }
  void refreshFileList();
  // The side menu's click, or an editor's close (sender the editor).
  void doClick(void* sender);
  // The system set's editor closed: the set is saved.
  void doSystem(void* sender);
  // The section closes and frees the open editor: what it changed in the
  // system set or the style file is written first.
  void sectionClosing();
  void Paint(Tcanvas& canvas) override;

  Tsidemenu* sidemenu = nullptr;       // child
  TmicroStyle* fms = nullptr;          // the system style engine; not owned
  std::unique_ptr<TmicroStyle> fGuest; // the style file or new set being edited
  TsideItem* si = nullptr;             // not owned
  // The installed and the user's style set files.
  std::string installedFile, systemFile;
  // How a file is asked for (save: true) of a type at a screen point; the
  // program's picker by default.
  std::function<bool(bool save, int32_t type, std::string& file)> askFile;
  std::function<bool(const std::string& question)> ask;

protected:
  void Resize() override;

private:
  TstyleSetEdit* openEditor(TmicroStyle* engine, const std::string& caption, int32_t option,
                            bool keepInside);
  // Writes the guest style file when its set was edited; false, shown, when
  // the write failed.
  bool saveGuest();
  void closeGuest();
  void revert();
  void noEditor();
};

} // namespace korvane
