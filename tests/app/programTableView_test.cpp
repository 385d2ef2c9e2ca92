// The attribute table of a layer in the assembled program: a shapefile of
// points added as a layer, its properties opened and the Attributes
// page shown. The table scrolls by wheel, page and thumb, highlights the
// hovered row and takes a column-width drag: each of these changes what the
// table shows. Nothing is set by the test.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const tableViewHelpers = R"SH(
# A user in Great Britain: the UK features (the Passive layers section's
# library row among them) are on whatever the machine's language; only the
# address category is British.
export LC_ADDRESS=en_GB.UTF-8
# The layer row's hover menu is up and drawn at rest: its captions beside the
# row, those below the first among them (the first may show highlighted), in
# two grabs that agree.
rowmenuup() {
  local a b
  a=$(rootdark 285 140 200 120) || return 1
  [ "$a" -gt 60 ] 2>/dev/null && [ "$(rootdark 293 158 100 100)" -gt 40 ] 2>/dev/null || return 1
  b=$(rootdark 285 140 200 120)
  [ "$a" = "$b" ]
}
# Rests the pointer on the layer row's menu button (coming from off the row,
# so that the hover starts afresh) and waits, a while, for its menu.
rowmenu() {
  rowmenuup && return 0
  xdotool mousemove --window "$wid" 200 300
  xdotool mousemove --window "$wid" 270 146
  xdotool mousemove --window "$wid" 279 146
  settle
  local k
  for k in $(seq 1 40); do rowmenuup && return 0; sleep 0.25; done
  return 1
}
# Whether two shots of a box X Y W H of the main window agree.
steady() {
  shot "$D/s1.png"; shot "$D/s2.png"
  convert "$D/s1.png" -crop "$3x$4+$1+$2" +repage "$D/c1.png" &&
    convert "$D/s2.png" -crop "$3x$4+$1+$2" +repage "$D/c2.png" || return 1
  local n
  n=$(compare -metric AE -fuzz 5% "$D/c1.png" "$D/c2.png" null: 2>&1 >/dev/null)
  [ "${n%% *}" -lt 5 ] 2>/dev/null
}
# Whether the table's cells (a box of the main window) now differ from a
# shot, by more than FUZZ percent (default 5) in more than 200 pixels, and
# hold still. The table redraws its cells a frame after the input that
# scrolled it, so a still table alone can be the one from before the input.
moved() {
  shot "$D/now.png"
  convert "$D/now.png" -crop 600x210+300+256 +repage "$D/n1.png" &&
    convert "$1" -crop 600x210+300+256 +repage "$D/n2.png" || return 1
  local n
  n=$(compare -metric AE -fuzz "${2:-5}%" "$D/n1.png" "$D/n2.png" null: 2>&1 >/dev/null)
  [ "${n%% *}" -gt 200 ] 2>/dev/null && steady 300 200 620 280
}
# Shoots the main window to FILE and tells whether tesseract reads at least
# N words beginning with PREFIX in the table's cells of the column at window
# x X, W wide (read as the test reads them afterwards): the rows the test
# needs are drawn, not those of a moment of a drag. Without tesseract the
# shot alone.
reads() {
  shot "$1"
  command -v tesseract >/dev/null || return 0
  convert "$1" -crop "$3x210+$2+256" +repage -colorspace Gray -resize 500% \
    -bordercolor white -border 40 "$D/reads.png" || return 1
  local n
  n=$(tesseract "$D/reads.png" - --psm 6 2>/dev/null | LC_ALL=C grep -o '[A-Za-z0-9]*' |
    LC_ALL=C grep -c "^$4")
  [ "$n" -ge "$5" ] 2>/dev/null
}
# The horizontal bar's thumb dragged to the end of its track, and back.
hright() {
  xdotool mousemove --window "$wid" 400 474 mousedown 1 mousemove --window "$wid" 500 474 \
    mousemove --window "$wid" 900 474 mouseup 1
}
hleft() {
  xdotool mousemove --window "$wid" 845 474 mousedown 1 mousemove --window "$wid" 745 474 \
    mousemove --window "$wid" 300 474 mouseup 1
}
)SH";

} // namespace

