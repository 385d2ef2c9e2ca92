// The program itself on an X server: started without arguments it opens its
// main window, maximised, on the Map tab with the empty project, which the
// screenshot of its X window shows as the golden one does, with the title
// of the band above the side bar readable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/kvtest.h"

TEST(XvfbProgram, StartsOnTheMapTab) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("program");
  const std::string shot = dir + "shot.png";
  // A home of its own; the window is found by its title once it is shown,
  // given time for the first view, photographed and closed.
  const std::string script =
      "set -e\n"
      "export HOME='" +
      dir + "home' XDG_CONFIG_HOME='" + dir +
      "home/.config'"
      " XDG_DATA_HOME='" +
      dir + "home/.local/share' XDG_STATE_HOME='" + dir + "home/.local/state' XDG_RUNTIME_DIR='" +
      dir + "run' TMPDIR='" + dir +
      "tmp'\n"
      "mkdir -p \"$HOME/Documents\" \"$XDG_RUNTIME_DIR\" \"$TMPDIR\"\n"
      "chmod 700 \"$XDG_RUNTIME_DIR\"\n"
      "export SDL_VIDEODRIVER=x11 " +
      kvtest::xChildSanitizerOptions() +
      "\n"
      "'" KORVANE5_EXE "' > '" +
      dir +
      "out.txt' 2>&1 &\n"
      "pid=$!\n"
      // A slow start (the sanitizer build on a loaded machine) gets two
      // minutes; without a window the run fails instead of letting import
      // wait for a click.
      "wid=$(timeout 120 xdotool search --sync --onlyvisible --name '^Korvane$' | head -1)\n"
      "if [ -z \"$wid\" ]; then kill -9 $pid; echo 'no window'; exit 3; fi\n"
      // The window found first can be replaced while the program starts (the
      // sanitizer build is slow), and it paints in steps: the photograph is
      // taken once two in a row agree.
      "for i in $(seq 1 120); do\n"
      "  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvane$' | tail -1)\n"
      "  [ -n \"$wid\" ] && timeout 30 import -window \"$wid\" '" +
      shot + ".a.png' && sleep 0.5 && timeout 30 import -window \"$wid\" '" + shot +
      "' && [ \"$(compare -metric AE '" + shot + ".a.png' '" + shot +
      "' null: 2>&1)\" = 0 ] && break\n"
      "done\n"
      // Ended, and killed outright if it has not gone after a grace time.
      "kill $pid\n"
      "for i in $(seq 1 25); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done\n"
      "kill -9 $pid 2>/dev/null || true\n"
      "wait $pid || true\n";
  const kvtest::ToolResult r =
      kvtest::runTool({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "bash", "-c", script});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err << kvtest::readFile(dir + "out.txt");
  ASSERT_TRUE(std::filesystem::exists(shot)) << kvtest::readFile(dir + "out.txt");

  EXPECT_TRUE(kvtest::matchesReference(shot, "tests/app/ref/program_map.png", 10, 600));
  // The band above the side bar and the tool palette's caption are drawn at
  // twice their size and reduced: their titles stay readable (a reduction
  // that keeps only what each four pixels share dropped most strokes of the
  // band's letters, and the palette's were drawn small and unspaced).
  const struct {
    const char* crop;
    const char* title;
  } titles[] = {{"276x12+0+22", "PROJECT MANAGER"}, {"120x12+0+724", "TOOL BOX"}};
  for (const auto& t : titles) {
    const std::string band = dir + "band.png";
    ASSERT_EQ(kvtest::runTool({"convert", shot, "-crop", t.crop, "+repage", "-filter", "Lanczos",
                               "-resize", "600%", "-colorspace", "Gray", "-negate", band})
                  .exitCode,
              0);
    const auto ocr = kvtest::runTool({"tesseract", band, "-", "--psm", "7"});
    EXPECT_NE(ocr.out.find(t.title), std::string::npos) << t.title << ": " << ocr.out << ocr.err;
  }
  // The small text of the menu rows and of the tool buttons reads letter for
  // letter (drawn from unhinted outlines it ran letters together and lost
  // strokes: "Save thts project", "PO-1GON LE FONT"). The tool buttons are
  // read as their whole row, 734 to 756: a strip cut through their captions
  // is misread.
  const struct {
    const char* crop;
    std::vector<std::string> words;
  } rows[] = {{"110x14+165+87", {"Save this project"}},
              {"280x22+0+734", {"PAN", "ZOOM", "POLYGON", "LINE", "POINT", "TEXT"}}};
  for (const auto& row : rows) {
    const std::string text = dir + "row.png";
    ASSERT_EQ(
        kvtest::runTool({"convert", shot, "-crop", row.crop, "+repage", "-resize", "300%", text})
            .exitCode,
        0);
    const auto ocr = kvtest::runTool({"tesseract", text, "-", "--psm", "7"});
    for (const std::string& w : row.words)
      EXPECT_NE(ocr.out.find(w), std::string::npos) << w << ": " << ocr.out << ocr.err;
  }
}
