// Attribute tables from outside files in the assembled program: the live
// layer editor's data link page links a workbook chosen in the program's own
// picker, whose table list names the workbook's sheets in workbook order;
// the chosen sheet's columns become the link's external fields. The linked
// columns then show on the layer's Data page (a workbook's read only, a CSV
// file's edited there and written back with the linked table's update
// button) and in a new object's Attributes tab. Nothing is set by the test:
// the readers and the sheet lister are the program's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

const char* const tablesHelpers = R"SH(
# A press and release at X Y of the screen (the picker is a window of its own).
rclick() { xdotool mousemove "$1" "$2" mousedown 1 mouseup 1; }
# The picker's file type at row Y, again until the file list's first row
# shows a file and, with a second word, until that row changed (the picker
# may still be filling its lists when it first shows).
filerow() { "$SHOT" root | convert - -crop 200x12+620+296 +repage rgb:- | md5sum; }
filetype() {
  local before; before=$(filerow)
  waitfor "rclick 699 $1; sleep 0.3; [ \"\$(rootdark 620 296 200 12)\" -gt 0 ] &&
           { [ -z \"$2\" ] || [ \"\$(filerow)\" != \"$before\" ]; }"
}
# A section header (dark red) at row Y of the side bar.
header() { local p; p=$(pixel_at 200 "$1"); set -- $p; [ "$1" -gt 90 ] && [ "$2" -lt 60 ]; }
editorup() { [ "$(pixel_at 600 300)" != "255 255 255" ]; }
# The data link tab is chosen (navy); see the data link sessions.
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
# Choose database: the program's own picker, its window in $f.
chooser() {
  click 340 133
  f=$(win '^Choose file and table')
  [ -n "$f" ]
}
# The live layer editor's data link page.
linkpage() {
  openeditor
  click 532 105
  waitfor 'linktab && [ "$(pixel_at 300 127)" != "$(pixel_at 300 180)" ] || { click 532 105; sleep 1; false; }'
}
# A triangle drawn with the polygon tool, waiting in the edit panel.
triangle() {
  click 123 743
  waitfor 'grep -q "settool polygon" "$log"'
  click 600 300
  click 800 500
  click 1000 350
  click 1000 350 3
}
# The editor's Attributes tab (the layer's Data page), again while the click
# came before the tab strip was laid out; then its table's columns scrolled
# to the last, the linked ones, by the horizontal bar's thumb.
attrtab() { local p; p=$(pixel_at 438 105); set -- $p; [ "$1" -lt 120 ] && [ "$3" -gt 100 ]; }
datapage() {
  click 461 105
  waitfor 'attrtab && boxstill 300 130 900 80 || { click 461 105; sleep 1; false; }'
  xdotool mousemove --window "$wid" 450 991 mousedown 1 mousemove --window "$wid" 600 991 \
    mousemove --window "$wid" 1240 991 mouseup 1
  waitfor 'boxstill 300 130 960 80'
}
# The red caption of the editor's "Update external data file" button: it
# is grey until the linked table has an edit to write.
extred() { colourcount "$wid" 150x16+905+72 179 255 0 76 0 76; }
)SH";

} // namespace

// The sheets are named so that their order shows in the ink of the picker's
// table rows: "Z", twenty A's, "Mi" (alphabetical order would put the A's
// first and "Z" last). The A sheet's second column has a long name, so that
// the data link page's external field list shows which sheet was linked.
TEST(XvfbTables, DataLinkPageListsAWorkbooksSheetsInOrderAndLinksTheChosenOne) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  if (kvtest::runTool({"/usr/bin/python3", "-c", "import xlsxwriter"}).exitCode != 0)
    GTEST_SKIP() << "python3-xlsxwriter is not installed";
  const std::string dir = kvtest::freshDir("programtables-xlsx");
  fs::create_directories(dir + "work");
  ASSERT_EQ(kvtest::runTool({"/usr/bin/python3", "-c",
                             "import xlsxwriter,sys\nwb=xlsxwriter.Workbook(sys.argv[1])\n"
                             "for n,c in [('Z',['z','z2']),('A'*20,['key','v'*24]),"
                             "('Mi',['m','m2'])]:\n"
                             " ws=wb.add_worksheet(n);ws.write_row(0,0,c)\n"
                             " ws.write_row(1,0,[1,'one'])\nwb.close()",
                             dir + "work/book.xlsx"})
                .exitCode,
            0);
  const std::string steps = std::string(tablesHelpers) + R"SH(
