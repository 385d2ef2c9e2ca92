#pragma once
// The main window's script entry. Until the main window is built, TOxbelForm
// holds only what running scripts needs: the parser, the targets each
// command number goes to, and the scripted map image. Script text comes from
// a script file named at start-up and from the single-instance channel; both
// end in doMacros, which cuts the text into the parser's blocks, parses each
// and dispatches it by command number, and redraws the map once at the end.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/r_imageSave.h"
#include "foundation/r_base.h"

namespace korvane {

class Tmacro;
class TmacroHub;
class TmacroRec;
class Tproject;
class Tview;

// The outcome of one script run.
struct TscriptResult {
  bool ok = true;         // every block parsed and every command it ran succeeded
  int32_t line = 0;       // 1-based line of the first failing block's first line; 0 none
  std::string error;      // what failed there
  bool exitAsked = false; // an "exit" block ran
  int32_t blocks = 0;     // blocks run (parsed and dispatched)
};

class TOxbelForm : public TzqObject {
public:
  TOxbelForm();
  ~TOxbelForm() override;
  const char* moduleName() const override { return "OxbelMain"; }

  // Runs script lines. Blocks are cut as the parser's script check cuts
  // them: a line whose name (text before the first '=', any case, cut at
  // "//") is "command" starts a block; lines without a name are skipped.
  // Each block that parses is dispatched by its command number with
  // `donotredraw` set; one that does not is not run. At the end the map is
  // redrawn once when commands asked for it, else the live layer when a
  // marker command ran. With stopAtFailure the run ends at the first block
  // that fails to parse or whose command fails.
  TscriptResult doMacros(const TStrings& lines);
  // Text from the single-instance channel: the lines of the file it names
  // when it names one, else the text cut into lines at line breaks and "|"
  // (never at commas, which values hold). Empty text runs nothing.
  TscriptResult doChannelText(const std::string& text);

  std::unique_ptr<Tmacro> macro;       // the parser; its `mr` is the record of the block run
  std::unique_ptr<TmacroHub> macroHub; // the command executor: numbers 0..19 and 30..99
  Tproject* project = nullptr;         // not owned
  Tview* view = nullptr;               // the map view; not owned
  TimageSave imageSave;                // the scripted map image (command 100)
  bool stopAtFailure = false;

  // Command targets of later subsystems, bound by whoever builds the
  // window. Each returns whether the command succeeded; an unbound target
  // fails the command.
  std::function<bool(TmacroRec& mr)> drawManMacro;   // 20..29: the drawing manager
  std::function<bool(TmacroRec& mr)> furnitureMacro; // 101, 102: the page furniture
  std::function<void()> onCaption;        // after "add layer", "load project", "new project"
  std::function<void()> onProjectChanged; // after "load project", "new project"
  std::function<void()> onClose;          // "exit", once the script has run

private:
  bool domacro(const TStrings& block, bool& redrawLiveNeeded, TscriptResult& result);
};

// A start string naming a ".script" file: its lines go to `lines` (when the
// file exists) and the start string is cleared, so it is not taken as a
// project. False, nothing changed, for any other start string.
bool takeStartupScript(std::string& paramstring, TStrings& lines);

} // namespace korvane
