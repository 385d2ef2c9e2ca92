// Tproject: construction with the start project, clear, OpenNew, reloadLast,
// LoadStyles, doDelayed, makeBackUp, the redraw events, doOpenProject and
// the destructor's session file.
#include "project/r_project.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <random>

#include "backup/r_backUp.h"
#include "coords/r_LL.h"
#include "coords/r_projectionBase.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_delayed.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "graphics/r_view.h"
#include "layers/r_layers_stack.h"
#include "layers/r_mapCore.h"
#include "project/r_livelayer.h"
#include "storage/r_File.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_free.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"

namespace korvane {

std::unique_ptr<Tproject> project;
std::string startUpProject;

namespace {

int32_t prRandomPin() {
  static std::mt19937 gen(uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
  return std::uniform_int_distribution<int32_t>(1000, 9998)(gen);
}

// Days since the civil epoch 1970-01-01 of a proleptic Gregorian date.
int64_t prDaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The date-time at the front of a back-up name ("2024-03-05 14-07-09 ...")
// as fractional days since 1970; false when the name does not begin so.
bool prBackupNameDate(const std::string& name, double& days) {
  if (name.size() < 20) return false;
  for (size_t i = 0; i < 19; ++i) {
    const bool sep = i == 4 || i == 7 || i == 13 || i == 16;
    if (i == 10) {
      if (name[i] != ' ') return false;
    } else if (sep) {
      if (name[i] != '-') return false;
    } else if (name[i] < '0' || name[i] > '9') {
      return false;
    }
  }
  const auto num = [&](size_t at, size_t n) { return std::stoi(name.substr(at, n)); };
  const int m = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
  if (m < 1 || m > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
  days = double(prDaysFromCivil(num(0, 4), m, d)) + (h * 3600 + mi * 60 + s) / 86400.0;
  return true;
}

bool prEndsWithGeo(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  asciiLowerInPlace(ext);
  return ext == ".geo";
}

} // namespace

std::function<void(Tproject& project)> Tproject::onCreate;

Tproject::Tproject(Tview* aview, TmicroStyle* ams) : TzqObject("project"), view(aview), ms(ams) {
  setproc("Tproject.create");
  ProcGuard guard(*this);
  projectVersion = 5;
  delays = std::make_unique<TdelayedOwner>();
  getProjection();
  layers = std::make_unique<Tlayers>();
  live = std::make_unique<Tlivelayer>();
  live->layers = layers.get();
  live->LoadAsLive("", "live", nullptr);
  live->view = view;
  layers->onOpenProject2 = [this](TzqObject* sender) { doOpenProject(sender); };
  layers->livelayer = live.get();
  layers->systemStyles = ms;
  readCopyrightPreferences();
  if (onCreate) onCreate(*this);
  clear();
  defaultx = 100000;
  defaulty = 100000;
  defaultscale = 10000;
  chooseStartProject();
}

Tproject::~Tproject() {
  setproc("Tproject.destroy");
  ProcGuard guard(*this);
  delays.reset();
  try {
    if (!readOnly) {
      const std::string inst = instanceFolder();
      std::error_code ec;
      std::filesystem::create_directories(inst, ec);
      if (!saveAs(inst + "current.geo")) log("session file not saved: " + err());
    }
  } catch (const std::exception& e) {
    log(std::string("failed saving the session file: ") + e.what());
  }
  settings().writestring("preferences", "save live as layer", saveLiveAsLayer ? "yes" : "no");
  delayedIni.reset();
  tokens.clear();
  shortcuts.clear();
  gaz.clear();
  projectStack.clear();
  if (layers) layers->livelayer = nullptr;
  osFreeing().unassign(live, false);
  osFreeing().unassign(layers, false);
}

void Tproject::readCopyrightPreferences() {
  TZQini& prog = settings();
  layers->copyrightmessages = prog.readString("preferences", "copyright messages", "");
  layers->copyrightFont = prog.readString("preferences", "copyright font", osScreen().fontname());
  layers->copyrightFontSizeMM = prog.readFloatUK("preferences", "copyright font size", 2.7);
}

void Tproject::clear() {
  projectVersion = 5;
  TgobArray& liveG = live->liveG();
  liveG.onChanged = nullptr;
  liveG.clearObjects();
  {
    // The program's default attribute columns of the live drawing.
    Trecent& rec = createRecent();
    TStrings options;
    rec.getDefaultAttributes(rec.dataSettings(), "live", live->liveG().columns(), options);
    if (live->dataLink) live->dataLink->fieldOptions = options;
  }
  layers->clear();
  if (bul) bul->clear();
  layers->projectStyles.reset();
  shortcuts.clear();
  tokens.clear();
  readCopyrightPreferences();
  gaz.clear();
  fname.clear();
  if (newPage) newPage();
  projType = 0;
  projCode(settings().readString("preferences", "projection", "Great Britain National Grid"),
           projType, layers->epsgCode);
  cleanScreen = false;
  if (live->styleChoice) live->styleChoice->inLegend = true;
  // Every edit of the live drawing marks the work as changed.
  liveG.onChanged = [](TgobArray*) { os.setChanged(nullptr); };
  live->defaultOptions();
  if (onClearViews) onClearViews();
  readOnly = false;
}

void Tproject::Open(const std::string& filename) {
  LoadFromFile(filename);
  fname = filename;
}

void Tproject::chooseStartProject() {
  TZQini& prog = settings();
  saveLiveAsLayer = prog.readString("preferences", "save live as layer", "yes") == "yes";
  std::string choice = startUpProject;
  if (choice.empty()) choice = prog.readString("preferences", "start project", "none");
  log("startup project: " + choice);
  const TNotifyEvent later = [this](TzqObject* s) { doRedraw(s); };
  if (choice == "none") {
    std::string dir = r_log::log ? r_log::log->logdir : std::string();
    if (dir.empty()) dir = osFiles().appDataDir();
    if (osFiles().FileExists(dir + "live.dra")) osFiles().deletefile(dir + "live.dra");
    live->LoadAsLive("", "live", nullptr);
    OpenNew("");
  } else if (choice == "last") {
    const std::string last = prog.readString("settings", "last project", "New project");
    const std::string current = instanceFolder() + "current.geo";
    if (osFiles().FileExists(current))
      LoadFromFile(current);
    else if (osFiles().FileExists(last))
      LoadFromFile(last);
    if (last != "New project" && osFiles().FileExists(last)) {
      originalFileName = last;
      delays->delay(500, later, this);
    }
  } else if (osFiles().FileExists(choice)) {
    const int32_t type = osFileTypes().getFileType(choice);
    if (type == file_dra) {
      OpenNew();
      const int32_t k = layers->add(choice);
      if (Tlayer* layer = layers->getLayer(k)) {
        defaultx = (layer->x1() + layer->x2()) / 2;
        defaulty = (layer->y1() + layer->y2()) / 2;
        defaultscale = 0;
      }
    } else if (type == file_geo) {
      Open(choice);
    }
    delays->delay(500, later, this);
  }
}

void Tproject::OpenNew(const std::string& basemapName) {
  setproc("Tproject.OpenNew");
  ProcGuard guard(*this);
  clearChanged();
  clear();
  pin = prRandomPin();
  const std::string inst = instanceFolder();
  std::error_code ec;
  std::filesystem::create_directories(inst, ec);
  for (const char* f : {"current.geo", "current.livelayer", "current.styles"})
    if (osFiles().FileExists(inst + f)) osFiles().deletefile(inst + f);
  const std::string tpl = osFiles().configdir() + "default.template";
  if (!osFiles().FileExists(tpl)) {
    // A4 landscape less 12 mm on every side until the printer says otherwise.
    const double p = 210, q = 297;
    const auto f6 = [](double v) { return osNumbers().DoubleToStrUK(v, 6); };
    std::string t = "[page]\r\npaper width=" + f6(q) + "\r\npaper height=" + f6(p) +
                    "\r\n\r\n[furniture-1]\r\nparent=0\r\nid=1\r\nleft mm=12\r\ntop mm=12\r\n"
                    "width mm=" +
                    f6(q - 24) + "\r\nheight mm=" + f6(p - 24) +
                    "\r\nmargin mm=3.000000\r\nline width=0.200000\r\nline colour=-1\r\n"
                    "panel colour=16777215\r\npanel opacity=100\r\nedges=30\r\n"
                    "anchor=top left,top right,bottom left,bottom right\r\ntype=map\r\n"
                    "scale=10000.000000\r\ncentre x=100000.000000\r\ncentre y=100000.000000\r\n"
                    "show preview=yes\r\ncollar type=4\r\nouter collar=5\r\n";
    osFiles().WriteTextFile(tpl, t);
  }
  osFiles().copyfile(tpl, inst + "current.geo");
  if (osFiles().FileExists(osFiles().configdir() + "styles.ini"))
    osFiles().copyfile(osFiles().configdir() + "styles.ini", inst + "current.styles");
  basemap = basemapName;
  if (!basemap.empty()) {
    TZQini ini(inst + "current.geo");
    ini.writestring("Map", "basemap", basemap);
    ini.save();
  }
  LoadFromFile(inst + "current.geo", -1, -1, -1, true);
  readCopyrightPreferences();
}

void Tproject::reloadLast() {
  LoadFromFile("", -1, -1, -1, false);
}

void Tproject::LoadStyles(const std::string& filename) {
  const std::string current = instanceFolder() + "current.styles";
  if (filename != current && osFiles().FileExists(current)) osFiles().deletefile(current);
  if (filename.empty() || !osFiles().FileExists(filename)) return;
  if (!layers->projectStyles) layers->projectStyles = std::make_unique<TmicroStyle>("");
  TmicroStyle& engine = *layers->projectStyles;
  TmicroLibrary& lib = engine.library();
  if (!lib.loadfromfile(filename)) log("project styles not read: " + lib.err());
  engine.fname.clear();
  lib.fname.clear();
  lib.changed = false;
}

void Tproject::doDelayed(TzqObject*) {
  if (!layers->delayed.empty() && delayedIni) layers->loadDelayed(*delayedIni);
  layers->delayed.clear();
  delayedIni.reset();
}

void Tproject::makeBackUp(const std::string& filename) {
  namespace fs = std::filesystem;
  const std::string dir = osFiles().configdir() + "project backups/";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string base = fs::path(filename).filename().string();
  if (base == "current.geo") return;
  std::error_code fec;
  const auto ft = fs::last_write_time(filename, fec);
  if (fec) {
    log("no back-up of a missing file: " + filename);
    return;
  }
  std::tm tm{};
  const time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(ft));
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &tm);
  const std::string copy = dir + stamp + " " + std::to_string(pin) + " " + base;
  if (!osFiles().copyfile(filename, copy)) log("back-up not made: " + copy);

