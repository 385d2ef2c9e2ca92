// Two real processes: the program runs under an X server, and later starts
// of it, as plain commands without a display, hand their arguments over: a
// script (named relative to the later start's folder, or given with --run)
// runs in the running window, a project or any other file only raises it
// whatever its name holds, and an "exit" script ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

namespace fs = std::filesystem;

namespace {

// The program's environment in `home`, started in `folder` (home when empty);
// without a display unless it is to open its window here.
std::vector<std::string> processEnv(const std::string& home, const std::string& folder = "",
                                    bool keepDisplay = false) {
  // The program picks its own video driver, as it does for a user: the
  // test's own driver choice is not handed on.
  std::vector<std::string> args = {"env", "--chdir=" + (folder.empty() ? home : folder),
                                   "-u",  "SDL_VIDEODRIVER",
                                   "-u",  "SDL_AUDIODRIVER"};
  if (!keepDisplay) args.insert(args.end(), {"-u", "DISPLAY"});
  args.insert(args.end(),
              {"HOME=" + home, "XDG_CONFIG_HOME=" + home + ".config",
               "XDG_DATA_HOME=" + home + ".local/share", "XDG_STATE_HOME=" + home + ".local/state",
               "XDG_CACHE_HOME=" + home + ".cache", "XDG_DOCUMENTS_DIR=" + home + "Documents",
               "XDG_RUNTIME_DIR=" + home + "runtime", "TMPDIR=" + home + "tmp",
               kvtest::xChildSanitizerOptions()});
  return args;
}

template <class F> bool processWait(F done, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

bool processSocketUp(const std::string& runtime) {
  std::error_code ec;
  for (auto it = fs::directory_iterator(runtime, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_socket(ec)) return true;
  return false;
}

// A command run on a thread of its own until it ends; joined when the run
// goes out of scope.
struct ProcessRun {
  explicit ProcessRun(const std::vector<std::string>& args)
      : runner([this, args] {
          result = kvtest::runTool(args);
          ended = true;
        }) {}
  ~ProcessRun() { runner.join(); }
  kvtest::ToolResult result;
  std::atomic<bool> ended{false};
  std::thread runner;
};

} // namespace

TEST(StartupProcess, LaterStartsHandOverToTheRunningWindow) {
  KV_NEED_TOOL("xvfb-run");
  const std::string home = kvtest::freshDir("twostarts");
  for (const char* d : {"runtime", "tmp", "work"}) fs::create_directories(home + d);
  fs::permissions(home + "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const std::string session = home + "Documents/Korvane/configuration/korvane5/instance 1/";

  // Left by saves a kill ended in an earlier run: removed at this start;
  // a user's file of a similar name stays.
  fs::create_directories(session);
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& f : {session + ".current.saving-1-42.livelayer",
                               session + "../.settings.saving-1-7.ini", session + "notes.part"}) {
    ASSERT_TRUE(kvtest::writeFile(f, "x"));
    fs::last_write_time(f, earlier);
  }

  // The first start opens a project of the work folder.
  ASSERT_TRUE(kvtest::writeFile(home + "work/start.geo", "[Project]\ntitle=start\n"));
  std::vector<std::string> first = processEnv(home);
  // The time limit ends a program left running by a failed step.
  for (const char* a :
       {"timeout", "180", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", KORVANE5_EXE})
    first.push_back(a);
  first.push_back(home + "work/start.geo");
  ProcessRun firstRun(first);
  const kvtest::ToolResult& firstResult = firstRun.result;
  const std::atomic<bool>& firstEnded = firstRun.ended;
  ASSERT_TRUE(processWait([&] { return processSocketUp(home + "runtime") || firstEnded; }, 60000));
  ASSERT_FALSE(firstEnded) << firstResult.out << firstResult.err;
  EXPECT_TRUE(processWait(
      [&] {
        return !fs::exists(session + ".current.saving-1-42.livelayer") &&
               !fs::exists(session + "../.settings.saving-1-7.ini");
      },
      30000))
      << "temporaries of an earlier run left";
  EXPECT_TRUE(fs::exists(session + "notes.part"));

  // A later start from another folder, naming its script relative to it.
  ASSERT_TRUE(
      kvtest::writeFile(home + "work/job.script", "command=save screen\nfilename=" + home +
                                                      "work/map.png\nwidth=120\nheight=80\n"));
  auto later = [&](const std::vector<std::string>& argv) {
    std::vector<std::string> args = processEnv(home, home + "work");
    args.push_back(KORVANE5_EXE);
    args.insert(args.end(), argv.begin(), argv.end());
    return kvtest::runTool(args);
  };
  const kvtest::ToolResult job = later({"job.script"});
  EXPECT_EQ(job.exitCode, 0) << job.err;
  EXPECT_TRUE(processWait([&] { return fs::exists(home + "work/map.png"); }, 30000))
      << "the running window did not run the script";
  EXPECT_FALSE(firstEnded);

  // A project only raises the window: it is not opened, and the later start
  // says so where it was typed, naming the file.
  ASSERT_TRUE(kvtest::writeFile(home + "work/other.geo", "[Project]\ntitle=other\n"));
  const kvtest::ToolResult proj = later({"other.geo"});
  EXPECT_EQ(proj.exitCode, 0) << proj.err;
  EXPECT_NE(proj.err.find("\"" + home + "work/other.geo\" is not opened"), std::string::npos)
      << proj.err;
  EXPECT_EQ(job.err.find("is not opened"), std::string::npos) << job.err;
  EXPECT_TRUE(processWait(
      [&] {
        return kvtest::readFile(session + "log.txt").find("raised by a later start") !=
               std::string::npos;
      },
      30000));
  EXPECT_EQ(kvtest::readFile(session + "log.txt").find("other.geo"), std::string::npos);
  EXPECT_FALSE(firstEnded);

  // A file whose name holds "|command=", as the desktop passes it on a
  // double-click, is a file to open: the window is raised, its text never
  // runs. Script text given with --run, sent after it, runs; by then the
  // file's start has been taken, as starts are taken in order.
  const std::string crafted = "notes|command=redraw";
  ASSERT_TRUE(
      kvtest::writeFile(home + "work/" + crafted, "command=save screen\nfilename=" + home +
                                                      "work/ran.png\nwidth=120\nheight=80\n"));
  EXPECT_EQ(later({crafted}).exitCode, 0);
  // Script text has no folder of its own: it saves unasked only into the
  // open project's folder.
  EXPECT_EQ(later({"--run",
                   "command=save screen|filename=" + home + "work/after.png|width=120|height=80"})
                .exitCode,
            0);
  EXPECT_TRUE(processWait([&] { return fs::exists(home + "work/after.png"); }, 30000))
      << "the running window did not run the --run script";
  EXPECT_FALSE(fs::exists(home + "work/ran.png")) << "a file's text ran as a script";
  EXPECT_NE(kvtest::readFile(session + "log.txt").find("raised by a later start naming a file"),
            std::string::npos);
  EXPECT_FALSE(firstEnded);

  // "exit" ends the running program; without changes no question is asked.
  ASSERT_TRUE(kvtest::writeFile(home + "work/end.script", "command=exit\n"));
  EXPECT_EQ(later({"end.script"}).exitCode, 0);
  EXPECT_TRUE(processWait([&] { return firstEnded.load(); }, 30000));
  if (firstEnded) {
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.out << firstResult.err;
    EXPECT_TRUE(fs::exists(session + "current.geo"));
  }
}

namespace {

// The program run under the X server of this test process (started again
// under xvfb-run), with later starts as plain commands.
struct SessionRun {
  std::string home;
  kvtest::ToolResult result;
  std::atomic<bool> ended{false};
  std::thread runner;

  explicit SessionRun(const std::string& h) : home(h) {
    std::vector<std::string> args = processEnv(home, "", true);
    args.insert(args.end(), {"timeout", "120", KORVANE5_EXE});
    runner = std::thread([this, args] {
      result = kvtest::runTool(args);
      ended = true;
    });
  }
  ~SessionRun() { runner.join(); }
  bool up() {
    return processWait([&] { return processSocketUp(home + "runtime") || ended; }, 60000) && !ended;
  }
  // A later start given script text with --run.
  kvtest::ToolResult later(const std::string& script) {
    std::vector<std::string> args = processEnv(home, home + "work");
    args.insert(args.end(), {KORVANE5_EXE, "--run", script});
    return kvtest::runTool(args);
  }
  // A later start naming a script file of the work folder ('|' ends its
  // lines); the script may save into that folder unasked.
  kvtest::ToolResult laterFile(const std::string& name, const std::string& script) {
    std::string text = script;
    std::replace(text.begin(), text.end(), '|', '\n');
    if (!kvtest::writeFile(home + "work/" + name, text + "\n")) return {};
    std::vector<std::string> args = processEnv(home, home + "work");
    args.insert(args.end(), {KORVANE5_EXE, home + "work/" + name});
    return kvtest::runTool(args);
  }
  int dialogs = 0; // exit dialogs found open at the last click
  // The exit dialog's window, its box and how many are open, once one shows
  // at its place (the window may be made again while it is placed).
  bool findExitDialog(int& x, int& y, int& w) {
    const kvtest::ToolResult r = kvtest::runTool(
        {"xdotool", "search", "--onlyvisible", "--name", "^The project has not been saved$"});
    if (r.exitCode != 0 || r.out.empty()) return false;
    dialogs = int(std::count(r.out.begin(), r.out.end(), '\n'));
    const std::string id = r.out.substr(0, r.out.find('\n'));
    const kvtest::ToolResult g = kvtest::runTool({"xdotool", "getwindowgeometry", "--shell", id});
    auto value = [&](const std::string& key) {
      const size_t at = g.out.find("\n" + key + "=");
      return at == std::string::npos ? -1 : std::atoi(g.out.c_str() + at + key.size() + 2);
    };
    x = value("X");
    y = value("Y");
    w = value("WIDTH");
    return g.exitCode == 0 && x > 0 && y > 0 && w > 100;
  }
  // Clicks the exit dialog's button `row` (0 the first) once the dialog shows.
  bool clickExitButton(int row) {
    int x = -1, y = -1, w = 0;
    if (!processWait([&] { return findExitDialog(x, y, w); }, 60000)) return false;
    processWait([] { return false; }, 500); // settled, and a second dialog would show by now
    if (!findExitDialog(x, y, w)) return false;
    // Buttons are 24 high from 40 down, 30 apart (96 dpi: design pixels).
    const int cx = x + w / 2, cy = y + 40 + 30 * row + 12;
    return kvtest::runTool(
               {"xdotool", "mousemove", std::to_string(cx), std::to_string(cy), "click", "1"})
               .exitCode == 0;
  }
};

} // namespace

TEST(XvfbSession, KeptAndDiscardedAcrossStarts) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("ogrinfo");
  EXPECT_TRUE(kvui::runRealXChild("RealXSession.*"));
}

TEST(RealXSession, KeptAndDiscardedAcrossStarts) {
  if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
  const std::string home = kvtest::freshDir("sessions");
  for (const char* d : {"runtime", "tmp", "work"}) fs::create_directories(home + d);
  fs::permissions(home + "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const std::string config = home + "Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(
      kvtest::writeFile(config + "settings.ini", "[preferences]\r\nstart project=last\r\n"));
  const std::string session = config + "instance 1/";
  const std::string addLine =
      "command=add object|object type=line|xy=351000,421000 352000,422000 353000,421500";

  { // Draw, close, "Preserve changes for next session and exit".
    SessionRun run(home);
    ASSERT_TRUE(run.up()) << run.result.err;
    EXPECT_EQ(run.later(addLine).exitCode, 0);
    EXPECT_EQ(run.later("command=exit").exitCode, 0);
    EXPECT_EQ(run.later("command=exit").exitCode, 0); // asks no second time
    // Save project, save live layer, preserve, discard, cancel.
    EXPECT_TRUE(run.clickExitButton(2)) << kvtest::readFile(session + "log.txt");
    EXPECT_EQ(run.dialogs, 1);
    EXPECT_TRUE(processWait([&] { return run.ended.load(); }, 30000));
  }
  EXPECT_TRUE(fs::exists(session + "current.geo"));
  EXPECT_TRUE(fs::exists(session + "current.livelayer"));

  { // The next start has the line back.
    SessionRun run(home);
    ASSERT_TRUE(run.up()) << run.result.err;
    EXPECT_EQ(
        run.laterFile("back.script", "command=save live layer|filename=" + home + "work/back.gpkg")
            .exitCode,
        0);
    EXPECT_TRUE(processWait([&] { return fs::exists(home + "work/back.gpkg"); }, 30000));
    run.later(addLine); // a second line, then discard everything
    EXPECT_EQ(run.later("command=exit").exitCode, 0);
    EXPECT_TRUE(run.clickExitButton(3));
    EXPECT_TRUE(processWait([&] { return run.ended.load(); }, 30000));
  }
  processWait([] { return false; }, 500); // the GeoPackage's writer has closed it
  const kvtest::ToolResult info =
      kvtest::runTool({"ogrinfo", "-al", "-q", home + "work/back.gpkg"});
  EXPECT_NE(info.out.find("LINESTRING (351000 421000,352000 422000,353000 421500)"),
            std::string::npos)
      << info.out << info.err;
  // Discarded: neither session file is left.
  EXPECT_FALSE(fs::exists(session + "current.geo"));
  EXPECT_FALSE(fs::exists(session + "current.livelayer"));

  { // The start after a discard has an empty live layer.
    SessionRun run(home);
    ASSERT_TRUE(run.up()) << run.result.err;
    EXPECT_EQ(run.laterFile("empty.script",
                            "command=save live layer|filename=" + home + "work/empty.gpkg")
                  .exitCode,
              0);
    EXPECT_EQ(run.later("command=exit").exitCode, 0);
    EXPECT_TRUE(processWait([&] { return run.ended.load(); }, 30000));
  }
  const kvtest::ToolResult empty =
      kvtest::runTool({"ogrinfo", "-al", "-q", home + "work/empty.gpkg"});
  EXPECT_EQ(empty.out.find("LINESTRING"), std::string::npos) << empty.out;
}

// Without a desktop the program says why and ends: no invisible window keeps
// the start channel, so the next start with a display opens its own window.
// --help prints both forms of the command line.
TEST(StartupProcess, NoDisplayEndsWithTheReasonAndTheNextStartOpensItsWindow) {
  KV_NEED_TOOL("xvfb-run");
  const std::string home = kvtest::freshDir("nodisplay");
  for (const char* d : {"runtime", "tmp", "work"}) fs::create_directories(home + d);
  fs::permissions(home + "runtime", fs::perms::owner_all, fs::perm_options::replace);

  std::vector<std::string> help = processEnv(home);
  help.insert(help.end(), {"timeout", "60", KORVANE5_EXE, "--help"});
  const kvtest::ToolResult h = kvtest::runTool(help);
  EXPECT_EQ(h.exitCode, 0) << h.err;
  EXPECT_NE(h.out.find("usage: korvane5 [FILE...]"), std::string::npos) << h.out;
  EXPECT_NE(h.out.find("korvane5 --script FILE"), std::string::npos) << h.out;
  EXPECT_NE(h.out.find("the other files it names are not opened"), std::string::npos) << h.out;

  struct {
    const char* id;
    std::vector<std::string> display; // how DISPLAY is set for the start
    const char* named;                // what the message names
  } cases[] = {
      {"unset", {}, "(DISPLAY is not set)"},
      {"no server", {"DISPLAY=:97"}, "\":97\""},
      // No runtime folder either: SDL's Wayland driver would complain of it first.
      {"no server, no runtime folder", {"DISPLAY=:97", "XDG_RUNTIME_DIR="}, "\":97\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::vector<std::string> args = processEnv(home);
    args.insert(args.end(), c.display.begin(), c.display.end());
    args.insert(args.end(), {"timeout", "60", KORVANE5_EXE});
    const kvtest::ToolResult r = kvtest::runTool(args);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot open the display " + std::string(c.named)), std::string::npos)
        << r.err;
    // The way to run without a window is named, and the program's word comes
    // first, before any of SDL's drivers speaks.
    EXPECT_NE(r.err.find("korvane5 --script FILE"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("korvane5: cannot open", 0), 0u) << r.err;
    EXPECT_FALSE(processSocketUp(home + "runtime"));
  }

  std::vector<std::string> first = processEnv(home);
  for (const char* a :
       {"timeout", "180", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", KORVANE5_EXE})
    first.push_back(a);
  ProcessRun firstRun(first);
  const kvtest::ToolResult& firstResult = firstRun.result;
  const std::atomic<bool>& firstEnded = firstRun.ended;
  ASSERT_TRUE(processWait([&] { return processSocketUp(home + "runtime") || firstEnded; }, 60000));
  ASSERT_FALSE(firstEnded) << firstResult.out << firstResult.err;
  ASSERT_TRUE(kvtest::writeFile(home + "work/end.script", "command=exit\n"));
  std::vector<std::string> later = processEnv(home, home + "work");
  later.insert(later.end(), {KORVANE5_EXE, "end.script"});
  EXPECT_EQ(kvtest::runTool(later).exitCode, 0);
  EXPECT_TRUE(processWait([&] { return firstEnded.load(); }, 30000));
  if (firstEnded) {
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.out << firstResult.err;
  }
}
