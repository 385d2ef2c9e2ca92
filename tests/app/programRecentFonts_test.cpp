// The fonts chosen last head every font chooser's list, in the assembled
// program: two fonts chosen in turn in the Resources tab's legend settings,
// the next drop-down shows the last one chosen first and the one before it
// under it, tinted as a recent row; the recent-files store keeps both, most
// recent first, and after a new start the list shows them at its top.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

TEST(ProgramRecentFonts, TheFontsChosenLastHeadTheListAcrossStarts) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programrecentfonts");
  const std::string steps = R"SH(
legends() {
  key Escape
  click 405 13
  waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ]'
  click 100 93
  waitfor 'grep -q "resource page 3 made" "$log"'
}
# The item font chooser's list rows are 24 pixels high from y 308; the
# selected row is blue, a recent row that is not selected pale green.
rowbox() { echo "250x16+20+$((312 + 24 * $1))"; }
blue() { [ "$(colourcount root "$(rowbox "$1")" 0 60 80 160 170 255)" -gt 400 ]; }
green() { [ "$(colourcount root "$(rowbox "$1")" 235 248 250 255 235 248)" -gt 400 ]; }
anyblue() {
  local r
  for r in 0 1 2 3 4 5 6 7; do blue $r && return 0; done
  return 1
}
# Opens the list (its selected row shows), clicks row ROW, waits until it closed.
choose() {
  click 146 297
  waitfor anyblue
  rootgrab "$D/list-$1.png"
  click 146 $((320 + 24 * $2))
  waitfor '! anyblue'
}
recentfile() { find "$HOME" -name '*recent.ini' | head -1; }
fonts() {
  python3 -c "import configparser,sys
c=configparser.ConfigParser(interpolation=None); c.optionxform=str; c.read(sys.argv[1])
print(','.join(k for k,v in sorted(c.items('fonts'), key=lambda kv: int(kv[1]))))" "$(recentfile)"
}
step start and the legend settings
start
waitfor menuup
legends
shot "$D/legends.png"
step two fonts chosen in turn
# The fifth row, then the fifth row of the list that now begins with it.
choose first 4
choose second 4
step the next drop-down: the last font first and selected, the one before tinted under it
click 146 297
waitfor 'blue 0 && green 1'
rootgrab "$D/recent.png"
# Closed by choosing the chosen font again: the order stays.
click 146 320
waitfor '! anyblue'
exitdiscard
step the store keeps both, most recent first
[ -n "$(recentfile)" ]
kept=$(fonts)
step "recent fonts: $kept"
python3 -c "import sys; f=sys.argv[1].split(','); assert len(f)==2 and f[0]!=f[1], f" "$kept"
step after a new start both head the list, tinted
start
waitfor menuup
legends
click 146 297
waitfor 'green 0 && green 1'
rootgrab "$D/recent-again.png"
click 146 320
waitfor '! anyblue'
exitdiscard
# the first row chosen: it heads the store, the other kept after it
[ "$(fonts)" = "$kept" ]
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
}
