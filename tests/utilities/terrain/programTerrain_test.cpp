// The Utilities tab's 3D terrain section in the program that scripts/run
// starts, driven by a user's input: without GB terrain data its rows have no
// sub-items; "Import ESRI ASC grid file or files" takes a grid chosen in the
// program's own file dialog into a terrain file holding the grid's nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "terrain/r_3d.h"
#include "terrain/r_terLite.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/terrain/terrainFixtures.h"
#include "utilities/terrain/r_terConvert.h"

using namespace korvane;

namespace {

// The test GB terrain library: two tiles side by side, 20 x 30 nodes of
// 50 m each from (400000, 100000), heights c * 1000 + r over both.
void writeGbLibrary(const std::string& lib) {
  for (int t = 0; t < 2; ++t) {
    TTerWrite w(lib + (t ? "east.ter" : "west.ter"), 20, 30, 400000 + t * 1000, 100000, 50);
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 20; ++c) w.setZ(c, r, (c + 20 * t) * 1000 + r);
  }
}

// The shell lines that give a session the settings of the test GB library
// in `lib`, with UK data on, before the program starts.
std::string gbSettingsSteps(const std::string& lib) {
  return "cfg=\"$HOME/Documents/Korvane/configuration/korvane5\"\nmkdir -p \"$cfg\"\n"
         "printf '[settings]\\nis uk=yes\\n[libraries]\\nterrain50=" +
         lib + "\\n' > \"$cfg/settings.ini\"\n";
}

// A saved TIFF (stem + ".tif") by gdalinfo's size, origin and pixel size
// lines, and its ".prj" in the British National Grid by gdalsrsinfo.
void expectBritishImage(const std::string& stem, const std::string& size, const std::string& origin,
                        const std::string& pixel) {
  const auto info = kvtest::runTool({"gdalinfo", stem + ".tif"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const std::string& line : {size, origin, pixel})
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  const auto srs = kvtest::runTool({"gdalsrsinfo", "-e", stem + ".prj"});
  EXPECT_NE(srs.out.find("EPSG:27700"), std::string::npos) << srs.out;
}

// How many nodes of an SRTM extract in the system `epsg` differ from the
// tile's sample at their positions by cs2cs by more than `tolerance` metres;
// `n` is the count of nodes read back and `worst` the largest difference.
int srtmNodesOff(TTerRead& s, const std::string& epsg, const std::string& tile, double tolerance,
                 int& n, double& worst) {
  std::string in;
  for (int row = 0; row < s.rows; ++row)
    for (int c = 0; c < s.cols; ++c)
      in += std::to_string(s.minx + c * s.cellsize) + " " +
            std::to_string(s.miny + row * s.cellsize) + "\n";
  const auto cs = kvtest::runTool({"cs2cs", "-f", "%.9f", epsg, "EPSG:4326"}, in);
  std::istringstream lines(cs.out);
  std::string q;
  double lat = 0, lon = 0, h = 0;
  while (lines >> lat >> lon >> h) q += std::to_string(lon) + " " + std::to_string(lat) + "\n";
  const auto gl = kvtest::runTool({"gdallocationinfo", "-valonly", "-wgs84", tile}, q);
  std::istringstream vals(gl.out);
  int off = 0;
  double v = 0;
  n = 0;
  worst = 0;
  while (vals >> v) {
    const double d = std::fabs(s.getrawz(n % s.cols, n / s.cols) - v);
    worst = std::max(worst, d);
    off += !(d <= tolerance);
    ++n;
  }
  return off;
}

// Shell helpers of the terrain sessions.
const char* const terSessionHelpers = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# Starts the program and opens the Utilities tab's 3D terrain section, the
# GB terrain data "present" or "absent" by the log.
opensection() {
  start
  waitfor menuup
  click 458 13
  waitfor 'grep -q "Utilities sections: .*|3D terrain|" "$log"'
  click 100 141
  waitfor "grep -q \"3D terrain menu: GB terrain data $1\" \"\$log\""
  waitfor sidestill
}
# The log from the last pop-out shown on: the places of its controls follow
# its own line, each line written in turn.
sincepop() { sed -n '/terrain pop-out: /h; /terrain pop-out: /!H; ${x;p;}' "$log"; }
# The screen centre of a logged option control, in the main window: CX CY.
# Waits until the program has logged it for the pop-out shown last.
ctl() {
  geom "$wid"
  local ax ay
  waitfor "sincepop | grep -q 'terrain control $1 at'"
  read -r ax ay < <(sincepop | grep "terrain control $1 at" | tail -1 | tr -d '\r' | awk '{print $(NF-1), $NF}')
  CX=$((ax - X))
  CY=$((ay - Y))
}
# The program's message window: a second visible window named as the main one.
msgwin() { xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null | grep -vx "$wid" | head -1; }
# Waits for the message TEXT in the log and on the screen, keeps a picture
# of it in SHOT and closes it.
message() {
  local m
  waitfor "grep -q \"message: $1\" \"\$log\""
  waitfor '[ -n "$(msgwin)" ]'
  m=$(msgwin)
  timeout 30 import -window root "$2"
  key Return
  waitfor "! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx $m || { clickin $m 20 10; sleep 1; false; }"
}
# Chooses the row at Y of the menu until the log names its operation:
# row Y TOPID ID. A click is made again only after long enough that the
# first one's dialog is not clicked by it.
row() {
  local n last; n=$(grep -c "terrain row $2 $3" "$log" || true)
  click 150 "$1"
  last=$SECONDS
  waitfor "[ \$(grep -c 'terrain row $2 $3' \"\$log\") -gt $n ] || { [ \$((SECONDS - last)) -ge 8 ] && { click 150 $1; last=\$SECONDS; }; false; }"
}
# Types PATH into the name box of the open dialog that shows next and
# confirms it with Return; typed again while the dialog stays up.
openpath() {
  local f n end; f=$(win '^Choose file')
  for n in 1 2 3 4; do
    geom "$f"; clickin "$f" $((WIDTH*2/3)) $((HEIGHT-43)); settle
    key ctrl+a; typetext "$1"; key Return; settle
    end=$((SECONDS+20))
    while [ $SECONDS -lt $end ]; do
      xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$f" || return 0
      sleep 0.2
    done
    "$SHOT" root -o "$D/openpath-$n.png" || true
  done
  step "the open dialog stayed up for $1"
  return 1
}
# Names the file of the save dialog that shows next, its box emptied first.
savename() {
  local f; f=$(win '^Select or name new'); geom "$f"
  clickin "$f" $((WIDTH-119)) 31
  key End; xdotool key --repeat 30 BackSpace; settle
  typetext "$1"
  pickok "$f"
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Opens the logged list NAME and picks its row ROW (16 pixels a row).
pickrow() {
  local n last bottom; n=$(windows)
  ctl "$1"
  bottom=$(grep "terrain list $1 bottom" "$log" | tail -1 | tr -d '\r' | awk '{print $NF}')
  click $CX $CY
  last=$SECONDS
  waitfor "[ \$(windows) -gt $n ] || { [ \$((SECONDS - last)) -ge 8 ] && { click $CX $CY; last=\$SECONDS; }; false; }"
  geom "$wid"
  xdotool mousemove --window "$wid" $CX $((bottom - Y + 1 + $2 * 16 + 8)) click 1
  waitfor "[ \$(windows) -le $n ]"
}
)SH";

} // namespace

