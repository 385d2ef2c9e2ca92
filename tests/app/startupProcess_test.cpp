// Two real processes: the program runs under an X server, and later starts
// of it, as plain commands without a display, hand their arguments over: a
// script (named relative to the later start's folder) runs in the running
// window, a project only raises it, and an "exit" script ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> processEnv(const std::string& home, const std::string& folder = "") {
  return {"env",
          "--chdir=" + (folder.empty() ? home : folder),
          "-u",
          "DISPLAY",
          "HOME=" + home,
          "XDG_CONFIG_HOME=" + home + ".config",
          "XDG_DATA_HOME=" + home + ".local/share",
          "XDG_STATE_HOME=" + home + ".local/state",
          "XDG_CACHE_HOME=" + home + ".cache",
          "XDG_DOCUMENTS_DIR=" + home + "Documents",
          "XDG_RUNTIME_DIR=" + home + "runtime",
          "TMPDIR=" + home + "tmp",
          kvtest::xChildSanitizerOptions()};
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

} // namespace

TEST(StartupProcess, LaterStartsHandOverToTheRunningWindow) {
  KV_NEED_TOOL("xvfb-run");
  const std::string home = kvtest::freshDir("twostarts");
  for (const char* d : {"runtime", "tmp", "work"}) fs::create_directories(home + d);
  fs::permissions(home + "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const std::string session = home + "Documents/Korvane/configuration/korvane5/instance 1/";

  std::vector<std::string> first = processEnv(home);
  // The time limit ends a program left running by a failed step.
  for (const char* a :
       {"timeout", "180", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", KORVANE5_EXE})
    first.push_back(a);
  kvtest::ToolResult firstResult;
  std::atomic<bool> firstEnded{false};
  std::thread runner([&] {
    firstResult = kvtest::runTool(first);
    firstEnded = true;
  });
  struct Joiner {
    std::thread& t;
    ~Joiner() { t.join(); }
  } joiner{runner};
  ASSERT_TRUE(processWait([&] { return processSocketUp(home + "runtime") || firstEnded; }, 60000));
  ASSERT_FALSE(firstEnded) << firstResult.out << firstResult.err;

  // A later start from another folder, naming its script relative to it.
  ASSERT_TRUE(
      kvtest::writeFile(home + "work/job.script", "command=save screen\nfilename=" + home +
                                                      "work/map.png\nwidth=120\nheight=80\n"));
  auto later = [&](const std::string& arg) {
    std::vector<std::string> args = processEnv(home, home + "work");
    args.insert(args.end(), {KORVANE5_EXE, arg});
    return kvtest::runTool(args);
  };
  const kvtest::ToolResult job = later("job.script");
  EXPECT_EQ(job.exitCode, 0) << job.err;
  EXPECT_TRUE(processWait([&] { return fs::exists(home + "work/map.png"); }, 30000))
      << "the running window did not run the script";
  EXPECT_FALSE(firstEnded);

  // A project only raises the window: it is not opened.
  ASSERT_TRUE(kvtest::writeFile(home + "work/other.geo", "[Project]\ntitle=other\n"));
  const kvtest::ToolResult proj = later("other.geo");
  EXPECT_EQ(proj.exitCode, 0) << proj.err;
  EXPECT_TRUE(processWait(
      [&] {
        return kvtest::readFile(session + "log.txt").find("raised by a later start") !=
               std::string::npos;
      },
      30000));
  EXPECT_EQ(kvtest::readFile(session + "log.txt").find("other.geo"), std::string::npos);
  EXPECT_FALSE(firstEnded);

  // "exit" ends the running program; without changes no question is asked.
  ASSERT_TRUE(kvtest::writeFile(home + "work/end.script", "command=exit\n"));
  EXPECT_EQ(later("end.script").exitCode, 0);
  EXPECT_TRUE(processWait([&] { return firstEnded.load(); }, 30000));
  if (firstEnded) {
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.out << firstResult.err;
    EXPECT_TRUE(fs::exists(session + "current.geo"));
  }
}
