// The Help tab's computer information in the program that scripts/run
// starts, against a print server of the test's own: the printer block names
// the default queue with its paper and resolution and lists every queue that
// `lpstat -a` lists, as the page shows it and as its "Copy" gives it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/cups_server.h"
#include "tests/common/kvtest.h"

namespace {

// The names of the queues `lpstat -a` lists.
std::set<std::string> sysPrnQueues(const kvtest::TestCupsServer& server) {
  std::set<std::string> out;
  std::istringstream a(server.lpstat({"-a"}).out);
  for (std::string line; std::getline(a, line);)
    if (!line.empty()) out.insert(line.substr(0, line.find(' ')));
  return out;
}

} // namespace

TEST(XvfbProgramSystemPrinters, TheComputerInformationListsTheQueuesOfThePrintServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("xclip");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("tesseract");
  kvtest::TestCupsServer server;
  if (!server.start()) GTEST_SKIP() << "no print server of our own: " << server.why;
  ASSERT_TRUE(server.addQueue("harbour", 600)) << server.why;
  ASSERT_TRUE(server.addQueue("meadow", 1200)) << server.why;
  ASSERT_TRUE(server.addQueue("quarry", 300)) << server.why;
  ASSERT_TRUE(server.setDefault("meadow"));
  const std::set<std::string> queues = sysPrnQueues(server);
  ASSERT_EQ(queues.size(), 3u) << server.lpstat({"-a"}).out;
  const std::string dir = kvtest::freshDir("programsystemprinters");
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
export LANG=C LC_ALL=C
step start
start
waitfor menuup
key Escape
step the Help tab
click 500 12
waitfor 'grep -q "option [0-9]" "$log"'
step About your computer
sleep 0.7
click 150 66
waitfor 'grep -q "option 1" "$log"'
waitfor sidestill
shot "$D/about.png"
convert "$D/about.png" -crop 620x990+290+22 +repage -resize 300% "$D/about-big.png"
tesseract "$D/about-big.png" stdout 2>/dev/null > "$D/about.txt"
step Copy
click 830 35
waitfor '[ -n "$(xclip -o -selection clipboard 2>/dev/null)" ]'
xclip -o -selection clipboard | tr -d '\r' > "$D/clip.txt"
quit
)SH");
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(r.ok) << r.report;
  const std::string clip = kvtest::readFile(dir + "clip.txt");
  for (const char* want : {"\nCurrent Printer: meadow\n", "\nPaper width: 210 mm\n",
                           "\nPaper length: 297 mm\n", "\ndpi: 1200\n"})
    EXPECT_NE(clip.find(want), std::string::npos) << want << "\n" << clip;
  // The list: "printer N: NAME", numbered from 1, the queues lpstat lists.
  std::set<std::string> listed;
  int n = 0;
  std::istringstream lines(clip);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("printer ", 0) == 0) {
      const std::string head = "printer " + std::to_string(++n) + ": ";
      ASSERT_EQ(l.rfind(head, 0), 0u) << l;
      listed.insert(l.substr(head.size()));
    }
  EXPECT_EQ(listed, queues) << clip;
  // and on the screen
  const std::string seen = kvtest::readFile(dir + "about.txt");
  EXPECT_NE(seen.find("Current Printer: meadow"), std::string::npos) << seen;
  for (const std::string& q : queues)
    EXPECT_NE(seen.find(q), std::string::npos) << q << "\n" << seen;
}
