// The "<projection>" token of a page's text box in the assembled program, for
// a project on the National Grid: the Page tab's canvas shows the
// coordinate system's name, the "Project tokens" list gives it as the
// token's value, and the PDF printed from the running window, and by a
// script without a window, shows it (read by tesseract from poppler's
// rendering).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// The words of a text, one blank between each.
std::string pageProjectionWords(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The words tesseract reads on the first page of a PDF (its texts are
// drawn, not set as PDF text), rendered by poppler at 150 dpi.
std::string pageProjectionPdfWords(const std::string& pdf) {
  const std::string stem = pdf.substr(0, pdf.size() - 4);
  if (kvtest::runTool({"pdftoppm", "-r", "150", "-png", "-singlefile", pdf, stem}).exitCode != 0)
    return "";
  return pageProjectionWords(
      kvtest::runTool({"tesseract", stem + ".png", "stdout", "--psm", "6"}).out);
}

} // namespace

TEST(XvfbPageProjection, TheProjectionTokenNamesTheGridOnTheCanvasInTheListAndInThePdf) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("pdftoppm");
  const std::string dir = kvtest::freshDir("programpageprojection");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  // A map box and a text box naming the token.
  ASSERT_TRUE(kvtest::writeFile(
      dir + "page.ini",
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n"
      "[furniture-1]\nparent=0\nid=1\nleft mm=20\ntop mm=90\nwidth mm=200\nheight mm=100\n"
      "line width=0.2\nline colour=-1\npanel colour=-1\npanel opacity=100\nedges=30\n"
      "type=map\nscale=25000\ncentre x=412000\ncentre y=301000\nspecify centre=yes\n"
      "specify scale=yes\n\n"
      "[furniture-2]\nparent=0\nid=2\nleft mm=20\ntop mm=30\nwidth mm=257\nheight mm=40\n"
      "line width=0.2\nline colour=-1\npanel colour=16777215\npanel opacity=100\nedges=30\n"
      "type=text\nfont=Liberation Sans\nfont size=16\ntext=Grid: <projection>\n\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load template\nfilename=" + dir +
                                                         "page.ini\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "p.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  ASSERT_TRUE(
      kvtest::writeFile(dir + "print.script", "command=print\nfilename=" + work + "window.pdf\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "headless.script",
                                "command=load project\nfilename=" + work +
                                    "p.geo\ncommand=print\nfilename=" + work + "headless.pdf\n"));
  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
place() { grep "$1" "$log" | tail -1 | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
canvastext() {
  read X Y W H <<< "$(grep 'page canvas' "$log" | tail -1 | awk '{print $4, $5, $6, $7}')"
  shot "$D/shot.png"
  convert "$D/shot.png" -crop "${W}x${H}+${X}+${Y}" +repage "$D/$1"
  convert "$D/$1" -fill white -fuzz 5% -opaque "$(convert "$D/$1" -format '%[pixel:p{2,2}]' info:)" "$D/ocr-$1"
  tesseract "$D/ocr-$1" stdout --psm 6 2>/dev/null | tr -s ' \n' ' '
}
step start
start "$D/work/p.geo"
step the Page tab shows the token filled
click 352 13
waitfor "grep -q 'page tokens section' \"\$log\""
waitfor 'canvastext canvas.png | grep -q "Grid: .*National Grid"'
canvastext canvas.png > "$D/canvas.txt"
step the Project tokens list gives the value
read SX SY SW SH <<< "$(place 'page tokens section')"
click $((SX + 60)) $((SY + 9))
waitfor "grep -q 'page tokens page' \"\$log\""
read PX PY PW PH <<< "$(place 'page tokens page')"
waitfor 'shot "$D/list.png"; convert "$D/list.png" -crop "${PW}x${PH}+${PX}+${PY}" +repage \
  -colorspace gray -level 40%,75% -resize 300% png:- | tesseract - - --psm 6 2>/dev/null | tr -s " \n" " " > "$D/list.txt";
  grep -q "projection" "$D/list.txt"'
step printed to a PDF by a script sent to the running window
"$EXE" "$D/print.script"
waitfor 'tail -c 8 "$D/work/window.pdf" 2>/dev/null | grep -q "%%EOF"'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string name = "Great Britain National Grid";
  EXPECT_NE(kvtest::readFile(dir + "canvas.txt").find("Grid: " + name), std::string::npos)
      << kvtest::readFile(dir + "canvas.txt");
  // The token's row, its name and value (the list said "unknown").
  const std::string list = kvtest::readFile(dir + "list.txt");
  EXPECT_NE(list.find("projection = " + name), std::string::npos) << list;
  EXPECT_EQ(list.find("unknown"), std::string::npos) << list;
  const std::string shown = pageProjectionPdfWords(work + "window.pdf");
  EXPECT_NE(shown.find("Grid: " + name), std::string::npos) << shown;
  // The same page printed by a script without a window.
  const kvprog::HeadlessResult printed = kvprog::runHeadless(dir, dir + "headless.script");
  ASSERT_EQ(printed.exitCode, 0) << printed.out;
  const std::string alone = pageProjectionPdfWords(work + "headless.pdf");
  EXPECT_NE(alone.find("Grid: " + name), std::string::npos) << alone;
}