namespace {

// The runs of letters and digits in a text, in order.
std::vector<std::string> alnumWords(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  return out;
}

// The words of one column of a screenshot's table cells (window x from `x`,
// `w` wide, the ten rows below the header), as tesseract reads them
// enlarged, that begin with `prefix`, top to bottom.
std::vector<std::string> tableViewTokens(const std::string& dir, const std::string& shot, int x,
                                         int w, const std::string& prefix) {
  const std::string big = dir + "ocr-" + std::to_string(x) + "-" + shot;
  if (kvtest::runTool({"convert", dir + shot, "-crop",
                       std::to_string(w) + "x210+" + std::to_string(x) + "+256", "+repage",
                       "-colorspace", "Gray", "-resize", "500%", "-bordercolor", "white", "-border",
                       "40", big})
          .exitCode != 0)
    return {};
  const std::string text = kvtest::runTool({"tesseract", big, "-", "--psm", "6"}).out;
  std::vector<std::string> out;
  for (const std::string& word : alnumWords(text))
    if (word.rfind(prefix, 0) == 0) out.push_back(word);
  return out;
}

// The ten table rows of a screenshot: row k's cells are read from window y
// kCellTop + kCellPitch k, kCellHt high (inside its grid lines).
constexpr int kCellTop = 258, kCellPitch = 21, kCellHt = 18;

// The left edge and width of the ink in row `k` of a cell column (window x
// from `x`, `w` wide); width 0 when the cell is blank or unreadable.
std::pair<int, int> cellInk(const std::string& shot, int x, int w, int k) {
  const std::string g =
      kvtest::runTool({"convert", shot, "-crop",
                       std::to_string(w) + "x" + std::to_string(kCellHt) + "+" + std::to_string(x) +
                           "+" + std::to_string(kCellTop + kCellPitch * k),
                       "+repage", "-fuzz", "20%", "-format", "%@", "info:"})
          .out;
  int iw = 0, ih = 0, ix = 0, iy = 0;
  if (std::sscanf(g.c_str(), "%dx%d+%d+%d", &iw, &ih, &ix, &iy) != 4) return {x, 0};
  return {x + ix, iw};
}

// Whether tesseract reads, digits only, `want` off the given stretch of
// each table row (window x and width per row). The stretches are set side
// by side on one line with white between: tesseract reads a lone small
// digit badly but a line of them well. The line is tried at several
// enlargements, and then with each stretch shown twice over (a lone "8" or
// "1" reads better beside its copy, 3 pixels apart; a row then reads as its
// digits once or twice), until one reading is whole.
::testing::AssertionResult rowDigitsRead(const std::string& dir, const std::string& shot,
                                         const std::vector<std::pair<int, int>>& spans,
                                         const std::vector<std::string>& want) {
  auto failure = ::testing::AssertionFailure() << "read as:";
  for (const bool twice : {false, true}) {
    std::vector<std::string> line = {"convert"};
    for (size_t k = 0; k < spans.size(); ++k) {
      const auto [x, w] = spans[k];
      // From the stretch's first ink column: one more to the left can be the
      // end of the letter before a name's digits.
      const std::string crop = std::to_string(w + 1) + "x" + std::to_string(kCellHt) + "+" +
                               std::to_string(x) + "+" +
                               std::to_string(kCellTop + kCellPitch * int(k));
      line.insert(line.end(), {"(", dir + shot, "-crop", crop, "+repage"});
      if (twice)
        line.insert(line.end(),
                    {"(", "+clone", "-background", "white", "-splice", "3x0", ")", "+append"});
      line.insert(line.end(), {"-bordercolor", "white", "-border", "20x0", ")"});
    }
    const std::string strip =
        dir + "digits-" + std::to_string(spans.front().first) + (twice ? "-twice-" : "-") + shot;
    line.insert(line.end(), {"+append", "-colorspace", "Gray", strip});
    if (kvtest::runTool(line).exitCode != 0) return failure << " (no strip made)";
    for (const char* scale : {"600%", "450%", "700%", "500%", "1000%", "400%"}) {
      const std::string big = strip + "-" + scale + ".png";
      if (kvtest::runTool(
              {"convert", strip, "-resize", scale, "-bordercolor", "white", "-border", "40", big})
              .exitCode != 0)
        continue;
      const std::string text = kvtest::runTool({"tesseract", big, "-", "--psm", "7", "-c",
                                                "tessedit_char_whitelist=0123456789"})
                                   .out;
      const std::vector<std::string> words = alnumWords(text);
      bool whole = words.size() == want.size();
      for (size_t i = 0; whole && i < words.size(); ++i)
        whole = words[i] == want[i] || (twice && words[i] == want[i] + want[i]);
      if (whole) return ::testing::AssertionSuccess();
      failure << " [";
      for (const auto& w : words) failure << " " << w;
      failure << " ]";
    }
  }
  return failure;
}

// A session over a shapefile of `rows` points, added as the first layer of
// the new project through the program's file picker, or (inProject) in a
// project made by a script of the program, its layer saved hidden so that
// the map does not draw the points, and opened through the project panel.
void tableViewSession(const std::string& name, int rows, bool inProject) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir(name);
  const std::string work = dir + "work/";
  fs::create_directories(work);
  {
    std::string csv = "id,name,x,y\n";
    csv.reserve(40000000);
    for (int i = 0; i < rows; ++i) {
      const std::string n = std::to_string(i);
      csv += n + ",place" + n + "," + std::to_string(100000 + i % 1000 * 10) + "," +
             std::to_string(100000 + i / 1000 * 10) + "\n";
    }
    ASSERT_TRUE(kvtest::writeFile(dir + "points.csv", csv));
  }
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                       work + "points.shp", dir + "points.csv", "-oo", "X_POSSIBLE_NAMES=x", "-oo",
                       "Y_POSSIBLE_NAMES=y", "-oo", "AUTODETECT_TYPE=YES", "-select", "id,name"})
          .exitCode,
      0);
  if (inProject) {
    ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + work +
                                                           "points.shp\ncommand=save project\n"
                                                           "filename=" +
                                                           work + "table.geo\n"));
    const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
    ASSERT_EQ(made.exitCode, 0) << made.out;
    std::string geo = kvtest::readFile(work + "table.geo");
    const size_t at = geo.find("name=points");
    ASSERT_NE(at, std::string::npos) << geo;
    const size_t eol = geo.find('\n', at);
    ASSERT_NE(eol, std::string::npos);
    geo.insert(eol + 1, geo[eol - 1] == '\r' ? "hidden=yes\r\n" : "hidden=yes\n");
    ASSERT_TRUE(kvtest::writeFile(work + "table.geo", geo));
  }
  const std::string add = inProject ? R"SH(
