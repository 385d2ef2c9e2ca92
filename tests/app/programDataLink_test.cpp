// A layer's link to an outside table in the assembled program. Without a
// window, a project whose shapefile layer is linked to a dBase table loads
// and draws without writing the table, and leaves nothing of it behind in
// the temporary folder. In the window, the layer's
// data link page links a million-row SQLite table chosen in the program's own
// picker; the Data page shows the linked columns beside the layer's own, with
// the editor's "Update external data file" button, and a value typed into a
// linked cell is in the database at once, as sqlite3 reads it. Nothing is set
// by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

// The names and sizes of the files under `folder`, sorted, one a line.
std::string programDataLinkListing(const std::string& folder) {
  std::vector<std::string> rows;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string row = it->path().string().substr(folder.size());
    if (it->is_regular_file()) row += " " + std::to_string(it->file_size());
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end());
  std::string out;
  for (const std::string& r : rows) out += r + "\n";
  return out;
}

std::string programDataLinkSha(const std::string& file) {
  const kvtest::ToolResult r = kvtest::runTool({"sha256sum", file});
  return r.exitCode == 0 ? r.out.substr(0, 64) : "";
}

// A shapefile of four points with the field "num" 1..4 at `shp`.
bool programDataLinkPoints(const std::string& dir, const std::string& shp) {
  if (!kvtest::writeFile(dir + "pts.csv", "num,x,y\n1,100000,100000\n2,100010,100000\n"
                                          "3,100020,100010\n4,100030,100010\n"))
    return false;
  return kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700", shp,
                          dir + "pts.csv", "-oo", "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y",
                          "-oo", "AUTODETECT_TYPE=YES", "-select", "num"})
             .exitCode == 0;
}

} // namespace

// A project saved with the link is loaded, its map drawn and the project
// saved elsewhere by a second script: the linked table's bytes and time,
// and the temporary and work folders' files, are the same before and after
// that run.
TEST(ProgramDataLink, HeadlessProjectWithALinkedDbaseTableLeavesTheTableAlone) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("sha256sum");
  const std::string dir = kvtest::freshDir("programdatalink-headless");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(programDataLinkPoints(dir, work + "pts.shp"));
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", "num,owner\n1,Hill\n2,Dale\n3,Moss\n4,Fell\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", work + "owners.dbf", dir + "t.csv",
                             "-oo", "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  ASSERT_TRUE(
      kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + work +
                                                 "pts.shp\nexternal data=file=\"" + work +
                                                 "owners.dbf\",ext field=\"num\",field=\"num\"\n"
                                                 "command=save project\nfilename=" +
                                                 work + "linked.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string project = kvtest::readFile(work + "linked.geo");
  ASSERT_NE(project.find("owners.dbf"), std::string::npos) << project;

  ASSERT_TRUE(kvtest::writeFile(dir + "run.script",
                                "command=load project\nfilename=" + work +
                                    "linked.geo\ncommand=goto\nx=100015\ny=100005\nscale=2000\n"
                                    "command=save screen\nfilename=" +
                                    dir +
                                    "map.png\nwidth=300\nheight=200\n"
                                    "command=save project\nfilename=" +
                                    dir + "again.geo\n"));
  const std::string shaBefore = programDataLinkSha(work + "owners.dbf");
  ASSERT_FALSE(shaBefore.empty());
  const auto timeBefore = fs::last_write_time(work + "owners.dbf");
  const std::string tmpBefore = programDataLinkListing(dir + "tmp/");
  const std::string workBefore = programDataLinkListing(work);
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_TRUE(fs::exists(dir + "map.png")) << r.out;
  // The link was loaded with its table: a project saves a link only then.
  EXPECT_NE(kvtest::readFile(dir + "again.geo").find("owners.dbf"), std::string::npos)
      << kvtest::readFile(dir + "again.geo");
  EXPECT_EQ(programDataLinkSha(work + "owners.dbf"), shaBefore);
  EXPECT_TRUE(fs::last_write_time(work + "owners.dbf") == timeBefore);
  EXPECT_EQ(programDataLinkListing(dir + "tmp/"), tmpBefore);
  EXPECT_EQ(programDataLinkListing(work), workBefore);
}

