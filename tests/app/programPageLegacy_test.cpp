// Projects of the two previous versions opened by the program as scripts/run
// starts it, headless: their page layouts come in and are saved in the
// current form, which Python's configparser reads back; a version 4 legend
// box becomes a legend file beside the project (file names kept relative).
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// "type left top" of every box section of a saved project, in file order.
std::string pageLegacyBoxes(const std::string& file) {
  const char* const script = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
for s in c.sections():
    if s.startswith("furniture-"):
        g = c[s]
        print(g.get("type", ""), float(g["left mm"]), float(g["top mm"]),
              g.get("filename", "").rsplit("/", 1)[-1])
)PY";
  return kvtest::runTool({"python3", "-c", script, file}).out;
}

// A version 4 project with every box kind but a document and a version 3
// project with a title, a missing picture and a map, in `dir`.
bool pageLegacyProjects(const std::string& dir) {
  if (!kvtest::writeFile(
          dir + "four.geo",
          "[version 4 project]\npaper width=297\npaper height=210\n[map 1]\nboxes=6\n"
          "[furniture 1]\ntype=map\nleft mm=10\ntop mm=10\nwidth mm=150\nheight mm=120\n"
          "scale=25000\ncentre x=412000\ncentre y=301000\n"
          "[furniture 2]\ntype=text\ndata=7B5C7274663120486921207D\nleft mm=170\ntop mm=10\n"
          "width mm=100\nheight mm=20\n"
          "[furniture 3]\ntype=scale bar\nleft mm=170\ntop mm=40\nwidth mm=100\nheight mm=15\n"
          "[furniture 4]\ntype=image\nfilename=" +
              dir +
              "pic.png\nleft mm=170\ntop mm=60\nwidth mm=40\nheight mm=20\n"
              "[furniture 5]\ntype=legend\noption=all\npolygons=yes\nleft mm=10\ntop mm=140\n"
              "width mm=100\nheight mm=60\n"
              "[furniture 6]\ntype=north\nparent=0\nleft mm=5\ntop mm=5\nwidth mm=20\nheight "
              "mm=20\n"))
    return false;
  if (!kvtest::writeFile(
          dir + "three.geo",
          "[Project]\ntype=project\npaper width=297\npaper height=210\n[Map]\nboxes=3\n"
          "[Map-box 1]\ntype=title\ntitle=Old title\nleft mm=20\ntop mm=15\nwidth mm=100\n"
          "height mm=20\n[Map-box 2]\ntype=bmp\nfilename=" +
              dir +
              "gone.bmp\n[Map-box 3]\ntype=map\nleft mm=20\ntop mm=50\nwidth mm=200\n"
              "height mm=140\n"))
    return false;
  return true;
}

} // namespace

TEST(ProgramPageLegacy, OlderProjectsOpenWithTheirPageLayouts) {
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("program-pagelegacy");
  ASSERT_EQ(kvtest::runTool({"convert", "-size", "20x10", "xc:blue", dir + "pic.png"}).exitCode, 0);
  ASSERT_TRUE(pageLegacyProjects(dir));
  ASSERT_TRUE(kvtest::writeFile(
      dir + "run.script",
      "command=load project\nfilename=" + dir + "four.geo\ncommand=save project\nfilename=" + dir +
          "four-now.geo\ncommand=load project\nfilename=" + dir +
          "three.geo\ncommand=save project\nfilename=" + dir + "three-now.geo\n"));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The north point went under the map it named; the text with rich text
  // became a rich-text box.
  EXPECT_EQ(pageLegacyBoxes(dir + "four-now.geo"),
            "map 10.0 10.0 \nnorth 5.0 5.0 \nrtf 170.0 10.0 \nscale bar 170.0 40.0 \n"
            "image 170.0 60.0 <root>pic.png\nlegend 10.0 140.0 <root>fourV4.legend\n");
  EXPECT_NE(kvtest::readFile(dir + "fourV4.legend").find("[version 4 import]"), std::string::npos);
  EXPECT_EQ(pageLegacyBoxes(dir + "three-now.geo"), "text 20.0 15.0 \nmap 20.0 50.0 \n");
}

// In the window: a version 4 project given at start shows its page in the
// Page tab, and saving keeps it.
TEST(XvfbPageLegacy, AVersionFourProjectOpensWithItsPageInThePageTab) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("program-pagelegacy-window");
  ASSERT_EQ(kvtest::runTool({"convert", "-size", "20x10", "xc:blue", dir + "pic.png"}).exitCode, 0);
  ASSERT_TRUE(pageLegacyProjects(dir));
  const std::string steps = R"SH(
step start
start "$D/four.geo"
step the Page tab
click 352 13
waitfor "grep -q 'page canvas' \"\$log\""
shot "$D/four-page.png"
printf 'command=save project\nfilename=%s\n' "$D/four-window.geo" > "$D/save.script"
"$EXE" "$D/save.script"
waitfor "[ -s '$D/four-window.geo' ]"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_EQ(pageLegacyBoxes(dir + "four-window.geo"),
            "map 10.0 10.0 \nnorth 5.0 5.0 \nrtf 170.0 10.0 \nscale bar 170.0 40.0 \n"
            "image 170.0 60.0 <root>pic.png\nlegend 10.0 140.0 <root>fourV4.legend\n");
}
