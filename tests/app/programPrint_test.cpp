// The Page tab's "Print" section in the assembled program, against a print
// server of the test's own: Page tab, Print, Print, and the page arrives on
// the server's default queue as a one-page PDF of its A4 paper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/cups_server.h"
#include "tests/common/kvtest.h"

TEST(XvfbPrint, PageTabPrintSendsTheJobToTheQueue) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("pdfinfo");
  kvtest::TestCupsServer server;
  if (!server.start()) GTEST_SKIP() << "no print server of our own: " << server.why;
  ASSERT_TRUE(server.addQueue("pdfq", 600)) << server.why;
  ASSERT_TRUE(server.setDefault("pdfq"));
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  const std::string dir = kvtest::freshDir("programprint");
  // An A4 portrait page with one blue panel, saved with a project by the
  // program itself.
  const std::string page =
      "[page]\npaper width=210.000000\npaper height=297.000000\n\n[furniture-1]\nparent=0\n"
      "id=1\nleft mm=20\ntop mm=20\nwidth mm=100\nheight mm=60\nline width=0.5\n"
      "line colour=0\npanel colour=16711680\npanel opacity=100\nedges=0\ntype=panel\n\n";
  std::filesystem::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load template\nfilename=" + dir +
                                                         "page.ini\ncommand=save project\n"
                                                         "filename=" +
                                                         dir + "work/p.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const std::string steps = R"SH(
place() { grep "$1" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
step start
start "$D/work/p.geo"
step the Page tab
click 352 13
waitfor "grep -q 'page print section' \"\$log\""
read SX SY SW SH <<< "$(place 'page print section')"
step open Print
click $((SX + 60)) $((SY + 9))
waitfor "grep -q 'page print button' \"\$log\""
read BX BY BW BH <<< "$(place 'page print button')"
step print
click $((BX + BW / 2)) $((BY + BH / 2))
waitfor "grep -q 'page printed\|page not printed' \"\$log\""
grep 'page printed\|page not printed' "$log" | tr -d '\r' > "$D/printed.txt"
step the printer set-up dialog
read EX EY EW EH <<< "$(place 'page print edit button')"
click $((EX + EW / 2)) $((EY + EH / 2))
dlg=$(win '^Printer set-up$')
[ -n "$dlg" ] || { echo "no set-up dialog" >&2; exit 1; }
clickin "$dlg" 220 203
waitfor "grep -q 'printer set up: pdfq' \"\$log\""
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  unsetenv("CUPS_SERVER");
  ASSERT_TRUE(r.ok) << r.report;
  EXPECT_NE(kvtest::readFile(dir + "printed.txt").find("page printed"), std::string::npos)
      << kvtest::readFile(dir + "printed.txt");
  ASSERT_TRUE(server.waitCompleted("pdfq", 1)) << server.lpstat({"-o"}).out;
  const auto files = server.jobFiles();
  ASSERT_EQ(files.size(), 1u);
  // The queue's A4 paper in whole points, portrait as the page is.
  EXPECT_EQ(kvtest::pdfPageSize(files[0]), "595 x 842");
}

// Headless, "print" with "target=" prints the page on that queue; without a
// print server the command fails with "no printer" and the script exits
// non-zero.
TEST(ProgramPrint, ScriptPrintsOnTheNamedQueueAndFailsWithoutAServer) {
  KV_NEED_TOOL("pdfinfo");
  kvtest::TestCupsServer server;
  if (!server.start()) GTEST_SKIP() << "no print server of our own: " << server.why;
  ASSERT_TRUE(server.addQueue("pdfq", 600)) << server.why;
  ASSERT_TRUE(server.addQueue("other", 300)) << server.why;
  ASSERT_TRUE(server.setDefault("other"));
  const std::string dir = kvtest::freshDir("programprint-script");
  const std::string page = "[page]\npaper width=297.000000\npaper height=210.000000\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini", page));
  ASSERT_TRUE(kvtest::writeFile(dir + "print.script",
                                "command=load template\nfilename=" + dir +
                                    "page.ini\ncommand=print\ntarget=pdfq\nwidth=594\n"));
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  const kvprog::HeadlessResult r = kvprog::runHeadless(dir, dir + "print.script");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ASSERT_TRUE(server.waitCompleted("pdfq", 1)) << server.lpstat({"-o"}).out;
  EXPECT_EQ(server.completed("other"), 0);
  const auto files = server.jobFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(kvtest::pdfPageSize(files[0]), "842 x 595");

  setenv("CUPS_SERVER", (dir + "no-server").c_str(), 1);
  const kvprog::HeadlessResult none = kvprog::runHeadless(dir, dir + "print.script");
  unsetenv("CUPS_SERVER");
  EXPECT_NE(none.exitCode, 0);
  EXPECT_NE(none.out.find("no printer"), std::string::npos) << none.out;
}
