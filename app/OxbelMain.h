#pragma once
// The program's main window (TOxbelForm): a tabbed window frame with the tabs
// Map, Page, Resources, Utilities and Help. FormCreate is the program's
// start-up after the entry routine: settings, screen scaling, the
// process-wide resources, the project, the command executor, the script
// parser, the tabs with the Map tab's page and the start-up script, then two
// delayed steps (the first view, the start-up project choice). The window
// makes each other tab's page on the tab's first selection, keeps the status
// text that names the project, routes keys to the map (FormKeyDown,
// FormKeyUp), writes the cursor's coordinates (doCoord) and brings the Map
// tab into line with a newly opened project (doOpenProject, doOpenProject2).
//
// The script entry works without a window: a TOxbelForm that was never
// started runs scripts (doMacros) against whatever project and view it is
// given, which is what the headless road uses.
//
// Sources: OxbelMain.cpp (script entry), OxbelMain_form.cpp (start-up, tabs,
// caption, menu, sizes, close), OxbelMain_keys.cpp (keys and coordinate
// read-out), OxbelMain_project.cpp (project switching), OxbelMain_mapPage.cpp
// and OxbelMain_scale.cpp (the Map tab's page and its links).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/r_imageSave.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "ui/frame/r_tabForm.h"

namespace korvane {

class Tmacro;
class TmacroHub;
class TdelayedOwner;
class TmacroRec;
class TmicroStyle;
class Tproject;
class TsideItem;
class Tsystem;
class TtoolMan;
class Tview;
class TviewPanel;

// The outcome of one script run.
struct TscriptResult {
  bool ok = true;         // every block parsed and every command it ran succeeded
  int32_t line = 0;       // 1-based line of the first failing block's first line; 0 none
  std::string error;      // what failed there
  bool exitAsked = false; // an "exit" block ran
  int32_t blocks = 0;     // blocks run (parsed and dispatched)
};

// Tab ids of the main window.
constexpr int32_t tab_map = 1, tab_page = 2, tab_terrain = 3, tab_resources = 5, tab_utilities = 6,
                  tab_help = 8, tab_test = 10;

// What the main window uses of the Map tab's page. The page's maker fills
// it; a link left empty is skipped where the window would use it.
struct TmapTabLinks {
  Tcontrol* page = nullptr;        // the page, a child of the window; owned by the window
  TviewPanel* viewpanel = nullptr; // the Map view control
  Tview* view = nullptr;           // the Map view's transform
  TtoolMan* toolMan = nullptr;     // the drawing manager's tool manager
  Tcontrol* toolPick = nullptr;    // the tool palette (shown unless clean-screen)
  std::function<void()> doResize;  // lays the page out again
  std::function<void()> leave;     // another tab was selected
  std::function<void()> doRedraw;  // full redraw of the map
  std::function<void()> doRedrawLiveLayer;
  std::function<void()> doNavigate; // sets the first view of the session
  std::function<void()> doDrawFinished;
  std::function<void()> doPostMacro;          // after each command of the executor
  std::function<void(int32_t tool)> setTool;  // the palette shows this tool
  std::function<void()> projectChanged;       // the palette learns of a new project
  std::function<void()> sideProjectChanged;   // the side bar learns of a new project
  std::function<void()> sideStylesChanged;    // the side bar learns of changed styles
  std::function<void(int32_t action)> doFkey; // the side bar runs a function-key action
  std::function<int32_t()> selectionCount;    // objects on the selection page
  std::function<void()> endManualSelect;      // the side bar ends the manual selection
  // A pop-out editor is open over the Map tab; closePopOut closes the topmost
  // one as its close cross does.
  std::function<bool()> popOutOpen;
  std::function<void()> closePopOut;
  std::function<void()> hover;                            // the live layer panel's hover report
  std::function<void(const std::string& coord)> setCoord; // the scale bar's coordinate text
  std::function<void(uint32_t colour)> setColourV; // the palette shows the colour under the pointer
  std::function<void()> purgeLiveHistory; // the back-up store forgets the live layer's history
  std::function<void()> closeDown;        // at exit, before the exit question
};

class TOxbelForm : public TtabForm {
public:
  // Builds the script parser and the command executor only; FormCreate
  // starts the window.
  TOxbelForm();
  ~TOxbelForm() override;
  const char* ClassName() const override { return "TOxbelForm"; }
  const char* moduleName() const { return "OxbelMain"; }

