// The Resources tab in the assembled program: its pick-list section makes a
// list, takes items typed and pasted from the desktop's clipboard, exports
// it and imports the file back; its data section opens a dBase file through
// "Choose database". Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const resourcesHelpers = R"SH(
rclick() { xdotool mousemove "$1" "$2" mousedown 1 mouseup 1; }
# A section's caption band in the page's colour (red 80, green 20, blue 62)
# starts at row Y of the side bar.
header() { [ "$(pixel_at 200 "$1")" = "80 20 62" ]; }
# A side-menu row at Y: the pointer rests on it, then clicks.
row() { xdotool mousemove --window "$wid" 190 $(($1-6)); settle; click 200 "$1"; }
)SH";

} // namespace

// A list is made, named, given two typed items and two pasted from the
// desktop's clipboard, exported, and the file imported back as a second list
// named with " (1)". The export is UTF-8 lines; the lists file holds both.
TEST(XvfbResources, PickListsAreMadeExportedAndImportedBack) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("xclip");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programresources");
  fs::create_directories(dir + "work");
  const std::string steps = std::string(resourcesHelpers) + R"SH(
step start
start
waitfor menuup
step the Resources tab, its pick-list section
click 405 13
waitfor 'header 101'
click 100 109
waitfor '[ "$(pixel_at 200 126)" != "$(pixel_at 200 600)" ]'
step create new pick list
row 126
waitfor '[ "$(pixel_at 466 47)" = "255 255 255" ]'
step the title
click 466 47
key ctrl+a
typetext "Afonydd"
step two items typed
# The letter outside ASCII comes through the clipboard: xdotool types such a
# letter by remapping a spare key, which a loaded machine can lose.
printf 'Tees\nDŵr\n' | xclip -selection clipboard
click 688 87
typetext "Wear"
click 688 87
typetext "[Eden]"
step two items pasted
# The list shows them once the program has read the clipboard.
shot "$D/typed.png"
click 688 183
waitfor 'shot "$D/list.png" && [ "$(compare -metric AE "$D/typed.png" "$D/list.png" null: 2>&1)" != 0 ]'
step export
row 180
f=$(win '"txt" file'); [ -n "$f" ]
name '"txt" file' rivers
waitfor '[ -n "$(find "$HOME" "$D/work" -name "rivers*" 2>/dev/null)" ]'
step import the file back
row 198
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor "! xdotool search --onlyvisible --name '^Choose file' >/dev/null"
waitfor 'grep -q "list:Afonydd (1)" "$(find "$HOME" -name pickLists.txt | head -1)" 2>/dev/null'
shot "$D/imported.png"
quit
step a second run reads the lists file
start
waitfor menuup
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  std::string exported;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind("rivers", 0) == 0) exported = e.path().string();
  ASSERT_FALSE(exported.empty());
  const kvtest::ToolResult py = kvtest::runTool(
      {"python3", "-c",
       "import sys; print('|'.join(open(sys.argv[1], encoding='utf-8').read().splitlines()))",
       exported});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  EXPECT_EQ(py.out, "[Afonydd]|Wear|Tees|Dŵr|\\[Eden]\n");
  std::string lists;
  for (const auto& e : fs::recursive_directory_iterator(dir + "home"))
    if (e.path().filename() == "pickLists.txt") lists = kvtest::readFile(e.path().string());
  EXPECT_NE(lists.find("[pick list:Afonydd]"), std::string::npos) << lists;
  EXPECT_NE(lists.find("[pick list:Afonydd (1)]"), std::string::npos) << lists;
}