step open the project
openproject
openedsettled
step the Passive layers section, the Project section closed
# The project opens with its own section open: it is closed (the Live
# layer header then stands at 58), the Passive layers section opened (its
# first row at 90, where the Styles header stands while it is closed), and
# the layer's row shows at 146 (in grey, the layer being hidden).
header() { local p; p=$(pixel_at 200 "$1"); set -- $p; [ "$1" -gt 90 ] && [ "$2" -lt 60 ]; }
sect() {
  header 58 || { sideclick 100 42; return 1; }
  header 90 && { sideclick 100 74; return 1; }
  [ "$(darkin 20 140 240 12)" -gt 8 ]
}
waitfor sect
)SH"
                                    : R"SH(
step add the shapefile as the first layer
addmenu
entry 330 109
f=$(win '^Choose file'); geom "$f"
# OK is enabled once the file's preview has been read.
pickfile "$f" 300 89
waitfor '[ "$(darkin 20 140 240 12)" -gt 20 ]'
)SH";
  // The first two digits of the last ten ids, which the end of the table shows.
  const std::string lead = std::to_string(rows - 10).substr(0, 2);
  std::string steps = std::string(tableViewHelpers) + "lead=" + lead + "\n" + R"SH(
step start
start
waitfor menuup
)SH" + add + R"SH(
step layer properties
# The row's menu, once the layer has been read (and drawn), and its first
# entry, clicked only while the menu is up under the pointer (a click while
# it is not would go to the map, whose redraw holds the program up); again
# while the menu did not come up.
props() {
  rowmenu || return 1
  xdotool mousemove --window "$wid" 320 141
  settle
  rowmenuup || return 1
  click 330 147
  # The editor opens once the program answers again (long under a loaded
  # sanitizer run); a second try before then would close it.
  local k
  answered
  for k in $(seq 1 40); do [ "$(pixel_at 600 300)" != "255 255 255" ] && return 0; sleep 0.25; done
  return 1
}
waitfor props
step the Attributes page
click 454 176
# The records count in the corner shows once the table is up.
waitfor '[ "$(darkin 297 212 40 12)" -gt 10 ] && steady 300 200 620 280'
shot "$D/top.png"
step the own columns of the file at the top, and back
# Each step waits for what its input draws: the cells changed from the shot
# before it and, where the test reads them, the rows it reads.
hright
waitfor 'moved "$D/top.png" && reads "$D/topright.png" 667 190 place 10'
hleft
waitfor 'moved "$D/topright.png"'
step hover
# The hovered row's tint is faint: any change counts.
xdotool mousemove --window "$wid" 500 300
waitfor 'moved "$D/top.png" 0'
shot "$D/hover.png"
step wheel
xdotool mousemove --window "$wid" 600 350
for n in 1 2 3; do xdotool click 5; done
waitfor 'moved "$D/hover.png"'
shot "$D/wheel.png"
step page down in the track of the bar
click 918 445
waitfor 'moved "$D/wheel.png"'
shot "$D/page.png"
step thumb to the end
xdotool mousemove --window "$wid" 918 278 mousedown 1 mousemove --window "$wid" 918 330 \
  mousemove --window "$wid" 918 470 mouseup 1
waitfor 'moved "$D/page.png" && reads "$D/end.png" 548 80 "$lead" 10'
step the own columns of the file at the end, and back
hright
waitfor 'moved "$D/end.png" && reads "$D/endright.png" 587 74 "$lead" 10'
hleft
waitfor 'moved "$D/endright.png"'
step column width drag
# The border between the first two columns: the drawing's object type and id.
shot "$D/predrag.png"
xdotool mousemove --window "$wid" 543 230 mousedown 1 mousemove --window "$wid" 556 230 \
  mousemove --window "$wid" 606 230 mouseup 1
waitfor 'moved "$D/predrag.png"'
shot "$D/drag.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;

  // Each scroll moved the cells: the three pictures of the table differ.
  for (const auto& [x, y] : {std::pair{"top", "hover"},
                             {"top", "wheel"},
                             {"wheel", "page"},
                             {"page", "end"},
                             {"top", "end"}})
    EXPECT_GT(kvtest::differingPixels(dir + x + ".png", dir + y + ".png"), 200) << x << " " << y;
  // The drag widened the first column: the second column's text moved right.
  EXPECT_GT(kvtest::differingPixels(dir + "end.png", dir + "drag.png"), 200);

  // tesseract reads the cells off the shots: the last ten features' ids in
  // the drawing's id column and in the file's own id column, and at the top
  // and at the end each row's id and name as ogrinfo gives them for that
  // feature. The names are read in two parts: the words (each must begin
  // with "place"), and their digits alone, a stretch as wide as the ink of
  // the row's id at the end of the name (at the cells' 8-pixel font a "1"
  // next to letters reads as "l").
  if (!kvtest::haveTool("tesseract")) GTEST_SKIP() << "tesseract is not installed";
  std::vector<std::string> lastIds;
  for (int i = rows - 10; i < rows; ++i) lastIds.push_back(std::to_string(i));
  EXPECT_EQ(tableViewTokens(dir, "end.png", 548, 80, lead), lastIds);
  EXPECT_EQ(tableViewTokens(dir, "endright.png", 587, 74, lead), lastIds);
  const auto field = [](const std::string& info, const std::string& key) {
    const size_t at = info.find(key);
    if (at == std::string::npos) return std::string();
    const size_t from = at + key.size();
    return info.substr(from, info.find('\n', from) - from);
  };
  for (const auto& [shot, first] : {std::pair{"topright.png", 0}, {"endright.png", rows - 10}}) {
    std::vector<std::string> ids, nameDigits;
    for (int fid = first; fid < first + 10; ++fid) {
      const std::string info = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", "-fid",
                                                std::to_string(fid), work + "points.shp"})
                                   .out;
      ids.push_back(field(info, "id (Integer) = "));
      const std::string name = field(info, "name (String) = ");
      ASSERT_EQ(name.rfind("place", 0), 0u) << info;
      nameDigits.push_back(name.substr(5));
    }
    std::vector<std::pair<int, int>> idInk, digitInk;
    for (int k = 0; k < 10; ++k) {
      idInk.push_back(cellInk(dir + shot, 584, 78, k));
      const auto [nx, nw] = cellInk(dir + shot, 664, 198, k);
      digitInk.push_back({nx + nw - idInk.back().second, idInk.back().second});
    }
    EXPECT_TRUE(rowDigitsRead(dir, shot, idInk, ids)) << shot << " ids";
    EXPECT_TRUE(rowDigitsRead(dir, shot, digitInk, nameDigits)) << shot << " names";
    EXPECT_EQ(tableViewTokens(dir, shot, 667, 190, "place").size(), 10u) << shot;
  }
}

} // namespace

TEST(XvfbTableView, ShapefileTableScrollsAndTakesAWidthDrag) {
  tableViewSession("programtableview", 20000, false);
}

// A project whose layer is a shapefile of a million features.
TEST(XvfbTableView, MillionRowShapefileTableScrolls) {
  tableViewSession("programtableview-million", 1000000, true);
}