  // ---- script entry (OxbelMain.cpp) ----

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
  std::function<bool(TmacroRec& mr)> styleSetMacro;  // 192: the older style sets
  // Why the last bound target failed, in the user's words; empty: the
  // command's own "failed" message is used.
  std::string macroCause;
  std::function<void()> onCaption;        // after "add layer", "load project", "new project"
  std::function<void()> onProjectChanged; // after "load project", "new project"
  std::function<void()> onClose;          // "exit", once the script has run

  // ---- start-up, tabs, caption (OxbelMain_form.cpp) ----

  // The program's start-up with start string `paramstring` (a project,
  // a ".script" file or empty). Creates the process-wide resources and the
  // project unless they exist, the tabs and the Map tab's page, runs a
  // start-up script, shows the window and schedules the first view (10 ms)
  // and the start-up project choice (200 ms). False, cause in `ferr`, when
  // the window could not be made.
  bool FormCreate(const std::string& paramstring);
  // A tab's first selection: makes its page (the Map tab's through
  // makeMapPage, the others through makePage, else an empty page).
  void doNeedpage(Tcontrol* sender);
  // The start-up project choice, 200 ms after the window is shown.
  void doStartupChoice();
  // A tab was selected; none as sender closes the window (script "exit").
  void doSelect(Tcontrol* sender);
  // Status texts: none clears; the settings file names the project (with
  // "[not saved]" when [settings] "changed" is "yes"); the project shows its
  // fname; a side-bar section its own status.
  void doCaption();
  void doCaptionSettings();
  void doCaptionProject();
  void doCaptionSection(TsideItem* section);
  // The frame's menu box: restore or maximise, minimise, exit.
  void doMenu();
  // A chosen menu id (996..999) to the frame.
  void doMenuCommand(int32_t id);
  // A size change: the live overlay and the Map tab redraw 50 ms later.
  void doSizeChanged();
  // The display changed: the frame takes its monitor box again.
  void wm_displayChange();
  // The status text of the project for the settings-file sender.
  std::string projectStatusText() const;

  TmapTabLinks map;               // the Map tab's page; empty until made
  int32_t sizeRedraws = 0;        // delayed size-change redraws run (for the log and tests)
  std::string startStatus = "no"; // [settings] "changed" as it was at start
  std::unique_ptr<Tsystem> sys;   // the process-wide resources when this window made them
  std::string ferr;               // why FormCreate failed

  // ---- seams of later subsystems ----
  // Makes the Map tab's page on `owner` and fills the links; by default
  // makeMapTab (tests put a stand-in page here); none: an empty page.
  static std::function<bool(TOxbelForm& form, TmapTabLinks& links)> makeMapPage;
  // Makes the page of another tab (Page, Resources, Utilities, Help); none
  // or nullptr: an empty page with the tab's caption.
  static std::function<Tcontrol*(TOxbelForm& form, int32_t tabId)> makePage;
  // Whether makePage makes a tab's page; none: every tab's. A tab without
  // one shows disabled with its hint.
  static std::function<bool(int32_t tabId)> hasPage;
  // Runs a tab page's reenter each time its tab is selected; bound in app/
  // with the page makers. None: nothing runs.
  static std::function<void(int32_t tabId, Tcontrol* page)> reenterPage;
  // The Map tab's own page (TmapPage2), makeMapPage's default.
  static bool makeMapTab(TOxbelForm& form, TmapTabLinks& links);
  // The exit dialog: asked when the window is closed; true lets it close.
  static std::function<bool(TOxbelForm& form)> exitDialog;
  // The project panel's start at the start-up choice "none".
  std::function<void(bool withRecent)> startProjectPanel;
  // The pop-up menu of doMenu: items (id, caption) and the chosen id, -1 none;
  // by default the program's own pop-up menu at the frame's menu point.
  std::function<int32_t(const std::vector<std::pair<int32_t, std::string>>& items)> popupMenu =
      [this](const std::vector<std::pair<int32_t, std::string>>& items) {
        return windowMenu(items);
      };
  // The window menu as the program's own pop-up menu at the frame's menu point.
  int32_t windowMenu(const std::vector<std::pair<int32_t, std::string>>& items);

