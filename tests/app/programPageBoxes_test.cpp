// New boxes on the Page tab in the assembled program: a legend, a text box
// and a template added from the design menu land on the map beside the scale
// bar and the north point rather than on them; text typed on the canvas with
// a rich-text or a plain text box selected reaches the box, and the arrow keys
// then move the editor's caret, not the box; "Save project" on the menu takes "not saved" from
// the title bar; without a printer the print section's "Change or edit
// printer" says how to add one.
#include <filesystem>
#include <string>

#include "tests/app/pageDesign_session.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(XvfbPageBoxes, NewBoxesBesideTheOthersTypedTextAndTheSavedTitle) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programpageboxes");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  // A map box over the paper less 10 mm, a scale bar at its centre and a
  // north point above it: a box centred on the view meets the scale bar.
  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n" +
      pageDesignBox(1, 10, 10, 277, 190, "map",
                    "scale=25000\ncentre x=412000\ncentre y=301000\nspecify centre=yes\n"
                    "specify scale=yes\ncollar type=0\n") +
      pageDesignBox(2, 108, 95, 80, 20, "scale bar", "scale type=2\nmax=2000\nstep=1000\n") +
      pageDesignBox(3, 138, 60, 20, 20, "north", "north type=5\n") +
      pageDesignBox(4, 20, 150, 60, 15, "text", "text=Notes\n");
  ASSERT_TRUE(pageDesignMakeProject(dir, page));
  // A template of one plain panel, added as a box of its own.
  ASSERT_TRUE(kvtest::writeFile(dir + "strip.template",
                                "[page]\npaper width=60.000000\npaper height=30.000000\n\n" +
                                    pageDesignBox(1, 5, 5, 50, 20, "blank", "")));
  const std::string steps = std::string(kPageDesignHelpers) + R"SH(
