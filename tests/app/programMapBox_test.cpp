// Map boxes on the headless road: a script opens a project whose page holds
// a map of the project, a map of another project file, a scale bar, a north
// point and a margin text, prints the page to an image and to a PDF, and the
// PDF carries the main map's georeference.
#include <filesystem>
#include <sstream>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

namespace {

// A shapefile of one square of `side` metres centred on (x, y).
bool programMapBoxSquare(const std::string& file, double x, double y, double side) {
  const double h = side / 2;
  auto p = [](double a, double b) { return std::to_string(a) + " " + std::to_string(b); };
  const std::string csv = "id,WKT\n1,\"POLYGON((" + p(x - h, y - h) + "," + p(x + h, y - h) + "," +
                          p(x + h, y + h) + "," + p(x - h, y + h) + "," + p(x - h, y - h) +
                          "))\"\n";
  if (!kvtest::writeFile(file + ".csv", csv)) return false;
  return kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", file, file + ".csv", "-oo",
                          "GEOM_POSSIBLE_NAMES=WKT", "-a_srs", "EPSG:27700"})
             .exitCode == 0;
}

std::string programMapBoxBox(int id, double l, double t, double w, double h,
                             const std::string& common, const std::string& type,
                             const std::string& record) {
  return "[furniture-" + std::to_string(id) + "]\nparent=0\nid=" + std::to_string(id) +
         "\nleft mm=" + std::to_string(l) + "\ntop mm=" + std::to_string(t) +
         "\nwidth mm=" + std::to_string(w) + "\nheight mm=" + std::to_string(h) +
         "\nline width=0.2\nline colour=-1\npanel colour=-1\npanel opacity=100\nedges=30\n" +
         common + "type=" + type + "\n" + record + "\n";
}

// Pixels of a PNG region that are not white, through ImageMagick.
int64_t programMapBoxInk(const std::string& png, int x, int y, int w, int h) {
  const auto r = kvtest::runTool({"convert", png, "-crop",
                                  std::to_string(w) + "x" + std::to_string(h) + "+" +
                                      std::to_string(x) + "+" + std::to_string(y),
                                  "+repage", "-fill", "black", "+opaque", "white", "-format",
                                  "%[fx:int(w*h*(1-mean)+0.5)]", "info:"});
  return r.exitCode == 0 ? std::stoll(r.out) : -1;
}

// The colour of one pixel of a PNG as "r,g,b", through ImageMagick.
std::string programMapBoxPixel(const std::string& png, int x, int y) {
  const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  const auto r = kvtest::runTool(
      {"convert", png, "-format",
       "%[fx:round(255*" + p + ".r)],%[fx:round(255*" + p + ".g)],%[fx:round(255*" + p + ".b)]",
       "info:"});
  return r.out;
}

} // namespace