step start
start
waitfor menuup
step the live layer editor, its data link page
linkpage
step choose database: the picker, workbooks, the file
chooser
filetype 242 changes
rclick 679 303
waitfor '[ "$(rootdark 1037 216 170 14)" -gt 0 ]'
steadygrab "$D/picker.png" 170x40+1037+194
row2=$(rootdark 1037 198 170 14); row3=$(rootdark 1037 216 170 14)
echo "table rows: $row2 $row3" >> "$D/ink.txt"
[ "$row2" -gt $((3 * row3)) ]
step the second sheet, then OK
rclick 1123 206
pickok "$f"
waitfor '[ "$(darkin 624 216 290 14)" -gt 0 ]'
steadygrab "$D/linked.png" 290x14+624+216
ext2=$(darkin 624 216 290 14)
echo "external row 2: $ext2" >> "$D/ink.txt"
[ "$ext2" -gt $((3 * row3)) ]
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report << "\n" << kvtest::readFile(dir + "ink.txt");
}

// A workbook sheet linked to the live layer, then written again by another
// program while the link is open: the next drawing of the layer (the
// polygon drawn and confirmed after it) reads the sheet again, the rows the
// new file holds, before it draws.
TEST(XvfbTables, ALinkedWorkbookWrittenAgainIsReadAgainWhenTheLayerDraws) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  if (kvtest::runTool({"/usr/bin/python3", "-c", "import xlsxwriter"}).exitCode != 0)
    GTEST_SKIP() << "python3-xlsxwriter is not installed";
  const std::string dir = kvtest::freshDir("programtables-xlsxagain");
  fs::create_directories(dir + "work");
  // the book with N data rows in its second sheet
  ASSERT_TRUE(kvtest::writeFile(
      dir + "book.py", "import sys, xlsxwriter\nwb = xlsxwriter.Workbook(sys.argv[1])\n"
                       "wb.add_worksheet('Z').write_row(0, 0, ['z', 'z2'])\n"
                       "ws = wb.add_worksheet('A' * 20)\nws.write_row(0, 0, ['key', 'v' * 24])\n"
                       "for r in range(int(sys.argv[2])):\n"
                       "    ws.write_row(r + 1, 0, [r + 1, 'row %d' % r])\nwb.close()\n"));
  ASSERT_EQ(
      kvtest::runTool({"/usr/bin/python3", dir + "book.py", dir + "work/book.xlsx", "1"}).exitCode,
      0);
  const std::string steps = std::string(tablesHelpers) + R"SH(
step start
start
waitfor menuup
step the live layer editor, its data link page, the second sheet of the workbook
linkpage
chooser
filetype 242 changes
rclick 679 303
waitfor '[ "$(rootdark 1037 198 170 14)" -gt 0 ]'
rclick 1123 206
pickok "$f"
waitfor '[ "$(darkin 624 216 290 14)" -gt 0 ]'
step the editor closed, the workbook written again with three rows
click 918 78
waitfor '! editorup'
! grep -q "linked table read again" "$log"
/usr/bin/python3 "$D/book.py" "$D/work/book.xlsx" 3
step a polygon drawn: the layer draws, the sheet read first
triangle
confirmnew
waitfor 'grep -q "linked table read again from .*book.xlsx: 3 rows" "$log"'
shot "$D/drawn.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}

// A CSV file linked the same way: its columns, quoted names included, are
// the external fields (the second one's long name shows in the list).
TEST(XvfbTables, DataLinkPageLinksACsvFile) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programtables-csv");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "work/data.csv",
                                "id,\"" + std::string(24, 'v') + ", long\"\r\n1,\"one, two\"\r\n"));
  const std::string steps = std::string(tablesHelpers) + R"SH(
step start
start
waitfor menuup
step the live layer editor, its data link page
linkpage
before=$(darkin 624 216 290 14)
step choose database: the picker, CSV files, the file, OK
chooser
filetype 206 changes
pickfile "$f" 296 185
waitfor '[ "$(darkin 624 216 290 14)" -gt 100 ]'
echo "external row 2: $before then $(darkin 624 216 290 14)" >> "$D/ink.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report << "\n" << kvtest::readFile(dir + "ink.txt");
}

