// The Resources tab's default live-layer attributes in the assembled
// program: the first opening writes the system fields, a tick changes one,
// a field added through the new-field dialog is stored with its type and
// default, names that would not read back are refused, and "Delete" and
// the import from a project file ask first. Judged by Python's configparser on the column settings
// file. Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const fieldsHelpers = R"SH(
export LANG=C LC_ALL=C
resources() {
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
}
columns() { find "$HOME" -name "*columns.ini" | head -1; }
# Starts the program and opens the default live-layer attributes, whose
# first opening writes the system fields.
openfields() {
  start
  waitfor menuup
  key Escape
  resources
  click 100 221
  waitfor 'grep -q "field:ZQ:6=yes,80" "$(columns)" 2>/dev/null'
}
# A script run saves the live layer as a GeoPackage, which ogrinfo lists.
savelive() {
  step the live layer saved as a GeoPackage
  printf 'command=save live layer\nfilename=%s\n' "$D/live.gpkg" > "$D/save.script"
  "$EXE" "$D/save.script"
  waitfor "ogrinfo -ro -q '$D/live.gpkg' >/dev/null 2>&1"
  ogrinfo -ro -al "$D/live.gpkg" > "$D/ogrinfo.txt" 2>&1
}
)SH";

// The section "live" as configparser reads it: "key=value" lines in order.
std::string fieldsSection(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import "
       "configparser,sys\nc=configparser.ConfigParser(interpolation=None,delimiters=('=',))\n"
       "c.optionxform=str\nc.read(sys.argv[1],encoding='utf-8')\n"
       "for k,v in c.items('live'): print(k+'='+v)\n",
       file});
  return r.exitCode == 0 ? r.out : "python: " + r.err;
}

std::string fieldsValue(const std::string& file, const std::string& key) {
  const std::string all = fieldsSection(file);
  const std::string k = key + "=";
  const size_t at = all.find(k);
  if (at == std::string::npos || (at > 0 && all[at - 1] != '\n')) return "<none>";
  return all.substr(at + k.size(), all.find('\n', at) - at - k.size());
}

} // namespace

// The first opening writes the nine system fields as displayed; unticking
// "caption" stores "no,200"; "count" added as an integer with default 0 is
// stored with its type, visibility, width and default; "a=b", "ZQ:3" and
// "Count" (beside "count") leave the dialog's OK disabled; "Delete" asks
// first, and "No" keeps the field.
TEST(ProgramResourcesFields, SystemFieldsUserFieldsAndRefusedNames) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programresfields");
  const std::string steps = std::string(fieldsHelpers) + R"SH(
windows() { xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l; }
# The dialog's OK is enabled when its caption is dark.
okdark() { rootdark 322 560 26 12; }
step start and the first opening
openfields
cp "$(columns)" "$D/first.ini"
step untick caption
click 14 320
waitfor 'grep -q "field:ZQ:10=no,200" "$(columns)"'
step add count, an integer with default 0
click 30 470
waitfor '[ "$(windows)" -gt 1 ]'
click 240 473
for bad in "a=b" "ZQ:3"; do
  key ctrl+a; typetext "$bad"
  echo "$bad $(okdark)" >> "$D/names.txt"
done
key ctrl+a; typetext "count"
waitfor '[ "$(okdark)" -gt 3 ]'
# The type list drops as a window of its own; its second row, "integer".
click 240 497
waitfor '[ "$(windows)" -gt 2 ]'
click 160 531
waitfor '[ "$(windows)" -eq 2 ]'
click 240 521
key ctrl+a
typetext "0"
click 335 566
waitfor '[ "$(windows)" -eq 1 ]'
waitfor 'grep -q "field:count=" "$(columns)"'
cp "$(columns)" "$D/added.ini"
step Count beside count is refused
click 30 470
waitfor '[ "$(windows)" -gt 1 ]'
click 240 473
typetext "Count"
echo "Count $(okdark)" >> "$D/names.txt"
click 299 566
waitfor '[ "$(windows)" -eq 1 ]'
step delete asks first
click 60 491
click 130 469
waitfor '[ "$(windows)" -gt 1 ]'
# "No" keeps the field.
click 443 290
waitfor '[ "$(windows)" -eq 1 ]'
cp "$(columns)" "$D/kept.ini"
click 60 491
click 130 469
waitfor '[ "$(windows)" -gt 1 ]'
click 473 290
waitfor '! grep -q "field:count=" "$(columns)"'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(kvtest::readFile(dir + "names.txt"), "a=b 0\nZQ:3 0\nCount 0\n");
  const char* const system[9][2] = {{"3", "yes,80"}, {"4", "yes,80"},  {"10", "yes,200"},
                                    {"2", "yes,80"}, {"16", "yes,80"}, {"5", "yes,80"},
                                    {"8", "yes,80"}, {"9", "yes,80"},  {"6", "yes,80"}};
  // The nine lines in their order, as configparser lists them.
  std::string want;
  for (const auto& f : system) want += std::string("field:ZQ:") + f[0] + "=" + f[1] + "\n";
  EXPECT_EQ(fieldsSection(dir + "first.ini"), want);
  EXPECT_EQ(fieldsValue(dir + "added.ini", "field:ZQ:10"), "no,200");
  EXPECT_EQ(fieldsValue(dir + "added.ini", "field:count"), "integer,yes,80,0");
  EXPECT_EQ(fieldsValue(dir + "kept.ini", "field:count"), "integer,yes,80,0");
}

