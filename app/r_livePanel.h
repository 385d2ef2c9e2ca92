#pragma once
// The Live layer section's panel of the map side bar (TlivelayerPanel): a
// side menu that clears, loads, appends, saves and extracts the live layer,
// retrieves the previous version of the file last saved over and the last
// session's live layer, selects all its objects, opens its undo history,
// manages the temporary markers, saves its summary as CSV and opens its
// properties; below the menu the style report (TreportPanel). The
// cursor-over panel (ToverPanel), hidden until the map shows it, lies over
// the lower part and lists the values of the live object under the cursor.
//
// Saving over an existing file first keeps that file in the session folder
// as "prior" with its own extension and companion files ("prior.shp" with
// ".shx" and ".dbf", "prior.gpkg", "prior.dra"), so that "Retrieve prior
// version of" loads it back in its own format.
//
// The drawing manager, the palette, the Map tab's editors, the selection
// page and the history and back-up panels are reached through the
// std::function seams below; an unbound seam does nothing. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/r_zqControls.h"
#include "foundation/r_object.h"

namespace korvane {

class TbackUpDB;
class Tgob;
class TlayerReport;
class TmenuItem3;
class Tproject;
class TreportPanel;
class TsideItem;
class Tsidemenu;
class Tsidemenuitem;
class ToverPanel;

// Row ids of the live layer menu.
constexpr int32_t lvp_rowProps = 8, lvp_rowClear = 1, lvp_rowLoad = 3, lvp_rowSave = 2,
                  lvp_rowExtract = 12, lvp_rowSelectAll = 13, lvp_rowHistory = 14,
                  lvp_rowMarkers = 140, lvp_rowReport = 10;
// Entry ids: the browse entries (2 save, 3 load), a recent file, and the
// load menu's retrievals and append mark; 101 of the save menu is the
// "Load saved file as a passive layer" mark.
constexpr int32_t lvp_browseSave = 2, lvp_browseLoad = 3, lvp_recent = 100, lvp_lastSession = 101,
                  lvp_append = 102, lvp_prior = 103, lvp_earlier = 104, lvp_saveAsLayer = 101;
// Marker entries (the drawing manager's commands).
constexpr int32_t lvp_markDelete = 141, lvp_markSave = 142, lvp_markLoad = 144, lvp_markHide = 145,
                  lvp_markShow = 146, lvp_markLine = 147, lvp_markPolygon = 148,
                  lvp_markPoints = 151;

// A session file counts only when it exists and holds more than 50 bytes.
bool liveSessionFileUsable(const std::string& path);
// The file and the companion files beside it that belong to it: for a
// shapefile ".shx", ".dbf", ".prj" and ".cpg" when present.
std::vector<std::string> liveFileParts(const std::string& file);
// The session file that keeps the previous version of `saved`: the session
// folder + "prior" + the saved file's extension in lower case (".dra" when
// it has none).
std::string livePriorName(const std::string& sessionFolder, const std::string& saved);
// Copies `file` and its companions to "prior" + their extensions in the
// session folder, after removing every earlier "prior" version of any kind.
// False with the cause in `why` when a copy fails.
bool liveKeepPrior(const std::string& file, const std::string& sessionFolder,
                   std::string* why = nullptr);

class TlivelayerPanel : public TZQcontrol {
public:
  // The project (its live layer and layer stack) is not owned; none: the
  // global project.
  TlivelayerPanel(Tcontrol* owner, Tproject* project);
  ~TlivelayerPanel() override;
  const char* ClassName() const override { return "TlivelayerPanel"; }
  const char* moduleName() const override { return "r_livePanel"; }

