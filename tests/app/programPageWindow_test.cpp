// The page output in the real window, as scripts/run starts the program:
// the project panel's Save menu writes the map as a PDF file through the
// image-size and file dialogs, and prints it on a print server of the
// test's own.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tests/app/program_session.h"
#include "tests/common/cups_server.h"
#include "tests/common/kvtest.h"

namespace {

const char* const kProgramPageWindowHelpers = R"SH(
# Save row Y of the project panel's Save menu and the image-size dialog's
# OK; each step waits for what it opens (the menu is drawn in the main
# window: its row's text). The Save row is clicked again when its menu has
# not shown after long enough that one still opening is not closed by it.
extent_ok() {
  local last
  click 250 94
  last=$SECONDS
  waitfor "[ \$(darkin 295 $(($1-8)) 140 16) -gt 20 ] || { [ \$((SECONDS - last)) -ge 8 ] && { click 250 94; last=\$SECONDS; }; false; }"
  xdotool mousemove --window "$wid" 330 $(($1-6))
  click 340 "$1"
  waitfor '[ -n "$(win "^Define extent of image$")" ]'
  dlg=$(win "^Define extent of image$")
  clickin "$dlg" 684 439
}
# Save row Y, the image-size dialog's OK, then the file dialog named TITLE
# gets NAME; it waits until the dialogs and the menu have closed.
export_as() {
  extent_ok "$1"
  name "$2" "$3"
  waitfor "! xdotool search --onlyvisible --name '^Define extent of image$' >/dev/null"
  xdotool mousemove --window "$wid" 700 900
  waitfor "[ \$(darkin 295 $(($1-8)) 140 16) -lt 5 ]"
}
)SH";

} // namespace

// "Save as a pdf file" gives a page 842 pt wide whose picture is the map
// image that "Save as a calibrated tif file" writes of the same view.
TEST(XvfbPage, SaveAsAPdfFileWritesTheMapImageAsAPage) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("pdftoppm");
  KV_NEED_TOOL("compare");
  const std::string dir = kvtest::freshDir("programpage-pdf");
  const std::string steps = std::string(kProgramPageWindowHelpers) + R"SH(
step start
start
waitfor menuup
step draw a line to show
drawline
step save as a calibrated tif file
export_as 167 'tif' map
waitfor '[ -s "$D/work/map.tif" ]'
step save as a pdf file
export_as 203 'pdf' map
waitfor '[ -s "$D/work/map.pdf" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string pdf = dir + "work/map.pdf", tif = dir + "work/map.tif";
  const std::string info = kvtest::runTool({"pdfinfo", pdf}).out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Page size: +842 x (\d+) pts)"))) << info;
  const auto size = kvtest::runTool({"identify", "-format", "%w %h", tif}).out;
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(size.c_str(), "%d %d", &w, &h), 2) << size;
  ASSERT_EQ(kvtest::runTool({"pdftoppm", "-png", "-singlefile", "-scale-to-x", std::to_string(w),
                             "-scale-to-y", std::to_string(h), pdf, dir + "render"})
                .exitCode,
            0);
  ASSERT_EQ(
      kvtest::runTool({"convert", tif + "[0]", "-type", "TrueColor", dir + "tif.png"}).exitCode, 0);
  EXPECT_EQ(kvtest::differingPixels(dir + "render.png", dir + "tif.png", 1), 0);
}

// "Quick print" sends the map image to the print server's default queue,
// centred on its A4 paper inside a 10 mm margin and touching that margin on
// two opposite sides; the page's picture is the image itself.
TEST(XvfbPage, QuickPrintCentresTheMapInsideATenMillimetreMargin) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("qpdf");
  KV_NEED_TOOL("pdfimages");
  KV_NEED_TOOL("pdftoppm");
  KV_NEED_TOOL("compare");
  kvtest::TestCupsServer server;
  if (!server.startWithDefaultQueue("pdfq"))
    GTEST_SKIP() << "no print server of our own: " << server.why;
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programpage-quickprint");
  std::filesystem::create_directories(dir + "work");
  // A project of the program's own making showing two squares, one filled.
  ASSERT_TRUE(kvtest::writeFile(
      dir + "squares.csv",
      "id,WKT\n1,\"POLYGON((100000 100000,100400 100000,100400 100400,100000 100400,100000 "
      "100000))\"\n2,\"POLYGON((100500 100100,100700 100100,100700 100300,100500 100300,100500 "
      "100100))\"\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             dir + "work/squares.shp", dir + "squares.csv"})
                .exitCode,
            0);
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script",
                                "command=add layer\nfilename=" + dir +
                                    "work/squares.shp\ncommand=goto\nx=100350\ny=100200\n"
                                    "scale=5000\ncommand=save project\nfilename=" +
                                    dir + "work/q.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string steps = std::string(kProgramPageWindowHelpers) + R"SH(
step start
start "$D/work/q.geo"
waitfor "grep -q 'layers end' \"\$log\""
step open the Project section
click 100 43
waitfor "[ \$(darkin 150 88 140 14) -gt 20 ] && sidestill"
step quick print
extent_ok 239
waitfor "! xdotool search --onlyvisible --name '^Define extent of image$' >/dev/null"
waitfor "grep -q 'map printed\|map not printed' \"\$log\""
grep 'map printed\|map not printed' "$log" | tr -d '\r' > "$D/printed.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(r.ok) << r.report;
  ASSERT_NE(kvtest::readFile(dir + "printed.txt").find("map printed on pdfq"), std::string::npos)
      << kvtest::readFile(dir + "printed.txt");
  const std::string job = server.onlyJob("pdfq");
  ASSERT_FALSE(job.empty());
  EXPECT_EQ(kvtest::pdfPageSize(job), "595 x 842");

  int w = 0, h = 0;
  const std::string list = kvtest::runTool({"pdfimages", "-list", job}).out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(list, m, std::regex(R"(\n +1 +0 +image +(\d+) +(\d+) +rgb)")))
      << list;
  w = std::stoi(m[1]);
  h = std::stoi(m[2]);
  kvtest::PdfPlacement at;
  ASSERT_TRUE(kvtest::pdfImagePlacement(job, dir + "job.qdf", at));
  // A4 is 595.276 x 841.89 points; the margin 10 mm is 28.346 points. One
  // pixel of the image is the tolerance.
  const double paperW = 210 * 72 / 25.4, paperH = 297 * 72 / 25.4, margin = 10 * 72 / 25.4;
  const double px = at.w / w;
  EXPECT_NEAR(at.w / at.h, double(w) / h, 1e-6);
  EXPECT_NEAR(at.x + at.w / 2, paperW / 2, px);
  EXPECT_NEAR(at.y + at.h / 2, paperH / 2, px);
  EXPECT_GE(at.x, margin - px);
  EXPECT_GE(at.y, margin - px);
  EXPECT_LE(std::min(at.x, at.y), margin + px) << "the image touches the margin on no side";

  // The page rendered with one page pixel per image pixel shows the image
  // in that place (the squares' outlines and fill).
  ASSERT_EQ(kvtest::runTool({"pdfimages", "-png", job, dir + "img"}).exitCode, 0);
  const double dpi = 72 / px;
  ASSERT_TRUE(kvtest::renderPdfPage(job, dpi, dir + "placed.png", int(std::lround(at.x / px)),
                                    int(std::lround((842 - at.y - at.h) / px)), w, h));
  // Blurred, the image two pixels out of place differs by 0.009.
  EXPECT_LT(kvtest::imageRmse(dir + "placed.png", dir + "img-000.png", 1.5), 0.007);
}