// "Import fields from a project file" asks first, naming the file: "No"
// keeps every field; "Yes" takes the project's system lines and those of its
// user fields that the new-field dialog would take, and says what it left.
TEST(ProgramResourcesFields, AnImportAsksFirstAndTakesOnlyFieldsThatReadBack) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programresfieldsimport");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "work/other.geo",
                                "[Project]\ntitle=other\n\n[live]\nshow grid=yes\n"
                                "field:ZQ:10=no,200\nfield:ZQ:77=yes,80\n"
                                "field:count=integer,yes,80,0\nfield:Count=string,yes,200,\n"
                                "field:note=string,no,120,a b\n"));
  const std::string steps = std::string(fieldsHelpers) + R"SH(
step start and the first opening
openfields
cp "$(columns)" "$D/before.ini"
question() { xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -v "^$wid$" | head -1; }
step the import answered No
# The picker's one project file, then the question naming it.
click 83 604
f=$(picker)
pickfile "$f" 300 89
waitfor '[ -n "$(question)" ]'
q=$(question); geom "$q"
clickin "$q" $((WIDTH-44)) $((HEIGHT-15))
waitfor '[ -z "$(question)" ]'
cmp "$(columns)" "$D/before.ini" && echo "after no: same" > "$D/import.txt"
step the import answered Yes
# The button offers the file chosen before under "Browse".
click 83 604
waitfor '[ -n "$(question)" ]'
m=$(question)
click 105 646
waitfor '[ -n "$(question)" ] && [ "$(question)" != "$m" ]'
q=$(question); geom "$q"
clickin "$q" $((WIDTH-16)) $((HEIGHT-15))
waitfor 'grep -q "field:note=" "$(columns)"'
waitfor 'grep -q "yo: 2 fields not imported" "$log"'
grep "yo: 2 fields not imported" "$log" >> "$D/import.txt"
shot "$D/imported.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string said = kvtest::readFile(dir + "import.txt");
  EXPECT_NE(said.find("after no: same"), std::string::npos) << said;
  EXPECT_NE(said.find("field:ZQ:77"), std::string::npos) << said;
  const std::string columns =
      dir + "home/Documents/Korvane/configuration/korvane5/korvane5-columns.ini";
  EXPECT_EQ(fieldsValue(columns, "field:ZQ:10"), "no,200");
  EXPECT_EQ(fieldsValue(columns, "field:ZQ:6"), "<none>");
  EXPECT_EQ(fieldsValue(columns, "field:ZQ:77"), "<none>");
  EXPECT_EQ(fieldsValue(columns, "field:count"), "integer,yes,80,0");
  EXPECT_EQ(fieldsValue(columns, "field:Count"), "<none>");
  EXPECT_EQ(fieldsValue(columns, "field:note"), "string,no,120,a b");
}

// The defaults reach a new project's objects: with a prefix "K-" and two
// user fields, a polygon drawn in the start-up project shows its id and the
// first user field with its default in the object edit panel, and the live
// layer saved as a GeoPackage holds both fields and the id (ogrinfo).
TEST(ProgramResourcesFields, ANewPolygonCarriesTheDefaultFields) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("programresfieldsnew");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                "[live]\r\nauto ID=yes\r\nauto ID prefix=\"K-\"\r\n"));
  std::string columns = "[live]\r\n";
  for (const char* f : {"3=yes,80", "4=yes,80", "10=no,200", "2=yes,80", "16=yes,80", "5=yes,80",
                        "8=yes,80", "9=yes,80", "6=yes,80"})
    columns += std::string("field:ZQ:") + f + "\r\n";
  columns += "field:count=integer,yes,80,0\r\nfield:owner=string,yes,200,Parish\r\n";
  ASSERT_TRUE(kvtest::writeFile(config + "korvane5-columns.ini", columns));
  const std::string steps = std::string(fieldsHelpers) + R"SH(
