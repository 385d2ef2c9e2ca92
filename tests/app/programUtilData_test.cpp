// The Utilities tab's Databases and older-version sections in the program
// that scripts/run starts, driven by a user's input on files made by GDAL
// and by hand. Nothing is set by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;
using namespace korvane;

// Utilities: the sections in their order, Databases and the older-version
// section enabled in the section colour. Databases opens a dBase table made
// by ogr2ogr through "Edit data table" with as many rows as ogrinfo lists; an
// edited cell lights "Update file", which writes it where ogrinfo reads it;
// "Close table" with an edit pending asks (No, No keeps the table and the
// file; Yes writes and closes, hiding the table view); a cancelled picker
// keeps the open table's kind; unticking a column in "Delete columns" and
// "Update file" leave ogrinfo's field list without it; a file held by
// another process's lock is refused with "File in use elsewhere". The
// older-version section copies a version 5 project byte for byte.
// "Remove user-defined attributes" asks: No leaves the drawing
// byte-identical, Yes leaves its object and caption without user fields.
TEST(XvfbProgramUtilData, DatabasesAndOlderVersionsFromTheUtilitiesTab) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programutildata");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", "id,name\n1,Hill\n2,Dale\n3,Moss\n4,Fell\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "work/farms.dbf",
                             dir + "t.csv", "-oo", "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  const auto info = kvtest::runTool({"ogrinfo", "-so", "-al", dir + "work/farms.dbf"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  const size_t at = info.out.find("Feature Count: ");
  ASSERT_NE(at, std::string::npos) << info.out;
  const std::string rows = std::to_string(std::stoi(info.out.substr(at + 15)));
  const std::string v5 = "[Project]\r\ntitle=Now\r\n\r\n[Map]\r\nlayers=0\r\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "work/now.geo", v5));
  {
    // A drawing with one user field, written by the program's own writer.
    TgobArray g;
    g.addColumn("owner", "", ftString);
    const int32_t i = g.add(o_polyGon, Txyvalues{{0, 0}, {100, 0}, {100, 100}, {0, 0}});
    g.getItem(i)->setcol(col_caption, "field");
    g.getItem(i)->setcol(0, "Smith");
    ASSERT_TRUE(SaveDraFile(g, dir + "work/plots.dra"));
  }
  const std::string steps = "ROWS=" + rows + "\n" + R"SH(
colour() { "$SHOT" "$wid" | convert - -format \
  "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] %[fx:round(255*p{$1,$2}.b)]" info:; }
