// The Page tab's "Save as an image" section in the assembled program: a
// width typed into its box shows the dpi; "Save to PDF file" and the zip
// row write through the program's own file dialog the files that qpdf,
// GDAL and zipinfo accept. Headless, a script's "print" writes the same
// georeferenced PDF and a wide TIF through the same routine.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// A project whose page (297 x 210 mm) holds a map box on the National Grid
// at 1:25,000 over a 2 km square, made by a script of the program itself.
bool programPageSaveProject(const std::string& dir) {
  const std::string csv = "id,WKT\n1,\"POLYGON((411000 300000,413000 300000,413000 302000,"
                          "411000 302000,411000 300000))\"\n";
  if (!kvtest::writeFile(dir + "square.csv", csv)) return false;
  if (kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "square.shp", dir + "square.csv",
                       "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-a_srs", "EPSG:27700"})
          .exitCode != 0)
    return false;
  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n[furniture-1]\nparent=0\nid=1\n"
      "left mm=20\ntop mm=15\nwidth mm=200\nheight mm=150\nline width=0.2\nline colour=-1\n"
      "panel colour=-1\npanel opacity=100\nedges=30\ntype=map\nscale=25000\ncentre x=412000\n"
      "centre y=301000\nspecify centre=yes\nspecify scale=yes\ncollar type=0\n\n";
  std::filesystem::create_directories(dir + "work");
  return kvtest::writeFile(dir + "page.ini", page) &&
         kvtest::writeFile(dir + "make.script",
                           "command=add layer\nfilename=" + dir +
                               "square.shp\ncommand=load template\nfilename=" + dir +
                               "page.ini\ncommand=save project\nfilename=" + dir +
                               "work/p.geo\n") &&
         kvprog::runHeadless(dir, dir + "make.script").exitCode == 0;
}

// The ground points gdalinfo gives a georeferenced PDF: "x y" of each.
std::vector<double> programPageSaveGround(const std::string& pdf) {
  std::vector<double> out;
  std::istringstream in(kvtest::runTool({"gdalinfo", pdf}).out);
  for (std::string line; std::getline(in, line);) {
    double a, b, c, d;
    if (std::sscanf(line.c_str(), " (%lf,%lf) -> (%lf,%lf", &a, &b, &c, &d) == 4)
      out.insert(out.end(), {c, d});
  }
  return out;
}

} // namespace

TEST(XvfbPageSave, WidthDpiAndTheSavesThroughTheFileDialog) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("qpdf");
  KV_NEED_TOOL("pdfimages");
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("zipinfo");
  const std::string dir = kvtest::freshDir("programpagesave");
  ASSERT_TRUE(programPageSaveProject(dir));
  const std::string steps = R"SH(