// The live layer linked to a dBase table made by GDAL on the data link page:
// the table's first column becomes the key matched with the object ids, and
// the page shows the link as keyed, not in serial order. A polygon's
// Attributes tab shows the linked row's columns below its own, its scroll
// bar reaches the last of them, and a value typed there is written to the
// table, as shapelib's dbfdump reads it.
TEST(XvfbTables, TheLiveLayerLinkedToADbaseTableEditsItsRowsFromTheAttributesTab) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("dbfdump");
  const std::string dir = kvtest::freshDir("programtables-dbf");
  fs::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "t.csv", "id,name,pop\n1,Hill,12\n2,Dale,7\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "work/table.dbf",
                             dir + "t.csv", "-oo", "AUTODETECT_TYPE=YES"})
                .exitCode,
            0);
  const std::string steps = std::string(tablesHelpers) + R"SH(
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
form() { "$SHOT" "$wid" | convert - -crop 290x240+0+120 +repage "$1"; }
step start
start
waitfor menuup
step the live layer editor, its data link page, the dBase table
linkpage
chooser
filetype 188
pickfile "$f" 296 185
waitfor '[ "$(darkin 624 216 290 14)" -gt 10 ]'
steadygrab "$D/linked.png" 612x80+302+150
step the serial order box is clear: the link is keyed
[ "$(darkin 302 159 6 5)" -eq 0 ] || { step "the box shows serial order"; exit 1; }
step the editor closed, a polygon, its Attributes tab
click 918 78
waitfor '! editorup'
triangle
waitfor editpanel
click 45 280
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
step the lower arrow of the scroll bar brings the linked rows into view
form "$D/f0.png"
click 281 292
click 281 292
waitfor 'form "$D/f1.png" && ! same "$D/f0.png" "$D/f1.png" && form "$D/f2.png" && same "$D/f1.png" "$D/f2.png"'
shot "$D/scrolled.png"
step a population typed into the last linked row
click 150 292
typetext 30
key Return
shot "$D/edited.png"
click 47 44
waitfor '! editpanel'
step the program closed
click 1268 10
waitfor '! kill -0 $pid 2>/dev/null || [ "$(xdotool search --onlyvisible --pid $pid | wc -l)" -gt 1 ]'
if kill -0 $pid 2>/dev/null; then xdotool mousemove 612 396 click 1; fi
waitfor '! kill -0 $pid 2>/dev/null'
dbfdump "$D/work/table.dbf" > "$D/dump.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The row of id 1 holds the typed population; the other row is as it was.
  std::istringstream dump(kvtest::readFile(dir + "dump.txt"));
  std::string line;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(dump, line)) {
    std::istringstream w(line);
    std::vector<std::string> cells;
    for (std::string c; w >> c;) cells.push_back(c);
    rows.push_back(cells);
  }
  ASSERT_EQ(rows.size(), 3u) << kvtest::readFile(dir + "dump.txt");
  EXPECT_EQ(rows[1], (std::vector<std::string>{"1", "Hill", "30"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"2", "Dale", "7"}));
}

// The second sheet of a workbook linked to the live layer: the layer's Data
// page shows that sheet's columns after the layer's own, read only (their
// headers say so and a value typed into one of their cells goes nowhere),
// and a polygon drawn after the link shows the sheet's row of its id in
// its Attributes tab.
TEST(XvfbTables, TheSecondSheetOfALinkedWorkbookShowsReadOnlyOnTheDataPageAndInTheForm) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  if (kvtest::runTool({"/usr/bin/python3", "-c", "import xlsxwriter"}).exitCode != 0)
    GTEST_SKIP() << "python3-xlsxwriter is not installed";
  const std::string dir = kvtest::freshDir("programtables-sheet2");
  fs::create_directories(dir + "work");
  ASSERT_EQ(
      kvtest::runTool({"/usr/bin/python3", "-c",
                       "import xlsxwriter,sys\nwb=xlsxwriter.Workbook(sys.argv[1])\n"
                       "ws=wb.add_worksheet('First');ws.write_row(0,0,['a','b'])\n"
                       "ws.write_row(1,0,[1,'Nobody'])\n"
                       "ws=wb.add_worksheet('Second');ws.write_row(0,0,['key','owner','acres'])\n"
                       "ws.write_row(1,0,[1,'Hollins',2.5]);ws.write_row(2,0,[2,'Marsh',4])\n"
                       "wb.close()",
                       dir + "work/book.xlsx"})
          .exitCode,
      0);
  const std::string steps = std::string(tablesHelpers) + R"SH(
