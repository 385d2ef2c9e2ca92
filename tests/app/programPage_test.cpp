// The page commands on the headless road, with DISPLAY unset: "load
// template" and "print" to PDF and image files, the project file keeping
// its page, and each failing command ending the script at its line.
#include <filesystem>
#include <regex>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

const char* const kProgramPageTemplate = "[page]\r\n"
                                         "paper width=297.000000\r\n"
                                         "paper height=210.000000\r\n"
                                         "snap grid=0.00\r\n"
                                         "max trim=5.00\r\n"
                                         "min overlap=10.00\r\n"
                                         "\r\n"
                                         "[furniture-1]\r\n"
                                         "parent=0\r\n"
                                         "id=1\r\n"
                                         "left mm=20.000000\r\n"
                                         "top mm=20.000000\r\n"
                                         "width mm=100.000000\r\n"
                                         "height mm=50.000000\r\n"
                                         "line width=1.000000\r\n"
                                         "line colour=255\r\n"
                                         "panel colour=16711680\r\n"
                                         "panel opacity=50\r\n"
                                         "edges=30\r\n"
                                         "anchor=top left\r\n"
                                         "type=blank\r\n"
                                         "\r\n"
                                         "[furniture-2]\r\n"
                                         "parent=1\r\n"
                                         "id=2\r\n"
                                         "left mm=10.000000\r\n"
                                         "top mm=10.000000\r\n"
                                         "width mm=30.000000\r\n"
                                         "height mm=20.000000\r\n"
                                         "line width=0.200000\r\n"
                                         "line colour=-1\r\n"
                                         "panel colour=65280\r\n"
                                         "panel opacity=100\r\n"
                                         "edges=30\r\n"
                                         "anchor=top left\r\n"
                                         "type=blank\r\n"
                                         "\r\n";

// The page sections of a settings text, from "[page]" to the end of the last box.
std::string programPageSections(const std::string& text) {
  std::string out;
  bool in = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') in = line == "[page]" || line.rfind("[furniture-", 0) == 0;
    if (in && !line.empty()) out += line + "\n";
    at = end + 1;
  }
  return out;
}

} // namespace

TEST(ProgramPage, TemplatePrintsToEveryFileKindAndStaysInTheProject) {
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("pdfimages");
  KV_NEED_TOOL("identify");
  const std::string dir = kvtest::freshDir("program-page");
  ASSERT_TRUE(kvtest::writeFile(dir + "tpl.ini", kProgramPageTemplate));
  std::string script = "command=load template\nfilename=" + dir + "tpl.ini\n";
  for (const char* ext : {"pdf", "png", "tif", "jpg"})
    script += std::string("command=print\nfilename=") + dir + "page." + ext + "\n";
  script += "command=save project\nfilename=" + dir + "one.geo\n";
  script += "command=load project\nfilename=" + dir + "one.geo\n";
  script += "command=save project\nfilename=" + dir + "two.geo\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "run.script", script));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;

  EXPECT_TRUE(std::regex_search(kvtest::runTool({"pdfinfo", dir + "page.pdf"}).out,
                                std::regex("Page size: +842 x 595 pts")));
  EXPECT_TRUE(std::regex_search(kvtest::runTool({"pdfimages", "-list", dir + "page.pdf"}).out,
                                std::regex(R"(\s2970\s+2100\s+rgb\s+3\s+8\s)")));
  for (const char* ext : {"png", "tif", "jpg"}) {
    SCOPED_TRACE(ext);
    auto id = kvtest::runTool({"identify", "-format", "%w %h", dir + "page." + ext});
    EXPECT_EQ(id.out, "2970 2100");
  }
  // The tinted panel and the green box inside it, at 10 pixels a millimetre.
  auto px = [&](int x, int y) {
    return kvtest::runTool({"convert", dir + "page.png", "-format",
                            "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "-crop",
                            "1x1+" + std::to_string(x) + "+" + std::to_string(y), "info:"})
        .out;
  };
  if (kvtest::haveTool("convert")) {
    EXPECT_EQ(px(250, 500), "128,128,255");
    EXPECT_EQ(px(400, 350), "0,255,0");
    EXPECT_EQ(px(100, 100), "255,255,255");
  }
  const std::string tpl = programPageSections(kProgramPageTemplate);
  EXPECT_EQ(programPageSections(kvtest::readFile(dir + "one.geo")), tpl);
  EXPECT_EQ(programPageSections(kvtest::readFile(dir + "two.geo")), tpl);
}

// Each failing page command ends the script with its line and cause, and
// leaves no file behind.
TEST(ProgramPage, FailingCommandsNameTheirLineAndLeaveNoFile) {
  const std::string dir = kvtest::freshDir("program-page-fail");
  ASSERT_TRUE(kvtest::writeFile(dir + "tpl.ini", kProgramPageTemplate));
  ASSERT_TRUE(kvtest::writeFile(dir + "nopage.ini", "[furniture-1]\r\nparent=0\r\n"));
  const struct {
    const char* id;
    std::string command, cause, file;
  } cases[] = {
      {"unwritable-folder", "command=print\nfilename=" + dir + "none/page.pdf\n", "cannot write",
       dir + "none/page.pdf"},
      {"beyond-the-format", "command=print\nwidth=100000\nfilename=" + dir + "big.jpg\n",
       "at most 65500 pixels a side", dir + "big.jpg"},
      {"template-without-page", "command=load template\nfilename=" + dir + "nopage.ini\n",
       "no page section", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string script = "command=load template\nfilename=" + dir + "tpl.ini\n" + c.command +
                               "command=print\nfilename=" + dir + "after.pdf\n";
    ASSERT_TRUE(kvtest::writeFile(dir + "run.script", script));
    const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("run.script:3:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.cause), std::string::npos) << r.out;
    if (!c.file.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.file));
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "after.pdf"));
  }
}
