// Start-up: the start string, which start strings are scripts, the instance's
// folders, the file associations written one icon a start and only when
// changed, and start strings from a later start reaching the main thread.
#include "app/r_startup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_files.h"
#include "platform/shell/sh_folders.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

int startupIconCount() {
  const std::string classes = platform::localAppDataFolder() + "/Korvane/classes/";
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(classes, ec); !ec && it != fs::end(it); it.increment(ec))
    if (fs::exists(it->path() / "DefaultIcon")) ++n;
  return n;
}

} // namespace

TEST(Startup, StartStringAndScriptText) {
  EXPECT_EQ(joinStartString({}), "");
  EXPECT_EQ(joinStartString({"a", "b", "c"}), "a|b|c");
  EXPECT_EQ(joinStartString({"/maps/a b.geo"}), "/maps/a b.geo");

  const std::string dir = kvtest::freshDir("startscript");
  ASSERT_TRUE(kvtest::writeFile(dir + "job.script", "command=redraw\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "map.geo", "[Project]\n"));
  // A file whose name reads as script lines: it is a file to open.
  const std::string crafted = dir + "notes|command=exit";
  ASSERT_TRUE(kvtest::writeFile(crafted, "command=save project\n"));
  std::filesystem::create_directories(dir + "dir.script");
  using Items = std::vector<std::pair<bool, std::vector<std::string>>>; // script, lines or file
  struct Case {
    const char* id;
    std::vector<std::string> args;
    Items expected;
  } cases[] = {
      {"script-1.1 script file", {dir + "job.script"}, {{true, {"command=redraw"}}}},
      {"script-1.2 missing script file", {dir + "gone.script"}, {}},
      {"script-1.3 project file", {dir + "map.geo"}, {{false, {dir + "map.geo"}}}},
      {"script-1.4 --run text",
       {"--run", "command=goto|x=1|y=2"},
       {{true, {"command=goto", "x=1", "y=2"}}}},
      {"script-1.5 script lines without --run",
       {"command=goto|x=1"},
       {{false, {"command=goto|x=1"}}}},
      {"script-1.6 name holding |command=", {crafted}, {{false, {crafted}}}},
      {"script-1.7 line breaks in a name", {"a\ncommand=exit"}, {{false, {"a\ncommand=exit"}}}},
      {"script-1.8 folder named .script", {dir + "dir.script"}, {}},
      {"script-1.9 in order",
       {dir + "map.geo", "--run", "command=redraw", "b.geo"},
       {{false, {dir + "map.geo"}}, {true, {"command=redraw"}}, {false, {"b.geo"}}}},
      {"script-1.10 --run without text", {"--run"}, {{false, {"--run"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Items got;
    for (const TstartItem& i : readStartArguments(c.args))
      got.push_back({i.script, i.script ? i.lines : std::vector<std::string>{i.file}});
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Startup, InstanceFolders) {
  const std::string programTemp = osFiles().getTempDir();
  ASSERT_FALSE(programTemp.empty());
  ASSERT_TRUE(kvtest::writeFile(programTemp + "left.tmp", "x"));
  fs::create_directories(programTemp + "7");
  ASSERT_TRUE(kvtest::writeFile(programTemp + "7/other.tmp", "x"));
  const std::string session = osFiles().configdir() + "instance 1/";
  fs::create_directories(session);
  ASSERT_TRUE(kvtest::writeFile(session + "log.txt", "old"));
  ASSERT_TRUE(kvtest::writeFile(session + "current.geo", "[Project]\n"));

  EXPECT_EQ(setInstanceID(), session);
  EXPECT_EQ(appState().instanceID, 1);
  // The program temporary folder loses its files; sub-folders stay.
  EXPECT_FALSE(fs::exists(programTemp + "left.tmp"));
  EXPECT_TRUE(fs::exists(programTemp + "7/other.tmp"));
  EXPECT_EQ(osFiles().tempdir(), programTemp + "1/");
  EXPECT_TRUE(fs::is_directory(programTemp + "1"));
  // The session folder keeps its files from run to run, except the log.
  EXPECT_FALSE(fs::exists(session + "log.txt"));
  EXPECT_TRUE(fs::exists(session + "current.geo"));
}

TEST(Startup, AssociationsOneIconAStartAndWrittenOnlyWhenChanged) {
  const std::string data = platform::localAppDataFolder() + "/";
  const std::string desktop = data + "applications/korvane5.desktop";
  const std::string mime = data + "mime/packages/korvane5.xml";
  // A clean desktop: no association of ours yet.
  std::error_code ec;
  fs::remove_all(data + "Korvane/classes", ec);
  fs::remove(desktop, ec);
  fs::remove(mime, ec);
  ASSERT_EQ(startupIconCount(), 0);

  EXPECT_TRUE(MakeAssociations("/opt/korvane/korvane5", "/opt/korvane/"));
  EXPECT_EQ(startupIconCount(), 1);
  // Projects and drawings are associated from the first start.
  ASSERT_TRUE(fs::exists(desktop));
  ASSERT_TRUE(fs::exists(mime));
  EXPECT_NE(kvtest::readFile(desktop).find("/opt/korvane/korvane5"), std::string::npos);
  EXPECT_NE(kvtest::readFile(mime).find("*.geo"), std::string::npos);
  EXPECT_NE(kvtest::readFile(mime).find("*.dra"), std::string::npos);

  for (int start = 2; start <= 4; ++start) {
    EXPECT_TRUE(MakeAssociations("/opt/korvane/korvane5", "/opt/korvane/")) << start;
    EXPECT_EQ(startupIconCount(), start);
  }
  // Everything in place: nothing is written again.
  const auto desktopTime = fs::last_write_time(desktop);
  EXPECT_FALSE(MakeAssociations("/opt/korvane/korvane5", "/opt/korvane/"));
  EXPECT_EQ(fs::last_write_time(desktop), desktopTime);
  // A moved program rewrites the desktop entry.
  EXPECT_TRUE(MakeAssociations("/usr/local/bin/korvane5", "/opt/korvane/"));
  EXPECT_NE(kvtest::readFile(desktop).find("/usr/local/bin/korvane5"), std::string::npos);
}

class StartChannel : public kvui::VclTest {};

TEST_F(StartChannel, LaterStartReachesTheMainThread) {
  TstartChannel first;
  std::vector<std::vector<std::string>> scripts;
  std::vector<std::string> raises;
  bool onMainThread = true;
  first.onScript = [&](const std::vector<std::string>& t) {
    onMainThread = onMainThread && Application().IsMainThread();
    scripts.push_back(t);
  };
  first.onRaise = [&](const std::string& t) {
    onMainThread = onMainThread && Application().IsMainThread();
    raises.push_back(t);
  };
  std::string error;
  ASSERT_EQ(first.start({}, error), 0) << error;

  // Later starts hand over and end; the running one routes what they sent.
  const std::vector<std::vector<std::string>> starts = {
      {"--run", "command=goto|x=1|y=2"}, {"/maps/a.geo"}, {"/maps/b|command=exit"}, {}};
  for (const std::vector<std::string>& s : starts) {
    std::atomic<int32_t> role{-2};
    std::thread later([&] {
      TstartChannel second;
      std::string e;
      role = second.start(s, e);
    });
    kvui::pumpUntil([&] { return role != -2; }, 10000);
    later.join();
    EXPECT_EQ(role.load(), 1) << s.size();
  }
  ASSERT_TRUE(kvui::pumpUntil([&] { return scripts.size() + raises.size() == 4; }, 5000));
  EXPECT_EQ(scripts, (std::vector<std::vector<std::string>>{{"command=goto", "x=1", "y=2"}}));
  EXPECT_EQ(raises, (std::vector<std::string>{"/maps/a.geo", "/maps/b|command=exit", ""}));
  EXPECT_TRUE(onMainThread);
}
