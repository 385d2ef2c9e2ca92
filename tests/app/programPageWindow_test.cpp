// The page output in the real window, as scripts/run starts the program:
// the project panel's Save menu writes the map as a PDF file through the
// image-size and file dialogs.
#include <regex>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const kProgramPageWindowHelpers = R"SH(
# Save row Y of the project panel's Save menu, the image-size dialog's OK,
# then the file dialog named TITLE gets NAME; each step waits for what it
# opens or closes (the menu is drawn in the main window: its row's text).
export_as() {
  click 250 94
  waitfor "[ \$(darkin 295 $(($1-8)) 140 16) -gt 20 ]"
  xdotool mousemove --window "$wid" 330 $(($1-6))
  click 340 "$1"
  waitfor '[ -n "$(win "^Define extent of image$")" ]'
  dlg=$(win "^Define extent of image$")
  clickin "$dlg" 684 439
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