  // ---- keys and coordinates (OxbelMain_keys.cpp) ----

  // Key preview: key presses go to the Map view while the Map tab is
  // selected and no edit control has the focus.
  void FormKeyDown(uint16_t& key, TShiftState shift);
  // Key releases become map commands (see r_keys.h).
  void FormKeyUp(uint16_t& key, TShiftState shift);
  // An arrow key went down: the navigation tool's tick count, once.
  void doArrowKey();
  // A cursor move over the Map view: the scale bar's coordinate text and
  // the right-hand status text (longitude and latitude).
  void doCoord();
  // The three-word marker at the Map view's cursor (W key). False when no
  // key is stored or the address could not be had.
  bool threeWordMarker();

  // Seams of the keys: the focused control is an edit control; the mouse is
  // inside the Map view; the words for a longitude and latitude (three-word
  // service, given the key from the secret store); a beep (by default the
  // system's).
  std::function<bool()> editFocused;
  std::function<bool()> mouseInMapView;
  std::function<bool(const std::string& key, double Long, double lat, std::string& words)>
      threeWords;
  std::function<void()> beep = systemBeep;
  static void systemBeep();
  // The Page tab's key-up (arrows while the Page tab is selected).
  std::function<void(uint16_t& key, TShiftState shift)> pageKeyUp;
  std::string lastCoordText; // the coordinate text handed to the scale bar last
  // A notice of the web layers (a failing tile or map server) shown in the
  // status line: it keeps its place there for kNoticeSeconds against the
  // pointer's read-out and the clearing as the pointer leaves the map.
  static constexpr int32_t kNoticeSeconds = 30;
  void showNotice(const std::string& text);
  bool noticeShown() const;
  std::string noticeText;
  std::chrono::steady_clock::time_point noticeUntil{};
  // The window saw the press of the Escape being released: an Escape whose
  // press closed a dialog or menu closes no pop-out when released here.
  bool escapePressedHere = false;

  // ---- project switching (OxbelMain_project.cpp) ----

  // The project reports that it opened a project.
  void doOpenProject(TzqObject* sender);
  // Opens the project file named by the sender's key (a TZQcontrol or a
  // TzqObject); other senders and an empty key are ignored.
  void doOpenProject2(TZQcontrol* sender);
  void doOpenProject2(TzqObject* sender);
  // Opens project file `filename` and brings the window into line with it.
  // A file that cannot be read changes nothing and sets `ferr` and the
  // right-hand status text; false then.
  bool openProjectFile(const std::string& filename);
  // The project panel refreshes itself from the project.
  std::function<void()> projectPanelChanged;
  // Shows the message box about a project of an older version; lines in order.
  std::function<void(const TStrings& lines)> showMessage;

  // The project file now open or saved: its name in the status texts of the
  // window and of the first two tabs, and as [settings] "last project".
  void setStatusName(const std::string& filename);

private:
  bool domacro(const TStrings& block, bool& redrawLiveNeeded, TscriptResult& result);
  void ProjectChanged();
  bool fproject = false;                  // this window bound the project's events
  bool fownProject = false;               // this window made the global project and frees it
  bool fownRecent = false;                // this window made the recent-files store
  std::unique_ptr<TdelayedOwner> fdelays; // the window's pending delayed steps
};

// The main window; none before the program's window starts.
extern TOxbelForm* OxbelForm;
// The project and layer panels offer tile-set files only when this is on.
extern bool withTiles;

// A start string naming a ".script" file: its lines go to `lines` (when the
// file exists) and the start string is cleared, so it is not taken as a
// project. False, nothing changed, for any other start string.
bool takeStartupScript(std::string& paramstring, TStrings& lines);

} // namespace korvane