TEST(XvfbProgramTerrain, TheMenuWithoutGbDataImportsAnAsciiGrid) {
  createOs();
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("gdallocationinfo");
  KV_NEED_TOOL("gdal_grid");
  KV_NEED_TOOL("cs2cs");
  KV_NEED_GDAL_PYTHON();
  const std::string dir = kvtest::freshDir("programterrain");
  std::filesystem::create_directories(dir + "work");
  kvtest::writeFile(dir + "work/hill.asc",
                    "ncols 5\nnrows 4\nxllcorner 401000\nyllcorner 102000\ncellsize 50\n"
                    "NODATA_value -9999\n"
                    "12.5 13 14.25 15 16\n"
                    "11 -9999 13.5 14 15.5\n"
                    "10 11.75 12 13.125 14\n"
                    "9 10 11 12 13\n");
  std::string mount = "ncols 30\nnrows 20\nxllcorner 402000\nyllcorner 102000\ncellsize 50\n";
  for (int row = 19; row >= 0; --row) {
    for (int c = 0; c < 30; ++c)
      mount += std::to_string(
                   100 + 120 * std::exp(-((c - 15) * (c - 15) + (row - 10) * (row - 10)) / 40.0)) +
               " ";
    mount += "\n";
  }
  kvtest::writeFile(dir + "work/mount.asc", mount);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  std::string csv = "e,n,X,Y,Z\n", clean = csv;
  for (int i = 0; i < 200; ++i) {
    const double x = 405000 + 900 * u(rng), y = 105000 + 700 * u(rng);
    const std::string line =
        "0,0," + std::to_string(x) + "," + std::to_string(y) + "," +
        std::to_string(40 + 0.03 * (x - 405000) + 10 * std::sin((y - 105000) / 120)) + "\n";
    csv += line;
    clean += line;
    if (i == 50) csv += "\n0,0,405000,abc,1\n";
  }
  kvtest::writeFile(dir + "work/spots.csv", csv);
  // GDAL is given the points alone: its CSV reader would take "abc" as 0.
  kvtest::writeFile(dir + "clean.csv", clean);
  // A 3-arc-second SRTM tile made by GDAL, heights rising east and north.
  const std::string err = kvterrain::makeSrtmTile(dir + "work/N51W002.hgt");
  ASSERT_TRUE(err.empty()) << err;
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(terSessionHelpers) + R"SH(
# The message window's navy background.
navy() {
  set -- $("$SHOT" root | convert - -format '%[fx:round(255*p{700,538}.r)] %[fx:round(255*p{700,538}.b)]' info:)
  [ "$1" -lt 30 ] && [ "$2" -gt 100 ]
}
step start, the Utilities tab and its 3D terrain section
opensection absent
shot "$D/menu.png"
step two grids into a folder
click 150 156
waitfor 'grep -q "terrain row 1 1" "$log"'
f=$(win '^Choose file')
clickin "$f" 300 89
waitfor "okup $f || { sleep 1; okup $f || clickin $f 300 89; false; }"
xdotool keydown ctrl; clickin "$f" 300 107; xdotool keyup ctrl
shot "$D/two.png"
pickok "$f"
f=$(win '^Choose')
pickok "$f"
waitfor 'grep -q "imported 2 of 2 grids" "$log"'
grep "importing [0-9]*%" "$log" > "$D/percent.txt"
step one grid under a typed name
click 150 156
f=$(win '^Choose file')
pickfile "$f" 300 89
f=$(win '^Select or name new'); geom "$f"
clickin "$f" $((WIDTH-119)) 31
key End; xdotool key --repeat 14 BackSpace; settle
typetext one
pickok "$f"
waitfor 'grep -q "imported .*hill.asc to .*one.ter" "$log"'
waitfor sidestill
shot "$D/imported.png"
step contours of a terrain file, the spacing typed
click 150 247
f=$(win '^Choose file')
pickfile "$f" 300 107
waitfor 'grep -q "terrain pop-out: Generate contours" "$log"'
grep "contours generated" "$log" | tail -1 > "$D/contours50.txt"
ctl spacing; click $CX $CY
key End; xdotool key --repeat 6 BackSpace; settle
typetext 25
waitfor 'grep -q "contours generated: .* at 25" "$log"'
shot "$D/contours25.png"
key End; xdotool key --repeat 6 BackSpace; settle
typetext 0
waitfor 'grep -q "spacing ignored: 0" "$log"'
grep -c "contours generated: .* at 25" "$log" > "$D/regenerated.txt"
ctl save; click $CX $CY
name '^Select or name new' mountc
waitfor 'grep -q "contours saved to .*mountc.dra" "$log"'
step a shaded bitmap at 800 pixels saved as TIFF
click 150 265
f=$(win '^Choose file')
pickfile "$f" 300 107
waitfor 'grep -q "terrain pop-out: Generate bitmap" "$log"'
ctl "pixel width"; click $CX $CY
key End; xdotool key --repeat 6 BackSpace; settle
typetext 800
ctl update; click $CX $CY
waitfor 'grep -q "shaded bitmap 800 x" "$log"'
waitfor sidestill
shot "$D/bitmap.png"
ctl "bitmap save"; click $CX $CY
name '^Select or name new' shade.tif
waitfor 'grep -q "shaded bitmap saved to .*shade.tif" "$log"'
step spot heights from a CSV, its fields found
click 150 175
f=$(win '^Choose file')
# Two types: the list of types above the files; the CSV type, then its file.
clickin "$f" 400 69
waitfor "okup $f || { sleep 1; okup $f || clickin $f 400 148; false; }"
pickok "$f"
waitfor 'grep -q "spot fields X Y Z" "$log"'
waitfor 'grep -q "terrain control import at" "$log"'
ctl import; click $CX $CY
waitfor 'grep -q "message: .*1 blank and 1 non-numeric lines were skipped" "$log"'
waitfor navy
"$SHOT" root -o "$D/skipped.png"
key Return
waitfor '! navy'
waitfor '[ "$(grep -c "terrain pop-out: Point heights to surface" "$log")" -ge 2 ]'
ctl spacing; click $CX $CY
key End; xdotool key --repeat 6 BackSpace; settle
typetext 50
waitfor 'grep -q "spacing 50" "$log"'
ctl save; click $CX $CY
f=$(win '^Select or name new')
pickok "$f"
waitfor 'grep -q "surface saved to .*spots.ter" "$log"'
step an SRTM extract into the British National Grid
click 150 211
f=$(win '^Choose')
pickok "$f"
waitfor 'grep -q "terrain pop-out: SRTM extract" "$log"'
for c in "centre x:411000" "width:2000" "centre y:150750" "height:1500"; do
  ctl "${c%%:*}"; click $CX $CY
  key End; xdotool key --repeat 10 BackSpace; settle
  typetext "${c##*:}"
done
waitfor 'grep -q "extent 410000 150000 412000 151500" "$log"'
shot "$D/srtm.png"
ctl save; click $CX $CY
name '^Select or name new' srtm
waitfor 'grep -q "srtm extract .*srtm.ter in 0 27700" "$log"'
step an extract from a terrain file, its box dragged
click 150 229
f=$(win '^Choose file')
pickfile "$f" 300 107
waitfor 'grep -q "terrain box centre at" "$log"'
geom "$wid"
read -r bx by < <(grep "terrain box centre at" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-1), $NF}')
bx=$((bx - X)); by=$((by - Y))
xdotool mousemove --window "$wid" $bx $by; settle
xdotool mousemove --window "$wid" $((bx + 1)) $by; settle
xdotool mousedown 1; settle
for d in 10 20 30 40; do
  n=$(grep -c "TterPanel.box " "$log" || true)
  xdotool mousemove --window "$wid" $((bx + 1 + d)) $((by + d)); settle
  waitfor "[ \$(grep -c 'TterPanel.box ' \"\$log\") -gt $n ]"
