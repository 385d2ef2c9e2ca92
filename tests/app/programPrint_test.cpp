// The Page tab's "Print" section in the assembled program, against a print
// server of the test's own: Page tab, Print, Print, and the page arrives on
// the server's default queue as a one-page PDF of its A4 paper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/cups_server.h"
#include "tests/common/kvtest.h"

TEST(XvfbPrint, PageTabPrintSendsTheJobToTheQueue) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("pdfinfo");
  kvtest::TestCupsServer server;
  if (!server.startWithDefaultQueue("pdfq"))
    GTEST_SKIP() << "no print server of our own: " << server.why;
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  const std::string dir = kvtest::freshDir("programprint");
  // An A4 portrait page with one blue panel, saved with a project by the
  // program itself.
  const std::string page =
      "[page]\npaper width=210.000000\npaper height=297.000000\n\n[furniture-1]\nparent=0\n"
      "id=1\nleft mm=20\ntop mm=20\nwidth mm=100\nheight mm=60\nline width=0.5\n"
      "line colour=0\npanel colour=16711680\npanel opacity=100\nedges=0\ntype=panel\n\n";
  std::filesystem::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load template\nfilename=" + dir +
                                                         "page.ini\ncommand=save project\n"
                                                         "filename=" +
                                                         dir + "work/p.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string steps = R"SH(
place() { grep "$1" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
step start
start "$D/work/p.geo"
step the Page tab
click 352 13
waitfor "grep -q 'page print section' \"\$log\""
read SX SY SW SH <<< "$(place 'page print section')"
step open Print
click $((SX + 60)) $((SY + 9))
waitfor "grep -q 'page print button' \"\$log\""
read BX BY BW BH <<< "$(place 'page print button')"
step print
click $((BX + BW / 2)) $((BY + BH / 2))
waitfor "grep -q 'page printed\|page not printed' \"\$log\""
grep 'page printed\|page not printed' "$log" | tr -d '\r' > "$D/printed.txt"
step the printer set-up dialog
read EX EY EW EH <<< "$(place 'page print edit button')"
click $((EX + EW / 2)) $((EY + EH / 2))
dlg=$(win '^Printer set-up$')
[ -n "$dlg" ] || { echo "no set-up dialog" >&2; exit 1; }
clickin "$dlg" 220 203
waitfor "grep -q 'printer set up: pdfq' \"\$log\""
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_NE(kvtest::readFile(dir + "printed.txt").find("page printed"), std::string::npos)
      << kvtest::readFile(dir + "printed.txt");
  const std::string job = server.onlyJob("pdfq");
  ASSERT_FALSE(job.empty());
  // The queue's A4 paper in whole points, portrait as the page is.
  EXPECT_EQ(kvtest::pdfPageSize(job), "595 x 842");
}

// Headless, "print" with "target=" prints the page on that queue; without a
// print server the command fails with "no printer" and the script exits
// non-zero.
TEST(ProgramPrint, ScriptPrintsOnTheNamedQueueAndFailsWithoutAServer) {
  KV_NEED_TOOL("pdfinfo");
  kvtest::TestCupsServer server;
  if (!server.start()) GTEST_SKIP() << "no print server of our own: " << server.why;
  ASSERT_TRUE(server.addQueue("pdfq", 600)) << server.why;
  ASSERT_TRUE(server.addQueue("other", 300)) << server.why;
  ASSERT_TRUE(server.setDefault("other"));
  const std::string dir = kvtest::freshDir("programprint-script");
  const std::string page = "[page]\npaper width=297.000000\npaper height=210.000000\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  ASSERT_TRUE(kvtest::writeFile(dir + "print.script",
                                "command=load template\nfilename=" + dir +
                                    "page.ini\ncommand=print\ntarget=pdfq\nwidth=594\n"));
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "print.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_TRUE(server.waitCompleted("pdfq", 1)) << server.lpstat({"-o"}).out;
  EXPECT_EQ(server.completed("other"), 0);
  const auto files = server.jobFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(kvtest::pdfPageSize(files[0]), "842 x 595");

  setenv("CUPS_SERVER", (dir + "no-server").c_str(), 1);
  const kvprog::HeadlessResult none = kvprog::runHeadless(dir, dir + "print.script");
  unsetenv("CUPS_SERVER");
  EXPECT_NE(none.exitCode, 0);
  EXPECT_NE(none.out.find("no printer"), std::string::npos) << none.out;
}

