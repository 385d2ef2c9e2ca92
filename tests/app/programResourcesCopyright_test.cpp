// The Map tab's project panel edits the project's copyright text with the
// same editor as the Resources tab's default: a new project shows the
// default text from the settings file, "©" and typed lines join it, and
// "Save project as" writes the lines to the project file's section
// "copyright messages" (read by Python's configparser). Nothing is set by
// the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(ProgramResourcesCopyright, ProjectPanelEditsAndSavesTheCopyrightText) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programrescopy");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                "[preferences]\r\ncopyright messages=Crown copyright|Survey\r\n"));
  const std::string steps = R"SH(
export LANG=C LC_ALL=C
bright() { set -- $(pixel_at "$1" "$2"); [ "$1" -gt 200 ] && [ "$2" -gt 200 ] && [ "$3" -gt 200 ]; }
memoread() {
  shot "$D/panel.png"
  convert "$D/panel.png" -crop 250x60+8+240 +repage -resize 300% "$D/memo.png"
  tesseract "$D/memo.png" stdout 2>/dev/null | tr '\n' ' ' > "$D/memo.txt"
  grep -q "Survey" "$D/memo.txt"
}
step start with a new project
start
waitfor menuup
step the copyright page of the project panel
# The project section opens once the start menu has let go of the pointer.
waitfor 'bright 20 60 || { sideclick 100 42; false; }'
click 82 197
waitfor memoread
cp "$D/memo.txt" "$D/shown.txt"
step a line with the copyright sign
click 120 258
key End Return
typetext "Extra"
key Home
click 265 218
# The caret stands at the new line's start, over its first letter.
waitfor 'memoread && grep -q "xtra" "$D/memo.txt"'
step save the project as a file
hovermenu 250 94 295 140 140 14
entry 330 113
waitfor "xdotool search --onlyvisible --name '^Select or name new \"geo\" file\$' >/dev/null"
name '^Select or name new "geo" file$' mine
waitfor '[ -s "$D/work/mine.geo" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The new project showed the default text in the editor.
  const std::string shown = kvtest::readFile(dir + "shown.txt");
  EXPECT_NE(shown.find("Survey"), std::string::npos) << shown;
  const kvtest::ToolResult lines = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8')\n"
       "print('|'.join(c['copyright messages'].values()),end='')\n",
       dir + "work/mine.geo"});
  EXPECT_EQ(lines.exitCode, 0) << lines.err;
  EXPECT_EQ(lines.out, "Crown copyright|Survey|\xC2\xA9 Extra");
}