namespace {

const char* const dataLinkHelpers = R"SH(
export LC_ADDRESS=en_GB.UTF-8
rclick() { xdotool mousemove "$1" "$2" mousedown 1 mouseup 1; }
steady() {
  shot "$D/s1.png"; shot "$D/s2.png"
  convert "$D/s1.png" -crop "$3x$4+$1+$2" +repage "$D/c1.png" &&
    convert "$D/s2.png" -crop "$3x$4+$1+$2" +repage "$D/c2.png" || return 1
  local n
  n=$(compare -metric AE -fuzz 5% "$D/c1.png" "$D/c2.png" null: 2>&1 >/dev/null)
  [ "${n%% *}" -lt 5 ] 2>/dev/null
}
greyin() { colourcount "$wid" "$3x$4+$1+$2" 90 170 90 170 90 170; }
# A section header (dark red) at row Y of the side bar.
header() { local p; p=$(pixel_at 200 "$1"); set -- $p; [ "$1" -gt 90 ] && [ "$2" -lt 60 ]; }
editorup() { [ "$(pixel_at 600 300)" != "255 255 255" ]; }
# The data link tab is chosen (navy) and its page painted: its "Choose
# database" button's face, not the panel, at 300 127. The page alone does
# not tell: while the editor still paints under load, the panel stands at
# 300 127 and the white of the unpainted window at 300 180.
linktab() { local p; p=$(pixel_at 497 105); set -- $p; [ "$1" -lt 120 ] && [ "$3" -gt 100 ]; }
# The live layer's editor, from any state of the side bar: the Project
# section closed (the Live layer header then stands at 58), the Live layer
# section opened (its first row at 74), that row chosen; each step again
# while a click went to the start-up menu or a section was still opening.
openeditor() {
  local n k
  for n in $(seq 1 12); do
    if ! header 58; then sideclick 100 42; continue; fi
    if header 74; then sideclick 100 58; continue; fi
    entry 230 74
    for k in $(seq 1 20); do editorup && return 0; sleep 0.25; done
  done
  return 1
}
)SH";

} // namespace

// The SQLite table has a million rows keyed 1..1,000,000 by "num", as the
// layer's four points are numbered 1..4.
TEST(XvfbDataLink, AMillionRowSqliteTableIsLinkedAndItsCellEditedInTheDatabase) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("sqlite3");
  const std::string dir = kvtest::freshDir("programdatalink-sqlite");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(programDataLinkPoints(dir, work + "pts.shp"));
  ASSERT_EQ(kvtest::runTool({"sqlite3", work + "owners.db",
                             "create table owners(num integer primary key, owner text, acres real);"
                             "with recursive n(i) as (select 1 union all select i+1 from n "
                             "where i<1000000) insert into owners select i, 'owner'||i, i*0.5 "
                             "from n;"})
                .exitCode,
            0);
  const std::string steps = std::string(dataLinkHelpers) + R"SH(
step start
start
waitfor menuup
step a line in the live layer
drawline
step the live layer editor, its data link page
openeditor
# The tab is chosen again while its page has not shown: a click that came
# before the editor's tab strip was laid out is lost.
click 532 105
waitfor 'linktab && [ "$(pixel_at 300 127)" != "$(pixel_at 300 180)" ] || { click 532 105; sleep 1; false; }'
step choose database: the picker, SQLite databases, the file, OK
filerow() { "$SHOT" root | convert - -crop 200x12+620+296 +repage rgb:- | md5sum; }
# Again while no picker shows: a click that came before the page's buttons
# were laid out is lost.
click 340 133
waitfor 'f=$(winmaybe "^Choose file and table" 30) || { click 340 133; false; }'
# The picker opens on dBase files: the layer's own is listed. The SQLite
# type then lists the database in its place.
waitfor '[ "$(rootdark 620 296 200 12)" -gt 0 ]'
dbfrow=$(filerow)
rclick 699 224
waitfor "[ \"\$(rootdark 620 296 200 12)\" -gt 0 ] && [ \"\$(filerow)\" != \"$dbfrow\" ]"
pickfile "$f" 296 185
# The link is keyed: the objects' ids, the internal list's chosen row, now
# enabled (navy, left of where the picker stood), matched with the table's
# first column in the external list. Until the program has read the table's
# keys, the screen under the closed picker still shows the picker.
waitfor '[ "$(darkin 305 218 70 10)" -gt 400 ]'
# The program answers once it has read the keys (minutes under a loaded
# sanitizer run); the linked columns are painted right after: the SQLite
# table's, not the one column of the layer's own dBase file.
answered
waitfor '[ "$(darkin 624 216 290 14)" -gt 10 ]'
step the Attributes tab: the button that updates the linked table
click 461 105
waitfor 'steady 300 200 620 280'
shot "$D/buttons.png"
# "Update external data file" left of "Update file", both in sight and
# grey: there is no edit to write yet.
waitfor '[ "$(greyin 905 72 165 16)" -gt 20 ] && [ "$(greyin 1073 72 90 16)" -gt 10 ]' ||
  { step "the update buttons are not both shown"; exit 1; }