done
xdotool mouseup 1
grep "TterPanel.box " "$log" > "$D/drag.txt"
shot "$D/dragged.png"
ctl "centre x"; click $CX $CY
key End; xdotool key --repeat 12 BackSpace; settle
typetext 403000
ctl width; click $CX $CY
key End; xdotool key --repeat 12 BackSpace; settle
typetext 200
waitfor 'grep -q "extent 402900 .* 403100 " "$log"'
ctl save; click $CX $CY
name '^Select or name new' cut
waitfor 'grep -q "extract saved to .*cut.ter" "$log"'
step the next SRTM extract starts from the last one
click 150 211
f=$(win '^Choose')
pickok "$f"
waitfor 'grep -q "srtm extent 410000 150000 412000 151500" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The two grids went into the folder at 25% and 75%, named after them.
  const std::string log = kvtest::readFile(dir + "percent.txt");
  EXPECT_NE(log.find("importing 25%"), std::string::npos);
  EXPECT_NE(log.find("importing 75%"), std::string::npos);
  TTerRead mountTer(dir + "work/mount.ter");
  ASSERT_TRUE(mountTer.valid()) << mountTer.err();
  EXPECT_EQ(mountTer.cols, 30);
  // Typing 25 regenerated the contours once; 0 changed nothing.
  EXPECT_EQ(kvtest::readFile(dir + "regenerated.txt"), "1\n");
  TgobArray saved;
  ASSERT_TRUE(readDrawingFile(saved, dir + "work/mountc.dra"));
  std::set<long> levels;
  for (int32_t i = 0; i < saved.count(); ++i) levels.insert(std::lround(saved.getItem(i)->z));
  EXPECT_EQ(levels, (std::set<long>{125, 150, 175, 200}));
  // The TIFF: 800 x round(800 x height / width) pixels at the file's extent,
  // GDAL's box of the grid's cells.
  expectBritishImage(dir + "work/shade", "Size is 800, 533",
                     "Origin = (402000.000000000000000,102999.375000000000000)",
                     "Pixel Size = (1.875000000000000,-1.875000000000000)");
  // It is the shading model's picture: altitude colours (green of the land
  // between 0 and 150 m above red and blue), not a grey hill shading.
  {
    const auto rgb = kvtest::runTool({"convert", dir + "work/shade.tif", "-depth", "8", "rgb:-"});
    ASSERT_EQ(rgb.out.size(), 800u * 533 * 3);
    size_t green = 0;
    for (size_t k = 0; k + 2 < rgb.out.size(); k += 3) {
      const int r = uint8_t(rgb.out[k]), g = uint8_t(rgb.out[k + 1]), b = uint8_t(rgb.out[k + 2]);
      green += g > r + 5 && g > b + 5;
    }
    EXPECT_GT(green, 800u * 533 / 2);
  }
  // The spot heights' surface at spacing 50 against gdal_grid's linear
  // interpolation at its nodes: equal inside the hull, -999 outside.
  {
    TTerRead s(dir + "work/spots.ter");
    ASSERT_TRUE(s.valid()) << s.err();
    EXPECT_EQ(s.cellsize, 50);
    kvtest::writeFile(dir + "spots.vrt",
                      "<OGRVRTDataSource><OGRVRTLayer name=\"clean\"><SrcDataSource>" + dir +
                          "clean.csv</SrcDataSource><GeometryType>wkbPoint</GeometryType>"
                          "<GeometryField encoding=\"PointFromColumns\" x=\"X\" y=\"Y\" z=\"Z\"/>"
                          "</OGRVRTLayer></OGRVRTDataSource>\n");
    auto f = [](double v) {
      char b[64];
      std::snprintf(b, sizeof b, "%.6f", v);
      return std::string(b);
    };
    const auto run = kvtest::runTool(
        {"gdal_grid", "-q", "-a", "linear:radius=0:nodata=-999", "-ot", "Float64", "-txe",
         f(s.minx - 25), f(s.minx + (s.cols - 0.5) * 50), "-tye", f(s.miny + (s.rows - 0.5) * 50),
         f(s.miny - 25), "-outsize", std::to_string(s.cols), std::to_string(s.rows), "-l", "clean",
         dir + "spots.vrt", dir + "grid.tif"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::pair<double, double>> at;
    for (int row = 0; row < s.rows; ++row)
      for (int c = 0; c < s.cols; ++c) at.push_back({s.minx + c * 50, s.miny + row * 50});
    const std::vector<double> g = kvterrain::gdalValues(dir + "grid.tif", at);
    ASSERT_EQ(g.size(), at.size());
    int off = 0, inside = 0;
    for (size_t k = 0; k < at.size(); ++k) {
      const double ours = s.getrawz(int(k % s.cols), int(k / s.cols));
      inside += g[k] != -999;
      off += g[k] == -999 ? ours != -999 : std::fabs(ours - float(g[k])) > 1e-6 * std::fabs(g[k]);
    }
    EXPECT_EQ(off, 0);
    EXPECT_GT(inside, 100);
  }
  // The SRTM extract's nodes against the tile's nearest sample at their
  // positions: the program's bilinear height, at a position a few metres
  // from cs2cs's where the program has the OSTN15 shifts, is within the
  // change over a sample each way (0.5 + 0.25 m) and half of it again.
  {
    TTerRead s(dir + "work/srtm.ter");
    ASSERT_TRUE(s.valid()) << s.err();
    EXPECT_EQ(s.cols, 41);
    EXPECT_EQ(s.rows, 31);
    EXPECT_EQ(s.minx, 410000);
    EXPECT_EQ(s.miny, 150000);
    int n = 0;
    double worst = 0;
    const int off = srtmNodesOff(s, "EPSG:27700", dir + "work/N51W002.hgt", 1.125, n, worst);
    EXPECT_EQ(n, s.cols * s.rows);
    EXPECT_EQ(off, 0);
  }
  // Each drag step moved the box and the extent panel with it: edges,
  // centre and size agree on every line.
  {
    std::istringstream drag(kvtest::readFile(dir + "drag.txt"));
    std::string line;
    int steps = 0;
    double lastLeft = -1;
    while (std::getline(drag, line)) {
      double l = 0, b = 0, r = 0, t = 0, cx = 0, cy = 0, w = 0, h = 0;
      const size_t at = line.find("box ");
      ASSERT_EQ(std::sscanf(line.c_str() + at, "box %lf %lf %lf %lf centre %lf %lf size %lf %lf",
                            &l, &b, &r, &t, &cx, &cy, &w, &h),
                8)
          << line;
      EXPECT_NEAR(cx, (l + r) / 2, 0.01) << line;
      EXPECT_NEAR(cy, (b + t) / 2, 0.01) << line;
      EXPECT_NEAR(w, r - l, 0.01) << line;
      EXPECT_NEAR(h, t - b, 0.01) << line;
      // Each drag step moves it right; the release reports it where it is.
      EXPECT_GE(l, lastLeft) << line;
      steps += l > lastLeft;
      lastLeft = l;
    }
    EXPECT_GE(steps, 4);
    // The saved extract: the source's nodes from 402925 to 403125 (402900
    // and 403100 snap to the even node), clipped
    // to the source at the bottom or top when the box reached past it.
    TTerRead cut(dir + "work/cut.ter");
    ASSERT_TRUE(cut.valid()) << cut.err();
    EXPECT_EQ(cut.minx, 402925);
    EXPECT_EQ(cut.cols, 5);
    TTerRead src(dir + "work/mount.ter");
    ASSERT_TRUE(src.valid());
    EXPECT_GE(cut.miny, src.miny);
    EXPECT_LE(cut.miny + (cut.rows - 1) * 50, src.miny + (src.rows - 1) * 50);
    const int c0 = int(std::lround((cut.minx - src.minx) / 50)),
              r0 = int(std::lround((cut.miny - src.miny) / 50));
    int off = 0;
    for (int row = 0; row < cut.rows; ++row)
      for (int c = 0; c < cut.cols; ++c)
        off += cut.getrawz(c, row) != src.getrawz(c0 + c, r0 + row);
    EXPECT_EQ(off, 0);
  }
  TTerRead two(dir + "work/hill.ter");
  ASSERT_TRUE(two.valid()) << two.err();
  TTerRead t(dir + "work/one.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  ASSERT_EQ(t.cols, 5);
  ASSERT_EQ(t.rows, 4);
  std::vector<std::pair<double, double>> xy;
  for (int row = 0; row < 4; ++row)
    for (int c = 0; c < 5; ++c) xy.push_back({401025.0 + c * 50, 102025.0 + row * 50});
  const std::vector<double> gdal = kvterrain::gdalValues(dir + "work/hill.asc", xy);
  ASSERT_EQ(gdal.size(), xy.size());
  for (size_t k = 0; k < xy.size(); ++k)
    EXPECT_EQ(t.getrawz(int(k % 5), int(k / 5)), gdal[k] == -9999 ? -999 : gdal[k]) << k;
}

// With a test GB terrain library the extract, contour, bitmap and terraform
// rows offer "from GB 3D terrain base data" and "from TER file"; the GB
// extract of a box typed in the extent panel holds the library's nodes and
// the box is kept as the GB focus.
TEST(XvfbProgramTerrain, TheGbExtractWithATestLibrary) {
  createOs();
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("xvfb-run");
  const std::string dir = kvtest::freshDir("programterraingb");
  std::filesystem::create_directories(dir + "work");
  const std::string lib = dir + "terrain50/";
  std::filesystem::create_directories(lib);
  writeGbLibrary(lib);
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, gbSettingsSteps(lib) + terSessionHelpers + R"SH(
step start
opensection present
step Make extract: its fly-out offers the GB data
waitfor "xdotool mousemove --window \"\$wid\" 150 229; sleep 0.3; xdotool mousemove --window \"\$wid\" 155 229; sleep 0.7;
         [ \"\$(darkin 295 223 200 30)\" -gt 20 ]"
shot "$D/flyout.png"
click 340 229
waitfor 'grep -q "terrain row 3 21" "$log"'
waitfor 'grep -q "terrain pop-out: Make extract" "$log"'
for c in "centre x:401050" "width:500" "centre y:100350" "height:300"; do
  ctl "${c%%:*}"; click $CX $CY
  key End; xdotool key --repeat 10 BackSpace; settle
  typetext "${c##*:}"
done
waitfor 'grep -q "GB focus 400800,100200,401300,100500" "$log"'
waitfor sidestill
shot "$D/gbextract.png"
ctl save; click $CX $CY
name '^Select or name new' gbcut
waitfor 'grep -q "extract saved to .*gbcut.ter" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  TTerRead t(dir + "work/gbcut.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  EXPECT_EQ(t.minx, 400800);
  EXPECT_EQ(t.miny, 100200);
  EXPECT_EQ(t.cols, 11);
  EXPECT_EQ(t.rows, 7);
  int off = 0;
  for (int row = 0; row < t.rows; ++row)
    for (int c = 0; c < t.cols; ++c) off += t.getrawz(c, row) != (c + 16) * 1000 + (row + 4);
  EXPECT_EQ(off, 0);
}

// "Terraform bitmap" shades a calibrated image with the terrain under it and
// saves it with the image's size and georeference; an image outside the
// terrain file or without a calibration is refused with its message and no
// preview. "Import from contours" makes a terrain file from a shapefile of
// contours, its height field chosen from the dBase table's columns.
TEST(XvfbProgramTerrain, TerraformsAnImageAndMakesTerrainFromContours) {
  createOs();
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdal_contour");
  KV_NEED_TOOL("gdal_create");
  KV_NEED_GDAL_PYTHON();
  const std::string dir = kvtest::freshDir("programterraform");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  {
    TTerWrite w(work + "land.ter", 40, 30, 400000, 100000, 25);
    for (int r = 0; r < 30; ++r)
      for (int c = 0; c < 40; ++c) w.setZ(c, r, 50 + 2 * c + r);
  }
  ASSERT_EQ(kvtest::runTool({"convert", "-size", "200x150", "gradient:white-green", "-type",
                             "TrueColor", "PNG24:" + dir + "raw.png"})
                .exitCode,
            0);
  struct {
    const char* name;
    std::vector<std::string> ullr;
  } images[] = {{"geo.tif", {"400100", "100700", "400600", "100325"}},
                {"far.tif", {"500000", "300500", "500500", "300125"}}};
  for (const auto& im : images) {
    std::vector<std::string> args{"gdal_translate", "-q",         "-of",    "GTiff",
                                  "-a_srs",         "EPSG:27700", "-a_ullr"};
    args.insert(args.end(), im.ullr.begin(), im.ullr.end());
    args.insert(args.end(), {dir + "raw.png", work + im.name});
    const auto t = kvtest::runTool(args);
    ASSERT_EQ(t.exitCode, 0) << t.err;
  }
  ASSERT_EQ(kvtest::runTool({"convert", dir + "raw.png", "-type", "TrueColor", work + "plain.tif"})
                .exitCode,
            0);
  // Contours every 5 m of a round hill, into a shapefile with its "elev" field.
  std::string why;
  ASSERT_TRUE(kvterrain::makeRaster(dir + "hill.tif", 400000, 101000, 40, 40, 25,
                                    "100 + 80*exp(-((X-400500)**2 + (Y-100500)**2)/90000.0)", why))
      << why;
  ASSERT_EQ(kvtest::runTool(
                {"gdal_contour", "-q", "-a", "elev", "-i", "5", dir + "hill.tif", work + "c.shp"})
                .exitCode,
            0);
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, std::string(terSessionHelpers) + R"SH(
step start
opensection absent
step an image without calibration
row 283 6 6
openpath "$D/work/plain.tif"
message "the bitmap is not calibrated" "$D/uncalibrated.png"
step an image outside the terrain file
row 283 6 6
openpath "$D/work/far.tif"
openpath "$D/work/land.ter"
message "The selected terrain file does not include the area of the image" "$D/outside.png"
settle
{ grep -c "terrain pop-out: Terraform bitmap" "$log" || true; grep -c "shaded bitmap [0-9]" "$log" || true; } > "$D/refused.txt"
step a calibrated image terraformed and saved
row 283 6 6
openpath "$D/work/geo.tif"
openpath "$D/work/land.ter"
waitfor 'grep -q "terrain pop-out: Terraform bitmap" "$log"'
waitfor 'grep -q "shaded bitmap 200 x 150" "$log"'
waitfor sidestill
shot "$D/terraform.png"
ctl "bitmap save"; click $CX $CY
savename terra.tif
waitfor 'grep -q "shaded bitmap saved to .*terra.tif" "$log"'
step terrain from the contours of a shapefile
row 193 8 8
openpath "$D/work/c.shp"
waitfor 'grep -q "terrain pop-out: Make surface from contours" "$log"'
waitfor 'grep -q "terrain list height field bottom" "$log"'
pickrow "height field" 3
ctl spacing; click $CX $CY
key End; xdotool key --repeat 6 BackSpace; settle
typetext 25
waitfor 'grep -q "spacing 25" "$log"'
settle
shot "$D/fromcontours.png"
ctl save; click $CX $CY
savename made
waitfor 'grep -q "surface from contours saved to .*made.ter: .* heights from column 1" "$log"'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // Neither refusal opened the options or drew a preview.
  EXPECT_EQ(kvtest::readFile(dir + "refused.txt"), "0\n0\n");
  // The terraformed image: the image's size, origin and pixel size.
  expectBritishImage(work + "terra", "Size is 200, 150",
                     "Origin = (400100.000000000000000,100700.000000000000000)",
                     "Pixel Size = (2.500000000000000,-2.500000000000000)");
  // It is the image shaded: every pixel darkened by the terrain's light,
  // the image's gradient from white at the top to green at the bottom kept.
  {
    const auto a = kvtest::runTool({"convert", work + "geo.tif", "-depth", "8", "rgb:-"});
    const auto b = kvtest::runTool({"convert", work + "terra.tif", "-depth", "8", "rgb:-"});
    ASSERT_EQ(a.out.size(), 200u * 150 * 3);
    ASSERT_EQ(b.out.size(), a.out.size());
    size_t darker = 0;
    for (size_t k = 0; k < a.out.size(); k += 3)
      darker += uint8_t(b.out[k + 1]) < uint8_t(a.out[k + 1]);
    EXPECT_GT(darker, 200u * 150 * 9 / 10);
    const auto red = [&b](int row) { return uint8_t(b.out[size_t(row) * 200 * 3 + 300]); };
    EXPECT_GT(red(0), red(149) + 50);
  }
  // The terrain made from the contours: inside the outermost contour (above
  // 105 m) within half the 5 m interval, RMS, of the hill at its nodes.
  TTerRead t(work + "made.ter");
  ASSERT_TRUE(t.valid()) << t.err();
  EXPECT_EQ(t.cellsize, 25);
  int n = 0;
  const double rms = kvterrain::terrainRms(t, dir + "hill.tif", 105, n);
  ASSERT_GT(n, 50);
  EXPECT_GE(rms, 0);
  EXPECT_LT(rms, 2.5) << n << " nodes";
}

// With a test GB terrain library: the GB overview picture lies under the
// box; editing the extent panel moves the box of the GB contour operation and leaves the GB
// bitmap's where it is; the GB extract keeps its box as the "GB focus" in whole numbers. In the
// SRTM extract, "Irish Grid" chosen after an EPSG code is stored and used as EPSG:29902.
TEST(XvfbProgramTerrain, TheGbRowsAndTheProjectionChoice) {
  createOs();
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("cs2cs");
  KV_NEED_GDAL_PYTHON();
  const std::string dir = kvtest::freshDir("programterrainproj");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  const std::string lib = dir + "terrain50/";
  std::filesystem::create_directories(lib);
  writeGbLibrary(lib);
  const std::string err = kvterrain::makeSrtmTile(work + "N51W002.hgt");
  ASSERT_TRUE(err.empty()) << err;
  // The middle of the tile in the Irish Grid, on a whole 50 m node.
  const auto mid =
      kvtest::runTool({"cs2cs", "-f", "%.3f", "EPSG:4326", "EPSG:29902"}, "51.5 -1.5\n");
  ASSERT_EQ(mid.exitCode, 0) << mid.err;
  double ie = 0, in = 0;
  ASSERT_EQ(std::sscanf(mid.out.c_str(), "%lf %lf", &ie, &in), 2) << mid.out;
  const long ce = std::lround(ie / 50) * 50, cn = std::lround(in / 50) * 50;
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, gbSettingsSteps(lib) + "ce=" + std::to_string(ce) + "\ncn=" + std::to_string(cn) + "\n" +
               terSessionHelpers + R"SH(
# Types VALUE into the logged edit NAME.
typein() {
  ctl "$1"; click $CX $CY
  key End; xdotool key --repeat 12 BackSpace; settle
  typetext "$2"
}
# Opens the fly-out of the row at Y and chooses "from GB 3D terrain base data".
gbrow() {
  local n; n=$(grep -c "terrain row $2 21" "$log" || true)
  waitfor "xdotool mousemove --window \"\$wid\" 150 $1; sleep 0.3; xdotool mousemove --window \"\$wid\" 155 $1; sleep 0.7;
           [ \"\$(darkin 295 $(($1-6)) 200 30)\" -gt 20 ]"
  click 340 $1
  waitfor "[ \$(grep -c 'terrain row $2 21' \"\$log\") -gt $n ]"
}
# The preview strip under the pop-out, in a shot of the main window.
strip() { convert "$1" -crop 960x360+300+620 +repage "$2"; }
# The strip has stopped changing (the map under it drawn whole): two shots
# of it in a row agree.
stripstill() {
  shot "$D/still1.png"; strip "$D/still1.png" "$D/still1-strip.png"
  sleep 0.5
  shot "$D/still2.png"; strip "$D/still2.png" "$D/still2-strip.png"
  [ "$(compare -metric AE "$D/still1-strip.png" "$D/still2-strip.png" null: 2>&1)" = 0 ]
}
# Closes the program through its window menu's "exit" row, as a user does,
# so that it writes its settings.
light() {
  "$SHOT" root -o "$D/root.png" &&
  [ "$(convert "$D/root.png" -format "%[fx:p{40,$1}.g>0.8 && p{40,$1}.b>0.8]" info:)" = 1 ]
}
closewin() {
  click 10 10
  waitfor 'light 44 && light 68 || { click 10 10; sleep 1; false; }'
  click 20 67
  waitfor '! kill -0 $pid 2>/dev/null'
  wait "$pid" 2>/dev/null || true
}
step start
opensection present
step GB contours: the extent panel moves the box
gbrow 247 4
waitfor 'grep -q "terrain pop-out: Generate contours" "$log"'
waitfor 'grep -q "terrain box map centre" "$log"'
waitfor sidestill
# The overview picture's colour at the box's centre on the screen, read once
# the picture there has stopped changing.
geom "$wid"
read -r sx sy < <(grep "terrain box centre at" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-1), $NF}')
steadygrab "$D/overview.png" "61x61+$((sx-30))+$((sy-30))"
shot "$D/contours0.png"
{ grep "terrain box map centre" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-1), $NF}'
  convert "$D/contours0.png" -format "%[fx:round(255*p{$((sx-X)),$((sy-Y))}.r)] %[fx:round(255*p{$((sx-X)),$((sy-Y))}.g)] %[fx:round(255*p{$((sx-X)),$((sy-Y))}.b)]\n" info:
} > "$D/overview.txt"
grep "GB overview image" "$log" > "$D/ovlog.txt" || true
typein "centre x" 450000
waitfor 'grep -qE "terrain box moved to centre 450000(\.0+)? " "$log"'
waitfor sidestill
shot "$D/contours1.png"
step GB bitmap: the box stays
gbrow 265 5
waitfor 'grep -q "terrain pop-out: Generate bitmap" "$log"'
waitfor sidestill
waitfor stripstill
shot "$D/bitmap0.png"
typein "centre x" 450000
waitfor 'grep -qE "terrain extent centre 450000(\.0+)? .*: the box stays" "$log"'
waitfor sidestill
waitfor stripstill
shot "$D/bitmap1.png"
for s in contours0 contours1 bitmap0 bitmap1; do strip "$D/$s.png" "$D/$s-strip.png"; done
{ compare -metric AE "$D/contours0-strip.png" "$D/contours1-strip.png" null: 2>&1 || true; echo
  compare -metric AE "$D/bitmap0-strip.png" "$D/bitmap1-strip.png" null: 2>&1 || true; echo; } > "$D/moved.txt"
step GB extract: the focus in whole numbers
gbrow 229 3
waitfor 'grep -q "terrain pop-out: Make extract" "$log"'
for c in "centre y:605000" "height:10000" "centre x:455000.5" "width:310000.2"; do
  typein "${c%%:*}" "${c##*:}"
done
waitfor 'grep -q "GB focus 300000,600000,610001,610000" "$log"'
step the SRTM extract: EPSG, then a code, then Irish Grid
row 211 7 7
f=$(win '^Choose')
pickok "$f"
waitfor 'grep -q "terrain pop-out: SRTM extract" "$log"'
waitfor sidestill
pickrow projection 4
waitfor 'grep -q "projection stored: .* 27700)" "$log"'
waitfor 'grep -q "terrain list epsg code bottom" "$log"'
pickrow "epsg code" 2
waitfor '[ $(grep -c "projection stored:" "$log") -ge 2 ]'
waitfor sidestill
shot "$D/epsg.png"
pickrow projection 1
waitfor 'grep -q "projection stored: .* 29902)" "$log"'
grep "projection stored:" "$log" > "$D/stored.txt"
for c in "centre x:$ce" "width:2000" "centre y:$cn" "height:1500"; do
  typein "${c%%:*}" "${c##*:}"
done
waitfor "grep -q \"extent $((ce-1000)) $((cn-750)) $((ce+1000)) $((cn+750))\" \"\$log\""
waitfor sidestill
shot "$D/irish.png"
ctl save; click $CX $CY
name '^Select or name new' irish
waitfor 'grep -q "srtm extract .*irish.ter in [0-9]* 29902" "$log"'
step the program closed, its settings written
closewin
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // The GB overview picture is under the box: the screen shows its colour
  // at the box's centre, as GDAL reads the picture there.
  EXPECT_NE(kvtest::readFile(dir + "ovlog.txt").find("gb.png: 700 x 1300"), std::string::npos);
  {
    std::istringstream ov(kvtest::readFile(dir + "overview.txt"));
    double mx = 0, my = 0;
    int red = -1, green = -1, blue = -1;
    ov >> mx >> my >> red >> green >> blue;
    const auto px = kvtest::runTool({"gdallocationinfo", "-valonly", "-geoloc",
                                     std::string(KORVANE_BUILD_DIR) + "/app/resources/gb.png",
                                     std::to_string(mx), std::to_string(my)});
    ASSERT_EQ(px.exitCode, 0) << px.err;
    std::istringstream want(px.out);
    int wr = 0, wg = 0, wb = 0;
    want >> wr >> wg >> wb;
    EXPECT_EQ(red, wr);
    EXPECT_EQ(green, wg);
    EXPECT_EQ(blue, wb);
  }
  // The contour box moved with the panel 49 km east: the view follows the
  // box, so the map under it changed (at least the 100 km square's edge at
  // 400000 left the strip). The bitmap's box did not move: the strip is
  // unchanged.
  {
    std::istringstream moved(kvtest::readFile(dir + "moved.txt"));
    long contours = -1, bitmap = -1;
    moved >> contours >> bitmap;
    EXPECT_GT(contours, 100);
    EXPECT_EQ(bitmap, 0);
  }
  // EPSG with a code, then Irish Grid: stored with its own code.
  {
    std::istringstream stored(kvtest::readFile(dir + "stored.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(stored, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back().find("29902)"), lines.back().size() - 6) << lines.back();
    const std::string& code = lines[lines.size() - 2];
    EXPECT_EQ(code.find("29902"), std::string::npos) << code;
    EXPECT_EQ(code.find("27700)"), std::string::npos) << code;
  }
  const std::string ini =
      kvtest::readFile(dir + "home/Documents/Korvane/configuration/korvane5/settings.ini");
  EXPECT_NE(ini.find("GB focus=300000,600000,610001,610000"), std::string::npos) << ini;
  EXPECT_NE(ini.find("projection=Irish National Grid"), std::string::npos) << ini;
  // The extract's nodes are in the Irish Grid: against the tile at their
  // positions by cs2cs from EPSG:29902, within a sample's change each way.
  TTerRead s(work + "irish.ter");
  ASSERT_TRUE(s.valid()) << s.err();
  EXPECT_EQ(s.cols, 41);
  EXPECT_EQ(s.rows, 31);
  EXPECT_EQ(s.minx, ce - 1000);
  EXPECT_EQ(s.miny, cn - 750);
  int n = 0;
  double worst = 0;
  const int off = srtmNodesOff(s, "EPSG:29902", work + "N51W002.hgt", 1.125, n, worst);
  EXPECT_EQ(n, s.cols * s.rows);
  EXPECT_EQ(off, 0) << "worst " << worst;
}

// "Generate contours" in the program over a grid whose nodes are cell
// centres (OS Terrain 50's layout: corners on the 10 km lines), from a
// terrain file, from the GB library's folder of tiles and from the terrain
// database: the contours saved are gdal_contour's of the same grid, the
// same lines per level and each level's length within 0.5 %. The grid is a
// hill with noise (saddles at every level) and a terraced flank (nodes on
// the levels); the library holds it as two tiles meeting at 401000.
TEST(XvfbProgramTerrain, GeneratedContoursOfEveryRoadAreGdalContours) {
  createOs();
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("gdal_contour");
  KV_NEED_GDAL_PYTHON();
  const int cols = 40, rows = 30;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> noise(0, 3);
  std::vector<double> z(size_t(cols) * rows); // row 0 south
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double hill = 100 + 40 * std::exp(-((c - 12) * (c - 12) + (r - 15) * (r - 15)) / 60.0);
      const double v = c < 26 ? hill + noise(random) : 100 + 5 * std::floor((c + r / 3.0) / 3);
      z[size_t(r) * cols + size_t(c)] = std::nearbyint(v * 10) / 10;
    }
  auto ascOf = [&](int c0, int n) {
    char head[200];
    std::snprintf(head, sizeof head,
                  "ncols %d\nnrows %d\nxllcorner %d\nyllcorner 100000\ncellsize 50\n"
                  "NODATA_value -9999\n",
                  n, rows, 400000 + 50 * c0);
    std::string s = head;
    for (int r = rows - 1; r >= 0; --r)
      for (int c = c0; c < c0 + n; ++c) {
        char v[32];
        std::snprintf(v, sizeof v, c + 1 < c0 + n ? "%.1f " : "%.1f\n",
                      z[size_t(r) * cols + size_t(c)]);
        s += v;
      }
    return s;
  };
  const double x1 = 400025, y1 = 100025, x2 = x1 + 50 * (cols - 1), y2 = y1 + 50 * (rows - 1);
  const double spacing = 5;
  // The roads' sessions: the file without GB data, then the library's
  // folder and its database.
  for (const std::string form : {"file", "folder", "database"}) {
    SCOPED_TRACE(form);
    const std::string dir = kvtest::freshDir("programcontours" + form);
    const std::string work = dir + "work/", lib = dir + "terrain50/", asc = dir + "asc/";
    for (const std::string& d : {work, lib, asc}) std::filesystem::create_directories(d);
    ASSERT_TRUE(kvtest::writeFile(dir + "all.asc", ascOf(0, cols)));
    ASSERT_TRUE(kvtest::writeFile(asc + "west.asc", ascOf(0, 20)));
    ASSERT_TRUE(kvtest::writeFile(asc + "east.asc", ascOf(20, 20)));
    std::string why;
    std::string setup;
    if (form == "file") {
      ASSERT_TRUE(terImportAsc(dir + "all.asc", work + "grid.ter", why)) << why;
    } else {
      ASSERT_TRUE(terImportAsc(asc + "west.asc", lib + "west.ter", why)) << why;
      ASSERT_TRUE(terImportAsc(asc + "east.asc", lib + "east.ter", why)) << why;
      setup = gbSettingsSteps(lib);
      if (form == "database") {
        const std::string tiles = dir + "home/Documents/Korvane/UK tiles/";
        std::filesystem::create_directories(tiles);
        TterLite2 t(tiles + "GBterrain.db");
        ASSERT_TRUE(t.add(asc, "terrain50", file_asc)) << t.err();
      }
    }
    const std::string steps = form == "file" ? R"SH(
step start
opensection absent
step contours of the terrain file every 5 m
click 150 247
f=$(win '^Choose file')
pickfile "$f" 300 89
waitfor 'grep -q "terrain pop-out: Generate contours" "$log"'
ctl spacing; click $CX $CY
key End; xdotool key --repeat 6 BackSpace; settle
typetext 5
waitfor 'grep -qE "contours generated: .* at 5([^0-9]|$)" "$log"'
ctl save; click $CX $CY
name '^Select or name new' ours
waitfor 'grep -q "contours saved to .*ours.dra" "$log"'
quit
)SH"
                                             : R"SH(
typein() {
  ctl "$1"; click $CX $CY
  key End; xdotool key --repeat 12 BackSpace; settle
  typetext "$2"
}
step start
opensection present
step GB contours of the whole library every 5 m
n=$(grep -c "terrain row 4 21" "$log" || true)
waitfor "xdotool mousemove --window \"\$wid\" 150 247; sleep 0.3; xdotool mousemove --window \"\$wid\" 155 247; sleep 0.7;
         [ \"\$(darkin 295 241 200 30)\" -gt 20 ]"
click 340 247
waitfor "[ \$(grep -c 'terrain row 4 21' \"\$log\") -gt $n ]"
waitfor 'grep -q "terrain pop-out: Generate contours" "$log"'
for c in "centre x:401000" "width:1950" "centre y:100750" "height:1450"; do
  typein "${c%%:*}" "${c##*:}"
done
waitfor 'grep -q "GB focus 400025,100025,401975,101475" "$log"'
typein spacing 5
ctl save; click $CX $CY
name '^Select or name new' ours
waitfor 'grep -q "contours saved to .*ours.dra" "$log"'
{ grep -c "START VIEW" "$log" || true; } > "$D/views.txt"
quit
)SH";
    const kvprog::SessionResult r =
        kvprog::runProgramSession(dir, setup + terSessionHelpers + steps);
    ASSERT_TRUE(r.ok) << r.report;
    // The GB data were read from the database in its session alone.
    if (form != "file") {
      EXPECT_EQ(std::stoi("0" + kvtest::readFile(dir + "views.txt")) > 0, form == "database");
    }
    TgobArray saved;
    ASSERT_TRUE(readDrawingFile(saved, work + "ours.dra"));
    std::map<long, kvterrain::TlevelLines> ours = kvterrain::levelLines(saved);
    const std::map<long, kvterrain::TlevelLines> gdal =
        kvterrain::gdalContourLines(dir + "all.asc", dir, spacing, x1, y1, x2, y2, why);
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_GE(gdal.size(), 5u);
    for (const auto& [level, l] : gdal) {
      SCOPED_TRACE("level " + std::to_string(level));
      EXPECT_EQ(ours[level].lines, l.lines);
      EXPECT_NEAR(ours[level].length, l.length, 0.005 * l.length);
    }
    for (const auto& [level, l] : ours)
      EXPECT_TRUE(gdal.count(level)) << "level " << level << " is ours alone";
  }
}
