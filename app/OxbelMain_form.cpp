// The main window's start-up and frame: the constructor and destructor,
// FormCreate, doNeedpage, doStartupChoice, doSelect, doCaption*, doMenu,
// doMenuCommand, doSizeChanged, wm_displayChange, projectStatusText.
#include <cstdio>
#include <filesystem>

#include "app/OxbelMain.h"
#include "app/r_bindLegacy.h"
#include "app/r_bindPage.h"
#include "app/r_system.h"
#include "foundation/r_base.h"
#include "foundation/r_delayed.h"
#include "foundation/r_ini.h"
#include "graphics/r_Monitors.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "platform/vcl/screen.h"
#include "project/r_macro.h"
#include "project/r_macroHub.h"
#include "project/r_project.h"
#include "project/r_livelayer.h"
#include "storage/r_File.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel.h"
#include "view/r_navTools.h"
#include "view/r_toolMan.h"
#include "view/r_viewPanel.h"
#include "web/r_webInstall.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

TOxbelForm* OxbelForm = nullptr;
bool withTiles = false;
std::function<bool(TOxbelForm& form, TmapTabLinks& links)> TOxbelForm::makeMapPage =
    TOxbelForm::makeMapTab;
std::function<Tcontrol*(TOxbelForm& form, int32_t tabId)> TOxbelForm::makePage;
std::function<void(int32_t tabId, Tcontrol* page)> TOxbelForm::reenterPage;
std::function<bool(int32_t tabId)> TOxbelForm::hasPage;
std::function<bool(TOxbelForm& form)> TOxbelForm::exitDialog;

namespace {

// The tabs of the window, in the order added.
struct TtabDesign {
  int32_t id;
  const char* caption;
  uint8_t r, g, b; // selected colour
  bool isShort;
};
constexpr TtabDesign kOxbelTabs[] = {
    {tab_map, "Map", 128, 0, 0, false},
    {tab_page, "Page", 50, 100, 150, false},
    {tab_resources, "Resources", 120, 30, 70, true},
    {tab_utilities, "Utilities", 0, 85, 0, true},
    {tab_help, "Help", 0, 85, 0, true},
};

} // namespace

TOxbelForm::TOxbelForm()
    : macro(std::make_unique<Tmacro>()), macroHub(std::make_unique<TmacroHub>()),
      fdelays(std::make_unique<TdelayedOwner>()) {
  SetCaption("Korvane");
  KeyPreview = true;
  threeWords = webThreeWords;
  bindLegacyForm(*this);
}

TOxbelForm::~TOxbelForm() {
  // Pending delayed steps must never reach a window being freed; the pages
  // go before the project and the resources they point into.
  fdelays.reset();
  if (OxbelForm == this) {
    os.onArrowKey = nullptr;
    appState().onChangedChanged = nullptr;
  }
  if (fproject && korvane::project.get() == project) {
    korvane::project->onOpenProject = nullptr;
    korvane::project->onDrawn = nullptr;
    korvane::project->onNeedRedraw = nullptr;
    korvane::project->onNeedRedrawlive = nullptr;
  }
  for (const auto& t : a) {
    delete t->page;
    t->page = nullptr;
  }
  map = TmapTabLinks();
  if (fownProject) korvane::project.reset();
  if (fownRecent) recent.reset();
  sys.reset();
  if (OxbelForm == this) OxbelForm = nullptr;
}

