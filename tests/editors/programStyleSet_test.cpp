// The style set editor in the running program: the Styles section's "Edit
// the project style set" opens it beside the map on the set's first polygon
// style, a fill chosen in its style editor shows its tab at once, and
// "Refresh map" redraws the map with it. Driven by a user's input on a real
// X server; the program binds everything itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const styleSetSessionHelpers = R"SH(
entry() { xdotool mousemove --window "$wid" $(($1-10)) $(($2-6)); sleep 0.2; click "$1" "$2"; }
)SH";

} // namespace

// A style set of two polygon styles and a line style, as a ".styles" file.
static void writeStyleSetFixture(const std::string& file) {
  korvane::TmicroStyle set("");
  korvane::TmicroLibrary& lib = set.library();
  const struct {
    int32_t type;
    const char* name;
    int32_t number, colour;
  } styles[] = {{korvane::o_polyGon, "Woods", 1, 0x30A030},
                {korvane::o_polyGon, "Fields", 2, 0x80E0E0},
                {korvane::o_line, "Track", 1, 0x2050A0}};
  for (const auto& k : styles) {
    korvane::TmicroLibraryItem* s = lib.getItem(lib.add(k.type));
    s->name = k.name;
    s->UserStyleNum = k.number;
    if (k.type == korvane::o_polyGon) {
      s->setvalue(korvane::fill_type, korvane::f_solid);
      s->setvalue(korvane::fill_colour, k.colour);
    } else {
      s->setvalue(korvane::line_colour, k.colour);
    }
  }
  ASSERT_TRUE(lib.savetofile(file)) << lib.err();
}

// The Styles section imports the fixture set and opens its editor.
static const char* const styleSetOpenSteps = R"SH(
step start
start
waitfor menuup
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ]'
step import the style set
importset
waitfor "win '^Choose file'"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
step edit the project style set
# The row is enabled once the project has its own style set.
waitfor '[ "$(rootdark 150 100 130 14)" -gt 60 ]'
click 230 107
waitfor '[ "$(rootdark 300 30 760 16)" -gt 2000 ]'
sleep 1
)SH";

TEST(XvfbEditors, StyleSetEditorOpensFromTheStylesSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-styleset");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeStyleSetFixture(work + "set.styles");
  const std::string steps = std::string(styleSetSessionHelpers) + styleSetOpenSteps + R"SH(
# The editor drawn on the first polygon style, its name in the name box.
waitfor '[ "$(rootdark 690 96 120 16)" -gt 20 ]'
steadygrab "$D/opened.png" 320x580+600+90
step cross hatch
click 815 188
waitfor '[ "$(rootdark 610 312 200 14)" -gt 20 ]'
click 660 319
waitfor '[ "$(boxdiff "$D/opened.png" 230x120+615+542 10)" -gt 500 ] && [ "$(boxdiff "$D/opened.png" 300x20+600+144 10)" -gt 50 ]'
steadygrab "$D/hatched.png" 300x420+600+144
step close, then export the set
click 1037 38
waitfor '[ "$(rootdark 300 30 760 16)" -lt 200 ]'
click 230 143
name '^Select or name new' mine
waitfor '[ -s "$D/work/mine.styles" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  auto crop = [&](const std::string& picture, const std::string& box, const std::string& out) {
    kvtest::runTool({"convert", dir + picture, "-crop", box, "+repage", dir + out});
    return dir + out;
  };
  // The editor opened on the first polygon style: its name in the name box.
  const kvtest::ToolResult name = kvtest::runTool(
      {"convert", crop("opened.png", "120x16+690+96", "name.png"), "-colorspace", "Gray",
       "-threshold", "50%", "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
  EXPECT_GT(std::atol(name.out.c_str()), 20) << name.out;
  // The hatch tab joined the row at once, and the preview is hatched.
  const long tabs = kvtest::differingPixels(crop("opened.png", "300x20+600+144", "t0.png"),
                                            crop("hatched.png", "300x20+600+144", "t1.png"), 10);
  EXPECT_GT(tabs, 50);
  const long preview =
      kvtest::differingPixels(crop("opened.png", "230x120+615+542", "p0.png"),
                              crop("hatched.png", "230x120+615+542", "p1.png"), 10);
  EXPECT_GT(preview, 500);
  // The project's style set holds the choice.
  korvane::TmicroStyle back("");
  ASSERT_TRUE(back.library().loadfromfile(work + "mine.styles")) << back.library().err();
  korvane::TmicroLibrary& lib = back.library();
  const int32_t at = lib.find("Woods", korvane::o_polyGon);
  ASSERT_GE(at, 0);
  EXPECT_EQ(lib.getItem(at)->getvalue(korvane::fill_type), korvane::f_crosshatch);
  EXPECT_EQ(lib.getItem(lib.find("Fields", korvane::o_polyGon))->getvalue(korvane::fill_type),
            korvane::f_solid);
}

// The pages driven through their own controls in the running program: the
// fill page's opacity and edge band sliders and its "graded" box, the border
// page's line type list and width slider; each change is read back from the
// exported set.
TEST(XvfbEditors, StylePagesAreDrivenThroughTheirControls) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-pages");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeStyleSetFixture(work + "set.styles");
  const std::string steps = std::string(styleSetSessionHelpers) + styleSetOpenSteps + R"SH(
step fill page: opacity, edge band, graded
click 980 225; sleep 0.5
click 700 275; sleep 0.5
click 838 291; sleep 0.5
rootgrab "$D/fill.png"
step border page: dashed, wider, with a background line
click 651 155
waitfor '[ "$(rootdark 610 205 80 12)" -gt 15 ]'
click 800 189
waitfor '[ "$(rootdark 610 234 200 12)" -gt 20 ]'
click 700 239; sleep 0.5
click 750 215; sleep 0.5
click 612 271; sleep 0.5
rootgrab "$D/border.png"
step close, then export the set
click 1037 38
waitfor '[ "$(rootdark 300 30 760 16)" -lt 200 ]'
click 230 143
name '^Select or name new' mine
waitfor '[ -s "$D/work/mine.styles" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  korvane::TmicroStyle back("");
  ASSERT_TRUE(back.library().loadfromfile(work + "mine.styles")) << back.library().err();
  const int32_t at = back.library().find("Woods", korvane::o_polyGon);
  ASSERT_GE(at, 0);
  korvane::TmicroLibraryItem& w = *back.library().getItem(at);
  EXPECT_GT(w.getvalue(korvane::fill_opacity), 80);
  EXPECT_LE(w.getvalue(korvane::fill_opacity), 100);
  EXPECT_GT(w.getvalue(korvane::fill_edgewidth), 500);
  EXPECT_EQ(w.getvalue(korvane::fill_edgegraded), 1);
  EXPECT_EQ(w.getvalue(korvane::line_type), korvane::l_Dashed);
  EXPECT_GT(w.getvalue(korvane::line_width), 100);
  EXPECT_EQ(w.getvalue(korvane::line_withback), 1);
  // The other polygon style is as it was.
  korvane::TmicroLibraryItem& f =
      *back.library().getItem(back.library().find("Fields", korvane::o_polyGon));
  EXPECT_EQ(f.getvalue(korvane::fill_edgegraded), back.defaultValue(korvane::fill_edgegraded));
  EXPECT_EQ(f.getvalue(korvane::line_type), back.defaultValue(korvane::line_type));
}

