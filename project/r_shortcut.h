#pragma once
// Project shortcuts: the shortcut line "caption|hint=kind,argument" that a
// project keeps in its list of buttons, the manager that runs, adds, edits,
// imports and exports those lines and converts the buttons of the two older
// project forms, and the editor model of one line.
//
// A line is a name, '=', a command. The name is a caption, optionally '|'
// and a hint (split at the first '|'). The command is a kind, optionally ','
// and an argument (the whole rest, commas included). Kinds are compared
// exactly; every unknown kind runs as "return".
//
// Shortcuts that show a file ("view") or run a script ("script") come from
// project files that may have been written by someone else: they run only
// once the user has allowed them for that project file (remembered in the
// program settings, section "allowed shortcuts"), and a "view" target that
// is itself a program (executable file, ".desktop" entry, script with "#!")
// is refused. Nothing goes through a shell.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_base.h"

namespace korvane {

class Tmacro;
class Tshort2;

constexpr int32_t short_home = 1001;     // "return" and every unknown kind
constexpr int32_t short_project = 1002;  // "open,<project file>"
constexpr int32_t short_goto = 1003;     // "goto,x,y,scale"
constexpr int32_t short_view = 1004;     // "view,<file>"
constexpr int32_t short_script = 1005;   // "script,<script file>"
constexpr int32_t short_previous = 1006; // "previous"
constexpr int32_t short_save = 1007;     // "save"
constexpr int32_t short_close = 1008;    // "close"

// The parts of one shortcut line.
struct TshortParts {
  std::string name;     // text before the first '=' (whole line when none)
  std::string caption;  // name before the first '|'
  std::string hint;     // name after the first '|'; empty when none
  std::string command;  // text after the first '='; empty when none
  std::string kind;     // command before the first ','
  std::string argument; // command after the first ','; empty when none
  int32_t type = short_home;
};

// Splits a shortcut line into its parts (no quote handling in the name).
TshortParts splitShortcut(const std::string& line);
// A file's name without its folder and extension: the caption of its shortcut.
std::string shortBareName(const std::string& file);
// The kind constant of a kind text; short_home for every unknown text.
int32_t shortKind(const std::string& kind);
// The kind text of a constant ("return" for unknown constants).
std::string shortKindText(int32_t type);
// True when `file` must not be opened for viewing: an executable file, a
// ".desktop" entry, a file starting with "#!", a folder or a missing file.
bool isProgramFile(const std::string& file);

class TshortMan : public TzqObject {
public:
  TshortMan();
  ~TshortMan() override;
  const char* moduleName() const override { return "r_shortcut"; }

  // Runs one shortcut line: sets the pending fields and fires onShortcut for
  // the kinds its receiver carries out; shows a file or runs a script itself
  // (both only when the project's shortcuts are allowed). False, with the
  // cause in err(), when a "view" or "script" is refused or fails.
  bool doShortcut(const std::string& line);
  // Logs pendingCommand and runs it.
  void doPending(TzqObject* sender);
  // Appends a new line of the kind (1001..1008); its index, or -1 when a file
  // choice was cancelled or there is no list.
  int32_t add(int32_t kind);
  // Project panel menu commands 13, 14, 15, 100..199 and 1000..1099.
  void doCommand(int32_t id, int32_t screenx, int32_t screeny);
  // Writes the list as section "shortcuts" of the settings file; paths of
  // "open" and "view" under the file's folder as "<root>" tokens.
  bool SaveAs(const std::string& filename);
  // Reads section "shortcuts" of the settings file into the list (cleared
  // first unless appending); true when the section had lines.
  bool LoadFromFile(const std::string& filename, bool append);
  // Button definitions of the older project forms as shortcut lines; the
  // list is cleared first; true when it ends with at least one line.
  bool getVersion4shortcuts(const std::string& filename, TStrings& list);
  bool getVersion3shortcuts(const std::string& filename, TStrings& list);

  // True when "view" and "script" shortcuts of `projectFile` may run: the
  // user allowed them once (remembered), or onAllow allows them now.
  bool allowed();
  // Remembers or forgets the permission for `projectFile`.
  void setAllowed(bool allow);

