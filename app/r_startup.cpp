// Start-up: start string, hand-over, instance folders, associations and the
// entry routine.
#include "app/r_startup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/OxbelMain.h"
#include "app/r_exitDlg.h"
#include "app/r_system.h"
#include "project/r_macroHub.h"
#include "project/r_project.h"
#include "ui/controls/r_desktop.h"
#include "ui/controls/r_edit_ask.h"
#include "foundation/r_base.h"
#include "foundation/r_delayed.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_log.h"
#include "platform/core/pl_error.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/core/pl_saveSet.h"
#include "platform/shell/sh_assoc.h"
#include "platform/shell/sh_instance.h"
#include "platform/vcl/application.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"

namespace korvane {

namespace {

// How long after the window shows the desktop's file associations are made.
constexpr uint32_t associateDelayMs = 500;

// The start-up log ("log.txt" in the documents folder's "Korvane/"): made
// first and freed last.
std::unique_ptr<Tlog> startupLog;

void startLog(const std::string& s) {
  if (startupLog) startupLog->log(s);
}

// The main window's run: the instance's folders and associations before the
// window makes the project; the window's start-up; the message loop; then
// the session's end in the exit order (pages and project, whose session
// files the exit's choice keeps or deletes, then the process-wide
// resources). False when the window could not be made.
bool runMainWindow(TstartChannel& channel, const std::string& paramstring,
                   const std::vector<std::string>& runOptions, const std::string& programPath,
                   std::filesystem::file_time_type startTime) {
  const std::string session = setInstanceID();
  // The desktop's file associations are made once the window shows its first
  // map: writing them syncs files to disk and the desktop's caches are
  // rebuilt by programs that do the same, which on a busy disk takes seconds.
  bool associated = false;
  const auto associate = [&associated, &programPath] {
    if (associated) return;
    associated = true;
    MakeAssociations(programPath, osFiles().resourcedir);
  };
  // The process-wide resources are made here, not by the window, so that
  // they outlive the project it frees.
  std::string start = paramstring;
  TStrings startScript;
  takeStartupScript(start, startScript);
  auto sys = std::make_unique<Tsystem>(start);
  // Temporaries of saves ended by a kill, before the project or its live
  // layer is read: in the configuration and session folders and the folders
  // of the last project and of the one named (settings are read by now).
  {
    std::vector<std::string> folders = {osFiles().configdir(), session};
    for (const std::string& file :
         {settings().readString("settings", "last project", ""), paramstring}) {
      std::error_code ec;
      if (!file.empty() && std::filesystem::is_regular_file(file, ec))
        folders.push_back(std::filesystem::path(file).parent_path().string());
    }
    removeStaleTemporaries(folders, startTime);
    // and wherever else the register's notes of ended saves name them
    std::vector<std::string> removed;
    platform::removeRegisteredTemporaries(&removed);
    for (const std::string& file : removed)
      log("removed a temporary file left by an ended save: " + file);
  }
  int32_t exitResult = exit_keep;
  TOxbelForm::exitDialog = [&exitResult](TOxbelForm& form) {
    log("close a1");
    exitResult = askExit(form.project);
    return exitResult == exit_keep || exitResult == exit_discard;
  };
  bool made = false;
  // What the user changes reaches the disk within a second.
  auto saveTimer = std::make_unique<Ttimer>();
  saveTimer->SetInterval(1000);
  saveTimer->SetOnTimer([&sys](Ttimer&) { sys->saveChanged(); });
  {
    auto form = std::make_unique<TOxbelForm>();
    TOxbelForm* f = form.get();
    f->onClose = [f] { Application().Queue([f] { f->Close(); }); };
    // A script's save outside the project's folder and the script's is
    // asked about first.
    f->macroHub->askSave = [](const std::string& file) {
      return AreYouSure("A script wants to save \"" + file +
                        "\", outside the project's folder and the script's. Save it?");
    };
    channel.onScript = [f, &channel](const std::vector<std::string>& lines) {
      std::error_code ec;
      f->macroHub->scriptFolder =
          channel.scriptFile.empty()
              ? std::string()
              : std::filesystem::absolute(channel.scriptFile, ec).parent_path().string();
      const TscriptResult r = f->doMacros(lines);
      f->macroHub->scriptFolder.clear();
      if (!r.ok)
        log("script from a later start failed at line " + std::to_string(r.line) + ": " + r.error);
    };
    channel.onRaise = [f](const std::string& file) {
      log(file.empty() ? "raised by a later start" : "raised by a later start naming a file");
      raiseWindow(*f);
    };
    // Start strings wait until the window's delayed start-up choice has run:
    // it sets [settings] "changed" back to its value at start, which would
    // hide the changes of a script run before it from the exit question. The
    // choice ends by binding the settings' change event, which is what the
    // release waits for (at most ten seconds).
    channel.hold(true);
    made = f->FormCreate(paramstring);
    // Script text given to this start with "--run" waits with the later starts.
    if (made && !runOptions.empty()) channel.receive(runOptions);
    if (!made) {
      std::fprintf(stderr, "korvane5: the window could not be made: %s\n", f->ferr.c_str());
    } else {
      Application().SetMainForm(f);
      const uint32_t until = Application().TickCount() + 10000;
      uint64_t pendingCall = 0;
      std::function<void()> release;
      release = [&channel, &release, &pendingCall, until] {
        pendingCall = 0;
        if (appState().onChangedChanged || Application().TickCount() > until)
          channel.hold(false);
        else
          pendingCall = Application().CallLater(50, release);
      };
      pendingCall = Application().CallLater(50, release);
      // The first map is drawn from the window's first delayed step, before
      // this is due; a draw that takes longer keeps it waiting until it ends.
      const uint64_t associateCall = Application().CallLater(associateDelayMs, associate);
      Application().Run();
      if (pendingCall) Application().CancelCall(pendingCall);
      Application().CancelCall(associateCall);
    }
    // A window closed before they were due, or never made, still makes them.
    associate();
    // Start strings that arrive from now on are dropped.
    channel.onScript = nullptr;
    channel.onRaise = nullptr;
    log("close b1");
    f->Hide();
    appState().closing = true;
    log("close b2 project");
    form.reset(); // its pages, then the project, which writes its session files
    log("close b3 project");
  }
  saveTimer.reset();
  TOxbelForm::exitDialog = nullptr;
  endSession(exitResult);
  settings().writestring("preferences", "logging", appState().logging ? "yes" : "no");
  sys.reset();
  freePendingDelayedEvents();
  log("close e");
  return made;
}

} // namespace

void raiseWindow(Tform& form) {
  // Showing the window again maps it on the desktop, which restores a
  // minimised window and puts it above the others.
  if (form.Visible()) form.SetVisible(false);
  form.SetVisible(true);
}

std::string joinStartString(const std::vector<std::string>& params) {
  std::string s;
  for (size_t n = 0; n < params.size(); ++n) {
    if (n > 0) s += "|";
    s += params[n];
  }
  return s;
}

void deleteAll(const std::string& folder) {
  if (folder.empty()) return;
  TStrings files;
  osFiles().FileList(folder, "*", files);
  for (const std::string& f : files) osFiles().deletefile(f);
}

std::string setInstanceID() {
  // One instance runs at a time (the single-instance lock), so no other
  // instance's temporary folder can be in use: the program temporary folder
  // loses its files, and this instance is number 1.
  const std::string programTemp = osFiles().getTempDir();
  deleteAll(programTemp);
  appState().instanceID = 1;
  if (!programTemp.empty()) {
    const std::string mine = programTemp + std::to_string(appState().instanceID) + "/";
    os.setTempDir(mine);
    osFiles().MakeDirectory(mine);
    deleteAll(mine);
  }
  const std::string session =
      osFiles().configdir() + "instance " + std::to_string(appState().instanceID) + "/";
  osFiles().MakeDirectory(session);
  if (r_log::log) r_log::log->logdir = session;
  if (osFiles().FileExists(session + "log.txt")) osFiles().deletefile(session + "log.txt");
  return session;
}

bool isOwnTemporaryName(const std::string& n) {
  const auto digits = [&](size_t& at) {
    const size_t from = at;
    while (at < n.size() && n[at] >= '0' && n[at] <= '9') ++at;
    return at > from;
  };
  // ".<name>.saving-<session>-<number>" then nothing or ".<ext>..."
  const size_t saving = n.find(".saving-");
  if (n.size() > 1 && n[0] == '.' && saving != std::string::npos && saving > 1) {
    size_t at = saving + 8;
    if (digits(at) && at < n.size() && n[at] == '-' && digits(++at) &&
        (at == n.size() || n[at] == '.'))
      return true;
  }
  // "<name>.part-<16 hex>" then nothing or one ".<ext>": a save by rename
  return platform::isSaveTempName(n);
}

int32_t removeStaleTemporaries(const std::vector<std::string>& folders,
                               std::filesystem::file_time_type before) {
  namespace fs = std::filesystem;
  int32_t removed = 0;
  std::vector<std::string> seen;
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (folder.empty()) continue;
    const std::string real = fs::weakly_canonical(folder, ec).string();
    if (ec || std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
    seen.push_back(real);
    // a set whose renames a kill cut short takes its new files' names first
    if (const int32_t sets = platform::finishSetSaves(real))
      log("finished " + std::to_string(sets) + " saves of file sets cut short in " + real);
    for (fs::directory_iterator it(real, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      const std::string name = it->path().filename().string();
      if (!isOwnTemporaryName(name) || !it->is_regular_file(e2) || it->is_symlink(e2)) continue;
      const fs::file_time_type written = it->last_write_time(e2);
      if (e2 || written >= before) continue;
      if (platform::removeUnlockedFile(it->path().string())) {
        ++removed;
        log("removed a temporary file left by an ended save: " + it->path().string());
      }
    }
  }
  return removed;
}

bool MakeAssociations(const std::string& programPath, const std::string& iconFolder) {
  struct Icon {
    int32_t type;
    const char* icon;
    const char* description;
  };
  static constexpr Icon kIcons[] = {{file_ter, "orange.ico", "Korvane 3D terrain file"},
                                    {file_dra, "black.ico", "Korvane drawing file"},
                                    {file_template, "blue.ico", "Korvane page template"},
                                    {file_geo, "red.ico", "Korvane project"}};
  bool changed = false;
  for (const Icon& i : kIcons)
    if (os.AssociateIcon(i.type, iconFolder + i.icon, i.description)) {
      changed = true;
      break;
    }
  if (changed) os.RefreshAssociations();
  bool written = false;
  if (!platform::writeFileAssociations(programPath, platform::programFileTypes(), "korvane5",
                                       &written))
    log("file associations not written: " + platform::lastError());
  return changed || written;
}

std::vector<TstartItem> readStartArguments(const std::vector<std::string>& args) {
  std::vector<TstartItem> items;
  for (size_t i = 0; i < args.size(); ++i) {
    TstartItem item;
    if (args[i] == kRunOption && i + 1 < args.size()) {
      std::string text = args[++i];
      std::replace(text.begin(), text.end(), '|', '\n');
      item.script = true;
      item.lines = textLines(text);
    } else if (osFileTypes().getFileType(args[i]) == file_script) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(args[i], ec)) continue;
      item.script = true;
      item.file = args[i];
      item.lines = textLines(osFiles().ReadTextFile(args[i]));
    } else {
      item.file = args[i];
    }
    items.push_back(std::move(item));
  }
  return items;
}