// A polygon drawn with the set's first polygon style is hatched on the map
// once that style's fill becomes a cross hatch in the editor and the map is
// refreshed.
TEST(XvfbEditors, RefreshMapRedrawsThePolygonsOfAnEditedStyle) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-refresh");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeStyleSetFixture(work + "set.styles");
  const std::string steps = std::string(styleSetSessionHelpers) + R"SH(
# Near-black pixels of a box of the screen (the hatch lines, not the fill).
blackin() {
  "$SHOT" root | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 25% -negate -format "%[fx:round(mean*w*h)]" info:
}
step start
start
waitfor menuup
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ]'
step import the style set
importset
waitfor "win '^Choose file'"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
waitfor '[ "$(rootdark 150 100 130 14)" -gt 60 ]'
step the first polygon style for the palette
click 100 294; sleep 0.5
step a polygon
click 123 743
waitfor 'grep -q "settool polygon" "$log"'
click 600 300; click 800 500; click 1000 350; click 1000 350 3
confirmnew
waitfor 'shot "$D/m.png" && [ "$(pixel "$D/m.png" 800 380)" != "255 255 255" ]'
blackin 760 350 80 60 > "$D/black0.txt"
rootgrab "$D/solid.png"
step open the editor, cross hatch, refresh
key F2
waitfor '[ "$(rootdark 150 100 130 14)" -gt 60 ]'
click 230 107
waitfor '[ "$(rootdark 300 30 760 16)" -gt 2000 ]'
sleep 1
click 815 188
waitfor '[ "$(rootdark 610 312 200 14)" -gt 20 ]'
click 660 319; sleep 0.5
click 1009 57; sleep 1
step close the editor
click 1037 38
waitfor '[ "$(blackin 760 350 80 60)" -gt $(( $(cat "$D/black0.txt") + 200 )) ]'
rootgrab "$D/hatched.png"
blackin 760 350 80 60 > "$D/black1.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const long before = std::atol(kvtest::readFile(dir + "black0.txt").c_str());
  const long after = std::atol(kvtest::readFile(dir + "black1.txt").c_str());
  EXPECT_GT(after, before + 200) << before << " " << after;
}