namespace {

// A panel box of the page file: left, top, width, height in mm and its
// colour (0x00BBGGRR).
std::string printPanelBox(int id, int left, int top, int width, int height, int colour) {
  return "[furniture-" + std::to_string(id) + "]\nparent=0\nid=" + std::to_string(id) +
         "\nleft mm=" + std::to_string(left) + "\ntop mm=" + std::to_string(top) +
         "\nwidth mm=" + std::to_string(width) + "\nheight mm=" + std::to_string(height) +
         "\nline width=0.5\nline colour=0\npanel colour=" + std::to_string(colour) +
         "\npanel opacity=100\nedges=0\ntype=panel\n\n";
}

// Pixels of the PDF's page darker than 90% white in the box x, y, w, h (mm
// from the paper's top left corner), rendered at 600 dpi; the darkest
// pixel's grey level in `darkest`.
int markPixels(const std::string& pdf, const std::string& png, double x, double y, double w,
               double h, int& darkest) {
  const double k = 600 / 25.4;
  const std::string stem = png.substr(0, png.size() - 4);
  kvtest::runTool({"pdftoppm", "-r", "600", "-x", std::to_string(std::lround(x * k)), "-y",
                   std::to_string(std::lround(y * k)), "-W", std::to_string(std::lround(w * k)),
                   "-H", std::to_string(std::lround(h * k)), "-gray", "-png", "-singlefile", pdf,
                   stem});
  const std::string out =
      kvtest::runTool({"convert", png, "-format", "%[fx:round(255*minima)]", "info:"}).out;
  darkest = std::atoi(out.c_str());
  const std::string n = kvtest::runTool({"convert", png, "-threshold", "90%", "-negate", "-format",
                                         "%[fx:round(mean*w*h)]", "info:"})
                            .out;
  return std::atoi(n.c_str());
}

} // namespace