green() { set -- $(colour 200 "$1"); [ "$2" -gt $(($1+40)) ] && [ "$2" -gt $(($3+40)) ]; }
kind() { grep "data panel menu: table kind" "$log" | tail -1 | sed 's/.*table kind //' | tr -d '\r '; }
step start
start
waitfor menuup
step the Utilities tab and its sections
click 458 13
waitfor 'grep -q "Utilities sections: Vector|Bitmaps.*|Web Map Services|Databases|Latitude and Longitude|3D terrain.*|Korvane versions 3 & 4" "$log"'
waitfor 'green 109 && sidestill'
green 157 || { step "older versions not green: $(colour 200 157)"; exit 1; }
shot "$D/page.png"
step Databases opens and refreshes its menu
click 100 109
waitfor 'grep -q "data panel menu" "$log"'
step Edit data table, dBase
menuhover 126 145
click 340 145
p=$(picker)
geom "$p"
pickfile "$p" 300 89
waitfor 'grep -q "data panel opened .*farms.dbf rows $ROWS" "$log"'
waitfor '[ "$(kind)" = 15 ]'
# The table view right of the side bar: the names in its third column.
waitfor '[ "$(darkin 400 70 120 60)" -gt 20 ]'
shot "$D/table.png"
step an edited cell lights Update file, which writes it
redin() { colourcount "$wid" "$3x$4+$1+$2" 179 255 0 76 0 76; }
edit() {
  xdotool mousemove --window "$wid" 435 80; settle; click 440 80
  key ctrl+a; typetext "$1"; key Return
  local k
  for k in $(seq 1 20); do [ "$(redin 200 173 80 14)" -gt 10 ] && return 0; sleep 0.25; done
  return 1
}
waitfor 'edit Rowan'
click 250 180
waitfor 'grep -q "data panel updated" "$log"'
ogrinfo -q -al "$D/work/farms.dbf" | grep -q "name (String) = Rowan" || { step "no Rowan"; ogrinfo -al "$D/work/farms.dbf" >&2; exit 1; }
# The question's window once it shows, and its Yes or No button.
question() {
  waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -gt 1 ]'
  for w in $(xdotool search --onlyvisible --pid $pid); do [ "$w" = "$wid" ] || q=$w; done
}
answer() {
  ( geom "$q"; clickin "$q" $((WIDTH-$1)) $((HEIGHT-13)) )
  waitfor "! xdotool search --onlyvisible --pid $pid 2>/dev/null | grep -qx $q"
}
step Close table with an edit pending asks: No, No keeps the table
waitfor 'edit Birch'
click 250 144
question
answer 46
question
answer 46
[ "$(kind)" = 15 ] || { step "kind $(kind)"; exit 1; }
ogrinfo -q -al "$D/work/farms.dbf" | grep -q "name (String) = Rowan" || { step "written at No"; exit 1; }
step Yes writes the edit and closes
click 250 144
question
answer 17
waitfor '[ "$(kind)" = 0 ]'
ogrinfo -q -al "$D/work/farms.dbf" | grep -q "name (String) = Birch" || { step "no Birch"; exit 1; }
waitfor '[ "$(darkin 400 70 120 60)" = 0 ]'
step open it again
menuhover 126 145
click 340 145
p=$(picker)
geom "$p"
pickfile "$p" 300 89
waitfor '[ "$(kind)" = 15 ]'
step a cancelled picker keeps the table
menuhover 126 163
click 340 163
p=$(picker)
geom "$p"
# Its Cancel button, left of OK.
clickin "$p" $((WIDTH-56)) $((HEIGHT-13))
waitfor '! xdotool search --onlyvisible --name "^Choose file of type" >/dev/null'
[ "$(kind)" = 15 ] || { step "kind $(kind)"; exit 1; }
step Delete columns: the unticked one goes once the file is updated
click 250 216
question
# The check box of the list's second column ("name"), then OK.
( geom "$q"; clickin "$q" 12 $((24+18+9)); clickin "$q" $((WIDTH-34)) $((HEIGHT-14)) )
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -eq 1 ]'
waitfor 'grep -q "data panel deleted 1 columns" "$log"'
click 250 180
waitfor '[ $(grep -c "data panel updated" "$log") -ge 2 ]'
ogrinfo -so -al "$D/work/farms.dbf" > "$D/fields.txt"
grep -qi "^id: " "$D/fields.txt" && ! grep -qi "^name: " "$D/fields.txt" || { step "fields"; cat "$D/fields.txt" >&2; exit 1; }
step Close table
click 250 144
waitfor '[ "$(kind)" = 0 ]'
step a file locked elsewhere
python3 -c 'import fcntl,sys,time
f=open(sys.argv[1],"rb"); fcntl.flock(f,fcntl.LOCK_EX); open(sys.argv[2],"w").close(); time.sleep(60)' \
  "$D/work/farms.dbf" "$D/locked" &
lockpid=$!
waitfor '[ -f "$D/locked" ]'
opened=$(grep -c "data panel opened" "$log")
menuhover 126 145
click 340 145
p=$(picker)
geom "$p"
pickfile "$p" 300 89
waitfor 'grep -q "yo: File in use elsewhere" "$log"'
# The message closes with its OK button at its bottom right.
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -gt 1 ]'
for w in $(xdotool search --onlyvisible --pid $pid); do
  [ "$w" = "$wid" ] || ( geom "$w"; clickin "$w" $((WIDTH-16)) $((HEIGHT-9)) )
done
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -eq 1 ]'
kill $lockpid 2>/dev/null || true
[ "$(grep -c "data panel opened" "$log")" = "$opened" ] || { step "opened a locked file"; exit 1; }
[ "$(kind)" = 0 ] || { step "kind $(kind)"; exit 1; }
step the older-version section copies a version 5 project
click 100 338
waitfor sidestill
menuhover 175 175
click 340 175
p=$(picker)
geom "$p"
pickfile "$p" 300 89
name '"geo" file' copy
waitfor 'grep -q "legacy import written" "$log"'
step Remove user-defined attributes asks first: No leaves the file
cp "$D/work/plots.dra" "$D/plots.before"
click 100 109
waitfor sidestill
remove() {
  click 250 288
  p=$(picker)
  geom "$p"
  pickfile "$p" 300 89
  question
}
remove
answer 46
cmp -s "$D/plots.before" "$D/work/plots.dra" || { step "No changed the drawing"; exit 1; }
step Yes removes them
remove
answer 17
waitfor 'grep -q "data panel removed 1 user fields" "$log"'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  std::string copy;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename() == "copy.geo") copy = e.path().string();
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(kvtest::readFile(copy), v5);
  TgobArray back;
  ASSERT_TRUE(ReadDra(back, dir + "work/plots.dra"));
  EXPECT_EQ(back.columns().count(), 0);
  ASSERT_EQ(back.count(), 1);
  EXPECT_EQ(back.getItem(0)->caption(), "field");
}
