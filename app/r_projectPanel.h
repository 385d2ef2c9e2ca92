#pragma once
// The Project section's panel of the map side bar (TprojectPanel): a side
// menu that starts a new project (blank, from files of a type, from a recent
// file set, or by adding a web base map), opens an existing or recent
// project, saves the project as itself, as a zip with its components or as a
// map export, manages the project's shortcut buttons and chooses the map
// projection; below the menu the project's title and three tabs for its
// notes, copyright text and copyright font. Every project change made here
// ends in onProjectChanged.
//
// What lies above this panel (the main window, the Map tab, the palette) is
// reached through the std::function seams below; an unbound seam does
// nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class TeditPlus;
class TfontSimple;
class TMemoPlus;
class TcopyRightPanel;
class TmenuItem3;
class Tpick;
class Tproject;
class TsideItem;
class Tsidemenu;
class Tsidemenuitem;
class Ttabs;

// Row ids of the project menu.
constexpr int32_t pp_rowNew = 1, pp_rowOpen = 2, pp_rowSave = 3, pp_rowShortcuts = 8,
                  pp_rowProjection = 9;
// Entry ids of the "Save this project" row (the map exports use their format).
constexpr int32_t pp_save = 300, pp_saveAs = 301, pp_zip = 302;
// Entry ids of "Create a new project": blank, a recent file set, a file type
// (100 + type), the web base maps and the "WMTS.ini" servers (2000 + index).
constexpr int32_t pp_blank = 0, pp_recentLayers = 100, pp_imagery = 1000, pp_osm = 1001,
                  pp_otm = 1002, pp_wmts = 1003, pp_gbWmts = 1033, pp_wmtsServer = 2000;
// Entry ids of "Open an existing project".
constexpr int32_t pp_browse = 0, pp_recentProject = 1;
// The "EPSG projection" entry of "Map projection"; recent codes use the code.
constexpr int32_t pp_epsg = 10000;

// The caption of an entry of the recent "layers" group: unchanged without
// "|"; "folder - name" for a folder with one name; "folder - .ext various"
// (the first name's extension and the "various" term) for several names.
std::string recentLayersCaption(const std::string& entry);

// The projection type and EPSG code a confirmed EPSG chooser code sets:
// 500 for 2154, 67 for 2157, 101 for 4326, 0 for 27700, 70 for 28992,
// 66 for 29902, else 10000.
int32_t projTypeOfEpsg(int32_t code);

class TprojectPanel : public TZQcontrol {
public:
  explicit TprojectPanel(Tcontrol* owner);
  ~TprojectPanel() override;
  const char* ClassName() const override { return "TprojectPanel"; }
  const char* moduleName() const override { return "r_projectPanel"; }

  // Shows the project's title, notes and copyright, then RefreshMenu; the
  // "Save this project" row is enabled when the project has been loaded
  // from or saved to a file.
  void reenter();
  // Rebuilds "Create a new project", the projection row's value text and
  // the shortcut menu.
  void RefreshMenu();
  void updateShortcutMenu();
  // Fills the "Open an existing project" and "Map projection" submenus and
  // the "Save project" entry as the pointer enters their rows.
  void doPopulate(Tsidemenuitem* row);
  // Fills the server entries of the "WMTS.ini" entry (1003).
  void doPopulateWMTS(TmenuItem3* entry);
  // Carries out a command or a change: sender the menu, one of the edits,
  // the panel itself or the project (a project opened elsewhere).
  void doClick(void* sender);
  // Runs one menu command: `row` the top row id, `id` the entry id, `entry`
  // the chosen entry (its hint holds a recent file), pickers and choosers
  // placed at the screen point (x, y).
  void command(int32_t row, int32_t id, TmenuItem3* entry, int32_t x, int32_t y);
  // Reloads the previous project when the project stack holds at least two.
  void doReloadLast(void* sender);
  // Puts the mouse pointer on "Open an existing project" (existing) or
  // "Create a new project".
  void start(bool existing);
  // The projection row's value text for the project.
  std::string projectionText(bool withLL) const;
  void Paint(Tcanvas& canvas) override;