  std::unique_ptr<Tmacro> mc;        // script runner, made on the first "script" shortcut
  TNotifyEvent onChange;             // the list was changed by the manager
  TStrings* shortCuts = nullptr;     // the project's shortcut lines, borrowed
  std::string pendingProject;        // project of the last "open"; empty for "goto"
  std::string pendingCommand;        // line waiting to run (set by the strip)
  int32_t pendingShort = short_home; // kind of the last shortcut run
  double pendingx = 0, pendingy = 0; // target of the last "goto", map units
  double pendingscale = 0;           // scale denominator of the last "goto"
  TNotifyEvent onShortcut;           // carry out the last shortcut
  TNotifyEvent onMacro;              // executes one parsed script command
  std::string projectFile;           // the project the list belongs to; empty: unsaved

  // Seams to the map view and the user interface, all set by the owner:
  // the view's centre (map units) and scale; false when there is no view.
  std::function<bool(double& x, double& y, double& scale)> onViewCentre;
  // Asks the user whether the project's file and script shortcuts may run
  // (line: the shortcut about to run); true to allow them for good.
  // askAllowShortcuts by default; unset: refused.
  std::function<bool(const std::string& projectFile, const std::string& line)> onAllow;
  // A file picker at a screen point: open (save false) or save; false when cancelled.
  std::function<bool(int32_t x, int32_t y, const std::string& group, int32_t fileType, bool save,
                     std::string& file)>
      onPick;
  // The shortcut editor run modally on `editor` at a screen point: 1 OK,
  // 7 Delete, 2 cancelled. showShortcutEditor by default; unset: cancelled.
  std::function<int32_t(Tshort2& editor, int32_t x, int32_t y)> onEdit;
  // Shows a file for viewing (by default os.ViewFile); false when it failed.
  std::function<bool(const std::string& file)> onView = [](const std::string& file) {
    return os.ViewFile(file);
  };
};

// What each new shortcut manager takes as its onEdit and onAllow: the
// program's windows give the editor window and the question (the project's
// ui/ side, bound at start); without them nothing is edited and no file or
// script shortcut runs.
extern std::function<int32_t(Tshort2& editor, int32_t x, int32_t y)> showShortcutEditor;
extern std::function<bool(const std::string& projectFile, const std::string& line)>
    askAllowShortcuts;

// The editor of one shortcut line: the controls' values and the line they
// build. The window that shows them is a seam (TshortMan::onEdit).
class Tshort2 : public TzqObject {
public:
  static constexpr int32_t kScaleCount = 15;
  const char* moduleName() const override { return "r_shortcut"; }

  // Loads a line into the fields; an empty line leaves nothing to edit.
  void setshort(const std::string& line);
  const std::string& getshort() const { return fshort; }

  // The user's edits; each rebuilds the line.
  void setName(const std::string& caption);
  void setHint(const std::string& hint);
  void setX(const std::string& text); // locale's number format
  void setY(const std::string& text);
  void setScale(int32_t scaleId);        // an item id of scaleItems()
  void setFile(const std::string& file); // a file button's choice
  // Moves the line within shortCuts; false at an end.
  bool moveUp();
  bool moveDown();

  // The scale box's item ids: 250..1250, times 10, times 100.
  static const int32_t* scaleItems();

  TStrings* shortCuts = nullptr; // borrowed
  int32_t cx = 0, cy = 0;        // screen position of the window's corner
  std::string fname;             // the shortcut's file
  std::string fshort;            // the edited line; the result
  std::string typeStr;           // description of the kind (the title)
  std::string caption, hint;     // name and hint boxes
  std::string xText, yText;      // x and y boxes, locale's format
  int32_t scale = 10000;         // selected scale item
  int32_t shortType = short_home;
  int32_t index = -1; // position of the line in shortCuts
  bool nameVisible = false, fileVisible = false, gotoVisible = false;
  bool upEnabled = false, downEnabled = false, delVisible = false;
  TNotifyEvent onchange; // fired after a move

private:
  void rebuild();
  void enableMoves();
};

} // namespace korvane
