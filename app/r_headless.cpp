// The headless road: the arguments, the run's own session folder, and the
// script run against a project and a map view without a window.
#include "app/r_headless.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/OxbelMain.h"
#include "app/r_bindDrawMan.h"
#include "app/r_bindPage.h"
#include "app/r_startup.h"
#include "app/r_system.h"
#include "foundation/r_base.h"
#include "foundation/r_delayed.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "platform/core/pl_save.h"
#include "platform/shell/sh_folders.h"
#include "layers/r_layers_stack.h"
#include "project/r_macro.h"
#include "project/r_macroHub.h"
#include "project/r_livelayer.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "view/r_drawMan.h"
#include "platform/core/text_case.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

constexpr int32_t kHeadlessMaxSide = 20000;
constexpr double kHeadlessPpmm = 96 / 25.4; // the view of a 96 dpi screen

bool headlessSide(const std::string& s, int32_t& v) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  v = std::atoi(s.c_str());
  return v >= 1 && v <= kHeadlessMaxSide;
}

// Copies the lines of `section` of `from` into `to` as they are written,
// each replacing the line of its key (letter case ignored) or appended;
// with `prefix`, only lines beginning with it.
void headlessCopyLines(TZQini& from, TZQini& to, const std::string& section,
                       const std::string& prefix) {
  TiniLines* in = from.getSection(section);
  if (!in || in->empty()) return;
  TiniLines* out = to.getOrCreateSection(section);
  if (!out) return;
  auto keyOf = [](const std::string& line) {
    std::string k = line.substr(0, line.find('='));
    asciiLowerInPlace(k);
    return k;
  };
  for (int32_t i = 0; i < in->count(); ++i) {
    const std::string& line = (*in)[i];
    if (line.find('=') == std::string::npos || line.compare(0, prefix.size(), prefix) != 0)
      continue;
    int32_t at = -1;
    for (int32_t j = 0; j < out->count() && at < 0; ++j)
      if (keyOf((*out)[j]) == keyOf(line)) at = j;
    if (at >= 0)
      out->set(at, line);
    else
      out->add(line);
  }
  to.changed = true;
}

// A fresh folder below $TMPDIR (else /tmp) that only this user can enter,
// with the settings, data, state, cache and temporary folders of the run
// pointed into it. Empty when it cannot be made.
std::string makeSessionFolder() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/korvane5-session-XXXXXX";
  if (!mkdtemp(tmpl.data())) return "";
  const std::string root = tmpl + "/";
  const struct {
    const char* var;
    const char* sub;
  } dirs[] = {{"XDG_CONFIG_HOME", "config"},
              {"XDG_DATA_HOME", "data"},
              {"XDG_STATE_HOME", "state"},
              {"XDG_CACHE_HOME", "cache"},
              {"TMPDIR", "tmp"}};
  for (const auto& d : dirs) {
    const std::string p = root + d.sub;
    std::error_code ec;
    if (!std::filesystem::create_directory(p, ec) || ec) return "";
    std::filesystem::permissions(p, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    setenv(d.var, p.c_str(), 1);
  }
  return root;
}

} // namespace

bool wantsHeadless(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--script") return true;
  return false;
}

bool parseHeadlessArgs(const std::vector<std::string>& args, TheadlessArgs& out,
                       std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--script" && hasValue) {
      out.script = args[++i];
    } else if (a == "--allow-saves-in" && hasValue) {
      out.saveFolders.push_back(args[++i]);
    } else if (a == "--size" && hasValue) {
      const std::string& v = args[++i];
      const size_t x = v.find_first_of("xX");
      if (x == std::string::npos || !headlessSide(v.substr(0, x), out.width) ||
          !headlessSide(v.substr(x + 1), out.height)) {
        error = "--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kHeadlessMaxSide) +
                ": \"" + v + "\"";
        return false;
      }
    } else {
      error = hasValue || (a != "--script" && a != "--size" && a != "--allow-saves-in")
                  ? "unknown argument \"" + a + "\""
                  : a + " needs a value";
      return false;
    }
  }
  if (out.script.empty()) {
    error = "no script file named";
    return false;
  }
  return true;
}