# The last logged place "X Y W H" of a control.
place() { grep "$1" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
# The digits tesseract reads in a box of the main window.
boxtext() {
  shot "$D/box.png"
  # Inside the box's frame, enlarged and made black on white.
  convert "$D/box.png" -crop "$(($3-4))x$(($4-4))+$(($1+2))+$(($2+2))" +repage -resize 400% \
    -colorspace Gray -threshold 60% -bordercolor white -border 20 "$D/boxbig.png"
  tesseract "$D/boxbig.png" stdout --psm 7 -c tessedit_char_whitelist=0123456789 2>/dev/null |
    tr -cd '0-9'
}
step start
start "$D/work/p.geo"
step the Page tab
click 352 13
waitfor "grep -q 'page save section' \"\$log\""
read SX SY SW SH <<< "$(place 'page save section')"
step open Save as an image
click $((SX + 60)) $((SY + 9))
waitfor "grep -q 'page save width box' \"\$log\""
read WX WY WW WH <<< "$(place 'page save width box')"
read DX DY DW DH <<< "$(place 'page save dpi box')"
read RX RY RW RH <<< "$(place 'page save rows')"
step type width 3000
click $((WX + WW / 2)) $((WY + WH / 2))
key End
key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
typetext 3000
waitfor '[ "$(boxtext $DX $DY $DW $DH)" = 257 ]'
shot "$D/width.png"
step save to PDF through the file dialog
click $((RX + 60)) $((RY + RH / 10))
waitfor '[ -n "$(win "^Select or name new \"pdf\" file$")" ]'
name '^Select or name new "pdf" file$' page
waitfor "grep -q 'page saved .*page.pdf' \"\$log\""
step save the zip through the file dialog
click $((RX + 60)) $((RY + RH * 9 / 10))
waitfor '[ -n "$(win "^Select or name new \"zip\" file$")" ]'
name '^Select or name new "zip" file$' P
waitfor "grep -q 'page saved .*P.zip' \"\$log\""
grep 'page saved' "$log" | tr -d '\r' | sed 's/.*page saved //' > "$D/saved.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string saved = kvtest::readFile(dir + "saved.txt");
  std::istringstream in(saved);
  std::string pdf, zip;
  std::getline(in, pdf);
  std::getline(in, zip);
  ASSERT_TRUE(std::filesystem::exists(pdf)) << saved;
  ASSERT_TRUE(std::filesystem::exists(zip)) << saved;
  EXPECT_EQ(kvtest::runTool({"qpdf", "--check", pdf}).exitCode, 0);
  // The image at the width typed; the map box's ground on the page.
  const std::string list = kvtest::runTool({"pdfimages", "-list", pdf}).out;
  EXPECT_NE(list.find(" 3000  2121 "), std::string::npos) << list;
  const auto ground = programPageSaveGround(pdf);
  ASSERT_EQ(ground.size(), 4u);
  EXPECT_NEAR(std::min(ground[0], ground[2]), 412000 - 120 * 25, 0.1);
  EXPECT_EQ(kvtest::runTool({"zipinfo", "-1", zip}).out, "P.jpg\nP.jgw\nP.wkt\n");
  const auto jpg = kvtest::runTool({"gdalinfo", "/vsizip/" + zip + "/P.jpg"}).out;
  EXPECT_NE(jpg.find("Origin = (409000.000000000000000,"), std::string::npos) << jpg;
}

// With no display, a script opens the project and prints its page to a PDF
// and to a TIF 9933 pixels wide.
TEST(ProgramPageSave, HeadlessPrintWritesThePdfAndAWideTif) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("qpdf");
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("programpagesave-headless");
  ASSERT_TRUE(programPageSaveProject(dir));
  ASSERT_TRUE(kvtest::writeFile(
      dir + "print.script",
      "command=load project\nfilename=" + dir + "work/p.geo\ncommand=print\nfilename=" + dir +
          "page.pdf\ncommand=print\nfilename=" + dir + "page.tif\nwidth=9933\n"));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "print.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(kvtest::runTool({"qpdf", "--check", dir + "page.pdf"}).exitCode, 0);
  const auto ground = programPageSaveGround(dir + "page.pdf");
  ASSERT_EQ(ground.size(), 4u);
  EXPECT_NEAR(std::min(ground[0], ground[2]), 412000 - 120 * 25, 0.1);
  const auto tif = kvtest::runTool({"gdalinfo", dir + "page.tif"}).out;
  EXPECT_NE(tif.find("Size is 9933, 7023"), std::string::npos) << tif.substr(0, 400);
  // 1:25,000 on 297 mm at 9933 pixels; the paper's left and bottom edges
  // 120 mm west and south of the map's centre.
  const double mp = 25000 / (9933 / 297.0 * 1000);
  double ox = 0, oy = 0, px = 0, py = 0;
  const size_t o = tif.find("Origin = ("), p = tif.find("Pixel Size = (");
  ASSERT_TRUE(o != std::string::npos && p != std::string::npos) << tif;
  ASSERT_EQ(std::sscanf(tif.c_str() + o, "Origin = (%lf,%lf)", &ox, &oy), 2);
  ASSERT_EQ(std::sscanf(tif.c_str() + p, "Pixel Size = (%lf,%lf)", &px, &py), 2);
  EXPECT_NEAR(px, mp, 1e-6);
  EXPECT_NEAR(py, -mp, 1e-6);
  EXPECT_NEAR(ox, 412000 - 120 * 25, 1e-6);
  // The paper's 210 mm are 7023.18 rows, drawn centred on the 7023: the top
  // edge lies half the rounding below the paper's.
  const double paperRows = 210 * 9933 / 297.0;
  EXPECT_NEAR(oy, 301000 - 120 * 25 + (paperRows + 7023) / 2 * mp, 1e-6);
  EXPECT_TRUE(std::filesystem::exists(dir + "page.prj"));
}