  // Refreshes the buttons and switches the live report on.
  void reenter();
  // Switches the live report off and closes the floating panels.
  void doclose();
  // Builds the save (2), load (3) and marker (140) submenus.
  void doPopulate(Tsidemenuitem* row);
  // A menu choice (sender the menu), then updateButtons.
  void doClick(void* sender);
  // Runs one command: `row` the top row id, `id` the entry id, `entry` the
  // chosen entry (its hint holds a recent file), pickers placed at (x, y).
  // False when the command failed or was refused.
  bool command(int32_t row, int32_t id, TmenuItem3* entry, int32_t x, int32_t y);
  // Rows 1, 2, 10, 12 and 13 need a live layer with objects; row 14 an
  // undo step; row 8's value text names the style mode.
  void updateButtons();
  // Saves the live layer to f (file type by its extension); false when f is
  // not a valid name, the previous version cannot be kept or the write
  // fails (the message says why).
  bool save(const std::string& f);
  // Loads a file into the live layer (appended when appendToLive is set).
  void loadFile(const std::string& file);
  // The session folder of this instance (instanceFolder() unless set).
  std::string sessionFolder() const;
  // The previous version offered by "Retrieve prior version of", or "" when
  // none is usable.
  std::string priorFile() const;
  void Paint(Tcanvas& canvas) override;
  // The cursor-over panel shows `ob` (none: nothing), with the live layer's
  // style choice and data link as they are now.
  void reportHover(Tgob* ob);
  // Shows the cursor-over panel, the panel first filling its section (the
  // section takes the side bar's free height) so that it has room.
  void showHover();
  // After a live redraw: the cursor-over panel takes the live layer's style
  // choice and data link again and forgets the object it shows when the
  // live drawing no longer holds it (it may have been deleted).
  void dropStaleHover();

  TsideItem* si = nullptr;             // the section; set by the side bar
  Tsidemenu* sidemenu = nullptr;       // child
  TreportPanel* reportPanel = nullptr; // child
  ToverPanel* overPanel = nullptr;     // child, hidden at first
  Tproject* project = nullptr;         // not owned
  TbackUpDB* backupDB = nullptr;       // saved versions of drawing files; not owned, may be none
  std::string sessionDir;              // overrides instanceFolder() (tests)
  bool wantshape = false;              // the save menu offers shapefiles and GeoPackages
  bool saveAsLayer = false;            // a saved file becomes a passive layer
  std::string lastError;               // what the last failing command reported
  TlayerReport* liveReport = nullptr;  // the layers' live report, its onUpdate bound; not owned

  // ---- seams ----
  // The drawing manager's command (1 clear, 3 load, 4 append, 141..151 markers).
  std::function<void(int32_t command)> onDrawmanCommand;
  // Marker state of the snapper: count and visibility.
  std::function<int32_t()> markerCount;
  std::function<bool()> markersVisible;
  // A file picker for group "live": save or open, of the given file types;
  // true with `file`. Default: the picking service.
  std::function<bool(int32_t x, int32_t y, bool save, const std::vector<int32_t>& types,
                     std::string& file)>
      onPick;
  // Overwrite confirmation of an existing file; unset: allowed.
  std::function<bool(const std::string& file)> onOverwriteOK;
  std::function<void(const std::string& text)> onMessage; // default: the message dialog
  std::function<void()> onRedrawLive;
  // After a save as a passive layer: select the Passive layers section,
  // update its panel, the palette's options and redraw the project.
  std::function<void()> onSavedAsLayer;
  // "Select all": the palette makes the live layer the query layer with the
  // select tool, the snapper's hand selection becomes every live object and
  // the selection page (when it exists) takes it.
  std::function<void()> onSelectAll;
  std::function<void(int32_t x, int32_t y)> onHistory;    // the live layer history pop-up
  std::function<void(int32_t x, int32_t y)> onEarlier;    // the back-up panel
  std::function<void(int32_t x, int32_t y)> onProperties; // the layer editor on the live layer
  std::function<void()> onHideEditors;                    // the Map tab's child panel, editors
  // The objects in the current view written to a file (Tlayer::saveExtract).
  std::function<bool(const std::string& file)> onExtract;

protected:
  void Resize() override { doResize(); }

private:
  void message(const std::string& text);
  bool pick(int32_t x, int32_t y, bool save, const std::vector<int32_t>& types, std::string& file);
  void populateSave(TmenuItem3& m);
  void populateLoad(TmenuItem3& m);
  void populateMarkers(TmenuItem3& m);
  void doResize();
  // The live report (while active) rebuilt from the live drawing and shown.
  void refreshReport();
  std::string lastSaved() const;
};

} // namespace korvane

namespace korvane {

class TsidePanel;
struct TsectionHooks;

// The side bar's default factory of the Live layer section: a panel on the
// bar's project with the bar's redraw and floating-editor seams bound, its
// opening and closing routed to reenter and doclose.
std::unique_ptr<Tcontrol> newLivelayerPanel(TsidePanel& bar, TsideItem& section,
                                            TsectionHooks& hooks);

} // namespace korvane
