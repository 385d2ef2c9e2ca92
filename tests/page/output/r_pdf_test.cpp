// The PDF writer judged by qpdf, pdfinfo, pdfimages, pdftoppm, pdftotext and
// pdffonts: structure, cross-reference offsets, page and image sizes, the
// rendered pixels against the bitmap, text strings and failure paths.
#include "page/output/r_pdf.h"

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "foundation/r_base.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

class TpdfEnvironment : public ::testing::Environment {
public:
  // Other test programs writing PDFs run at the same time and park their
  // images in the shared program folder, so these tests get a folder of
  // their own to look for leftovers in.
  void SetUp() override {
    createOs();
    os.setTempDir(kvtest::freshDir("pdf-temp"));
  }
};
[[maybe_unused]] ::testing::Environment* const pdfEnvironment =
    ::testing::AddGlobalTestEnvironment(new TpdfEnvironment);

// A bitmap whose every pixel differs from its neighbours and from white,
// with a red last column and a green top row, so that a strip left white or
// a shifted image shows.
TdibSection pdfPattern(int32_t w, int32_t h) {
  TdibSection bm(w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t r = uint8_t((x * 7 + y) & 0x7F), g = uint8_t((y * 5) & 0x7F),
              b = uint8_t((x ^ y) & 0x7F);
      if (x == w - 1) r = 255, g = 0, b = 0;
      if (y == 0) r = 0, g = 255, b = 0;
      bm.setPixel(x, y, RGB(r, g, b));
    }
  return bm;
}

// Reads a binary PPM (P6) into rows of RGB bytes.
bool readPpm(const std::string& path, int32_t& w, int32_t& h, std::string& rgb) {
  const std::string bytes = kvtest::readFile(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxv = 0;
  in >> magic >> w >> h >> maxv;
  if (magic != "P6" || maxv != 255) return false;
  in.get();
  rgb = bytes.substr(size_t(in.tellg()));
  return rgb.size() == size_t(w) * size_t(h) * 3;
}

// Pixels of `bm` whose rendering differs by more than `tol` in a channel.
long pdfDiffering(const TdibSection& bm, const std::string& rgb, int tol) {
  long n = 0;
  for (int32_t y = 0; y < bm.height(); ++y)
    for (int32_t x = 0; x < bm.width(); ++x) {
      const TColorRef c = bm.pixel(x, y);
      const uint8_t* p = reinterpret_cast<const uint8_t*>(rgb.data()) +
                         (size_t(y) * size_t(bm.width()) + size_t(x)) * 3;
      if (std::abs(int(p[0]) - int(c & 255)) > tol ||
          std::abs(int(p[1]) - int((c >> 8) & 255)) > tol ||
          std::abs(int(p[2]) - int((c >> 16) & 255)) > tol)
        ++n;
    }
  return n;
}

std::vector<std::string> tempLeftovers() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(os.tempdir()))
    if (e.path().filename().string().find("pdfimage") != std::string::npos)
      out.push_back(e.path().string());
  return out;
}

} // namespace

