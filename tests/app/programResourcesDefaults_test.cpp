// The Resources tab's defaults for new projects in the assembled program:
// the copyright text with "©", its import from a project file and export,
// its font size; the live layer options, each written at once, the prefix
// kept with its blanks, and a new project's grid at the stored spacing.
// Judged by Python's configparser on the settings file and by the pixels of
// a screenshot. Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const kDefaultsConfig = "home/Documents/Korvane/configuration/korvane5/";

const char* const defaultsHelpers = R"SH(
export LANG=C LC_ALL=C
settings="$HOME/Documents/Korvane/configuration/korvane5/settings.ini"
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
)SH";

// One value of a settings file as configparser reads it (interpolation off,
// keys as written); "<none>" when absent.
std::string iniValue(const std::string& file, const std::string& section, const std::string& key) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8')\n"
       "print(c.get(sys.argv[2],sys.argv[3],fallback='<none>'),end='')\n",
       file, section, key});
  return r.exitCode == 0 ? r.out : "python: " + r.err;
}

} // namespace

// Typed lines and "©" are stored with "|" between lines; a project file's
// copyright section with an empty line imports its other lines; an export
// holds the lines; the size is stored with "." as its decimal separator.
TEST(ProgramResourcesDefaults, CopyrightTextIsStoredImportedAndExported) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programresdefaults-copy");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "work/credits.geo",
                                "[copyright messages]\n0=Mapping one\n1=\n2=Mapping two\n"));
  const std::string steps = std::string(defaultsHelpers) + R"SH(
step start
start
waitfor menuup
key Escape
resources
step the copyright section
click 100 189
waitfor '[ "$(pixel_at 100 280)" = "255 255 255" ]'
click 100 260
typetext "Crown copyright"
key Return
typetext "Survey"
key Home
click 270 229
waitfor 'grep -q "copyright messages=Crown copyright|© Survey" "$settings" 2>/dev/null'
cp "$settings" "$D/typed.ini"
step the font size
click 110 398
key ctrl+a
typetext "3.5"
key Tab
waitfor 'grep -q "copyright font size=3.50" "$settings"'
step import the project file
click 35 229
f=$(win '^Choose file'); geom "$f"
# The project file type, again while the picker, still filling its lists,
# undoes the choice; then the folder's one project file and OK.
waitfor 'clickin "$f" 300 60; sleep 0.3; [ "$(rootdark $((X+250)) $((Y+146)) 150 12)" -gt 10 ]'
clickin "$f" 300 152
clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
waitfor "! xdotool search --onlyvisible --name '^Choose file' >/dev/null"
waitfor 'grep -q "copyright messages=Mapping one|Mapping two" "$settings"'
step export
click 95 229
name '"txt" file' exported
waitfor '[ -n "$(find "$HOME" "$D/work" -name "exported*" 2>/dev/null)" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(iniValue(dir + "typed.ini", "preferences", "copyright messages"),
            "Crown copyright|\xC2\xA9 Survey");
  const std::string settings = dir + kDefaultsConfig + "settings.ini";
  EXPECT_EQ(iniValue(settings, "preferences", "copyright messages"), "Mapping one|Mapping two");
  // The settings file's decimal places, with "." as the separator.
  EXPECT_EQ(iniValue(settings, "preferences", "copyright font size"), "3.50000000");
  std::string exported;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().rfind("exported", 0) == 0) exported = e.path().string();
  ASSERT_FALSE(exported.empty());
  EXPECT_EQ(kvtest::readFile(exported), "Mapping one\nMapping two\n");
}

// Every option is written at once; a prefix " A " is stored in double quotes
// and a second start keeps it; a stored step matching no spacing (200)
// leaves the list without a choice, and the options not stored show their
// defaults.
TEST(ProgramResourcesDefaults, LiveLayerOptionsAreWrittenAtOnce) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programresdefaults-live");
  fs::create_directories(dir + kDefaultsConfig);
  ASSERT_TRUE(kvtest::writeFile(dir + kDefaultsConfig + "settings.ini", "[live]\ngrid step=200\n"));
  const std::string steps = std::string(defaultsHelpers) + R"SH(
