#pragma once
// The open map project (Tproject): the layer stack, the editable live layer,
// the shortcut, gazetteer and token lists, the projection, the start view
// and the file it came from; its session files in the instance folder and
// the back-ups of project files. The main window makes one at start-up and
// keeps it in `project` for the whole run; opening another project reloads
// it in place. Main thread only.
//
// The project file (r_projectFile.cpp) is settings text with the extension
// "geo" in one of three forms:
//   current (5): "Project", "Map", "live", "Map-layer 1"..., "copyright
//       messages", "shortcuts", "gazetteer", "tokens", the page sections
//       ("page", "furniture-N") and, with fewer than 250 styles, the style
//       library's sections; beside it "<name>.livelayer" (the live drawing
//       as a drawing file, only while it has objects) and "<name>.styles"
//       (the style set, once it is stored apart);
//   4: a section "version 4 project"; map group "map 1", layer groups
//       "layer 1"..., the live drawing as hexadecimal in "live" / "data";
//   3: a key "type" in "Project"; map group "Map", styles in "<name>.stl".
// A file whose "Project" section holds "read only=yes" loads read-only and
// is never written over.
//
// The page model and the token manager live above this layer and are bound
// through the page seam below. Not yet here (later subsystems): gazetteer
// drawing files of the form-3 "Navigate" section; mapped network drive names.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

class TZQini;
class Tlayers;
class Tlivelayer;
class TmicroStyle;
class TbackUpLive;
class TdelayedOwner;
class TmapCore;
struct TRect;
class Tview;

class Tproject : public TzqObject {
public:
  // Builds the layer stack and the live layer, clears, and opens the start
  // project: `startUpProject`, else the program settings' "preferences" /
  // "start project" ("none" by default, "last", or a file name).
  Tproject(Tview* view, TmicroStyle* ms);
  // Unless read-only, saves the project as the instance's "current.geo";
  // writes "preferences" / "save live as layer".
  ~Tproject() override;
  const char* moduleName() const override { return "r_project"; }

  // Empties the project and resets it to the program's preferences; from
  // then on every edit of the live drawing marks the work changed.
  void clear();
  // LoadFromFile of the file, then fname = the name.
  void Open(const std::string& filename);
  // A new project in the instance's "current.geo" from "default.template"
  // (written when missing) with "styles.ini" as its style set.
  void OpenNew() { OpenNew(""); }
  void OpenNew(const std::string& basemapName);
  // Reloads the previous project of projectStack.
  void reloadLast();
  // Reads a project file of any form; an empty name takes the previous
  // project of the stack. A start value of exactly -1 takes the file's.
  // Reading does not mark the work changed. False (cause in err()) when
  // nothing was loaded.
  bool LoadFromFile(const std::string& filename) {
    return LoadFromFile(filename, -1, -1, -1, false);
  }
  bool LoadFromFile(const std::string& filename, double startx, double starty, double startscale,
                    bool isNew);
  // Writes the project in the current form with its companions. Every file
  // is written under a temporary name first and renamed into place only
  // when all are written, so a failure leaves the old files as they were.
  // False (cause in err()) when refused (read-only file, no live layer) or
  // when a file could not be written.
  bool saveAs(const std::string& filename);
  // Loads a style file as the project's style set.
  void LoadStyles(const std::string& filename);
  // Loads the layers waiting on the stack's delayed list from delayedIni.
  void doDelayed(TzqObject* sender);
  // Copies a project file into "project backups/" as "<last write, local
  // time, as yyyy-mm-dd hh-mm-ss> <pin> <name>" and deletes back-ups whose
  // named date and own last write both lie more than 30 days before today's
  // midnight. Nothing for a file named "current.geo".
  void makeBackUp(const std::string& filename);
  void redraw();
  void doRedraw(TzqObject* sender);
  void redrawLive();
  // The sender's key: the file name (in double quotes when it holds
  // blanks), then x, y and scale separated by blanks.
  void doOpenProject(TzqObject* sender);
  // No layer and no live object.
  bool isEmpty();
  // The page furniture's map-drawing event, for one map box: the box's view
  // takes the box's pixel box, centre and metres per pixel; then the project's
  // layers and live layer draw into it within `innerBox` (for a box showing
  // another project, that project's layers alone); then the view is restored
  // and the inner box emptied again.
  void drawMapBox(Tview& boxView, const TRect& pixelBox, const TRect& innerBox, double centrex,
                  double centrey, double mp, TmapCore* otherProject);

  int32_t pin = 0;                    // 1000..9998; part of every back-up name
  std::unique_ptr<TZQini> delayedIni; // the project file while layers wait
  bool initialized = false;
  TNotifyEvent onNeedRedraw, onNeedRedrawlive, onOpenProject, onDrawn;
  uint32_t loadTickCount = 0;
  std::string fname;            // shown to the user; empty for new and session files
  std::string originalFileName; // the file last loaded from or saved to
  bool stylesHaveChanged = false;
  bool readOnly = false; // the file carries "read only=yes"
  bool cleanScreen = false;
  int32_t currentTool = 1; // tool_* ; never 0 after a load
  std::string title, notes;
  int32_t projectVersion = 5; // form of the file last read: 3, 4 or 5
  int32_t projType = 0;       // p_*
  double defaultx = 100000, defaulty = 100000, defaultscale = 10000;
  TStrings gaz, shortcuts, tokens;
  TStrings projectStack; // files loaded by name this run, most recent last
  std::unique_ptr<Tlayers> layers;
  std::unique_ptr<Tlivelayer> live;
  TbackUpLive* bul = nullptr; // the live layer's undo store; not owned
  int32_t projectionCode = 0;
  std::string basemap;
  std::string queryLayer = "live";
  int32_t basemapIntensity = 0;
  bool basemapGrey = false;
  // The layer stack's "save live as layer" option, kept here until the stack has it.
  bool saveLiveAsLayer = true;
  Tview* view = nullptr;     // the map view; not owned
  TmicroStyle* ms = nullptr; // the system style engine; not owned

  // ---- page seam (the page model lives above this layer) ----
  // The project's page: read from the project file it opens, written into
  // the one it saves, and emptied when the project is cleared or new.
  std::function<void(TZQini& ini, int32_t projectVersion)> loadPage;
  std::function<void(TZQini& ini)> savePage;
  std::function<void()> newPage;
  // Called at the start of every project's construction, before the
  // start-up project is read: binds the page hooks above.
  static std::function<void(Tproject& project)> onCreate;
  // ---- view history seam (the view history lives above this layer) ----
  std::function<void()> onClearViews;
  std::function<void(double x, double y, double scale)> onAddView;

  // The project's pending delayed events (first redraw, delayed layers);
  // freed with the project so none calls into a freed one.
  std::unique_ptr<TdelayedOwner> delays;

private:
  void readCopyrightPreferences();
  void chooseStartProject();
  bool loadFile(const std::string& filename, const std::string& readName, double startx,
                double starty, double startscale, bool isNew, bool fromStack);
  bool writeFiles(const std::string& filename);
};

// The open project; none until the main window makes one.
extern std::unique_ptr<Tproject> project;
// The project or drawing named on the command line; empty when none.
extern std::string startUpProject;

// The read-only test of loading and saving alike: the file's "Project" /
// "read only" (version 4: "metadata" / "read only") is "yes".
bool projectFileReadOnly(const std::string& filename);

// Test seam: every project file, ".livelayer" or ".styles" about to be
// written by saveAs is passed to it first; returning false makes that write
// fail as a full disk would. By default every target may be written.
extern std::function<bool(const std::string& target)> projectWriteCheck;

} // namespace korvane