  // Linux keeps no creation time: the date in the back-up's own name stands in.
  const time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const double midnight =
      double(prDaysFromCivil(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday));
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    double made = 0;
    if (!entry.is_regular_file(ec) || !prEndsWithGeo(name) || !prBackupNameDate(name, made))
      continue;
    // A copy of a long-unchanged file carries an old date in its name: it
    // goes only once the copy itself is as old (its last write is when it
    // was made), so a back-up is never deleted the moment it is made.
    const auto bt = fs::last_write_time(entry.path(), ec);
    if (ec) continue;
    std::tm wt{};
    const time_t w = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(bt));
    localtime_r(&w, &wt);
    const double written = double(prDaysFromCivil(wt.tm_year + 1900, wt.tm_mon + 1, wt.tm_mday)) +
                           (wt.tm_hour * 3600 + wt.tm_min * 60 + wt.tm_sec) / 86400.0;
    if (midnight - made > 30.0 && midnight - written > 30.0)
      osFiles().deletefile(entry.path().string());
  }
}

void Tproject::redraw() {
  if (live->view) {
    live->view->projection = getProjection().projectionString(projType, layers->epsgCode);
    if (onAddView) onAddView(live->view->centrex, live->view->centrey, live->view->scale());
  }
  if (onNeedRedraw) onNeedRedraw(this);
}