// A 2000 x 1000 bitmap 297 mm wide, compressed and not: a clean file of 23
// objects whose cross-reference offsets are the objects' positions, an
// 842 x 421 pt page whose one RGB image renders back as the bitmap with no
// white strip along the top or right.
TEST(Pdf, BitmapPageIsWholeAndRendersBackAsTheBitmap) {
  KV_NEED_TOOL("qpdf");
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("pdftoppm");
  KV_NEED_TOOL("pdfimages");
  const TdibSection bm = pdfPattern(2000, 1000);
  const std::string dir = kvtest::freshDir("pdf-bm");
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    const std::string file = dir + (compress ? "c.pdf" : "p.pdf");
    TPDF pdf;
    pdf.Compress = compress;
    ASSERT_TRUE(pdf.BMtoPDF(bm, 297, file)) << pdf.err();
    EXPECT_TRUE(tempLeftovers().empty());

    auto check = kvtest::runTool({"qpdf", "--check", file});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
        << check.out;

    const std::string bytes = kvtest::readFile(file);
    EXPECT_EQ(bytes.find("/Filter") != std::string::npos, compress);
    auto xref = kvtest::runTool({"qpdf", "--show-xref", file});
    ASSERT_EQ(xref.exitCode, 0) << xref.err;
    std::regex row(R"((\d+)/0: uncompressed; offset = (\d+))");
    int objects = 0;
    for (std::sregex_iterator it(xref.out.begin(), xref.out.end(), row), end; it != end; ++it) {
      ++objects;
      const std::string n = (*it)[1];
      const size_t offset = std::stoul((*it)[2]);
      const std::string head = n + " 0 obj\r\n";
      EXPECT_EQ(bytes.compare(offset, head.size(), head), 0) << "object " << n;
    }
    EXPECT_EQ(objects, 23);
    const size_t xrefAt = bytes.rfind("\r\nxref\r\n");
    ASSERT_NE(xrefAt, std::string::npos);
    EXPECT_EQ(bytes.compare(xrefAt + 8, 6, "0 24\r\n"), 0);
    EXPECT_NE(bytes.find("0000000010 00000 n"), std::string::npos);

    auto info = kvtest::runTool({"pdfinfo", file});
    EXPECT_TRUE(std::regex_search(info.out, std::regex("Page size: +842 x 421 pts"))) << info.out;
    auto images = kvtest::runTool({"pdfimages", "-list", file});
    EXPECT_TRUE(std::regex_search(images.out, std::regex(R"(\s2000\s+1000\s+rgb\s+3\s+8\s)")))
        << images.out;

    ASSERT_EQ(kvtest::runTool({"pdftoppm", "-scale-to-x", "2000", "-scale-to-y", "1000",
                               "-singlefile", file, dir + "render"})
                  .exitCode,
              0);
    int32_t w = 0, h = 0;
    std::string rgb;
    ASSERT_TRUE(readPpm(dir + "render.ppm", w, h, rgb));
    ASSERT_EQ(w, 2000);
    ASSERT_EQ(h, 1000);
    EXPECT_EQ(pdfDiffering(bm, rgb, 1), 0);
  }
}

// Information entries are text strings: ASCII as it is, anything else as
// UTF-16BE, so a title with accents and the euro sign reads back.
TEST(Pdf, InformationEntriesReadBackInAnyLetters) {
  KV_NEED_TOOL("pdfinfo");
  KV_NEED_TOOL("qpdf");
  const std::string file = kvtest::freshDir("pdf-info") + "t.pdf";
  TPDF pdf;
  pdf.TITLE = "Carte é € (draft)";
  pdf.Subject = "plain (ascii) \\ text";
  pdf.Author = "Zoë";
  ASSERT_TRUE(pdf.BMtoPDF(pdfPattern(4, 3), 10, file)) << pdf.err();
  auto info = kvtest::runTool({"pdfinfo", file});
  auto field = [&](const std::string& key) {
    const size_t at = ("\n" + info.out).find("\n" + key + ":");
    if (at == std::string::npos) return std::string("(none)");
    const size_t from = info.out.find_first_not_of(' ', at + key.size() + 2);
    return info.out.substr(from, info.out.find('\n', from) - from);
  };
  EXPECT_EQ(field("Title"), "Carte é € (draft)");
  EXPECT_EQ(field("Subject"), "plain (ascii) \\ text");
  EXPECT_EQ(field("Author"), "Zoë");
  EXPECT_EQ(kvtest::runTool({"qpdf", "--check", file}).exitCode, 0);
}