darkin() {
  "$SHOT" "$wid" | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 50% -negate -format "%[fx:round(mean*w*h)]" info:
}
step start
start
waitfor menuup
key Escape
resources
step the live layer options
click 100 205
waitfor '[ "$(darkin 20 224 60 12)" -gt 5 ]'
# The spacing list shows no choice for a stored 200 m.
echo "step text $(darkin 95 244 120 14)" > "$D/shown.txt"
# Keys not in the file show their defaults: a ticked box is green.
ticked() {
  "$SHOT" "$wid" | convert - -crop "10x10+9+$(($1-5))" +repage \
    -fx "g > r + 0.15 ? 1 : 0" -colorspace Gray -format "%[fx:round(mean*w*h)]" info:
}
# The page drawn down to its last box, ticked by default.
waitfor '[ "$(ticked 361)" -gt 3 ]'
for y in 229 301 321 342 361; do [ "$(ticked $y)" -gt 3 ] && echo -n "yes " || echo -n "no "; done > "$D/ticks.txt"
click 14 229
waitfor 'grep -q "show grid=yes" "$settings"'
click 14 301
waitfor 'grep -q "show centre=yes" "$settings"'
click 14 321
waitfor 'grep -q "show vertices=yes" "$settings"'
click 14 342
waitfor 'grep -q "show overlaps=no" "$settings"'
# Where the prefix box's ink begins and how wide it is, the caret with it
# once the caret shows (a letter alone is 6 pixels wide).
inkof() {
  "$SHOT" "$wid" | convert - -crop 180x12+72+378 +repage -fuzz 20% -trim \
    -format "%X %w" info:
}
# The reading kept is the one that showed the caret, which blinks.
caretink() { waitfor "inkof > '$1'; [ \"\$(cut -d' ' -f2 '$1')\" -ge 7 ]"; }
click 170 381
typetext "A"
waitfor 'grep -q "auto ID prefix=.*A" "$settings"'
caretink "$D/ink0.txt"
key ctrl+a
typetext " A "
waitfor 'grep -q "auto ID prefix=\" A \"" "$settings"'
caretink "$D/ink1.txt"
click 14 360
waitfor 'grep -q "auto ID=no" "$settings"'
cp "$settings" "$D/first.ini"
quit
step a second start shows the prefix
start
waitfor menuup
key Escape
resources
click 100 205
waitfor '[ "$(darkin 20 224 60 12)" -gt 5 ]'
# Automatic IDs on again, and the caret at the end of the prefix.
click 14 360
waitfor 'grep -q "auto ID=yes" "$settings"'
click 250 384
key End
caretink "$D/ink2.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "shown.txt"), "step text 0\n");
  // Grid, centre, vertices, overlaps, automatic IDs.
  EXPECT_EQ(kvtest::readFile(dir + "ticks.txt"), "no no no yes yes ");
  const std::string first = dir + "first.ini";
  EXPECT_EQ(iniValue(first, "live", "show grid"), "yes");
  EXPECT_EQ(iniValue(first, "live", "show centre"), "yes");
  EXPECT_EQ(iniValue(first, "live", "show vertices"), "yes");
  EXPECT_EQ(iniValue(first, "live", "show overlaps"), "no");
  EXPECT_EQ(iniValue(first, "live", "auto ID"), "no");
  EXPECT_EQ(iniValue(first, "live", "auto ID prefix"), "\" A \"");
  EXPECT_EQ(iniValue(first, "live", "grid step"), "200");
  // The second start read the prefix back and wrote nothing over it, and
  // shows it with both blanks: the letter stands where the typed " A " put
  // it, right of a plain "A", and the caret at its end as far beyond it.
  EXPECT_EQ(iniValue(dir + kDefaultsConfig + "settings.ini", "live", "auto ID prefix"), "\" A \"");
  int x0 = 0, w0 = 0, x1 = 0, w1 = 0;
  std::istringstream(kvtest::readFile(dir + "ink0.txt")) >> x0 >> w0;
  std::istringstream(kvtest::readFile(dir + "ink1.txt")) >> x1 >> w1;
  EXPECT_GT(x1, x0);
  EXPECT_GT(w1, w0);
  EXPECT_EQ(kvtest::readFile(dir + "ink2.txt"), kvtest::readFile(dir + "ink1.txt"));
}

// A new project with the grid on at 100 m: the live layer's grid lines lie
// 100 m apart at the scale bar's scale.
TEST(ProgramResourcesDefaults, TheGridOfANewProjectIsAHundredMetresApart) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programresdefaults-grid");
  fs::create_directories(dir + kDefaultsConfig);
  ASSERT_TRUE(kvtest::writeFile(dir + kDefaultsConfig + "settings.ini",
                                "[live]\r\nshow grid=yes\r\ngrid step=100\r\n"));
  const std::string steps = std::string(defaultsHelpers) + R"SH(
# The x of every grid line crossing the map's row 900 in picture $1.
gridxs() {
  convert "$1" -crop 990x1+290+900 +repage -colorspace Gray txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $4 < 240 {print $1 + 290}'
}
# The scale bar, drawn from the side bar's left edge: the longest dark run of
# its rows 690 to 730 that starts there and is no rule across the whole bar,
# "first last".
barrun() {
  local y
  for y in $(seq 690 730); do
    convert "$1" -crop 280x1+0+$y +repage -colorspace Gray -threshold 50% txt:- |
      awk -F'[,:]' 'NR > 1 && /#000000/ {x = $1; if (x == p + 1) n++; else {s = x; n = 1}
        if (n > b) {b = n; bs = s; be = x}; p = x} END {print b + 0, bs + 0, be + 0}'
  done | awk '$1 < 250 && $2 <= 20' | sort -n | tail -1 | cut -d' ' -f2-
}
step start
start
waitfor menuup
key Escape
# The grid lines and the scale bar drawn, then a grab of both once they
# have stopped changing.
waitfor 'shot "$D/grid.png"; [ $(gridxs "$D/grid.png" | wc -l) -ge 10 ] &&
  read bf bl <<< "$(barrun "$D/grid.png")" && [ $((bl - bf)) -gt 50 ]'
steadygrab "$D/grid.png" 1280x220+0+690
echo "$(barrun "$D/grid.png") $(gridxs "$D/grid.png" | tr '\n' ' ')" > "$D/measure.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The new project opens at 1:10,000, whose bar is 500 m long.
  std::istringstream in(kvtest::readFile(dir + "measure.txt"));
  double barFirst = 0, barLast = 0;
  in >> barFirst >> barLast;
  std::vector<double> xs;
  for (double x = 0; in >> x;) xs.push_back(x);
  ASSERT_GT(barLast - barFirst, 50) << kvtest::readFile(dir + "measure.txt");
  ASSERT_GE(xs.size(), 10u);
  const double metresPerPixel = 500 / (barLast - barFirst);
  const double spacing = (xs.back() - xs.front()) / double(xs.size() - 1);
  EXPECT_NEAR(spacing, 100 / metresPerPixel, 0.5);
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], spacing, 1.0) << i;
}
