// A page sent to the running window and kept through a new start: a script
// handed to the window loads a page template (a panel, a metafile picture
// and a document) and prints it as a PDF; the project saved and opened
// again as the next start's project keeps its page sections line for line
// and prints the same page.
#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;

namespace {

// The "page" and "furniture-N" sections of a project file, each as its lines.
std::map<std::string, std::string> reopenPageSections(const std::string& file) {
  std::map<std::string, std::string> out;
  std::istringstream in(kvtest::readFile(file));
  std::string line, section;
  bool page = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      section = line;
      page = line == "[page]" || line.rfind("[furniture-", 0) == 0;
      continue;
    }
    if (page && !line.empty()) out[section] += line + "\n";
  }
  return out;
}

// The two-colour picture of the fixtures, as file bytes.
std::string reopenHalves() {
  const zq3test::Bytes b = zq3test::emfHalves();
  return std::string(b.begin(), b.end());
}

std::string reopenBox(int id, double l, double t, double w, double h, const std::string& common,
                      const std::string& type) {
  return "[furniture-" + std::to_string(id) + "]\nparent=0\nid=" + std::to_string(id) +
         "\nleft mm=" + std::to_string(l) + "\ntop mm=" + std::to_string(t) +
         "\nwidth mm=" + std::to_string(w) + "\nheight mm=" + std::to_string(h) +
         "\nline width=0.2\nline colour=-1\npanel opacity=100\nedges=30\n" + common +
         "type=" + type + "\n\n";
}

// The PDF's page as pixels, 10 a millimetre.
bool reopenRaster(const std::string& dir, const std::string& pdf, TdibSection& bm) {
  const std::string stem = dir + std::filesystem::path(pdf).stem().string();
  if (kvtest::runTool({"pdftoppm", "-scale-to-x", "2970", "-scale-to-y", "2100", "-png",
                       "-singlefile", pdf, stem})
          .exitCode != 0)
    return false;
  TimageReadOptions opts;
  opts.force24 = true;
  return readImage(stem + ".png", bm, &opts);
}

long reopenDark(const TdibSection& bm, int x0, int y0, int x1, int y1) {
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const TColorRef c = bm.pixel(x, y);
      n += (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 300;
    }
  return n;
}

} // namespace

TEST(ProgramPageReopen, AScriptSentToTheWindowPrintsThePageAndANewStartKeepsIt) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("pdftoppm");
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("soffice");
  const std::string dir = kvtest::freshDir("program-pagereopen");
  ASSERT_TRUE(kvtest::writeFile(dir + "pic.emf", reopenHalves()));
  ASSERT_TRUE(
      kvtest::writeFile(dir + "letter.txt", "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH\n"));
  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n" +
      reopenBox(1, 10, 10, 60, 40, "panel colour=16711680\n", "blank") +
      reopenBox(2, 100, 10, 80, 40, "panel colour=-1\nfilename=" + dir + "pic.emf\n", "image") +
      reopenBox(3, 10, 80, 120, 100, "panel colour=-1\nfilename=" + dir + "letter.txt\n", "word");
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  ASSERT_TRUE(kvtest::writeFile(dir + "job.script", "command=load template\nfilename=" + dir +
                                                        "page.ini\ncommand=print\nfilename=" + dir +
                                                        "work/page.pdf\n"
                                                        "command=save project\nfilename=" +
                                                        dir + "work/p.geo\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "again.script", "command=print\nfilename=" + dir +
                                                          "work/again.pdf\n"
                                                          "command=save project\nfilename=" +
                                                          dir + "work/p2.geo\n"));
  const std::string steps = R"SH(
cfg="$HOME/Documents/Korvane/configuration/korvane5"
step start
start
waitfor menuup
key Escape
step the script handed to the running window
"$EXE" "$D/job.script"
waitfor '[ -s "$D/work/p.geo" ] && [ -s "$D/work/page.pdf" ]'
quit
step the saved project becomes the start-up project
python3 - "$cfg/settings.ini" "$D/work/p.geo" <<'PY'
import sys
path, project = sys.argv[1], sys.argv[2]
try:
    lines = open(path, encoding="latin-1").read().split("\n")
except FileNotFoundError:
    lines = []
lines = [l for l in lines if not l.lower().startswith("start project=")]
if "[preferences]" in lines:
    lines.insert(lines.index("[preferences]") + 1, "start project=" + project)
else:
    lines += ["[preferences]", "start project=" + project, ""]
open(path, "w", encoding="latin-1").write("\n".join(lines))
PY
start
step its page printed and saved again by a script sent to the window
"$EXE" "$D/again.script"
waitfor '[ -s "$D/work/p2.geo" ] && [ -s "$D/work/again.pdf" ]'
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;

  // The page as a PDF of the paper's size.
  const auto info = kvtest::runTool({"pdfinfo", dir + "work/page.pdf"});
  EXPECT_NE(info.out.find("842 x 595 pts"), std::string::npos) << info.out;
  TdibSection first, again;
  ASSERT_TRUE(reopenRaster(dir, dir + "work/page.pdf", first));
  ASSERT_TRUE(reopenRaster(dir, dir + "work/again.pdf", again));
  const auto near = [](TColorRef a, TColorRef b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 24) return false;
    return true;
  };
  // The panel; the metafile fitted in the image box (no margin is read:
  // 80 x 40 mm from 100 mm, 10 mm), its blue and red halves.
  EXPECT_TRUE(near(first.pixel(400, 300), RGB(0, 0, 255))) << first.pixel(400, 300);
  EXPECT_TRUE(near(first.pixel(1200, 300), RGB(0, 0, 255))) << first.pixel(1200, 300);
  EXPECT_TRUE(near(first.pixel(1600, 300), RGB(255, 0, 0))) << first.pixel(1600, 300);
  EXPECT_TRUE(near(first.pixel(950, 300), RGB(255, 255, 255))) << first.pixel(950, 300);
  // The document's first page, fitted by its height (100 mm) and centred
  // (from 37 mm): its line of text along the picture's top, nothing below.
  EXPECT_GT(reopenDark(first, 360, 795, 780, 835), 200);
  EXPECT_EQ(reopenDark(first, 360, 850, 1040, 1790), 0);
  // The start-up project prints the same page.
  long differing = 0;
  for (int y = 0; y < first.height(); y += 2)
    for (int x = 0; x < first.width(); x += 2)
      differing += !near(first.pixel(x, y), again.pixel(x, y));
  EXPECT_EQ(differing, 0);

  // The page sections are kept line for line, the document with an
  // identity of its own naming its picture in the cache.
  const auto saved = reopenPageSections(dir + "work/p.geo");
  EXPECT_EQ(saved, reopenPageSections(dir + "work/p2.geo"));
  ASSERT_EQ(saved.size(), 4U) << kvtest::readFile(dir + "work/p.geo");
  const std::string doc = saved.at("[furniture-3]");
  const size_t at = doc.find("uid=");
  ASSERT_NE(at, std::string::npos) << doc;
  const std::string uid = doc.substr(at + 4, doc.find('\n', at) - at - 4);
  EXPECT_TRUE(std::filesystem::exists(dir + "home/Documents/Korvane/configuration/korvane5/cache/" +
                                      uid + ".emf"))
      << uid;
  EXPECT_NE(saved.at("[furniture-2]").find("pic.emf"), std::string::npos);
}