TEST(ProgramMapBox, ScriptPrintsMapsOfTwoProjectsWithTheirFurniture) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("gdalinfo");
  KV_NEED_TOOL("qpdf");
  const std::string dir = kvtest::freshDir("program-mapbox");
  ASSERT_TRUE(programMapBoxSquare(dir + "here.shp", 412000, 301000, 2000));
  ASSERT_TRUE(programMapBoxSquare(dir + "there.shp", 500000, 500000, 2000));
  // The other project is made by a script of the program itself.
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=add layer\nfilename=" + dir +
                                                         "there.shp\ncommand=save project\n"
                                                         "filename=" +
                                                         dir + "there.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;

  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n" +
      programMapBoxBox(1, 20, 20, 120, 100, "", "map",
                       "scale=25000\ncentre x=412000\ncentre y=301000\n"
                       "specify centre=yes\nspecify scale=yes\ncollar type=0\n"
                       "top left text=Here at <scale>\nfont size=4\n") +
      programMapBoxBox(2, 160, 20, 120, 100, "filename=" + dir + "there.geo\n", "map",
                       "scale=25000\ncentre x=500000\n"
                       "centre y=500000\nspecify centre=yes\nspecify scale=yes\n"
                       "collar type=1\n") +
      programMapBoxBox(3, 20, 140, 100, 25, "", "scale bar",
                       "scale type=2\nmax=2000\nstep=1000\n") +
      programMapBoxBox(4, 160, 140, 40, 40, "", "north", "north type=5\n") +
      // A north point of a metafile picture, one of an older design, and a
      // box whose callout arrow points at a ground point of the main map.
      programMapBoxBox(5, 220, 140, 30, 30, "", "north", "filename=" + dir + "north.emf\n") +
      programMapBoxBox(6, 255, 140, 30, 30, "", "north", "north type=19\n") +
      programMapBoxBox(7, 20, 175, 40, 25,
                       "arrow used=yes\narrow x=412500.000000\narrow y=301500.000000\n", "blank",
                       "");
  zq3test::Emf emf(40, 20);
  emf.brush(1, 0x0000FF).select(1).rectangle(0, 0, 40, 20);
  const zq3test::Bytes emfBytes = emf.bytes();
  ASSERT_TRUE(kvtest::writeFile(dir + "north.emf", std::string(emfBytes.begin(), emfBytes.end())));
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  ASSERT_TRUE(kvtest::writeFile(dir + "run.script", "command=add layer\nfilename=" + dir +
                                                        "here.shp\ncommand=load template\n"
                                                        "filename=" +
                                                        dir +
                                                        "page.ini\ncommand=print\nfilename=" + dir +
                                                        "page.png\ncommand=print\n"
                                                        "filename=" +
                                                        dir + "page.pdf\n"));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string png = dir + "page.png";
  ASSERT_TRUE(std::filesystem::exists(png));
  // The first map: this project's square, 800 pixels across in the middle
  // of the box (200..1400 x 200..1200), and nothing between it and the box.
  EXPECT_GT(programMapBoxInk(png, 390, 290, 820, 820), 2000);
  EXPECT_EQ(programMapBoxInk(png, 210, 210, 170, 980), 0);
  // The second map: the other project's square.
  EXPECT_GT(programMapBoxInk(png, 1790, 290, 820, 820), 2000);
  EXPECT_EQ(programMapBoxInk(png, 1610, 260, 170, 900), 0);
  // The margin text above the first map, the scale bar and the north point.
  EXPECT_GT(programMapBoxInk(png, 200, 120, 600, 80), 100);
  EXPECT_GT(programMapBoxInk(png, 200, 1400, 1000, 250), 200);
  EXPECT_GT(programMapBoxInk(png, 1600, 1400, 400, 400), 500);
  // The metafile's picture, the older design, and the arrow's stem between
  // the first map and the scale bar, on its way from (400, 1875) to where
  // the map shows (412500, 301500): (1000, 500).
  EXPECT_EQ(programMapBoxPixel(png, 2350, 1550), "255,0,0");
  EXPECT_EQ(programMapBoxPixel(png, 2230, 1490), "255,0,0");
  EXPECT_EQ(programMapBoxPixel(png, 2350, 1460), "255,255,255");
  EXPECT_GT(programMapBoxInk(png, 2550, 1400, 300, 300), 2000);
  EXPECT_GT(programMapBoxInk(png, 631, 1290, 40, 20), 40);
  EXPECT_EQ(programMapBoxInk(png, 731, 1290, 40, 20), 0);

  EXPECT_EQ(kvtest::runTool({"qpdf", "--check", dir + "page.pdf"}).exitCode, 0);
  const auto info = kvtest::runTool({"gdalinfo", dir + "page.pdf"});
  EXPECT_NE(info.out.find("British National Grid"), std::string::npos) << info.out << info.err;
  // The main map (the first of the two equal boxes): its frame's centre,
  // 80 mm from the left and 140 mm from the bottom, is (412000, 301000).
  EXPECT_NE(info.out.find("-> (410000,297500,0)"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("NEATLINE=POLYGON"), std::string::npos);
}

// In the window: a title typed into the project panel is what the top-left
// margin text of a page printed by a script sent to the running window shows.
TEST(ProgramMapBox, TitleTypedInTheWindowIsPrintedInTheMarginText) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("program-mapbox-window");
  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n" +
      programMapBoxBox(1, 20, 40, 250, 150, "", "map",
                       "scale=25000\ncentre x=412000\ncentre y=301000\nspecify centre=yes\n"
                       "specify scale=yes\ncollar type=1\ntop left text=<project title>\n"
                       "font size=8\n");
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  ASSERT_TRUE(kvtest::writeFile(dir + "job.script", "command=load template\nfilename=" + dir +
                                                        "page.ini\ncommand=print\nfilename=" + dir +
                                                        "work/page.png\n"));
  const std::string steps = R"SH(
step start
start
waitfor menuup
key Escape
step type the title into the project panel
click 146 171
typetext 'Fenland Survey'
key Tab
step the script handed to the running window
"$EXE" "$D/job.script"
waitfor '[ -s "$D/work/page.png" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // The margin text above the map's top-left corner, read back by tesseract.
  ASSERT_EQ(kvtest::runTool({"convert", dir + "work/page.png", "-crop", "1500x260+150+120",
                             "+repage", dir + "title.png"})
                .exitCode,
            0);
  const auto ocr = kvtest::runTool({"tesseract", dir + "title.png", "-", "--psm", "7"});
  EXPECT_NE(ocr.out.find("Fenland Survey"), std::string::npos) << ocr.out << ocr.err;
}