TEST(Pdf, TextConversions) {
  const struct {
    const char* id;
    std::string in, winAnsi, textString;
  } cases[] = {
      {"ascii", "a(b)\\", "a(b)\\", "(a\\(b\\)\\\\)"},
      {"latin1", "é", "\xE9", "<FEFF00E9>"},
      {"euro", "€", "\x80", "<FEFF20AC>"},
      {"missing", "ж", "?", "<FEFF0436>"},
      {"astral", "\xF0\x9F\x97\xBA", "?", "<FEFFD83DDDFA>"},
      {"broken", "a\xC3", "a?", "<FEFF0061FFFD>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(toWinAnsi(c.in), c.winAnsi);
    EXPECT_EQ(pdfTextString(c.in), c.textString);
  }
}

// Lines, rectangles, text in each of the 14 fonts, a memo and three pages,
// compressed and not: qpdf finds no fault and pdftotext gives the texts.
TEST(Pdf, DrawingOperationsOverThreePages) {
  KV_NEED_TOOL("qpdf");
  KV_NEED_TOOL("pdftotext");
  KV_NEED_TOOL("pdffonts");
  KV_NEED_TOOL("pdfinfo");
  const std::string dir = kvtest::freshDir("pdf-draw");
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    const std::string file = dir + (compress ? "c.pdf" : "p.pdf");
    TPDF pdf;
    pdf.Compress = compress;
    pdf.FileName = file;
    pdf.BeginDoc(210, 297);
    EXPECT_EQ(pdf.PageWidth, 595);
    EXPECT_EQ(pdf.PageHeight, 842);
    pdf.DrawLine(10, 10, 200, 200);
    pdf.DrawRectangle(20, 20, 100, 60);
    for (int f = 0; f < 12; ++f) {
      pdf.Font = {TPDFFontName(f), 10};
      pdf.TextOut(40, 100 + f * 20, "Font" + std::to_string(f) + " Grüße €");
    }
    pdf.Font = {poSymbol, 10};
    pdf.TextOut(40, 400, "abc");
    pdf.Font = {poZapfDingbats, 10};
    pdf.TextOut(40, 420, "abc");
    pdf.NewPage();
    pdf.Font = {poTimesRoman, 12};
    pdf.MemoOut(50, 100, {"first (line)", "second line", "third line"});
    pdf.NewPage();
    pdf.BeginDoc(0, 50); // a new document keeps the page size
    EXPECT_EQ(pdf.PageWidth, 595);
    pdf.TextOut(10, 10, "one");
    pdf.NewPage();
    pdf.TextOut(10, 10, "two");
    pdf.NewPage();
    pdf.Font = {poHelveticaBold, 14};
    pdf.TextOut(10, 30, "three");
    pdf.DrawBitmap(100, 100, pdfPattern(30, 20), 72);
    ASSERT_TRUE(pdf.EndDoc()) << pdf.err();
    EXPECT_EQ(pdf.PageNumber(), 3);

    auto check = kvtest::runTool({"qpdf", "--check", file});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.err, "");
    EXPECT_TRUE(
        std::regex_search(kvtest::runTool({"pdfinfo", file}).out, std::regex("Pages: +3\n")));
    const std::string text = kvtest::runTool({"pdftotext", file, "-"}).out;
    for (const char* t : {"one", "two", "three"}) EXPECT_NE(text.find(t), std::string::npos) << t;

    pdf.BeginDoc(210, 297);
    pdf.FileName = file;
    for (int f = 0; f < 12; ++f) {
      pdf.Font = {TPDFFontName(f), 10};
      pdf.TextOut(40, 100 + f * 20, "Font" + std::to_string(f) + " Grüße €");
    }
    pdf.NewPage();
    pdf.Font = {poTimesRoman, 12};
    pdf.MemoOut(50, 100, {"first (line)", "second line", "third line"});
    ASSERT_TRUE(pdf.EndDoc()) << pdf.err();
    EXPECT_EQ(kvtest::runTool({"qpdf", "--check", file}).exitCode, 0);
    const std::string text2 = kvtest::runTool({"pdftotext", file, "-"}).out;
    for (int f = 0; f < 12; ++f)
      EXPECT_NE(text2.find("Font" + std::to_string(f) + " Grüße €"), std::string::npos) << f;
    for (const char* t : {"first (line)", "second line", "third line"})
      EXPECT_NE(text2.find(t), std::string::npos) << t;
    const std::string fonts = kvtest::runTool({"pdffonts", file}).out;
    EXPECT_NE(fonts.find("Helvetica-BoldOblique"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Times-Roman"), std::string::npos) << fonts;
  }
}

// Numbers that are not finite never reach the file: a line with such an end
// is left out, the page stays valid and the lines around it are drawn; an
// image placed by one fails the document with the cause.
TEST(Pdf, NumbersThatAreNotFiniteNeverReachTheFile) {
  KV_NEED_TOOL("qpdf");
  const std::string dir = kvtest::freshDir("pdf-nan");
  const double nan = std::nan(""), inf = HUGE_VAL;
  TPDF pdf;
  pdf.Compress = false;
  pdf.FileName = dir + "lines.pdf";
  pdf.BeginDoc(210, 297);
  pdf.DrawLineAt(10, 10, 100, 100, 1, 0);
  for (const double bad : {nan, inf, -inf}) {
    pdf.DrawLineAt(bad, 10, 100, 100, 1, 0);
    pdf.DrawLineAt(10, 10, 100, bad, 1, 0);
    pdf.DrawLineAt(10, 10, 100, 100, bad, 0);
  }
  pdf.DrawLineAt(20, 20, 200, 200, 1, 0);
  ASSERT_TRUE(pdf.EndDoc()) << pdf.err();
  const std::string text = kvtest::readFile(dir + "lines.pdf");
  for (const char* word : {"nan", "inf"}) EXPECT_EQ(text.find(word), std::string::npos) << word;
  EXPECT_NE(text.find("10 10 m\r\n100 100 l"), std::string::npos);
  EXPECT_NE(text.find("20 20 m\r\n200 200 l"), std::string::npos);
  const auto check = kvtest::runTool({"qpdf", "--check", dir + "lines.pdf"});
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

  TPDF placed;
  placed.FileName = dir + "image.pdf";
  placed.BeginDoc(210, 297);
  EXPECT_FALSE(placed.DrawBitmapAt(nan, 10, 50, 50, pdfPattern(8, 8)));
  EXPECT_FALSE(placed.EndDoc());
  EXPECT_NE(placed.err().find("the image's place on the page is not a number"), std::string::npos)
      << placed.err();
  EXPECT_FALSE(std::filesystem::exists(dir + "image.pdf"));
}

// A target that cannot be written fails with its cause, keeps an earlier
// file as it was and leaves no parking or temporary file behind.
TEST(Pdf, FailedWritesKeepTheOldFileAndLeaveNothing) {
  const std::string dir = kvtest::freshDir("pdf-fail");
  const std::string file = dir + "old.pdf";
  ASSERT_TRUE(kvtest::writeFile(file, "earlier"));
  TPDF pdf;
  EXPECT_FALSE(pdf.BMtoPDF(pdfPattern(10, 10), 100, dir + "missing/x.pdf"));
  EXPECT_NE(pdf.err().find("cannot write"), std::string::npos) << pdf.err();
  if (::geteuid() != 0) {
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_exec);
    EXPECT_FALSE(pdf.BMtoPDF(pdfPattern(10, 10), 100, file));
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(kvtest::readFile(file), "earlier");
  }
  TdibSection grey(4, 4, 8);
  EXPECT_FALSE(pdf.BMtoPDF(grey, 100, file));
  EXPECT_FALSE(pdf.BMtoPDF(TdibSection(), 100, file));
  EXPECT_FALSE(pdf.BMtoPDF(pdfPattern(4, 4), 0, file));
  EXPECT_FALSE(pdf.EndDoc()); // nothing begun
  EXPECT_EQ(kvtest::readFile(file), "earlier");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u);
  EXPECT_TRUE(tempLeftovers().empty());
}
