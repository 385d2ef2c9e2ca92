#pragma once
// The Resources tab's "Colours" section (unit r_resColours): the side menu
// TcolourPanel ("Manage colours", "Import colours", "Export colours") and
// the editor page TcolourPage over the program's colour library: a list of
// named colours with a name box, add, edit, delete and move buttons, and a
// preview of the selected colour at ten opacities over ten backgrounds.
// The routines below the classes read and write colour files without the
// window, for the page and for the fuzz target. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class TZQini;
class TcolourLibrary;
class TcolourPick;
class TsideItem;

// Why `name` cannot name a colour: empty once blanks at its ends are
// dropped, or holding "=", "[", "]" or a line break; empty when it can.
std::string colourNameError(const std::string& name);
// A valid name for `name`: blanks at its ends dropped, every "=", "[", "]",
// line break and other control character replaced by "-"; "unnamed" for an
// empty result.
std::string colourNameMended(const std::string& name);
// Reads the lines of `source`'s section "colours" into `library`'s: each
// line split at its first "=" into name (mended) and colour text; an
// existing name (letter case ignored) takes the new text, a new name is
// appended. When any line was read the library's colours are then sorted by
// name, letter case ignored. Returns the number of lines read.
int32_t importColours(TZQini& library, TZQini& source);
// The same from a file: -1, the cause in `why`, when it cannot be read.
int32_t importColourFile(TZQini& library, const std::string& file, std::string& why);
// Writes the whole colour library (colours and quick colours) to `file`
// through a temporary file renamed over it; the library keeps its own file
// name. False, the cause in `why`, when it could not be written.
bool exportColourFile(TZQini& library, const std::string& file, std::string& why);
// The ten preview backgrounds, left to right, as 0x00BBGGRR.
extern const int32_t colourPreviewBacks[10];

class TcolourPage : public TZQcontrol {
public:
  explicit TcolourPage(Tcontrol* owner);
  ~TcolourPage() override;
  const char* ClassName() const override { return "TcolourPage"; }

  // Refills the list from the library, keeping the selected index (the first
  // row when there was none).
  void reenter();
  void updateButtons(bool redraw);
  // Paints the preview bitmap for the selected colour; white when none.
  void DrawPreview();
  // The list's selection, the name box, or a button.
  void doClick(void* sender);
  // The chooser's live change: the selected entry shows it while drawn.
  void doChange(void* sender);
  void Paint(Tcanvas& canvas) override;

  TlistBox* listBox = nullptr; // children
  Tedit* nameEdit = nullptr;
  Tbutton *addBut = nullptr, *editBut = nullptr, *delBut = nullptr, *upBut = nullptr,
          *downBut = nullptr;
  TcolourPick* cp = nullptr;   // while "Add" or "Edit" shows it
  std::unique_ptr<Tbitmap> bm; // the preview, 24 bits
  TRect selbox{};              // the selected row's swatch
  TRect previewBox{};          // where the preview is painted
  // Asks before a colour is deleted; the program's question by default.
  std::function<bool(const std::string& question)> ask;

protected:
  void Resize() override;

private:
  void doDrawItem(int32_t index, const TRect& rect, bool selected);
  void moveSelected(int32_t by);
  bool fsetting = false; // the page is setting the name box itself
};

class TcolourPanel : public Tsidemenu {
public:
  explicit TcolourPanel(Tcontrol* owner);
  const char* ClassName() const override { return "TcolourPanel"; }
  void doChoice();

  TcolourPage* colourpage = nullptr; // not owned
  TsideItem* si = nullptr;
  // How a file is asked for (save: true); the program's picker by default.
  std::function<bool(bool save, std::string& file)> askFile;
};

} // namespace korvane
