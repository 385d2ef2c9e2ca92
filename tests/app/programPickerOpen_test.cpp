// The program's file picker in the assembled program: a double-click on a
// file of its list opens it, with no OK, as a desktop's file dialogs do (it
// only filled the name box). The project opened is the one the recent-files
// store then names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(XvfbProgramPickerOpen, ADoubleClickOnAFileOpensIt) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  const std::string dir = kvtest::freshDir("programpickeropen");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini",
                                "[page]\npaper width=210.000000\npaper height=297.000000\n"));
  for (const char* name : {"first", "second"}) {
    ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load template\nfilename=" + dir +
                                                           "page.ini\ncommand=save project\n"
                                                           "filename=" +
                                                           work + name + ".geo\n"));
    const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
    ASSERT_EQ(made.exitCode, 0) << made.out;
  }
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
recent="$HOME/Documents/Korvane/configuration/korvane5/korvane5-recent.ini"
rm -f "$recent"
step start
start
waitfor menuup
step the picker of "Open an existing project"
f=""
for n in 1 2 3 4 5 6; do
  hovermenu 250 76 300 70 100 14
  click 330 77
  f=$(winmaybe '^Choose file of type "geo"$' 10) && break
done
[ -n "$f" ]
step a double-click on the second row, second.geo
openDraws=$(grep -c "layers end" "$log" || true)
xdotool mousemove --window "$f" 300 107 click --repeat 2 --delay 80 1
waitfor "! xdotool search --onlyvisible --name '^Choose file of type' >/dev/null"
waitfor "[ \$(grep -c 'layers end' \"\$log\") -gt $openDraws ]"
waitfor 'grep -q "^/.*/second.geo=" "$recent" 2>/dev/null'
shot "$D/opened.png"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
}
