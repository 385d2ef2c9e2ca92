// Text on printed pages, through the program itself: a script opens a
// project whose page holds text boxes with tokens, an embedded rich-text
// box, a rich-text box read from a file, a captioned image and a legend of
// a style set file, and prints it to PNG and PDF; tesseract reads the
// texts with their tokens filled in. In the window, a title typed into the
// project panel appears in a text box and a rich-text box of the page that
// a script sent to the running program prints.
#include <filesystem>
#include <sstream>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

std::string programPageTextBox(int id, double l, double t, double w, double h,
                               const std::string& common, const std::string& type,
                               const std::string& record) {
  return "[furniture-" + std::to_string(id) + "]\nparent=0\nid=" + std::to_string(id) +
         "\nleft mm=" + std::to_string(l) + "\ntop mm=" + std::to_string(t) +
         "\nwidth mm=" + std::to_string(w) + "\nheight mm=" + std::to_string(h) +
         "\nline width=0.2\nline colour=-1\npanel colour=-1\npanel opacity=100\nedges=30\n" +
         common + "type=" + type + "\n" + record + "\n";
}

std::string programPageTextHex(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

// Words tesseract reads in a region of a picture (cut by ImageMagick).
std::string programPageTextOcr(const std::string& dir, const std::string& png, int x, int y, int w,
                               int h) {
  const std::string crop = dir + "crop.png";
  const std::string geo = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) +
                          "+" + std::to_string(y);
  if (kvtest::runTool({"convert", png, "-crop", geo, "+repage", crop}).exitCode != 0) return "";
  const auto r = kvtest::runTool({"tesseract", crop, "stdout", "--psm", "6"});
  std::istringstream in(r.out);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

// Pixels of a PNG region that are not white, through ImageMagick.
int64_t programPageTextInk(const std::string& png, int x, int y, int w, int h) {
  const auto r = kvtest::runTool({"convert", png, "-crop",
                                  std::to_string(w) + "x" + std::to_string(h) + "+" +
                                      std::to_string(x) + "+" + std::to_string(y),
                                  "+repage", "-fill", "black", "+opaque", "white", "-format",
                                  "%[fx:int(w*h*(1-mean)+0.5)]", "info:"});
  return r.exitCode == 0 ? std::stoll(r.out) : -1;
}

} // namespace

