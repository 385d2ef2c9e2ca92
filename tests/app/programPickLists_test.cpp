// The pick lists in the running program: a list made on the Resources tab
// reaches "pickLists.txt" shortly after the edit, so a crash (SIGKILL) does
// not lose it, and the next start reads it back; a headless script run never
// rewrites the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// The sections and values of a pick-list file as Python's configparser
// reads it (interpolation off): "section|key=value" lines.
std::string pickListsAsPython(const std::string& file) {
  const kvtest::ToolResult r =
      kvtest::runTool({"python3", "-c",
                       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\n"
                       "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8')\n"
                       "for s in c.sections():\n  for k,v in c.items(s): print(s+'|'+k+'='+v)\n",
                       file});
  return r.exitCode == 0 ? r.out : "python: " + r.err;
}

std::string pickListsSha(const std::string& file) {
  return kvtest::runTool({"sha256sum", file}).out.substr(0, 64);
}

const char* const kPickConfig = "home/Documents/Korvane/configuration/korvane5/";

} // namespace

TEST(ProgramPickLists, AListMadeOnTheResourcesTabSurvivesAKillAndTheNextStartKeepsIt) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("xclip");
  const std::string dir = kvtest::freshDir("programpicklists");
  const std::string steps = R"SH(
lists="$HOME/Documents/Korvane/configuration/korvane5/pickLists.txt"
picklists() {
  click 404 13
  # The Resources page's header, where the Map tab's side bar is.
  waitfor 'shot "$D/p.png"; [ "$(pixel "$D/p.png" 150 25)" = "238 232 236" ]'
  click 60 109
  # The section opened: its first row, "Create new pick list", where the
  # next section's red band was.
  waitfor 'shot "$D/p.png"; [ "$(pixel "$D/p.png" 100 126 | cut -d" " -f2)" -gt 200 ]'
}
step start
start
waitfor menuup
xdotool mousemove --window "$wid" 800 600
step a new list on the Resources tab
picklists
click 221 126
# The list page: its title box holds "new list".
waitfor '[ "$(darkin 296 42 60 10)" -gt 5 ]'
click 464 47
key ctrl+a
xdotool type --delay 60 "Coed"
step a value with Welsh letters, edited in the item box
click 688 88
waitfor '[ "$(darkin 294 106 40 12)" -gt 20 ]'
click 464 88
key ctrl+a
# The letters outside ASCII come through the clipboard: xdotool types such a
# letter by remapping a spare key, which a loaded machine can lose.
printf 'Derw ŵŷ' | xclip -selection clipboard
key ctrl+v
step written shortly after the edit, with no exit
waitfor 'grep -q "Derw" "$lists" 2>/dev/null && grep -aq "ŵŷ" "$lists"'
killnow
cp "$lists" "$D/killed.txt"
step the next start reads it back: a second list joins it
start
waitfor menuup
xdotool mousemove --window "$wid" 800 600
picklists
click 221 126
waitfor '[ "$(darkin 296 42 60 10)" -gt 5 ]'
click 464 47
key ctrl+a
xdotool type --delay 60 "Afon"
click 688 88
waitfor 'grep -q "Afon" "$lists" 2>/dev/null'
killnow
cp "$lists" "$D/second.txt"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(pickListsAsPython(dir + "killed.txt"), "pick list:Coed|0=Derw ŵŷ\n");
  EXPECT_NE(kvtest::runTool({"file", "-i", dir + "killed.txt"}).out.find("charset=utf-8"),
            std::string::npos);
  // The lists are kept in collation order.
  EXPECT_EQ(pickListsAsPython(dir + "second.txt"),
            "pick list:Afon|0=new\npick list:Coed|0=Derw ŵŷ\n");
}

TEST(ProgramPickLists, AHeadlessRunLeavesTheFileAsItWas) {
  KV_NEED_TOOL("sha256sum");
  const std::string dir = kvtest::freshDir("programpicklists-headless");
  const std::string config = dir + kPickConfig;
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  // Line ends and an order that a rewrite would change.
  const std::string lists = config + "pickLists.txt";
  ASSERT_TRUE(kvtest::writeFile(lists, "[pick list:Zeta]\nauto=yes\n0=b\n1=a\n\n"
                                       "[pick list:Alpha]\n0=ŵ\n"));
  const std::string before = pickListsSha(lists);
  ASSERT_TRUE(kvtest::writeFile(dir + "work/run.script",
                                "command=goto\nx=400000\ny=500000\nscale=25000\n"
                                "command=save screen\nfilename=" +
                                    dir + "work/out.png\nwidth=200\nheight=100\n"));
  const kvprog::HeadlessResult h = kvprog::runHeadless(dir, dir + "work/run.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  ASSERT_TRUE(fs::exists(dir + "work/out.png"));
  EXPECT_EQ(pickListsSha(lists), before);
}