// The Print section on a page larger than the paper, in the running
// program: a 420 x 297 mm page on the queue's A4 paper, turned landscape
// by the Page tab, prints as four poster sheets. Two clicked off, three
// copies of the other two are six jobs, each one A4 landscape PDF holding
// its sheet's part of the page centred, with grey cut marks on its inner
// sides only. A3 and 600 dpi chosen in the set-up dialog make the page fit:
// the next jobs are A3, at the quality chosen. A queue stopped while the program runs gets the
// printer's message in the window, and nothing is sent.
TEST(XvfbPrint, PosterSheetsCopiesPaperAndAStoppedQueue) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("qpdf");
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("pdfimages");
  KV_NEED_TOOL("pdftoppm");
  KV_NEED_TOOL("compare");
  kvtest::TestCupsServer server;
  if (!server.startWithDefaultQueue("pdfq"))
    GTEST_SKIP() << "no print server of our own: " << server.why;
  const std::string dir = kvtest::freshDir("programprint-poster");
  std::filesystem::create_directories(dir + "work");
  const std::string page =
      "[page]\npaper width=420.000000\npaper height=297.000000\n\n" +
      printPanelBox(1, 20, 20, 150, 100, 0xFF0000) + printPanelBox(2, 250, 30, 140, 120, 0x0000FF) +
      printPanelBox(3, 30, 180, 180, 90, 0x00FF00) + printPanelBox(4, 180, 100, 80, 120, 0x00FFFF);
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  // The project, and the page at the print quality (200 dpi: 3307 pixels
  // across 420 mm) by the headless road, which renders as the jobs do.
  ASSERT_TRUE(kvtest::writeFile(
      dir + "make.script",
      "command=load template\nfilename=" + dir + "page.ini\ncommand=save project\nfilename=" + dir +
          "work/p.geo\ncommand=print\nfilename=" + dir + "page.tif\nwidth=3307\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  const std::string steps = R"SH(
place() { grep "$1" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Opens the combo box at X Y of window W and picks row ROW of its list
# (16 pixels a row under the box, whose bottom is at BOTTOM); the click is
# made again when the list did not open, after long enough that a list
# still opening is not closed by it: pickin W X Y BOTTOM ROW.
pickin() {
  local n last; n=$(windows)
  clickin "$1" "$2" "$3"
  last=$SECONDS
  waitfor "[ \$(windows) -gt $n ] || { [ \$((SECONDS - last)) -ge 8 ] && { clickin $1 $2 $3; last=\$SECONDS; }; false; }"
  xdotool mousemove --window "$1" "$2" $(( $4 + 1 + $5 * 16 + 8 )) click 1
  waitfor "[ \$(windows) -le $n ]"
}
# The set-up dialog: paper row of the name matching PAPER and resolution
# DPI, then OK: setup PAPER DPI.
setup() {
  local done row
  done=$(grep -c 'printer set up: ' "$log" || true)
  read EX EY EW EH <<< "$(place 'page print edit button')"
  click $((EX + EW / 2)) $((EY + EH / 2))
  dlg=$(win '^Printer set-up$')
  [ -n "$dlg" ] || { echo "no set-up dialog" >&2; exit 1; }
  waitfor "grep -q 'printer set-up resolution' \"\$log\""
  row=$(tr -d '\r' < "$log" | grep "printer set-up paper [0-9]* .*$1" | tail -1 | awk '{print $(NF-1)}')
  pickin "$dlg" 200 60 72 $((row - 1))
  row=$(tr -d '\r' < "$log" | grep "printer set-up resolution [0-9]* $2\$" | tail -1 | awk '{print $(NF-1)}')
  pickin "$dlg" 200 96 108 $((row - 1))
  clickin "$dlg" 220 203
  waitfor "[ \$(grep -c 'printer set up: ' \"\$log\") -gt $done ]"
}
printit() {
  local done; done=$(grep -c 'page printed\|page not printed' "$log" || true)
  read BX BY BW BH <<< "$(place 'page print button')"
  click $((BX + BW / 2)) $((BY + BH / 2))
  waitfor "[ \$(grep -c 'page printed\|page not printed' \"\$log\") -gt $done ]"
}
# The centre of poster sheet N in the window.
sheet() {
  read PX PY PW PH <<< "$(place 'page poster panel')"
  read X Y W H <<< "$(place "page poster sheet $1 ")"
  echo $((PX + X + W / 2)) $((PY + Y + H / 2))
}
step start
start "$D/work/p.geo"
step the Page tab
click 352 13
waitfor "grep -q 'page print section' \"\$log\""
read SX SY SW SH <<< "$(place 'page print section')"
step open Print: four sheets on A4 landscape
click $((SX + 60)) $((SY + 9))
waitfor "grep -q 'page poster sheet 4 ' \"\$log\""
step the set-up dialog: A4 at 300 dpi
setup a4 300
grep 'printer set up: ' "$log" | tail -1 | tr -d '\r' > "$D/setup.txt"
waitfor "grep -q 'page poster sheet 4 ' \"\$log\""
grep 'page poster part' "$log" | tail -4 | tr -d '\r' | sed 's/.*page poster part //' > "$D/parts.txt"
step sheet 2 off
read X Y <<< "$(sheet 2)"
xdotool mousemove --window "$wid" $X $Y mousemove --window "$wid" $((X + 1)) $Y
waitfor "grep -q 'page poster hint: click to de-select sheet 2' \"\$log\""
click $X $Y
waitfor "grep 'page print caption' \"\$log\" | tail -1 | grep -q 'Print selected sheets'"
xdotool mousemove --window "$wid" $((X + 2)) $Y
waitfor "grep 'page poster hint' \"\$log\" | tail -1 | grep -q 'click to select sheet 2'"
step sheet 3 off
read X Y <<< "$(sheet 3)"
xdotool mousemove --window "$wid" $X $Y mousemove --window "$wid" $((X + 1)) $Y
waitfor "grep 'page poster hint' \"\$log\" | tail -1 | grep -q 'click to de-select sheet 3'"
click $X $Y
waitfor "grep 'page print caption' \"\$log\" | tail -1 | grep -q 'Print selected sheets'"
grep 'page poster hint\|page print caption' "$log" | tr -d '\r' | sed 's/.*page /page /' > "$D/hints.txt"
step three copies
read CX CY CW CH <<< "$(place 'page print copies box')"
pickin "$wid" $((CX + CW / 2)) $((CY + CH / 2)) $((CY + CH)) 2
waitfor "grep -q 'page print copies 3' \"\$log\""
step print the two sheets three times
printit
step A3 at 600 dpi: the page fits
setup a3 600
grep 'printer set up: ' "$log" | tail -1 | tr -d '\r' >> "$D/setup.txt"
step quality 300 dpi
read QX QY QW QH <<< "$(place 'page print dpi box')"
pickin "$wid" $((QX + QW / 2)) $((QY + QH / 2)) $((QY + QH)) 2
waitfor "grep -q 'page print quality 300' \"\$log\""
printit
step the queue stopped
cupsdisable -h "$CUPS_SERVER" pdfq 2>/dev/null || /usr/sbin/cupsdisable -h "$CUPS_SERVER" pdfq
n=$(windows)
printit
waitfor "[ \$(windows) -gt $n ]"
"$SHOT" root -o "$D/refused.png"
for w in $(xdotool search --onlyvisible --pid $pid); do
  [ "$w" = "$wid" ] || ( geom "$w"; clickin "$w" $((WIDTH-16)) $((HEIGHT-9)) )
done
waitfor "[ \$(windows) -le $n ]"
grep 'page printed\|page not printed\|yo: The page was not printed' "$log" | tr -d '\r' |
  sed 's/.*\(page printed\|page not printed\|yo: \)/\1/' > "$D/printed.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(r.ok) << r.report;
  const std::string setup = kvtest::readFile(dir + "setup.txt");
  EXPECT_NE(setup.find("300 dpi"), std::string::npos) << setup;
  EXPECT_NE(setup.find("600 dpi"), std::string::npos) << setup;
  EXPECT_EQ(kvtest::readFile(dir + "hints.txt").find("click to select sheet 3"), std::string::npos);
  const std::string printed = kvtest::readFile(dir + "printed.txt");
  std::vector<std::string> lines;
  for (size_t b = 0, e; (e = printed.find('\n', b)) != std::string::npos; b = e + 1)
    lines.push_back(printed.substr(b, e - b));
  ASSERT_EQ(lines.size(), 4u) << printed;
  EXPECT_EQ(lines[0], "page printed");
  EXPECT_EQ(lines[1], "page printed");
  EXPECT_EQ(lines[2].rfind("page not printed: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("yo: The page was not printed: ", 0), 0u) << lines[3];
  // Nine jobs, and none held for the stopped queue.
  ASSERT_TRUE(server.waitCompleted("pdfq", 9)) << server.lpstat({"-o"}).out;
  EXPECT_EQ(server.lpstat({"-o", "pdfq"}).out, "");
  const auto files = server.jobFiles();
  ASSERT_EQ(files.size(), 9u);
  // A3 at quality 300: the page's 420 mm in 4961 pixels.
  for (size_t i = 6; i < 9; ++i) {
    EXPECT_EQ(kvtest::pdfPageSize(files[i]), "1191 x 842");
    const std::string list = kvtest::runTool({"pdfimages", "-list", files[i]}).out;
    EXPECT_TRUE(std::regex_search(list, std::regex(R"(\n +1 +0 +image +4961 +\d+ +rgb)"))) << list;
  }

  // The sheets' parts of the page (mm: left, bottom, right, top) as the
  // panel laid them out: 2 x 2, numbered row by row from the top left.
  struct Part {
    double l, b, r, t;
  } parts[4];
  {
    const std::string text = kvtest::readFile(dir + "parts.txt");
    std::istringstream in(text);
    for (int i = 0; i < 4; ++i) {
      int n = 0;
      ASSERT_TRUE(in >> n >> parts[i].l >> parts[i].b >> parts[i].r >> parts[i].t) << text;
      ASSERT_EQ(n, i + 1);
    }
  }
  EXPECT_LT(parts[0].l, parts[1].l);
  EXPECT_GT(parts[0].t, parts[2].t);
  EXPECT_NEAR(parts[1].r, 420, 1e-6);
  EXPECT_NEAR(parts[2].b, 0, 1e-6);
  ASSERT_EQ(
      kvtest::runTool({"convert", dir + "page.tif[0]", "-type", "TrueColor", dir + "page.png"})
          .exitCode,
      0);
  const int pageH = int(std::lround(297.0 / 420 * 3307));
  // The job's media box, A4 landscape in whole points, in mm.
  const double k = 72 / 25.4, paperW = 842 / k, paperH = 595 / k;
  for (size_t j = 0; j < 6; ++j) {
    SCOPED_TRACE("job " + std::to_string(j + 1));
    const std::string job = files[j];
    const Part p = parts[j % 2 == 0 ? 0 : 3]; // sheets 1 and 4, three times
    const int sheet = j % 2 == 0 ? 1 : 4;
    EXPECT_EQ(kvtest::pdfPageSize(job), "842 x 595");
    // The part's pixels of the page image, centred on the paper.
    const std::string list = kvtest::runTool({"pdfimages", "-list", job}).out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(list, m, std::regex(R"(\n +1 +0 +image +(\d+) +(\d+) +rgb)")))
        << list;
    const int w = std::stoi(m[1]), h = std::stoi(m[2]);
    const int x0 = int(std::lround(p.l * 200 / 25.4));
    const int y0 = int(std::lround((297 - p.t) * pageH / 297));
    EXPECT_EQ(w, int(std::lround(p.r * 200 / 25.4)) - x0);
    EXPECT_EQ(h, int(std::lround((297 - p.b) * pageH / 297)) - y0);
    kvtest::PdfPlacement at;
    ASSERT_TRUE(kvtest::pdfImagePlacement(job, dir + "job.qdf", at));
    EXPECT_NEAR(at.w, (p.r - p.l) * k, 0.01);
    EXPECT_NEAR(at.h, (p.t - p.b) * k, 0.01);
    // Centred on the paper the queue gives, within the half point by which
    // the whole-point media box differs from it.
    EXPECT_NEAR(at.x + at.w / 2, 421, 0.5);
    EXPECT_NEAR(at.y + at.h / 2, 297.5, 0.5);
    const std::string img = dir + "img" + std::to_string(j);
    ASSERT_EQ(kvtest::runTool({"pdfimages", "-png", job, img}).exitCode, 0);
    ASSERT_EQ(kvtest::runTool({"convert", dir + "page.png", "-crop",
                               std::to_string(w) + "x" + std::to_string(h) + "+" +
                                   std::to_string(x0) + "+" + std::to_string(y0),
                               "+repage", dir + "part.png"})
                  .exitCode,
              0);
    EXPECT_LT(kvtest::imageRmse(img + "-000.png", dir + "part.png"), 0.01);
    // Rendered, the page shows that image in its place.
    const double px = at.w / w;
    ASSERT_TRUE(kvtest::renderPdfPage(job, 72 / px, dir + "placed.png", int(std::lround(at.x / px)),
                                      int(std::lround((595 - at.y - at.h) / px)), w, h));
    EXPECT_LT(kvtest::imageRmse(dir + "placed.png", img + "-000.png", 1.5), 0.007);
    // Cut marks, grey, beside the inner sides only: sheet 1 has its right
    // and bottom inside the poster, sheet 4 its left and top. Marks of a
    // left or right side stand above and below the part, those of a top or
    // bottom side left and right of it (boxes in mm from the paper's top
    // left, kept on the paper).
    const double L = at.x / k, R = (at.x + at.w) / k;
    const double T = paperH - (at.y + at.h) / k, B = paperH - at.y / k; // down the paper
    struct Side {
      const char* name;
      bool inner;
      double x0, y0, x1, y1;
    } sides[] = {
        {"left", sheet == 4, L - 0.5, T - 9.5, L + 12, T - 2.5},
        {"right", sheet == 1, R - 12, T - 9.5, R + 0.5, T - 2.5},
        {"top", sheet == 4, L - 9.5, T - 0.5, L - 2.5, T + 12},
        {"bottom", sheet == 1, L - 9.5, B - 12, L - 2.5, B + 0.5},
    };
    for (const Side& s : sides) {
      const double x0m = std::max(s.x0, 0.2), y0m = std::max(s.y0, 0.2);
      const double x1m = std::min(s.x1, paperW - 0.2), y1m = std::min(s.y1, paperH - 0.2);
      if (x1m - x0m < 0.5 || y1m - y0m < 0.5) continue;
      int darkest = 255;
      const int n = markPixels(job, dir + "marks.png", x0m, y0m, x1m - x0m, y1m - y0m, darkest);
      if (s.inner) {
        EXPECT_GT(n, 10) << s.name;
        EXPECT_NEAR(darkest, 160, 12) << s.name;
      } else {
        EXPECT_EQ(n, 0) << s.name;
      }
    }
  }
}