void Tproject::doRedraw(TzqObject*) {
  if (onNeedRedraw) onNeedRedraw(this);
}

void Tproject::redrawLive() {
  if (onNeedRedrawlive) onNeedRedrawlive(this);
}

void Tproject::doOpenProject(TzqObject* sender) {
  if (!sender) return;
  setproc("doOpenProject");
  ProcGuard guard(*this);
  std::string k = sender->key;
  std::string file;
  if (!k.empty() && k.front() == '"') {
    const size_t close = k.find('"', 1);
    file = k.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    k = close == std::string::npos ? std::string() : k.substr(close + 1);
  } else {
    const size_t blank = k.find(' ');
    file = k.substr(0, blank);
    k = blank == std::string::npos ? std::string() : k.substr(blank + 1);
  }
  double v[3] = {-1, -1, -1};
  for (int i = 0; i < 3; ++i) {
    while (!k.empty() && k.front() == ' ') k.erase(0, 1);
    if (k.empty()) break;
    std::string field;
    if (i < 2) {
      const size_t blank = k.find(' ');
      field = k.substr(0, blank);
      k = blank == std::string::npos ? std::string() : k.substr(blank + 1);
    } else {
      field = k;
      k.clear();
    }
    v[i] = osNumbers().StrToDoubleUK(field);
  }
  LoadFromFile(file, v[0], v[1], v[2], false);
  fname = file;
  if (onOpenProject) onOpenProject(this);
}

void Tproject::drawMapBox(Tview& boxView, const TRect& pixelBox, const TRect& innerBox,
                          double centrex, double centrey, double mp, TmapCore* otherProject) {
  ViewRec saved;
  boxView.saveView(saved);
  boxView.box = pixelBox;
  boxView.centrex = centrex;
  boxView.centrey = centrey;
  boxView.setmp(mp);
  Tlayers& stack = otherProject ? *otherProject->layers : *layers;
  stack.innerbox = innerBox;
  stack.Draw(boxView);
  if (!otherProject) live->Draw(boxView);
  stack.innerbox = TRect{};
  boxView.restoreView(saved);
}

bool Tproject::isEmpty() {
  return layers->count() == 0 && live->liveG().count() == 0;
}

} // namespace korvane