TEST(ProgramPageText, ScriptPrintsTextRichTextCaptionsAndLegends) {
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("pdftoppm");
  const std::string dir = kvtest::freshDir("program-pagetext");
  // The project, with a title and a token of its own.
  ASSERT_TRUE(
      kvtest::writeFile(dir + "make.script", "command=save project\nfilename=" + dir + "p.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  std::string geo = kvtest::readFile(dir + "p.geo");
  const size_t at = geo.find("\ntitle=");
  ASSERT_NE(at, std::string::npos) << geo;
  geo.replace(at, geo.find('\n', at + 1) - at, "\ntitle=Fenland Survey");
  geo += "\n[tokens]\ntown=Hightown\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "p.geo", geo));

  ASSERT_TRUE(kvtest::writeFile(
      dir + "file.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs56 Read from "
                        "a file\\par}"));
  ASSERT_EQ(
      kvtest::runTool({"convert", "-size", "300x150", "xc:#3060C0", dir + "pic.png"}).exitCode, 0);
  ASSERT_TRUE(kvtest::writeFile(dir + "key.styles",
                                "[legend]\ncolumn width=60\nfont size=4\ntitle=Map Key\n"
                                "title font size=6\n\n[0]\ntype=polygon\nuid=1\nname=Woodland\n"
                                "height=12\ncodes=\n\n[1]\ntype=polygon\nuid=2\nname=Marsh\n"
                                "height=12\ncodes=\n\n"));
  const std::string embedded = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs56 "
                               "Survey of <project title>\\par}";
  const std::string caption = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs48 "
                              "Harbour view\\par}";
  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n" +
      programPageTextBox(1, 10, 10, 130, 40, "", "text",
                         "font=Liberation Sans\nfont size=5\nhorizontal justify=full\n"
                         "text=Report for <project title>|Town of <town>") +
      programPageTextBox(2, 150, 10, 130, 40, "", "rtf", "data=" + programPageTextHex(embedded)) +
      programPageTextBox(3, 10, 60, 130, 30, "filename=" + dir + "file.rtf\n", "rtf", "") +
      programPageTextBox(4, 150, 60, 130, 70, "filename=" + dir + "pic.png\n", "image",
                         "caption=" + programPageTextHex(caption)) +
      programPageTextBox(5, 10, 100, 130, 90, "filename=" + dir + "key.styles\n", "legend", "");
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  ASSERT_TRUE(kvtest::writeFile(dir + "run.script",
                                "command=load project\nfilename=" + dir +
                                    "p.geo\ncommand=load template\nfilename=" + dir +
                                    "page.ini\ncommand=print\nfilename=" + dir +
                                    "page.png\ncommand=print\nfilename=" + dir + "page.pdf\n"));
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "run.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const std::string png = dir + "page.png";
  ASSERT_TRUE(std::filesystem::exists(png)) << r.out;
  const auto id = kvtest::runTool({"identify", "-format", "%w", png});
  const double ppmm = std::stod(id.out) / 297.0;
  auto px = [ppmm](double mm) { return int(mm * ppmm + 0.5); };
  auto read = [&](const std::string& file, double l, double t, double w, double h) {
    return programPageTextOcr(dir, file, px(l), px(t), px(w), px(h));
  };
  EXPECT_EQ(read(png, 8, 8, 134, 44), "Report for Fenland Survey Town of Hightown");
  EXPECT_EQ(read(png, 148, 8, 134, 44), "Survey of Fenland Survey");
  EXPECT_EQ(read(png, 8, 58, 134, 34), "Read from a file");
  // The caption under the picture, the picture above it.
  const std::string cap = read(png, 148, 110, 134, 22);
  EXPECT_EQ(cap, "Harbour view");
  EXPECT_GT(programPageTextInk(png, px(190), px(65), px(40), px(20)), px(40) * px(20) / 2);
  // The legend: its title and entries.
  const std::string key = read(png, 8, 98, 134, 94);
  EXPECT_NE(key.find("Map Key"), std::string::npos) << key;
  EXPECT_NE(key.find("Woodland"), std::string::npos) << key;
  EXPECT_NE(key.find("Marsh"), std::string::npos) << key;
  // The PDF shows the same page.
  ASSERT_EQ(kvtest::runTool(
                {"pdftoppm", "-r", "150", "-png", "-singlefile", dir + "page.pdf", dir + "pdfpage"})
                .exitCode,
            0);
  const std::string pdfPng = dir + "pdfpage.png";
  const double pdfPpmm = 150 / 25.4;
  auto pread = [&](double l, double t, double w, double h) {
    return programPageTextOcr(dir, pdfPng, int(l * pdfPpmm), int(t * pdfPpmm), int(w * pdfPpmm),
                              int(h * pdfPpmm));
  };
  EXPECT_EQ(pread(8, 8, 134, 44), "Report for Fenland Survey Town of Hightown");
  EXPECT_EQ(pread(148, 8, 134, 44), "Survey of Fenland Survey");
}

// In the window: the title typed into the project panel fills a text box
// and a rich-text box of a page printed by a script sent to the running program.
TEST(ProgramPageText, TitleTypedInTheWindowFillsTextAndRichTextBoxes) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("tesseract");
  KV_NEED_TOOL("convert");
  const std::string dir = kvtest::freshDir("program-pagetext-window");
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs64 "
                          "Rich <project title>\\par}";
  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\n\n" +
      programPageTextBox(1, 10, 10, 270, 40, "", "text",
                         "font=Liberation Sans\nfont size=7\ntext=Plain <project title>") +
      programPageTextBox(2, 10, 80, 270, 40, "", "rtf", "data=" + programPageTextHex(rtf));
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
  const std::string png = dir + "work/page.png";
  const auto id = kvtest::runTool({"identify", "-format", "%w", png});
  const double ppmm = std::stod(id.out) / 297.0;
  auto px = [ppmm](double mm) { return int(mm * ppmm + 0.5); };
  EXPECT_EQ(programPageTextOcr(dir, png, px(8), px(8), px(274), px(44)), "Plain Fenland Survey");
  EXPECT_EQ(programPageTextOcr(dir, png, px(8), px(78), px(274), px(44)), "Rich Fenland Survey");
}