step the linked columns, past the layers own ones
xdotool mousemove --window "$wid" 450 991 mousedown 1 mousemove --window "$wid" 600 991 \
  mousemove --window "$wid" 1240 991 mouseup 1
waitfor '[ "$(darkin 950 188 40 14)" -gt 10 ] && steady 300 200 620 280'
shot "$D/linked.png"
step a value typed into the linked owner cell is in the database at once
edit() {
  xdotool mousemove --window "$wid" 1040 195; settle; click 1045 195
  key ctrl+a; typetext Hollins; key Return
  local k
  for k in $(seq 1 20); do
    [ "$(sqlite3 "$D/work/owners.db" "select owner from owners where num=1")" = Hollins ] && return 0
    sleep 0.25
  done
  return 1
}
waitfor edit
sqlite3 "$D/work/owners.db" "select count(*), sum(owner = 'owner'||num) from owners" > "$D/after.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Read while the program still ran: every other row as it was.
  EXPECT_EQ(kvtest::readFile(dir + "after.txt"), "1000000|999999\n");
}

// Headless, "save live layer" writes the live layer as CSV and "add layer"
// reads that file back as a layer: its points draw exactly as the
// shapefile they came from.
TEST(ProgramCsvLayer, ALiveLayerSavedAsCsvIsAddedBackAndDrawsLikeItsSource) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programcsvlayer");
  const std::string work = dir + "work/";
  fs::create_directories(work);
  ASSERT_TRUE(programDataLinkPoints(dir, work + "pts.shp"));
  ASSERT_TRUE(kvtest::writeFile(dir + "save.script", "command=add layer\nfilename=" + work +
                                                         "pts.shp\ncommand=move layer to live "
                                                         "layer\nlayer=pts\ncommand=save live "
                                                         "layer\nfilename=" +
                                                         work + "live.csv\n"));
  const kvprog::HeadlessResult saved = kvprog::runHeadless(dir, dir + "save.script");
  ASSERT_EQ(saved.exitCode, 0) << saved.out;
  const kvtest::ToolResult rows =
      kvtest::runTool({"python3", "-c",
                       "import csv,sys\nr=list(csv.DictReader(open(sys.argv[1],newline='')))\n"
                       "print(len(r), ' '.join(x['x']+','+x['y']+','+x['num'] for x in r))",
                       work + "live.csv"});
  EXPECT_EQ(rows.out, "4 100000.000,100000.000,1 100010.000,100000.000,2 100020.000,100010.000,3 "
                      "100030.000,100010.000,4\n")
      << rows.err;
  // The same view drawn with the CSV as a layer and with the shapefile.
  auto render = [&](const std::string& layerFile, const std::string& png) {
    const std::string script = dir + "render.script";
    kvtest::writeFile(script, "command=add layer\nfilename=" + layerFile +
                                  "\ncommand=goto\nx=100015\ny=100005\nscale=1000\n"
                                  "command=save screen\nfilename=" +
                                  png + "\nwidth=300\nheight=200\n");
    return kvprog::runHeadless(dir, script);
  };
  const kvprog::HeadlessResult fromCsv = render(work + "live.csv", dir + "csv.png");
  ASSERT_EQ(fromCsv.exitCode, 0) << fromCsv.out;
  const kvprog::HeadlessResult fromShp = render(work + "pts.shp", dir + "shp.png");
  ASSERT_EQ(fromShp.exitCode, 0) << fromShp.out;
  EXPECT_EQ(kvtest::differingPixels(dir + "csv.png", dir + "shp.png"), 0);
  const kvtest::ToolResult ink =
      kvtest::runTool({"convert", dir + "csv.png", "-colorspace", "Gray", "-threshold", "50%",
                       "-negate", "-format", "%[fx:round(mean*w*h)]", "info:"});
  EXPECT_GE(std::atoi(ink.out.c_str()), 12) << "four points drawn";
}