bool TOxbelForm::FormCreate(const std::string& paramstring) {
  OxbelForm = this;
  log("ToxbelForm start " + osFiles().basedir());
  withTiles = true;
  std::string config = osFiles().configdir();
  if (config.empty()) {
    ferr = "no configuration folder";
    return false;
  }
  osFiles().epsgDir = config + "epsg/prj/";
  initSettings(config + "settings.ini");
  log("initsettings");
  TZQini& ini = settings();
  // The monitor stored by its display name (where the window was last
  // maximised, or the one chosen in the Help tab's preferences): a monitor
  // the desktop now lists at another position is found by its description
  // and size.
  int32_t monitor = 0;
  if (TmyMonitors* mm = os.monitors()) {
    monitor = mm->findFromFullName(ini.readString("settings", "monitor", ""));
    mm->setIndex(monitor);
  }
  // Magnification of the interface: the monitor's own entry, else the preference.
  const double mag = ini.readInteger("preferences", "ui magnification", 100);
  if (mag >= 50 && mag <= 400) osScreen().userFontMagnification = mag / 100;
  osScreen().setfontname("Open Sans");
  os.onArrowKey = [this](TzqObject*) { doArrowKey(); };
  defaultWidth = osScreen().gp(290);
  startStatus = ini.readString("settings", "changed", "no");

  // Files an earlier run left for the spreadsheet exchange.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(osFiles().getTempDir() + "Excel/", ec))
    if (e.is_regular_file(ec)) std::filesystem::remove(e.path(), ec);

  std::string start = paramstring;
  TStrings script;
  const bool hasScript = takeStartupScript(start, script);
  log("about to start");
  if (!osFiles().CommonAppDir.empty()) {
    osFiles().commonDataDir = osFiles().CommonAppDir + "Korvane/common data/";
    std::filesystem::create_directories(osFiles().commonDataDir, ec);
  }
  if (!sysMs) sys = std::make_unique<Tsystem>(start);
  TtabForm::start();
  setMonitor(monitor);
  // The window answers display changes itself, in place of the frame.
  onMessage = [this](Tcontrol&, Tmsg& m) {
    if (m.message == WM_DISPLAYCHANGE) wm_displayChange();
  };
  log("started");
  setTitle("KORVANE 5");

  // The divider is kept in design pixels, as the frame keeps it while the
  // user drags it; the pages scale it where they use it.
  minXdivide = 290;
  setx(ini.readInteger("preferences", "side panel width", 290));
  if (ini.readString("preferences", "maximized", "yes") == "yes") setMaximized(true);

  log("recent create");
  if (!recent) {
    recent = std::make_unique<Trecent>();
    fownRecent = true;
  }
  log("project create");
  if (!korvane::project) {
    korvane::project = std::make_unique<Tproject>(nullptr, sysMs);
    fownProject = true;
  }
  project = korvane::project.get();
  bindProjectPage(*project, *this);
  fproject = true;
  log("project created");

  setOnmenu([this](TbaseForm*) { doMenu(); });
  onNeedpage = [this](Tcontrol* s) { doNeedpage(s); };
  onSelect = [this](Tcontrol* s) { doSelect(s); };
  onCloseQuery = [this](Tform&, bool& canClose) {
    // The Map tab's floating table and editors close first, so that what
    // they hold is in the project the exit question is about.
    if (map.closeDown) map.closeDown();
    canClose = !exitDialog || exitDialog(*this);
  };
  onKeyDown = [this](Tcontrol&, uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
  onKeyUp = [this](Tcontrol&, uint16_t& key, TShiftState shift) { FormKeyUp(key, shift); };

  log("tabs start");
  for (const TtabDesign& d : kOxbelTabs) {
    TformTab* t = add(osText().wd("general", d.caption), d.id);
    t->selcolour = RGB(d.r, d.g, d.b);
    t->colour = osBlend().FadeColour(t->selcolour, clWhite, 90);
    if (d.isShort) t->setshort(true);
    if (d.id == tab_page) t->spacer = osScreen().gp(1);
    // The other tabs' pages come with later subsystems: until one can make
    // them, the tabs show disabled and say so.
    if (d.id != tab_map && (!makePage || (hasPage && !hasPage(d.id)))) {
      t->unavailable = true;
      t->SetHint(notAvailableYet(osText().wd("general", "The") + " " +
                                 osText().wd("general", d.caption) + " " +
                                 osText().wd("general", "tab")));
      t->SetShowHint(true);
    }
  }
  onButton = [this](Tcontrol*) {
    if (map.doResize) map.doResize();
  };
  log("tabs doNeedPage");
  doNeedpage(find(tab_map));
  log("tabs end");

  macroHub->onPostMacro = [this](TzqObject*) {
    if (map.doPostMacro) map.doPostMacro();
  };
  if (map.view) view = map.view;
  macroHub->view = view;
  if (hasScript) {
    // the start's script may save into its own folder unasked
    macroHub->scriptFolder = std::filesystem::absolute(paramstring, ec).parent_path().string();
    doMacros(script);
    macroHub->scriptFolder.clear();
  }

  setRStatus("");
  log("about to show");
  redrawtabs();
  Show();
  log("shown");
  project->onDrawn = [this](TzqObject*) {
    if (map.doDrawFinished) map.doDrawFinished();
  };
  fdelays->delay(10, [this](TzqObject*) {
    if (map.doNavigate) map.doNavigate();
  });
  fdelays->delay(200, [this](TzqObject*) { doStartupChoice(); });
  onSizeChanged = [this](TbaseForm*) { doSizeChanged(); };
  return true;
}

void TOxbelForm::doNeedpage(Tcontrol* sender) {
  auto* tab = dynamic_cast<TformTab*>(sender);
  if (!tab || tab->page) return;
  if (tab->id == tab_map) {
    map = TmapTabLinks();
    const auto& maker = makeMapPage ? makeMapPage : makeMapTab;
    if (!maker(*this, map) || !map.page) {
      delete map.page;
      map = TmapTabLinks();
      map.page = new TZQcontrol(this);
    }
    tab->page = map.page;
    if (project) {
      if (project->live && map.view) project->live->view = map.view;
      // The project's redraw requests reach the tool manager's full and live
      // redraws through the navigation tool (the page's own redraw asks the
      // project, so it cannot be the target).
      if (map.toolMan) {
        TnavOps& nav = map.toolMan->navOps();
        project->onNeedRedraw = [&nav](TzqObject* s) {
          if (nav.onNeedRedraw) nav.onNeedRedraw(s);
        };
        project->onNeedRedrawlive = [&nav](TzqObject* s) {
          if (nav.onNeedRedrawLiveLayer) nav.onNeedRedrawLiveLayer(s);
        };
      } else {
        project->onNeedRedraw = [this](TzqObject*) {
          if (map.doRedraw) map.doRedraw();
        };
        project->onNeedRedrawlive = [this](TzqObject*) {
          if (map.doRedrawLiveLayer) map.doRedrawLiveLayer();
        };
      }
      project->onOpenProject = [this](TzqObject* s) { doOpenProject(s); };
    }
    tab->currentStatusStr = osText().wd("general", "New project");
    if (map.viewpanel) map.viewpanel->onCoord = [this](void*) { doCoord(); };
    return;
  }
  Tcontrol* page = makePage ? makePage(*this, tab->id) : nullptr;
  if (!page) {
    // Tabs whose pages come with later subsystems show an empty page.
    auto* empty = new TZQcontrol(this);
    empty->key = tab->fname;
    page = empty;
  }
  if (page->Parent() != this) page->SetParent(this);
  tab->page = page;
}

void TOxbelForm::doStartupChoice() {
  std::string choice = startUpProject;
  if (choice.empty()) choice = settings().readString("preferences", "start project", "none");
  if (choice != "none") {
    if (map.sideProjectChanged) map.sideProjectChanged();
    if (map.doRedraw) map.doRedraw();
  } else {
    Screen().SetCursor(crHourGlass);
    if (settings().readString("preferences", "show project menu", "yes") == "yes" &&
        startProjectPanel) {
      const bool withRecent =
          recent && recent->groupExists("project") && !recent->getGroup("project").empty();
      startProjectPanel(withRecent);
    }
    setRStatus("");
    Screen().SetCursor(crDefault);
  }
  settings().writestring("settings", "changed", startStatus);
  appState().onChangedChanged = [this]() { doCaptionSettings(); };
  doCaptionSettings();
}

void TOxbelForm::doSelect(Tcontrol* sender) {
  if (!sender) {
    Close();
    return;
  }
  auto* tab = dynamic_cast<TformTab*>(sender);
  if (!tab) return;
  setRStatus("");
  RefreshButtons();
  if (tab->id != tab_map && map.leave) map.leave();
  if (tab->id != tab_map && tab->page && reenterPage) reenterPage(tab->id, tab->page);
  if (tab->id == tab_map) {
    if (project && project->stylesHaveChanged && map.sideStylesChanged) map.sideStylesChanged();
    if (map.view && map.view->changed) {
      if (map.doRedraw) map.doRedraw();
      map.view->changed = false;
    }
  }
}

std::string TOxbelForm::projectStatusText() const {
  const std::string name = project ? project->originalFileName : "";
  const std::string& config = osFiles().configdir();
  if (name.empty() || (!config.empty() && name.rfind(config, 0) == 0)) return "New project";
  if (settings().readString("settings", "changed", "no") == "yes")
    return name + "   [" + osText().wd("general", "not saved") + "]";
  return name;
}

void TOxbelForm::doCaption() {
  setStatus("");
}

void TOxbelForm::doCaptionSettings() {
  const std::string text = projectStatusText();
  setStatus(text);
  if (TformTab* t = getTab(1)) t->currentStatusStr = text;
}

void TOxbelForm::doCaptionProject() {
  if (!project) return;
  setStatus(project->fname);
  if (TformTab* t = getTab(1)) t->currentStatusStr = project->fname;
  project->redraw();
}

void TOxbelForm::doCaptionSection(TsideItem* section) {
  if (!section) return;
  setStatus(section->currentstatus());
  if (fsel) fsel->currentStatusStr = section->currentstatus();
}

void TOxbelForm::doMenu() {
  std::vector<std::pair<int32_t, std::string>> items;
  if (maximized())
    items.emplace_back(997, osText().wd("general", "restore"));
  else
    items.emplace_back(999, osText().wd("general", "maximize"));
  items.emplace_back(998, osText().wd("general", "minimize"));
  items.emplace_back(0, "-");
  items.emplace_back(996, osText().wd("general", "exit"));
  doMenuCommand(popupMenu ? popupMenu(items) : windowMenu(items));
}

int32_t TOxbelForm::windowMenu(const std::vector<std::pair<int32_t, std::string>>& items) {
  TpopUpMenu3 pm(this);
  pm.rightAlign = true;
  for (const auto& [itemId, caption] : items) {
    TmenuItem3* mi = pm.add(caption, itemId);
    if (itemId == 996) {
      mi->backcolour = 0xFFFFFF; // white
      mi->fontcolour = 0x000080; // maroon (0x00BBGGRR)
    }
  }
  return pm.PopUp(menuXY.x, menuXY.y) ? int32_t(pm.result) : -1;
}

void TOxbelForm::doMenuCommand(int32_t id) {
  if (id >= 996 && id <= 999) doCommand(id - 1000);
}

void TOxbelForm::doSizeChanged() {
  if (!map.page || !map.page->Visible()) return;
  // Each size change schedules its own redraw, once the size has settled.
  fdelays->delay(50, [this](TzqObject*) {
    ++sizeRedraws;
    if (TformTab* t = find(tab_map); t && t->page && t == fsel)
      t->page->SetBounds(fclient.left, fclient.top, fclient.width(), fclient.height());
    if (map.doResize) map.doResize();
    if (map.doRedraw) map.doRedraw();
  });
}

void TOxbelForm::wm_displayChange() {
  try {
    monitorList = frameMonitors();
    log("display change " + std::to_string(monitorList.size()));
    ResetMonitor();
  } catch (const std::exception&) {
    // A display change that cannot be answered leaves the window where it is.
  }
}

} // namespace korvane