# The text tesseract reads in the box X Y W H of the main window, as a block.
ocrblock() {
  "$SHOT" "$wid" "$3x$4+$1+$2" | convert ppm:- -resize 300% png:- | tesseract - - --psm 6 2>/dev/null |
    tr '\n' ' '
}
sha256sum "$D/work/book.xlsx" > "$D/book.sha"
step start
start
waitfor menuup
step the live layer editor, its data link page, the second sheet of the workbook
linkpage
chooser
filetype 242 changes
rclick 679 303
waitfor '[ "$(rootdark 1037 198 170 14)" -gt 0 ]'
rclick 1123 206
pickok "$f"
waitfor '[ "$(darkin 624 216 290 14)" -gt 0 ]'
step the editor closed, a polygon, its Attributes tab scrolled to the linked rows
click 918 78
waitfor '! editorup'
triangle
waitfor editpanel
click 45 280
waitfor '[ "$(darkin 68 125 80 12)" -gt 10 ]'
click 281 292
click 281 292
waitfor 'boxstill 0 120 290 180'
step the form shows the linked row of id 1: owner Hollins
waitfor 'ocrblock 0 232 280 70 > "$D/form.txt"; grep -q "owner Hollins" "$D/form.txt"'
shot "$D/form.png"
step the polygon confirmed, the editor again, its Data page
click 47 44
waitfor '! editpanel'
# The editor opens on the tab it was left on; the row is clicked again
# only after a few seconds without it (a second click would close it).
entry 230 74; asked=$SECONDS
waitfor 'linktab || { [ $SECONDS -lt $((asked+5)) ] || { entry 230 74; asked=$SECONDS; }; false; }'
datapage
shot "$D/datapage.png"
step the columns of the sheet, key, owner and acres, each headed read only
for x in 900 1100 1190; do
  [ "$(pixel_at $x 150)" = "247 247 247" ] || { step "column at $x: $(pixel_at $x 150)"; exit 1; }
done
[ "$(colourcount "$wid" 45x10+1097+173 100 160 100 160 100 160)" -gt 20 ]
step the linked row of id 1 from the second sheet, not the first
waitfor 'ocrline 945 188 195 14 | grep -q Hollins'
step a value typed into the owner cell changes nothing
click 1000 195
key ctrl+a; typetext Fell; key Return
shot "$D/typed.png"
cell=$(ocrline 945 188 195 14)
case "$cell" in *Hollins*) ;; *) step "the cell reads $cell"; exit 1 ;; esac
[ "$(extred)" -eq 0 ] || { step "the update button is enabled"; exit 1; }
sha256sum -c --quiet "$D/book.sha"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report << "\n" << kvtest::readFile(dir + "form.txt");
}

// A CSV file linked to the live layer, its cell edited on the layer's Data
// page and written with the linked table's update button: Python's csv
// module reads the file as it was but for that cell. The other rows hold a
// quoted comma, doubled quotes, a line break and a decimal that the
// rewriting must keep as they were.
TEST(XvfbTables, ALinkedCsvCellEditedOnTheDataPageIsWrittenToTheFileAlone) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programtables-csvedit");
  fs::create_directories(dir + "work");
  const std::string before =
      "id,name,note\r\n1,Hill,\"a, \"\"b\"\"\"\r\n2,Dale,\"two\nlines\"\r\n3,Fen,1.2345\r\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "before.csv", before));
  ASSERT_TRUE(kvtest::writeFile(dir + "work/data.csv", before));
  const std::string steps = std::string(tablesHelpers) + R"SH(
step start
start
waitfor menuup
step a polygon in the live layer, its id 1
triangle
confirmnew
step the live layer editor, its data link page, the CSV file
linkpage
chooser
filetype 206 changes
pickfile "$f" 296 185
waitfor '[ "$(darkin 624 216 290 14)" -gt 10 ]'
step the Data page, the linked columns
datapage
[ "$(extred)" -eq 0 ] || { step "the update button is enabled before an edit"; exit 1; }
shot "$D/datapage.png"
step the name of the linked row typed over
edit() {
  click 1000 195
  key ctrl+a; typetext Fell; key Return
  local k
  for k in $(seq 1 20); do [ "$(extred)" -gt 20 ] && return 0; sleep 0.25; done
  return 1
}
waitfor edit
shot "$D/edited.png"
step the update button writes the file
click 980 80
waitfor 'grep -q Fell "$D/work/data.csv" && [ "$(extred)" -eq 0 ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Every cell the csv module reads, old and new, that differs.
  const kvtest::ToolResult diff = kvtest::runTool(
      {"/usr/bin/python3", "-c",
       "import csv,sys\nrows=[list(csv.reader(open(f,newline='',encoding='utf-8')))"
       " for f in sys.argv[1:]]\nif len(rows[0])!=len(rows[1]): print('rows',len(rows[1]))\n"
       "for i,(a,b) in enumerate(zip(*rows)):\n"
       " if len(a)!=len(b): print(i,'cells',len(b))\n"
       " for j,(x,y) in enumerate(zip(a,b)):\n"
       "  if x!=y: print(i,j,repr(x),repr(y))\n",
       dir + "before.csv", dir + "work/data.csv"});
  ASSERT_EQ(diff.exitCode, 0) << diff.err;
  EXPECT_EQ(diff.out, "1 1 'Hill' 'Fell'\n") << kvtest::readFile(dir + "work/data.csv");
}
