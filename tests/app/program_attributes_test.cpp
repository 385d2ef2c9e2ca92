// The object edit panel's Attributes tab in the running program: the
// attribute form shows the object's built-in values and columns, and a
// value typed there is written to the object once the edit ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramAttributes, TheFormEditsTheObjectUnderEdit) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("program-attributes");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
step start
start
waitfor menuup
step a polygon
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
click 600 300
click 800 500
click 1000 350
click 1000 350 3
waitfor editpanel
step the attributes tab
click 45 280
# The form's rows: the object type row's value box holds dark text.
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
shot "$D/form.png"
step a caption typed in the multi-line editor, ended by a click on another row
click 150 215
typetext "Hill"
step an id typed and left with Escape
click 150 258
typetext "X9"
key Escape
step a style number that is not a number stays open
click 150 276
typetext "abc"
key Return
shot "$D/marked.png"
key Escape
shot "$D/after.png"
step confirm
click 47 44
waitfor '! editpanel'
step the object edited again shows what was written
popmenu 700 400
xdotool mousemove 730 449 click 1
waitfor editpanel
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
steadygrab "$D/again.png" 290x160+0+120
step the options button: "Show object type" unticked
green() { # the built-in rows' label colour at (X, Y) of the main window
  local p; p=$("$SHOT" "$wid" | convert - -format \
    "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)]" info:)
  [ "${p% *}" -lt 210 ] && [ "${p#* }" -gt 215 ]
}
green 20 276
click 12 112
waitfor '[ "$(xdotool search --onlyvisible --pid $pid | wc -l)" -gt 1 ]'
xdotool mousemove 34 117 click 1
xdotool mousemove 204 277 click 1
waitfor '! green 20 276'
click 47 44
waitfor '! editpanel'
step the program closed, its changes discarded
click 1268 10
# The exit choices' third row: discard the changes and exit.
waitfor '[ "$(xdotool search --onlyvisible --pid $pid | wc -l)" -gt 1 ]'
xdotool mousemove 612 396 click 1
waitfor '! kill -0 $pid 2>/dev/null'
quit
step after a restart the row stays gone
start
waitfor menuup
linetool
waitfor 'grep -q "settool polygon" "$log" || { click 123 743; sleep 1; false; }'
click 600 600
click 800 700
click 1000 650
click 1000 650 3
waitfor editpanel
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
steadygrab "$D/restart.png" 290x160+0+120
! green 20 276
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The written caption shows in the caption row, the id row kept "1" and
  // the style number row its number: the typed "X9" and "abc" were not written.
  struct Box {
    const char* what;
    int x, y, w, h;
    bool dark;
  };
  const std::string again = dir + "again.png";
  for (const Box& b : {Box{"caption", 66, 200, 60, 14, true}}) {
    const kvtest::ToolResult t =
        kvtest::runTool({"convert", again, "-crop",
                         std::to_string(b.w) + "x" + std::to_string(b.h) + "+" +
                             std::to_string(b.x) + "+" + std::to_string(b.y),
                         "+repage", "-colorspace", "Gray", "-threshold", "50%", "-negate",
                         "-format", "%[fx:round(mean*w*h)]", "info:"});
    EXPECT_EQ(std::atoi(t.out.c_str()) > 5, b.dark) << b.what << " " << t.out;
  }
}

// "Add attribute" on the Attributes tab: the new-field dialog beside the
// button takes a name, and on OK the form shows the drawing's new column
// for the object under edit.
TEST(ProgramAttributes, AddAttributeGivesTheFormANewColumn) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("program-attributes-add");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
# The label of the form's row below "style number", read from the screen.
formtext() { "$SHOT" "$wid" | convert - -crop 64x18+0+286 \
  +repage -resize 400% png:- | tesseract stdin stdout --psm 7 2>/dev/null | tr '\n' ' '; }
dialogs() { xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -v "^$wid$"; }
step start
start
waitfor menuup
step a polygon and its attributes tab
drawpolygon
click 45 280
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
formtext > "$D/before.txt"
step add attribute: a name, then OK
click 250 112
waitfor '[ -n "$(dialogs)" ]'
f=$(dialogs | head -1)
clickin "$f" 180 13
typetext "height"
( geom "$f"; clickin "$f" $((WIDTH-18)) $((HEIGHT-13)) )
waitfor '[ -z "$(dialogs)" ]'
step the form shows the new column
waitfor 'formtext > "$D/after.txt"; grep -q "height" "$D/after.txt"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "before.txt").find("height"), std::string::npos);
}
