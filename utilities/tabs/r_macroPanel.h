#pragma once
// The script editor of the Utilities page: the menu panel TmacroPanel (run,
// clear, load and save scripts, the last two with the recent script files
// as sub-menus) and the editor page TmacroEdit right of the side bar, with
// the command list, the script memo checked on every change and the help
// pane that shows the chosen command's text from "scripts.htm".
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class TcomboBox;
class Tmacro;

// The text of "scripts.htm" under the anchor `anchor` (an element whose
// name or id it is) up to the next anchor, read with libxml2's HTML parser
// without the network, scripts or entity loading; blocks become lines,
// white space is folded. Empty when the page holds no such anchor or is
// over kMacroHelpLimit bytes (`why` then says so).
constexpr size_t kMacroHelpLimit = 1 << 20;
std::string macroHelpText(const std::string& html, const std::string& anchor, std::string& why);
// The same for the file `filename`; a missing or oversized file gives empty.
std::string macroHelpFile(const std::string& filename, const std::string& anchor, std::string& why);

// The page of the script editor: command list, memo and help pane.
class TmacroEdit : public TZQcontrol {
public:
  explicit TmacroEdit(Tcontrol* owner);
  ~TmacroEdit() override;
  const char* ClassName() const override { return "TmacroEdit"; }
  const char* moduleName() const override { return "r_macroEdit"; }

  // Appends "command=<name>" and an empty line for list entry `index`,
  // shows that command's help and checks the script.
  void selectcommand(int32_t index);
  // The command list's choice or a change of the memo.
  void doclick(void* sender);
  void doResize();
  void Paint(Tcanvas& canvas) override;
  // Checks the memo's script, recolours it when its validity changed and
  // fires onValid.
  void check();
  // Shows the text of the command `name` in the help pane.
  void showHelp(const std::string& name);
  bool valid() const { return fvalid; }
  // The memo's lines; none for an empty memo.
  TStrings lines() const;
  void setLines(const TStrings& lines);
  // The memo's text as a file holds it: ending with a line break unless empty.
  std::string text() const;
  // Selects the 1-based line `line` of the memo and gives it the focus.
  void selectLine(int32_t line);

  std::unique_ptr<Tmacro> mc;      // the command language
  int32_t command = -1;            // the command last chosen from the list; -1 none
  TMemo* browser = nullptr;        // the help pane (read-only), a child
  Tmemo* memo = nullptr;           // the script, a child
  TcomboBox* commandBox = nullptr; // the commands, each with its number as id; a child
  bool fvalid = false;             // the script is valid
  std::function<void(TmacroEdit* sender)> onValid; // after every check of the script
  std::string filename;            // the script file last loaded or saved; empty none
  std::string helpFile;            // "scripts.htm" of the program's resources
  std::string helpAnchor = "goto"; // the command whose help the pane shows

protected:
  void Resize() override { doResize(); }

private:
  bool fchecking = false; // memo text set by code
};

// The result of running a script in the main window: 1-based line of the
// first failing block (0 none) and what failed there.
struct TmacroRunResult {
  bool ok = false;
  int32_t line = 0;
  std::string error;
};

// The menu of the script editor's section.
class TmacroPanel : public Tsidemenu {
public:
  explicit TmacroPanel(Tcontrol* owner);
  ~TmacroPanel() override;
  const char* ClassName() const override { return "TmacroPanel"; }
  const char* moduleName() const override { return "r_macroPanel"; }

  // Row ids.
  static constexpr int32_t mp_run = 1, mp_load = 2, mp_save = 3, mp_saveAs = 4, mp_clear = 6,
                           mp_recent = 10;

  void refreshMenu();
  void doclick(Tcontrol* sender);
  void doValid(TmacroEdit* sender);
  // Saves the memo as "macro.txt" in the configuration folder and runs that
  // file in the main window; a failure selects its line and names it in the
  // status text.
  void run();
  TmacroEdit* macroEdit() const { return fmacroEdit; }
  void setMacroEdit(TmacroEdit* value);
  // Loads a script file into the memo; false with the cause in the status text.
  bool loadFile(const std::string& file);
  // Saves the memo into `file` through a temporary file renamed over it.
  bool saveFile(const std::string& file);

  // The main window's script entry: runs the script file `file` there; its
  // saves may go into `saveFolder` (the folder of the script file last
  // loaded or saved; empty none) unasked. Bound by the program at start-up.
  static std::function<TmacroRunResult(const std::string& file, const std::string& saveFolder)>
      runScript;

private:
  void status(const std::string& text);
  TmacroEdit* fmacroEdit = nullptr; // borrowed
};

} // namespace korvane
