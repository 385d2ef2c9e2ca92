#pragma once
// Shell helpers of the sessions on the Page tab's design panel.

#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace {

// The project "work/p.geo" of session folder `dir` whose page is `pageIni`,
// made by the program's headless road.
[[maybe_unused]] bool pageDesignMakeProject(const std::string& dir, const std::string& pageIni) {
  const std::string work = dir + "work/";
  if (!kvtest::writeFile(dir + "page.ini", pageIni)) return false;
  if (!kvtest::writeFile(dir + "make.script",
                         "command=load template\nfilename=" + dir +
                             "page.ini\ncommand=save project\nfilename=" + work + "p.geo\n"))
    return false;
  return kvprog::runHeadless(dir, dir + "make.script").exitCode == 0;
}

// Shell helpers: `pg X Y` prints the window pixel of the page point X mm
// from the paper's left and Y mm from its top, from the canvas's log line.
[[maybe_unused]] const char* const kPageDesignHelpers = R"SH(
export LC_ADDRESS=en_GB.UTF-8
canvasline() { grep "page canvas" "$log" | tail -1; }
pg() {
  canvasline | python3 -c '
import sys
f = sys.stdin.read().split()
x, y, w, h, mp, cx, cy = int(f[3]), int(f[4]), int(f[5]), int(f[6]), float(f[8]), float(f[10]), float(f[11])
px, py = float(sys.argv[1]), float(sys.argv[2])
left = cx / 1000 - (w - 1) / 2 * mp
top = cy / 1000 + (h - 1) / 2 * mp
print(x + int(round((px / 1000 - left) / mp)), y + int(round((top - (210 - py) / 1000) / mp)))
' "$1" "$2"
}
pagetab() {
  n=$(grep -c "page reenter changed" "$log" 2>/dev/null || true)
  click 352 13
  waitfor "[ \$(grep -c 'page canvas' \"\$log\" 2>/dev/null || echo 0) -gt ${n:-0} ]"
}
# Presses at (X1, Y1), moves in steps to (X2, Y2) and releases; the
# program's event loop has handled each move before the next.
drag() {
  xdotool mousemove --window "$wid" "$1" "$2"
  settle
  xdotool mousedown 1
  local i
  for i in 1 2 3 4; do
    xdotool mousemove --window "$wid" $(( $1 + ($3 - $1) * i / 4 )) $(( $2 + ($4 - $2) * i / 4 ))
    settle
  done
  xdotool mouseup 1
}
# The window point of a tab of the design panel, from its last "page tabs" line.
tabxy() {
  grep "page tabs" "$log" | tail -1 | tr -d '\r' | tr ' ' '\n' | grep "^$1@" | tail -1 |
    sed 's/^[^@]*@//; s/,/ /'
}
# The window point of a control the design panel placed last ("page place NAME X Y").
placexy() { grep "page place $1 " "$log" | tail -1 | tr -d '\r' | awk '{print $(NF-1), $NF}'; }
# Clicks the tab NAME and waits until its page has been placed.
opentab() {
  local n; n=$(grep -c "page place tab $1 " "$log" 2>/dev/null || true)
  read -r TX TY <<< "$(tabxy "$1")"
  click "$TX" "$TY"
  waitfor "[ \"\$(grep -c 'page place tab $1 ' \"\$log\" 2>/dev/null || true)\" -gt ${n:-0} ]"
}
save() {
  printf 'command=save project\nfilename=%s\n' "$D/work/$1" > "$D/save.script"
  rm -f "$D/work/$1"
  "$EXE" "$D/save.script"
  waitfor "[ -s '$D/work/$1' ]"
}
)SH";

} // namespace
