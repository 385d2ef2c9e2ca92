// The defaults the Resources tab writes are what a script's new project
// takes: a settings file holding a copyright text and live layer options
// gives, after "new project" and "save project", a project file whose
// sections hold them, its default fields too (read by Python's configparser).
// No window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(ProgramResourcesHeadless, NewProjectTakesTheDefaults) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programresheadless");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                "[preferences]\r\ncopyright messages=Crown copyright|Survey\r\n"
                                "[live]\r\nshow grid=yes\r\ngrid step=100\r\nauto ID=yes\r\n"
                                "auto ID prefix=\" A \"\r\n"));
  // The column settings file of the recent-files store.
  fs::create_directories(dir + "home/.local/share/Korvane/korvane5");
  ASSERT_TRUE(
      kvtest::writeFile(dir + "home/.local/share/Korvane/korvane5/columns.ini",
                        "[live]\r\nfield:ZQ:10=no,200\r\nfield:count=integer,yes,80,0\r\n"));
  const std::string project = dir + "work/p.geo";
  ASSERT_TRUE(
      kvtest::writeFile(dir + "make.script",
                        "command=new project\ncommand=save project\nfilename=" + project + "\n"));
  const kvprog::HeadlessResult h = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  auto section = [&](const std::string& name) {
    const kvtest::ToolResult r = kvtest::runTool(
        {"python3", "-c",
         "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
         "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8')\n"
         "print('|'.join(k+'='+v for k,v in c[sys.argv[2]].items()) if c.has_section(sys.argv[2]) "
         "else '<none>',end='')\n",
         project, name});
    return r.exitCode == 0 ? r.out : "python: " + r.err;
  };
  const std::string copyright = section("copyright messages");
  EXPECT_NE(copyright.find("=Crown copyright|"), std::string::npos) << copyright;
  EXPECT_NE(copyright.find("=Survey"), std::string::npos) << copyright;
  const std::string live = section("live");
  for (const char* want : {"show grid=yes", "grid step=100.00000000", "auto ID=yes"})
    EXPECT_NE(live.find(want), std::string::npos) << want << " in " << live;
  EXPECT_NE(live.find("=\" A \""), std::string::npos) << live;
  // The live layer's default fields, written back with the project (lines
  // whose keys hold ":", which configparser would split).
  const std::string text = kvtest::readFile(project);
  for (const char* want : {"\nfield:ZQ:10=no,200", "\nfield:count=integer,yes,80,0"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in " << text;
}