// A new project replaces the project style set: the editor of the old set
// is let go (leaving the Styles section frees it), and the program goes on
// with the new project, whose own set (a copy of the system set) is offered
// for editing.
TEST(XvfbEditors, ANewProjectLetsTheOldSetsEditorGo) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-newproject");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeStyleSetFixture(work + "set.styles");
  const std::string steps = std::string(styleSetSessionHelpers) + styleSetOpenSteps + R"SH(
step a new blank project
click 100 42
waitfor '[ "$(rootdark 300 30 760 16)" -lt 200 ]'
entry 230 58
waitfor '[ "$(rootdark 290 50 100 14)" -gt 20 ]'
click 322 60
sleep 2
step the Styles section again
key F2
waitfor '[ "$(rootdark 150 95 140 14)" -gt 20 ] && sidestill'
kill -0 "$pid"
rootgrab "$D/after.png"
# "Edit the project style set" is enabled for the new project's set: black
# ink on the row.
rowink() { "$SHOT" root | convert - -crop 130x14+150+100 +repage -colorspace Gray -threshold 25% -negate -format "%[fx:round(mean*w*h)]" info:; }
waitfor '[ "$(rowink)" -gt 60 ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}

// The live layer's style set is edited in place and held read-only in
// memory, so closing its editor is what writes the edit to its file.
TEST(XvfbEditors, ClosingTheLiveLayersSetEditorSavesItsStyleFile) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-livefile");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeStyleSetFixture(work + "set.styles");
  const std::string before = kvtest::readFile(work + "set.styles");
  const std::string steps = std::string(styleSetSessionHelpers) + styleSetOpenSteps + R"SH(
step close the project set editor
click 1037 38
waitfor '[ "$(rootdark 300 30 760 16)" -lt 200 ]'
step the live layer takes the same file
sha256sum < "$D/work/set.styles" > "$D/sum0"
click 230 161
waitfor "win '^Choose file'"
f=$(win '^Choose file'); geom "$f"
pickfile "$f" 300 89
waitfor '! xdotool search --onlyvisible --name "^Choose file" >/dev/null'
rootgrab "$D/livefile.png"
step edit the live layer style set
waitfor '[ "$(rootdark 150 172 130 14)" -gt 60 ]'
click 230 179
waitfor '[ "$(rootdark 300 30 760 16)" -gt 2000 ]'
sleep 1
rootgrab "$D/liveeditor.png"
click 815 188
waitfor '[ "$(rootdark 610 312 200 14)" -gt 20 ]'
click 660 319; sleep 0.5
[ "$(sha256sum < "$D/work/set.styles")" = "$(cat "$D/sum0")" ]
step close it
click 1037 38
waitfor '[ "$(sha256sum < "$D/work/set.styles")" != "$(cat "$D/sum0")" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  korvane::TmicroStyle back("");
  ASSERT_TRUE(back.library().loadfromfile(work + "set.styles")) << back.library().err();
  korvane::TmicroLibrary& lib = back.library();
  const int32_t woods = lib.find("Woods", korvane::o_polyGon);
  ASSERT_GE(woods, 0);
  EXPECT_EQ(lib.getItem(woods)->getvalue(korvane::fill_type), korvane::f_crosshatch);
  EXPECT_EQ(lib.getItem(lib.find("Fields", korvane::o_polyGon))->getvalue(korvane::fill_type),
            korvane::f_solid);
  EXPECT_GE(lib.find("Track", korvane::o_line), 0);
  EXPECT_NE(kvtest::readFile(work + "set.styles"), before);
}

// The "Style numbers" tab renumbers the polygon styles from a typed first
// number; the exported set holds the new numbers.
TEST(XvfbEditors, TheStyleNumbersTabRenumbersTheStyles) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-numbers");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeStyleSetFixture(work + "set.styles");
  const std::string steps = std::string(styleSetSessionHelpers) + styleSetOpenSteps + R"SH(
step the Style numbers tab
click 728 80
waitfor '[ "$(rootdark 612 154 220 14)" -gt 40 ]'
rootgrab "$D/numbers.png"
step numbered from 10
click 819 190
key End BackSpace BackSpace BackSpace
typetext 10
sleep 0.5
click 720 162
sleep 0.5
rootgrab "$D/renumbered.png"
step close, then export the set
click 1037 38
waitfor '[ "$(rootdark 300 30 760 16)" -lt 200 ]'
click 230 143
name '^Select or name new' mine
waitfor '[ -s "$D/work/mine.styles" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  korvane::TmicroStyle back("");
  ASSERT_TRUE(back.library().loadfromfile(work + "mine.styles")) << back.library().err();
  korvane::TmicroLibrary& lib = back.library();
  ASSERT_GE(lib.find("Woods", korvane::o_polyGon), 0);
  EXPECT_EQ(lib.getItem(lib.find("Woods", korvane::o_polyGon))->UserStyleNum, 10);
  EXPECT_EQ(lib.getItem(lib.find("Fields", korvane::o_polyGon))->UserStyleNum, 11);
  EXPECT_EQ(lib.getItem(lib.find("Track", korvane::o_line))->UserStyleNum, 1);
}

