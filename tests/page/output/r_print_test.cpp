// The printer object against a print server of the test's own.
#include "page/output/r_print.h"

#include <cstdlib>

#include "foundation/r_ini.h"
#include "platform/gdi/dib.h"
#include "tests/common/cups_server.h"

namespace korvane {
namespace {

using kvtest::TestCupsServer;

class ScopedCupsServer {
public:
  explicit ScopedCupsServer(const std::string& value) {
    if (const char* old = std::getenv("CUPS_SERVER")) saved = old, had = true;
    setenv("CUPS_SERVER", value.c_str(), 1);
  }
  ~ScopedCupsServer() {
    if (had)
      setenv("CUPS_SERVER", saved.c_str(), 1);
    else
      unsetenv("CUPS_SERVER");
  }

private:
  std::string saved;
  bool had = false;
};

TdibSection whitePage(int32_t w, int32_t h) {
  TdibSection bm(w, h, 24);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) bm.setPixel(x, y, 0xFFFFFF);
  return bm;
}

std::string sbin(const std::string& tool) {
  return kvtest::haveTool(tool) ? tool : "/usr/sbin/" + tool;
}

TEST(Print, WithoutServerHoldsNoPrinterValuesAndJobsFail) {
  ScopedCupsServer env(kvtest::freshDir("nocups") + "sock");
  TPrint p;
  EXPECT_FALSE(p.available);
  EXPECT_TRUE(p.printerNames().empty());
  EXPECT_DOUBLE_EQ(p.rawPaperWidth, 210);
  EXPECT_DOUBLE_EQ(p.rawPaperHeight, 297);
  EXPECT_EQ(p.dpi, 300);
  EXPECT_FALSE(p.landscape);
  EXPECT_EQ(p.PaperSizeCode, 9);
  std::string why;
  EXPECT_FALSE(p.PrintPageBitmap(whitePage(21, 30), 210, 297, why));
  EXPECT_NE(why.find("no printer"), std::string::npos) << why;
}

TEST(Print, PaperCodes) {
  const struct {
    const char* name;
    uint16_t code;
  } cases[] = {{"iso_a4_210x297mm", 9},  {"iso_a3_297x420mm", 8}, {"na_letter_8.5x11in", 1},
               {"iso_a5_148x210mm", 11}, {"oe_photo_4x6in", 0},   {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(paperSizeCodeOf(c.name), c.code) << c.name;
}

class PrintServer : public ::testing::Test {
protected:
  void SetUp() override {
    if (!server.start()) GTEST_SKIP() << "no print server of our own: " << server.why;
    ASSERT_TRUE(server.addQueue("pdfq", 600)) << server.why;
    ASSERT_TRUE(server.addQueue("lowq", 300)) << server.why;
    ASSERT_TRUE(server.setDefault("pdfq"));
    env = std::make_unique<ScopedCupsServer>(server.socket);
    settings().EraseValue("settings", "current printer");
  }
  TestCupsServer server;
  std::unique_ptr<ScopedCupsServer> env;
};

TEST_F(PrintServer, ListsQueuesAndReadsTheirPaper) {
  TPrint p;
  ASSERT_TRUE(p.available);
  const std::vector<std::string> names = p.printerNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "pdfq"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "lowq"), names.end());
  EXPECT_EQ(p.printername, "pdfq");
  EXPECT_NEAR(p.rawPaperWidth, 210, 0.1);
  EXPECT_NEAR(p.rawPaperHeight, 297, 0.1);
  EXPECT_EQ(p.dpi, 600);
  EXPECT_EQ(p.resolutions, (std::vector<int32_t>{300, 600}));
  EXPECT_NEAR(p.leftmargin, 12 * 25.4 / 72, 0.05);
  EXPECT_NEAR(p.topmargin, 12 * 25.4 / 72, 0.05);
  EXPECT_EQ(p.PaperSizeCode, 9);
  EXPECT_FALSE(p.currentPrinterPaperNames.empty());
  EXPECT_EQ(p.getPaperName(), "iso_a4_210x297mm (portrait)");

  p.setlandscape(true);
  EXPECT_NEAR(p.paperWidth, 297, 0.1);
  EXPECT_NEAR(p.paperHeight, 210, 0.1);
  ASSERT_TRUE(p.setMedia("iso_a3_297x420mm"));
  EXPECT_NEAR(p.rawPaperWidth, 297, 0.1);
  EXPECT_NEAR(p.rawPaperHeight, 420, 0.5);
  EXPECT_EQ(p.PaperSizeCode, 8);
  EXPECT_FALSE(p.setMedia("no_such_paper"));

  // The choice of printer, its paper, orientation and resolution come back
  // in the next session.
  p.setPrinterName("lowq");
  EXPECT_EQ(p.printername, "lowq");
  EXPECT_EQ(p.dpi, 300);
  ASSERT_TRUE(p.setResolution(300));
  EXPECT_FALSE(p.setResolution(1200));
  ASSERT_TRUE(p.setMedia("na_letter_8.5x11in"));
  p.storePrinter();
  TPrint again;
  EXPECT_EQ(again.printername, "lowq");
  EXPECT_NEAR(again.rawPaperWidth, 215.9, 0.1);
  EXPECT_TRUE(again.landscape);
  p.setPrinterName("no such printer");
  EXPECT_EQ(p.printername, "lowq");
}

TEST(Print, StoredJobOptionsText) {
  const struct {
    const char* text;
    TstoredPrinter read;
  } cases[] = {
      {"media=iso_a4_210x297mm;orientation-requested=4;printer-resolution=600dpi",
       {"iso_a4_210x297mm", 4, 600}},
      {"printer-resolution=300;media=na_letter_8.5x11in", {"na_letter_8.5x11in", 0, 300}},
      {"", {}},
      {";;=;media;copies=2", {}},
      // Values that are no paper name, orientation or resolution are left out.
      {"media=A4 paper;orientation-requested=5;printer-resolution=-5dpi", {}},
      {"media=;orientation-requested=;printer-resolution=dpi", {}},
      {"printer-resolution=99999999999dpi;printer-resolution=100001dpi", {}},
      {"printer-resolution=0dpi;printer-resolution=+3dpi;printer-resolution=3.5dpi", {}},
      {"media=iso_a3\n;printer-resolution=100000dpi", {"", 0, 100000}},
  };
  for (const auto& c : cases) {
    const TstoredPrinter got = parseStoredPrinter(c.text);
    EXPECT_EQ(got, c.read) << c.text;
    EXPECT_EQ(parseStoredPrinter(storedPrinterText(got)), got) << c.text;
  }
}

// A stored paper or resolution the printer does not offer is not asked of
// it: the printer's own values are used.
TEST_F(PrintServer, StoredChoicesThePrinterLacksAreDropped) {
  settings().writestring("settings", "current printer", "lowq");
  settings().writestring("printers", "lowq",
                         "media=iso_a0_841x1189mm;orientation-requested=4;"
                         "printer-resolution=1200dpi");
  TPrint p;
  ASSERT_TRUE(p.available);
  EXPECT_EQ(p.printername, "lowq");
  EXPECT_TRUE(p.landscape);
  EXPECT_EQ(p.dpi, 300);
  EXPECT_EQ(p.mediaName, "");
  EXPECT_NEAR(p.rawPaperWidth, 210, 0.1);
  settings().EraseValue("printers", "lowq");
}

TEST_F(PrintServer, JobsArriveAsPdfOfThePaper) {
  KV_NEED_TOOL("pdfinfo");
  TPrint p;
  ASSERT_TRUE(p.available);
  std::string why;
  ASSERT_TRUE(p.PrintPageBitmap(whitePage(210, 297), 210, 297, why)) << why;
  p.setlandscape(true);
  ASSERT_TRUE(p.printBitmapFitted(whitePage(300, 100), 10, why)) << why;
  ASSERT_TRUE(server.waitCompleted("pdfq", 2));
  const std::vector<std::string> files = server.jobFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(kvtest::pdfPageSize(files[0]), "595 x 842");
  EXPECT_EQ(kvtest::pdfPageSize(files[1]), "842 x 595");
}

TEST_F(PrintServer, StoppedOrRefusingQueueGivesItsMessage) {
  TPrint p;
  ASSERT_TRUE(p.available);
  std::string why;
  ASSERT_EQ(
      kvtest::runTool({sbin("cupsdisable"), "-h", server.socket, "-r", "out of toner", "pdfq"})
          .exitCode,
      0);
  EXPECT_FALSE(p.PrintPageBitmap(whitePage(21, 30), 210, 297, why));
  EXPECT_NE(why.find("stopped"), std::string::npos) << why;
  ASSERT_EQ(kvtest::runTool({sbin("cupsenable"), "-h", server.socket, "pdfq"}).exitCode, 0);
  ASSERT_EQ(kvtest::runTool({sbin("cupsreject"), "-h", server.socket, "pdfq"}).exitCode, 0);
  why.clear();
  EXPECT_FALSE(p.PrintPageBitmap(whitePage(21, 30), 210, 297, why));
  EXPECT_NE(why.find("not accepting"), std::string::npos) << why;
  EXPECT_EQ(server.completed("pdfq"), 0);
  EXPECT_TRUE(server.jobFiles().empty());
}

} // namespace
} // namespace korvane