  TsideItem* si = nullptr;             // the section holding the panel; set by the side bar
  Tsidemenu* sideMenu = nullptr;       // child
  TeditPlus* nameedit = nullptr;       // child: the project title
  TMemoPlus* memo = nullptr;           // child page: the notes
  TcopyRightPanel* copyMemo = nullptr; // child page: the copyright text editor ("|" between lines)
  TfontSimple* fs = nullptr;           // child page: the copyright font and size
  Ttabs* copyTabs = nullptr;           // child
  Tproject* project = nullptr;         // the open project; the global one when unset
  std::function<void(Tcontrol* sender)> onProjectChanged;

  // ---- seams to the main window, the Map tab and the side bar ----
  // Opens a project by file name (the main window's project opening).
  std::function<void(const std::string& filename)> onOpenProject;
  // The Map tab's map export at a screen point in a format (3, 4, 5, 33, 1, 1000, 125).
  std::function<void(int32_t x, int32_t y, int32_t format)> onSaveImage;
  // The Map tab's first view from the first layer, and a view set outright.
  std::function<void()> onFirstNavigate;
  std::function<void(double x, double y, double scale)> onSetView;
  // The Map tab's and palette's share of a project change (palette, markers,
  // style-set editor, drawing manager styles, page, left column).
  std::function<void()> onProjectSteps;
  // The project's status text (section status, window caption, tab status).
  std::function<void(const std::string& text)> onStatus;
  // The Passive layers section's sub-caption.
  std::function<void(const std::string& text)> onPassiveCaption;
  // The shortcut manager's command at a screen point.
  std::function<void(int32_t id, int32_t x, int32_t y)> onShortcutCommand;
  // Script command 62 ("load project" of "reload last") through the main
  // window's command executor.
  std::function<void()> onReloadLast;
  // A file picker at a screen point for a group and type: open (several
  // files when multi) or save with `file` as the offered name. On a choice
  // true with `file` the chosen file (several: "folder|name|name...") and
  // `table` the chosen GeoPackage table. Default: the picking service.
  std::function<bool(int32_t x, int32_t y, const std::string& group, int32_t type, bool save,
                     bool multi, std::string& file, std::string& table)>
      onPick;
  // Called with the picking service the default onPick made, before it asks
  // (tests look at it here); by default nothing.
  std::function<void(Tpick& pick)> onPicker = [](Tpick&) {};
  // The EPSG chooser at a screen point, opened on `code`; true with the
  // confirmed code. Default: the EPSG chooser window.
  std::function<bool(int32_t x, int32_t y, int32_t& code)> onChooseEpsg;
  // A message to the user. Default: the program's message dialog.
  std::function<void(const std::string& text)> onMessage;
  // The server names of "WMTS.ini"; empty: no "Web Map Tile Service" entry;
  // unset: the entry shows disabled, as not available yet. onAddWmts adds
  // server `index` (its caption) as a layer.
  std::function<TStrings()> wmtsServers;
  std::function<void(int32_t index, const std::string& caption)> onAddWmts;
  // The token manager's mirror of the title ("projectName") and notes ("projectNotes").
  std::function<void(const std::string& token, const std::string& value)> onToken;
  bool showZipMessage = true; // after a zip, tell what a zipped project leaves out

  std::string key;       // the file of the last "Open an existing project"
  std::string lastError; // what the last failing command reported; empty after success

private:
  Tproject* proj() const;
  void message(const std::string& text);
  void setStatus(const std::string& text);
  void projectChangedSteps();
  void updatePassiveCaption();
  void newFromRecent(const std::string& entry);
  bool newFromType(int32_t type, int32_t x, int32_t y); // false when cancelled
  void addWebLayer(int32_t id, TmenuItem3* entry);
  void saveCommand(int32_t id, int32_t x, int32_t y);
  void projectionCommand(int32_t id, int32_t x, int32_t y);
  void afterSave();
  bool gpxInside(const std::string& file);
  void switchToLL();
  void viewFromLayerFile(const std::string& file);
  void doResize();
  bool fquiet = false; // controls being set by the panel: their events are ignored
};

} // namespace korvane