TstartChannel::TstartChannel()
    : instance(std::make_unique<platform::TsingleInstance>("korvane5")),
      alive(std::make_shared<bool>(true)) {
  // A call still queued when the channel is gone finds `alive` expired.
  std::weak_ptr<bool> weak = alive;
  instance->onReceive = [this, weak](const std::string& text) {
    std::vector<std::string> args;
    // A start string not of the list form (a sender of an older kind) is
    // never taken as script text: it only raises the window.
    if (!platform::TsingleInstance::unpackArguments(text, args)) args.assign(1, "");
    Application().Queue([this, weak, args] {
      if (weak.lock()) receive(args);
    });
  };
}

TstartChannel::~TstartChannel() = default;

int32_t TstartChannel::start(const std::vector<std::string>& args, std::string& error) {
  switch (instance->start(platform::TsingleInstance::packArguments(args))) {
  case platform::TinstanceRole::second:
    return 1;
  case platform::TinstanceRole::failed:
    error = platform::lastError();
    return -1;
  case platform::TinstanceRole::first:
    if (!instance->listening()) log("no single-instance channel: " + platform::lastError());
    return 0;
  }
  return 0;
}

void TstartChannel::hold(bool value) {
  held = value;
  while (!held && !pending.empty()) {
    const std::vector<std::string> next = pending.front();
    pending.erase(pending.begin());
    receive(next);
  }
}

