// The Page tab's "Project tokens" section in the assembled program: opening
// it hides the page canvas and shows the project's token page; a token added
// there with the pointer and keys is saved with the project (read back by
// Python's configparser), fills its name in a text box of the canvas once
// the section closes, and in the page a script sent to the running program
// prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// Words tesseract reads in a picture.
std::string pageTokensOcr(const std::string& png) {
  const auto r = kvtest::runTool({"tesseract", png, "stdout", "--psm", "6"});
  std::istringstream in(r.out);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The share of a picture's pixels, from (x, y) on, in the page canvas's desk
// colour round the paper.
double pageTokensDesk(const std::string& png, int x, int y) {
  const auto r = kvtest::runTool(
      {"convert", png, "-crop", "+" + std::to_string(x) + "+" + std::to_string(y), "+repage",
       "-fuzz", "3%", "-fill", "black", "+opaque", "rgb(80,100,120)", "-fill", "white", "-opaque",
       "rgb(80,100,120)", "-format", "%[fx:mean]", "info:"});
  return r.exitCode == 0 ? std::stod(r.out) : -1;
}

} // namespace

TEST(XvfbPageTokens, AProjectTokenAddedInTheSectionFillsTheCanvasAndThePrintedPage) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programpagetokens");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(
      dir + "page.ini",
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n[furniture-1]\nparent=0\nid=1\n"
      "left mm=20\ntop mm=40\nwidth mm=257\nheight mm=60\nline width=0.2\nline colour=-1\n"
      "panel colour=16777215\npanel opacity=100\nedges=30\ntype=text\nfont=Liberation Sans\n"
      "font size=16\ntext=Town of <town>\n\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load template\nfilename=" + dir +
                                                         "page.ini\ncommand=save project\n"
                                                         "filename=" +
                                                         work + "p.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  ASSERT_TRUE(
      kvtest::writeFile(dir + "print.script", "command=print\nfilename=" + work + "page.png\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "save.script",
                                "command=save project\nfilename=" + work + "saved.geo\n"));
  const std::string steps = R"SH(
export LC_ADDRESS=en_GB.UTF-8
# The last logged place "X Y W H" of a control.
place() { grep "$1" "$log" | tail -1 | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
canvastext() {
  read X Y W H <<< "$(grep 'page canvas' "$log" | tail -1 | awk '{print $4, $5, $6, $7}')"
  shot "$D/shot.png"
  # The desk round the paper whitened, so that only the paper's ink is read.
  convert "$D/shot.png" -crop "${W}x${H}+${X}+${Y}" +repage "$D/$1"
  convert "$D/$1" -fill white -fuzz 5% -opaque "$(convert "$D/$1" -format '%[pixel:p{2,2}]' info:)" "$D/ocr-$1"
  tesseract "$D/ocr-$1" stdout --psm 6 2>/dev/null | tr -s ' \n' ' '
}
step start
start "$D/work/p.geo"
step the Page tab
click 352 13
waitfor "grep -q 'page tokens section' \"\$log\""
waitfor 'canvastext before.png | grep -q "Town of"'
step open Project tokens
read SX SY SW SH <<< "$(place 'page tokens section')"
click $((SX + 60)) $((SY + 9))
waitfor "grep -q 'page tokens page' \"\$log\""
read PX PY PW PH <<< "$(place 'page tokens page')"
# The section's caption now stands right below the closed "Page design".
read SX SY SW SH <<< "$(place 'page tokens section')"
# The token page drawn where the canvas was: none of the canvas's desk colour left.
desk() { convert "$1" -crop "+$2+$3" +repage -fuzz 3% -fill black +opaque "rgb(80,100,120)" \
  -fill white -opaque "rgb(80,100,120)" -format "%[fx:mean]" info:; }
waitfor 'shot "$D/section.png"; [ "$(desk "$D/section.png" $PX $PY)" = 0 ]'
step add a token and give it a name and value
click $((PX + 430)) $((PY + 46))
click $((PX + 70)) $((PY + 46))
key ctrl+a
typetext town
click $((PX + 250)) $((PY + 46))
key ctrl+a
typetext Hightown
key Tab
shot "$D/added.png"
step saved with the project
"$EXE" "$D/save.script"
waitfor '[ -s "$D/work/saved.geo" ]'
step close the section: the canvas shows the token filled
click $((SX + 60)) $((SY + 9))
waitfor 'canvastext after.png | grep -q "Hightown"'
step printed by a script sent to the running window
"$EXE" "$D/print.script"
# A whole picture ends with its IEND chunk.
waitfor '[ "$(tail -c 8 "$D/work/page.png" 2>/dev/null | head -c 4)" = IEND ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Before the token existed the box showed no value for it; the section
  // showed the token page where the canvas was.
  EXPECT_EQ(pageTokensOcr(dir + "ocr-before.png").find("Hightown"), std::string::npos);
  EXPECT_GT(pageTokensDesk(dir + "before.png", 0, 0), 0.2);
  EXPECT_EQ(pageTokensDesk(dir + "section.png", 290, 22), 0) << r.report;
  // The token saved with the project.
  const auto saved =
      kvtest::runTool({"python3", "-c",
                       "import configparser, sys\n"
                       "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                       "c.read(sys.argv[1])\n"
                       "print(dict(c['tokens']) if c.has_section('tokens') else 'none')\n",
                       work + "saved.geo"});
  EXPECT_EQ(saved.out, "{'town': 'Hightown'}\n") << saved.err;
  // The printed page fills the token.
  const std::string printed = pageTokensOcr(work + "page.png");
  EXPECT_NE(printed.find("Town of Hightown"), std::string::npos) << printed << r.report;
}