int runHeadless(const TheadlessArgs& a) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string script = fs::absolute(a.script, ec).string();
  if (ec || !fs::is_regular_file(script, ec)) {
    std::fprintf(stderr, "korvane5: cannot read the script \"%s\"\n", a.script.c_str());
    return 2;
  }
  // Downloaded tiles and other common data stay where the window keeps
  // them (the user's data folder, read before the run's own folders replace
  // it), so a second run draws from what the first fetched.
  std::string commonData = platform::localAppDataFolder();
  std::string userData = commonData;
  if (!userData.empty() && userData.back() != '/') userData += '/';
  if (!commonData.empty()) {
    if (commonData.back() != '/') commonData += '/';
    commonData += "Korvane/Korvane/common data/";
  }
  const std::string session = makeSessionFolder();
  if (session.empty()) {
    std::fprintf(stderr, "korvane5: cannot make a session folder\n");
    return 2;
  }
  // No window is opened: the screen services run on SDL's dummy video driver.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  createOs();
  // The UK data libraries installed for the user are found where the
  // window finds them: their section of the user's settings is read (never
  // written) into the run's own settings.
  std::string prog = osFiles().appname();
  for (char& c : prog)
    if (c == ' ') c = '_';
  const std::string userSettings =
      osFiles().documents + "Korvane/configuration/" + prog + "/settings.ini";
  os.setconfig(session + "config/");
  // Its saves are noted where the window's next start cleans up after a kill.
  platform::setSaveRegister(osFiles().documents + "Korvane/configuration/" + prog + "/" +
                            kSaveRegisterFolder);
  os.setTempDir(session + "tmp/");
  const TStrings lines = textLines(osFiles().ReadTextFile(script));
  int rc = 0;
  {
    Tsystem sys("", true);
    settings().writestring("preferences", "start project", "none");
    if (osFiles().FileExists(userSettings)) {
      TZQini user(userSettings, true);
      TStrings keys;
      user.ReadSection("libraries", keys);
      for (const std::string& k : keys)
        settings().writestring("libraries", k, user.readString("libraries", k, ""));
      // Whether the VectorMap Local library holds GeoPackages or drawings
      // converted from GML is part of finding it.
      if (user.valueExists("settings", "vectormap local as gml"))
        settings().writestring("settings", "vectormap local as gml",
                               user.readString("settings", "vectormap local as gml", ""));
      // The defaults new projects take, as the Resources tab keeps them:
      // the copyright text and font, and the live layer's options.
      for (const char* k : {"copyright messages", "copyright font", "copyright font size"})
        if (user.valueExists("preferences", k))
          settings().writestring("preferences", k, user.readString("preferences", k, ""));
      headlessCopyLines(user, settings(), "live", "");
    }
    // The default attribute fields of the live layer, from the user's column
    // settings file into the run's own.
    {
      const std::string base = userData + "Korvane/" + osFiles().appname();
      const std::string userColumns =
          osFiles().DirectoryExists(base) ? base + "/columns.ini" : base + "-columns.ini";
      if (!userData.empty() && osFiles().FileExists(userColumns)) {
        TZQini columns(userColumns, true);
        headlessCopyLines(columns, createRecent().dataSettings(), "live", "field:");
      }
    }
    startUpProject.clear();
    Tview view;
    view.box = TRect{0, 0, a.width, a.height};
    view.setppmm(kHeadlessPpmm);
    installLayerEngines();
    // Made by the first tile stored, not before.
    if (!commonData.empty()) osFiles().commonDataDir = commonData;
    project = std::make_unique<Tproject>(&view, sys.ms.get());
    view.centrex = project->defaultx;
    view.centrey = project->defaulty;
    view.setscale(project->defaultscale);

    TOxbelForm form;
    form.project = project.get();
    form.view = &view;
    form.stopAtFailure = true;
    bindProjectPage(*project, form);
    form.macroHub->scriptFolder = fs::path(script).parent_path().string();
    for (const std::string& f : a.saveFolders) form.macroHub->saveFolders.push_back(f);
    // The marker commands run on a drawing manager of the live layer, as in
    // the window, without a map panel.
    TmicroStyle* styles = project->layers ? project->layers->projectStyles.get() : nullptr;
    TgobArray* liveG = project->live ? &project->live->liveG() : nullptr;
    auto drawman = std::make_unique<TdrawMan>(styles, liveG, session + "config/");
    drawman->live = project->live.get();
    bindDrawManMacros(form, *drawman);
    const TscriptResult r = form.doMacros(lines);
    // what the files' readers left out or drew flat, as the window tells it
    for (const std::string& n : form.macroHub->notes)
      std::fprintf(stderr, "%s: %s\n", script.c_str(), userText(n).c_str());
    unbindDrawManMacros(form);
    drawman.reset();
    if (!r.ok) {
      // the cause as a user reads it: without the module and class names
      std::fprintf(stderr, "%s:%d: %s\n", script.c_str(), r.line, userText(r.error).c_str());
      rc = 1;
    }
    project.reset();
  }
  // The recent-files store writes its files as it is freed, through `os`:
  // it goes first, not from its exit handler after `os` is gone.
  recent.reset();
  freePendingDelayedEvents();
  freeOs();
  fs::remove_all(session, ec);
  return rc;
}

} // namespace korvane