void TstartChannel::receive(const std::vector<std::string>& args) {
  if (held) {
    pending.push_back(args);
    return;
  }
  const std::vector<TstartItem> items = readStartArguments(args);
  if (items.empty() && onRaise) onRaise("");
  for (const TstartItem& item : items) {
    if (item.script) {
      scriptFile = item.file;
      if (onScript) onScript(item.lines);
      scriptFile.clear();
    } else if (onRaise) {
      onRaise(item.file);
    }
  }
}

int runKorvane5(const std::vector<std::string>& params, const std::string& programPath) {
  // Files of ours last written before this moment belong to ended runs.
  const std::filesystem::file_time_type startTime = std::filesystem::file_time_type::clock::now();
  startupLog = std::make_unique<Tlog>("");
  startupLog->saveEachTime = true;
  startLog("start a");
  // The environment works the program's windows: made before it, the
  // desktop gets its message hook installed as it is made.
  setDesktop(&windowDesktop());
  createOs();
  std::string prog = osFiles().appname();
  for (char& c : prog)
    if (c == ' ') c = '_';
  os.setconfig(osFiles().documents + "Korvane/configuration/" + prog + "/");
  // Every temporary file of a save is noted here before it is made.
  platform::setSaveRegister(osFiles().configdir() + kSaveRegisterFolder);

  // Files named relative to this start's folder are handed over by their full
  // names: the running instance works in a folder of its own.
  // Script text given with "--run" is kept apart from the start string.
  std::vector<std::string> named = params, files, runOptions;
  for (size_t i = 0; i < named.size(); ++i) {
    std::string& p = named[i];
    if (p == kRunOption && i + 1 < named.size()) {
      runOptions.insert(runOptions.end(), {p, named[i + 1]});
      ++i;
      continue;
    }
    std::error_code ec;
    if (!p.empty() && std::filesystem::exists(p, ec)) {
      const std::string full = std::filesystem::absolute(p, ec).string();
      if (!ec) p = full;
    }
    files.push_back(p);
  }
  const std::string paramstring = joinStartString(files);
  int rc = 0;
  {
    // The channel is made before the window: a later start that arrives
    // while the window is still being made waits in the queue. A later start
    // hands over without a display of its own.
    TstartChannel channel;
    std::string error;
    const int32_t role = channel.start(named, error);
    startLog("start b " + std::to_string(role == 0 ? 0 : 1));
    if (role < 0) {
      std::fprintf(stderr, "korvane5: the running Korvane did not take the start: %s\n",
                   error.c_str());
      rc = 1;
    } else if (role == 1) {
      // The running window is only brought to the front for a file: said
      // here, where the user typed the command.
      for (const TstartItem& item : readStartArguments(named))
        if (!item.script && !item.file.empty())
          std::fprintf(stderr,
                       "korvane5: the Korvane window already open was brought to the front; "
                       "\"%s\" is not opened in it: open it from that window\n",
                       item.file.c_str());
    } else if (std::string why; role == 0 && !Application().ShowsWindows(why)) {
      // No lock is kept: the channel closes as this start ends, so the next
      // start opens a window of its own.
      std::fprintf(stderr,
                   "korvane5: %s\nkorvane5: a script runs without a window: korvane5 --script "
                   "FILE (korvane5 --help)\n",
                   why.c_str());
      rc = 1;
    } else if (role == 0) {
      if (!runMainWindow(channel, paramstring, runOptions, programPath, startTime)) rc = 1;
    }
  }
  startLog("end app");
  freeOs();
  setDesktop(nullptr);
  startupLog.reset();
  return rc;
}

} // namespace korvane