# The title bar's white status text, read black on white.
title() {
  "$SHOT" "$wid" 1280x22+0+0 | convert ppm:- -colorspace Gray -threshold 92% -negate \
    -resize 300% png:- | tesseract - - --psm 7 2>/dev/null | tr '\n' ' '
}
# No print server answers: the machine has no printer.
export CUPS_SERVER="$D/no-cups.sock"
step start
start "$D/work/p.geo"
pagetab
step add a legend and a text box
submenu 136 330 227 'page command 4 10'
n=$(grep -c 'page box placed' "$log")
submenu 136 330 191 'page command 4 4'
waitfor "[ \$(grep -c 'page box placed' \"\$log\") -gt $n ]"
shot "$D/added.png"
step the unsaved work in the title
step "title: $(title)"
waitfor 'title | grep -qiE "not ?saved"'
step type on the canvas into the selected text box
read -r L T <<< "$(grep 'page box placed' "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-1), $NF}')"
read -r X Y <<< "$(pg $(python3 -c "print($L + 10, $T + 5)"))"
click $X $Y
waitfor "grep 'page tabs' \"\$log\" | tail -1 | grep -q Text@"
typetext 'Fen Walk'
waitfor "grep -q 'page typed into rich text' \"\$log\""
step the arrow keys move the caret of the editor, not the box
key Left Left Left Left
typetext 'X'
shot "$D/typed.png"
echo "$L $T" > "$D/rtfplace.txt"
step type on the canvas into the selected plain text box
read -r X Y <<< "$(pg 40 157)"
click $X $Y
waitfor "grep 'page tabs' \"\$log\" | tail -1 | grep -q Text@"
typetext ' Lane'
waitfor "grep -q 'page typed into text' \"\$log\""
key Left Left Left Left
typetext 'Y'
waitfor "grep -q 'text typed Notes YLane' \"\$log\""
step again from the Panel tab, the text page made
opentab Panel
click $X $Y
waitfor "grep 'page tabs' \"\$log\" | tail -1 | grep -q Text@"
typetext '!?'
waitfor "grep -q 'text typed Notes YLane!?' \"\$log\""
shot "$D/plaintyped.png"
step add the template as a box
n=$(grep -c 'page box placed' "$log")
submenu 136 330 290 'page command 4 1\b'
f=$(picker)
geom "$f"
clickin "$f" $((WIDTH-183)) $((HEIGHT-43))
typetext "$D/strip.template"
pickok "$f"
waitfor "[ \$(grep -c 'page box placed' \"\$log\") -gt $n ]"
shot "$D/template.png"
step Save project on the menu
click 240 82
waitfor '! title | grep -qiE "not ?saved"'
shot "$D/saved.png"
cp "$D/work/p.geo" "$D/work/saved.geo"
step the Print section without a printer
click 100 658
waitfor sidestill
shot "$D/print.png"
step Change or edit printer says how to add one
click 59 181
waitfor '[ $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l) -gt 1 ]'
dlg=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$wid" | tail -1)
rootgrab "$D/noprinter.png"
tr -d '\r' < "$log" | grep -o 'No printer is set up.*' | head -1 > "$D/noprinter.txt"
key Return
waitfor '[ $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l) -le 1 ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  // The screenshots are kept beside the build for a look.
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programPageBoxes/";
  std::filesystem::create_directories(keep);
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".png")
      std::filesystem::copy_file(e.path(), keep + e.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  // The saved page: every box on the paper where configparser reads it; the
  // new ones (a legend, a rich-text box and the template's box, saved with
  // an empty type) inside the map and meeting no other box but the map and
  // their own; the typed words in the text boxes, the arrow keys having
  // moved the caret and neither box.
  const char* const check = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
boxes = {c[s]["id"]: c[s] for s in c.sections() if s.startswith("furniture-")}
def place(b):
    l, t = float(b["left mm"]), float(b["top mm"])
    p = boxes.get(b["parent"])
    while p is not None:
        l += float(p["left mm"]); t += float(p["top mm"])
        p = boxes.get(p["parent"])
    return l, t, float(b["width mm"]), float(b["height mm"])
def meets(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]
def of(b):
    return boxes.get(b["parent"])
top = {i: b for i, b in boxes.items() if of(b) is None or of(b)["type"] == "map"}
rects = {b["type"] or "template": place(b) for b in top.values()}
m = rects["map"]
for t in ("legend", "rtf", "template"):
    r = rects[t]
    inside = r[0] >= m[0] and r[1] >= m[1] and r[0] + r[2] <= m[0] + m[2] and r[1] + r[3] <= m[1] + m[3]
    hit = [o for o in rects if o not in (t, "map") and meets(r, rects[o])]
    print(t, "inside" if inside else "outside", "meets", ",".join(sorted(hit)) or "none")
rtf = [b for b in boxes.values() if b["type"] == "rtf"][0]
print("typed", "Fen XWalk" in bytes.fromhex(rtf["data"]).decode("latin-1"))
placed = [float(v) for v in open(sys.argv[2]).read().split()]
print("rich text box", "kept" if rects["rtf"][:2] == tuple(placed) else "moved %s" % (rects["rtf"][:2],))
text = [b for b in boxes.values() if b["type"] == "text"][0]
print("plain", text["text"], rects["text"][:2])
)PY";
  // Without a printer, "Change or edit printer" says how to add one.
  EXPECT_EQ(
      kvtest::readFile(dir + "noprinter.txt").rfind("No printer is set up: add a print queue", 0),
      0u)
      << kvtest::readFile(dir + "noprinter.txt");
  const kvtest::ToolResult box =
      kvtest::runTool({"python3", "-c", check, work + "saved.geo", dir + "rtfplace.txt"});
  EXPECT_EQ(box.out, "legend inside meets none\nrtf inside meets none\ntemplate inside meets none\n"
                     "typed True\nrich text box kept\nplain Notes YLane!? (20.0, 150.0)\n")
      << box.err << kvtest::readFile(work + "saved.geo");
}
