// Group labels in the program that scripts/run starts: polygons of the live
// layer that share a caption are labelled once, with lines from the label to
// each other member, once the live layer's label style draws circles.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const labelsHelpers = R"SH(
rest() { xdotool mousemove --window "$wid" $(($1-8)) $(($2-3)); settle
         xdotool mousemove --window "$wid" "$1" "$2"; }
# A triangle from (X, Y) with the caption TEXT typed into its new-object panel.
captioned() {
  click $1 $2; click $(($1+150)) $(($2+50)); click $(($1+50)) $(($2+140))
  click $(($1+50)) $(($2+140)) 3
  waitfor editpanel
  click 135 115
  typetext "$3"
  settle
  # The caption box shows the text once the typing has been handled; when the
  # click came before the box could take the keys, it is made again.
  waitfor "[ \"\$(darkin 10 90 150 12)\" -gt 20 ] || { click 135 115; typetext '$3'; settle; false; }"
  click 47 44
  waitfor '! editpanel'
}
)SH";

// Runs the session STEPS in the program started afresh with the polygon tool
// chosen, its files in a fresh folder NAME.
void runPolygonSession(const std::string& name, const std::string& steps) {
  const std::string dir = kvtest::freshDir(name);
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, std::string(labelsHelpers) + R"SH(
start
waitfor menuup
key Escape
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
)SH" + steps);
  ASSERT_TRUE(r.ok) << r.report;
}

} // namespace

TEST(ProgramLabels, PolygonsSharingACaptionGetOneGroupLabelWithLinesToTheOthers) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  runPolygonSession("program-labels", R"SH(
step two triangles captioned Hill
captioned 400 200 Hill
captioned 800 500 Hill
# Between the two: nothing drawn while labels follow each object's style.
waitfor '[ "$(darkin 300 40 960 960)" -gt 300 ]'
shot "$D/plain.png"
[ "$(darkin 647 393 40 40)" -eq 0 ] || { step "a line between them before"; exit 1; }
step the label style: a circle for polygons
click 100 399
tabs() { [ "$(rootdark 300 98 360 14)" -gt 40 ]; }
# The row opens the live layer's editor once the pointer rests on it: rest
# and click again until it shows, as long as a loaded machine needs.
waitfor 'tabs || { rest 230 74; click 230 74; end=$((SECONDS+10)); until tabs || [ $SECONDS -ge $end ]; do sleep 0.2; done; tabs; }'
click 355 105
# The label style list opens below its box.
waitfor '[ "$(rootdark 505 178 200 16)" -gt 20 ] || { click 718 151; sleep 1; false; }'
click 555 187
step closed: one label, a line to the other triangle
click 918 78
waitfor '! tabs'
waitfor '[ "$(darkin 647 393 40 40)" -gt 5 ]'
shot "$D/grouped.png"
quit
if grep -q "Sanitizer" "$D/out.txt"; then step "sanitizer report"; exit 1; fi
)SH");
}

// A caption typed into the new-object panel is drawn as soon as the object
// is confirmed, dashes and Welsh letters included, not at some later redraw.
TEST(ProgramLabels, ACaptionTypedForANewObjectIsDrawnWhenItIsConfirmed) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  runPolygonSession("program-caption", R"SH(
step a triangle captioned with a dash and a Welsh letter
captioned 800 500 "Xy–Zz ŵ"
step its caption drawn inside it, clear of its edges
waitfor '[ "$(darkin 840 563 70 14)" -gt 10 ]'
shot "$D/captioned.png"
quit
)SH");
}

// A caption typed and the new object finished at once by a right click on
// the map, the next object begun straight after: the first keeps its
// caption, drawn inside it.
TEST(ProgramLabels, ACaptionTypedThenFinishedOnTheMapIsKept) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  runPolygonSession("program-caption-map", R"SH(
step a triangle, its caption begun in its panel
click 800 500; click 950 550; click 850 640
click 850 640 3
waitfor editpanel
click 135 115
typetext X
settle
waitfor "[ \"\$(darkin 10 90 150 12)\" -gt 5 ] || { click 135 115; typetext X; settle; false; }"
step the rest typed, a right click on the map to finish, the next triangle begun
# One call after another, with no wait for the program between them.
command xdotool type --delay 20 "y–Zz ŵ"
command xdotool mousemove --window "$wid" 1100 300 click 3 mousemove --window "$wid" 400 200 click 1
settle
click 550 250; click 450 340
click 450 340 3
confirmnew
step the first triangle shows its caption inside it
waitfor '[ "$(darkin 840 563 70 14)" -gt 10 ]'
shot "$D/captioned.png"
quit
)SH");
}
