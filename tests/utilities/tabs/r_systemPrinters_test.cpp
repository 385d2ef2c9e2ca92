// The system page's printer block against a print server of the test's own:
// the current printer with its paper and resolution, and every queue the
// server lists, as lpstat lists them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "foundation/r_base.h"
#include "tests/common/cups_server.h"
#include "tests/common/kvtest.h"
#include "utilities/tabs/r_systemPage.h"

using namespace korvane;

namespace {

std::string spJoined(const TStrings& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

} // namespace

// Three queues, the one at 1200 dpi the default: the block names it with
// its A4 paper and resolution, and lists the three queues that `lpstat -a`
// lists, numbered from 1.
TEST(SystemPrinters, TheBlockListsTheQueuesOfThePrintServer) {
  createOs();
  kvtest::TestCupsServer server;
  if (!server.start()) GTEST_SKIP() << "no print server of our own: " << server.why;
  ASSERT_TRUE(server.addQueue("alpha", 600)) << server.why;
  ASSERT_TRUE(server.addQueue("beta", 1200)) << server.why;
  ASSERT_TRUE(server.addQueue("gamma", 600)) << server.why;
  ASSERT_TRUE(server.setDefault("beta"));
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  TStrings lines;
  systemDataLines(gatherSystemFacts(), lines);
  unsetenv("CUPS_SERVER");
  const std::string all = spJoined(lines);
  for (const char* want :
       {"Current Printer: beta\n", "Paper width: 210 mm\n", "Paper length: 297 mm\n", "dpi: 1200\n",
        "Paper orientation: Portrait\n\nInstalled printer drivers\n"})
    EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
  std::set<std::string> queues, listed;
  std::istringstream a(server.lpstat({"-a"}).out);
  for (std::string line; std::getline(a, line);)
    if (!line.empty()) queues.insert(line.substr(0, line.find(' ')));
  ASSERT_EQ(queues.size(), 3u) << server.lpstat({"-a"}).out;
  int n = 0;
  for (const std::string& l : lines)
    if (l.rfind("printer ", 0) == 0) {
      ++n;
      const std::string head = "printer " + std::to_string(n) + ": ";
      ASSERT_EQ(l.rfind(head, 0), 0u) << l;
      listed.insert(l.substr(head.size()));
    }
  EXPECT_EQ(listed, queues) << all;
}

// Without a printer that answers there is no block; a single printer is not
// listed on its own.
TEST(SystemPrinters, NoBlockWithoutAPrinterAndNoListOfOne) {
  createOs();
  TsystemFacts f;
  f.printers = {"only"};
  TStrings lines;
  systemDataLines(f, lines);
  const std::string all = spJoined(lines);
  EXPECT_EQ(all.find("Current Printer"), std::string::npos) << all;
  EXPECT_EQ(all.find("printer 1"), std::string::npos) << all;
  f.printing = true;
  f.printerName = "only";
  f.paperWidthMM = 297.4;
  f.paperLengthMM = 419.6;
  f.printerDpi = 300;
  f.landscape = true;
  systemDataLines(f, lines);
  const std::string one = spJoined(lines);
  for (const char* want :
       {"Current Printer: only\n", "Paper width: 297 mm\n", "Paper length: 420 mm\n", "dpi: 300\n",
        "Paper orientation: Landscape\n"})
    EXPECT_NE(one.find(want), std::string::npos) << want << "\n" << one;
  EXPECT_EQ(one.find("printer 1"), std::string::npos) << one;
}