// "Save as the system style set" asks first, then writes "styles.ini", and
// the exit leaves that file as saved.
TEST(XvfbEditors, SaveAsTheSystemStyleSetAsksThenWritesStylesIni) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programeditors-system");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeStyleSetFixture(work + "set.styles");
  const std::string steps = std::string(styleSetSessionHelpers) + styleSetOpenSteps + R"SH(
popup() { xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -vx "$wid" |
          while read -r w; do geom "$w"; [ "$WIDTH" -lt 1000 ] && echo "$w"; done | head -1; }
conf="$HOME/Documents/Korvane/configuration/korvane5"
step save as the system style set
rootgrab "$D/before.png"
if [ -f "$conf/styles.ini" ]; then cp "$conf/styles.ini" "$D/old.ini"; fi
click 400 641
waitfor '[ -n "$(popup)" ]'
rootgrab "$D/question.png"
if [ -f "$D/old.ini" ]; then cmp -s "$conf/styles.ini" "$D/old.ini"; else [ ! -f "$conf/styles.ini" ]; fi
q=$(popup); geom "$q"
# "Yes" at the question's lower right, pressed until the file is written.
waitfor 'clickin "$q" $((WIDTH-24)) $((HEIGHT-12)); sleep 0.2; grep -q Woods "$conf/styles.ini" 2>/dev/null'
cp "$conf/styles.ini" "$D/saved.ini"
quit
cp "$conf/styles.ini" "$D/after.ini"
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The exit wrote nothing older over it.
  EXPECT_EQ(kvtest::readFile(dir + "after.ini"), kvtest::readFile(dir + "saved.ini"));
  korvane::TmicroStyle source(""), back("");
  ASSERT_TRUE(source.library().loadfromfile(work + "set.styles"));
  ASSERT_TRUE(back.library().loadfromfile(dir + "saved.ini")) << back.library().err();
  for (const char* name : {"Woods", "Fields"}) {
    SCOPED_TRACE(name);
    const int32_t a = source.library().find(name, korvane::o_polyGon);
    const int32_t b = back.library().find(name, korvane::o_polyGon);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The project set is a copy of the imported file, so names, numbers
    // and properties agree with it.
    EXPECT_EQ(back.library().getItem(b)->UserStyleNum, source.library().getItem(a)->UserStyleNum);
    EXPECT_EQ(back.library().getItem(b)->getvalue(korvane::fill_colour),
              source.library().getItem(a)->getvalue(korvane::fill_colour));
  }
  EXPECT_GE(back.library().find("Track", korvane::o_line), 0);
  const kvtest::ToolResult py = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(strict=False,interpolation=None)\n"
       "c.read(sys.argv[1],encoding='utf-8')\nprint(len(c.sections())>0)",
       dir + "saved.ini"});
  EXPECT_EQ(py.out, "True\n") << py.err;
}

// The list's commands in the running program: "Duplicate" copies the picked
// style right after it, and "Add style" appends a new one.
TEST(XvfbEditors, TheStyleListDuplicatesAndAddsStyles) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programeditors-listcommands");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  writeStyleSetFixture(work + "set.styles");
  const std::string steps = std::string(styleSetSessionHelpers) + styleSetOpenSteps + R"SH(
step duplicate the first polygon style, then add one
click 482 611
sleep 0.5
click 330 585
sleep 0.5
rootgrab "$D/commands.png"
step close, then export the set
click 1037 38
waitfor '[ "$(rootdark 300 30 760 16)" -lt 200 ]'
click 230 143
name '^Select or name new' mine
waitfor '[ -s "$D/work/mine.styles" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  korvane::TmicroStyle back("");
  ASSERT_TRUE(back.library().loadfromfile(work + "mine.styles")) << back.library().err();
  korvane::TmicroLibrary& lib = back.library();
  std::string polygons;
  for (int32_t i = lib.withDefaults() ? 4 : 0; i < lib.getcount(); ++i)
    if (lib.getItem(i)->obtype == korvane::o_polyGon)
      polygons += lib.getItem(i)->name + ":" + std::to_string(lib.getItem(i)->UserStyleNum) + " ";
  // The copy follows its source, and the new style takes the lowest free
  // number. (The reader gives one of two equal numbers a free one.)
  EXPECT_TRUE(polygons == "Woods:3 Woods:1 Fields:2 unnamed:0 " ||
              polygons == "Woods:1 Woods:3 Fields:2 unnamed:0 ")
      << polygons;
}