# The text of one form row at height Y, read as a single line.
ocrrow() {
  "$SHOT" "$wid" | convert - -crop "200x18+0+$1" +repage -colorspace Gray \
    -resize 400% -blur 0x1 -threshold 60% png:- | tesseract - - --psm 7 2>/dev/null | tr '\n' ' '
}
step start
start
waitfor menuup
key Escape
step a polygon
drawpolygon
step the attributes tab
click 45 280
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
steadygrab "$D/form.png" 290x160+0+120
# The id row (the caption, unticked, is not shown above it) and the first
# user field's row.
echo "$(ocrrow 195)| $(ocrrow 249)" > "$D/form.txt"
confirmnew
savelive
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string form = kvtest::readFile(dir + "form.txt");
  EXPECT_NE(form.find("K-1"), std::string::npos) << form;
  EXPECT_NE(form.find("count 0"), std::string::npos) << form;
  EXPECT_EQ(form.find("caption"), std::string::npos) << form;
  const std::string info = kvtest::readFile(dir + "ogrinfo.txt");
  for (const char* want :
       {"count (Integer) = 0", "owner (String) = Parish", "zq_id (String) = K-1"})
    EXPECT_NE(info.find(want), std::string::npos) << want << "\n" << info;
}

// The ticks reach the object edit panel: with "caption" and the areas in
// hectares and acres unticked, a polygon of a new blank project shows its
// area in square metres and the style name (ticked at the first opening)
// and no caption, beside the user field; the live layer saved as a
// GeoPackage carries the user field with its default and the object's id.
TEST(ProgramResourcesFields, TheTicksReachTheObjectEditPanel) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("programresfieldsticks");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "korvane5-columns.ini",
                                "[live]\r\nfield:count=integer,yes,80,0\r\n"));
  const std::string steps = std::string(fieldsHelpers) + R"SH(
step start and the first opening
openfields
step untick caption, hectares and acres
click 14 320
waitfor 'grep -q "field:ZQ:10=no,200" "$(columns)"'
# Two clicks in quick succession would make a double click: each row
# again until its tick is gone.
untick() { waitfor "click 14 $1; sleep 0.8; grep -q 'field:ZQ:$2=no,80' \"\$(columns)\""; }
untick 392 8
untick 410 9
shot "$D/fields.png"
step the Map tab and a new blank project
# A section header is dark red where the open Project section has its rows.
header() { local p; p=$(pixel_at 200 "$1"); set -- $p; [ "$1" -gt 90 ] && [ "$2" -lt 60 ]; }
click 315 13
waitfor '! header 58 || { click 100 42; sleep 1; false; }'
# "Create a new project" until its menu shows "Blank project".
newrow() { xdotool mousemove --window "$wid" 190 52 sleep 0.2 mousemove --window "$wid" 200 58; }
waitfor 'newrow; sleep 0.5; [ "$(darkin 295 55 60 10)" -gt 10 ]'
xdotool mousemove --window "$wid" 300 58 sleep 0.2 mousemove --window "$wid" 320 60
pans=$(grep -c "settool pan" "$log" || true)
click 320 60
waitfor 'grep -q "domenuClick Blank project" "$log"'
waitfor '[ "$(darkin 295 55 60 10)" -eq 0 ]'
# The new project, once made, gives the palette its own tool (pan): a tool
# chosen before then is undone.
waitfor "[ \$(grep -c 'settool pan' \"\$log\") -gt $pans ]"
step a polygon and its attributes
drawpolygon
click 45 280
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
steadygrab "$D/form.png" 290x160+0+120
# The row labels, grey on grey, read at a light threshold; the ink of each
# row's label; the area row's value.
convert "$D/form.png" -crop 66x130+0+122 +repage -colorspace Gray -resize 400% png:- |
  tesseract - - --psm 6 2>/dev/null | tr '\n' '|' > "$D/labels.txt"
for y in 131 149 167 185 204 222 240 258; do
  convert "$D/form.png" -crop "60x12+2+$((y-6))" +repage -colorspace Gray -threshold 70% -negate \
    -format "%[fx:round(mean*w*h)]" info: | awk '{printf "%s", ($1 > 10 ? "x" : "-")}'
done > "$D/rows.txt"
convert "$D/form.png" -crop 200x18+62+140 +repage -colorspace Gray -resize 400% -blur 0x1 \
  -threshold 60% png:- | tesseract - - --psm 7 2>/dev/null | tr -cd '0-9' > "$D/area.txt"
confirmnew
savelive
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Object type, area in m2, length, id, style number, style name and the
  // user field: seven rows, no caption among them.
  EXPECT_EQ(kvtest::readFile(dir + "rows.txt"), "xxxxxxx-");
  const std::string labels = kvtest::readFile(dir + "labels.txt");
  for (const char* want : {"type", "length", "number", "name"})
    EXPECT_NE(labels.find(want), std::string::npos) << want << ": " << labels;
  EXPECT_EQ(labels.find("cap"), std::string::npos) << labels;
  // Square metres (six figures and two decimals here), not hectares.
  EXPECT_GE(kvtest::readFile(dir + "area.txt").size(), 7u) << kvtest::readFile(dir + "area.txt");
  const std::string info = kvtest::readFile(dir + "ogrinfo.txt");
  for (const char* want : {"count (Integer) = 0", "zq_id (String) = 1"})
    EXPECT_NE(info.find(want), std::string::npos) << want << "\n" << info;
}
