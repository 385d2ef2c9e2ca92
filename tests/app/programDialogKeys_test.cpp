// Escape and Return in the assembled window: Escape closes the pop-out that
// F3 opens over the Map tab, as its close cross does; in a modal dialog
// Escape cancels and Return answers as the OK button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/cups_server.h"
#include "tests/common/kvtest.h"

TEST(XvfbProgramKeysEscape, EscapeClosesTheLiveLayerPropertiesThatF3Opened) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  const std::string dir = kvtest::freshDir("programescpopout");
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
# The side bar's "Live layer" header, dark red, in sight.
liveheader() { rgbat 150 58 && [ "$R" -gt 90 ] && [ "$G" -lt 70 ] && [ "$B" -lt 70 ]; }
# The editor's close cross at the top right of the map area.
editorup() { dark 1259 78; }
step start
start
waitfor menuup
key Escape
settle
step F3 opens the editor
key F3
waitfor 'editorup && liveheader'
step Escape closes it
key Escape
waitfor '! editorup && liveheader'
step F3 opens it again
key F3
waitfor 'editorup && liveheader'
key Escape
waitfor '! editorup'
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}

// The printer set-up dialog: Escape closes it without setting a printer;
// opened again, Return sets the printer chosen as OK does.
TEST(XvfbProgramKeysEscape, PrinterSetUpTakesEscapeAsCancelAndReturnAsOk) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  kvtest::TestCupsServer server;
  if (!server.startWithDefaultQueue("pdfq"))
    GTEST_SKIP() << "no print server of our own: " << server.why;
  setenv("CUPS_SERVER", server.socket.c_str(), 1);
  const std::string dir = kvtest::freshDir("programescprinter");
  std::filesystem::create_directories(dir + "work");
  ASSERT_TRUE(kvtest::writeFile(dir + "page.ini",
                                "[page]\npaper width=210.000000\npaper height=297.000000\n"));
  ASSERT_TRUE(kvtest::writeFile(dir + "make.script", "command=load template\nfilename=" + dir +
                                                         "page.ini\ncommand=save project\n"
                                                         "filename=" +
                                                         dir + "work/p.geo\n"));
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  ASSERT_EQ(made.exitCode, 0) << made.out;
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
place() { grep "$1" "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}'; }
setupshown() { xdotool search --onlyvisible --name '^Printer set-up$' >/dev/null 2>&1; }
shown() { grep -c 'printer set-up shown' "$log" | tr -d '\r'; }
step start
start "$D/work/p.geo"
step the Page tab
click 352 13
waitfor "grep -q 'page print section' \"\$log\""
read SX SY SW SH <<< "$(place 'page print section')"
step open Print
click $((SX + 60)) $((SY + 9))
waitfor "grep -q 'page print edit button' \"\$log\""
read EX EY EW EH <<< "$(place 'page print edit button')"
step the dialog, then Escape
click $((EX + EW / 2)) $((EY + EH / 2))
dlg=$(win '^Printer set-up$')
[ -n "$dlg" ] || { echo "no set-up dialog" >&2; exit 1; }
# A click on the dialog's blank lower left gives it the keyboard.
clickin "$dlg" 12 200
key Escape
waitfor '! setupshown'
if grep -q 'printer set up:' "$log"; then echo "Escape set the printer" >&2; exit 1; fi
step the dialog again, then Return
click $((EX + EW / 2)) $((EY + EH / 2))
waitfor '[ "$(shown)" -ge 2 ]'
dlg=$(win '^Printer set-up$')
[ -n "$dlg" ] || { echo "no set-up dialog the second time" >&2; exit 1; }
clickin "$dlg" 12 200
key Return
waitfor "grep -q 'printer set up: pdfq' \"\$log\""
waitfor '! setupshown'
quit
)SH");
  unsetenv("CUPS_SERVER");
  EXPECT_TRUE(r.ok) << r.report;
}
