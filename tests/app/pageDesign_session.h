#pragma once
// What the sessions on the Page tab's design panel share: the making of their
// project, a page file of the boxes they work on, shell helpers that find page
// points, tabs and controls in the window and drag and save, and the boxes of a
// saved project as Python's configparser reads them.

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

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
  waitfor "[ \$(grep -c 'page canvas' \"\$log\" 2>/dev/null || true) -gt ${n:-0} ]"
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
# Rests on the menu row at ROW until its sub-menu is up, then clicks the
# sub-menu's row at X Y, again until the log shows WANT. After each click the
# log is given time to show WANT before the menu is tried again: a command
# that adds a box, run twice on a loaded machine, would add two.
submenu() {
  waitfor "grep -q '$4' \"\$log\" || { xdotool mousemove --window $wid 200 $1; xdotool mousemove --window $wid 240 $1; sleep 0.6; xdotool mousemove --window $wid $2 $3; sleep 0.2; click $2 $3; logsoon '$4'; }"
}
# Whether the log shows WANT within ten seconds.
logsoon() {
  local w=$((SECONDS+10))
  until grep -q "$1" "$log"; do [ $SECONDS -lt $w ] || return 1; sleep 0.1; done
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
logged() { waitfor "grep -q '$1' \"\$log\""; }
# Drops the combo box the panel placed as NAME and clicks its list at Y
# ("last": the last row).
droprow() {
  local n; n=$(windows)
  read -r X Y <<< "$(placexy "$1")"
  click $X $Y
  waitfor "[ \$(windows) -gt $n ]"
  local drop; drop=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -1)
  geom "$drop"
  if [ "$2" = last ]; then clickin "$drop" 30 $((HEIGHT-6)); else clickin "$drop" 30 "$2"; fi
  waitfor "[ \$(windows) -le $n ]"
}
save() {
  printf 'command=save project\nfilename=%s\n' "$D/work/$1" > "$D/save.script"
  rm -f "$D/work/$1"
  "$EXE" "$D/save.script"
  waitfor "[ -s '$D/work/$1' ]"
}
)SH";

} // namespace

inline std::string pageDesignBox(int id, double l, double t, double w, double h,
                                 const std::string& type, const std::string& extra) {
  std::ostringstream s;
  s << "[furniture-" << id << "]\nparent=0\nid=" << id << "\nleft mm=" << l << "\ntop mm=" << t
    << "\nwidth mm=" << w << "\nheight mm=" << h
    << "\nline width=0.2\nline colour=0\npanel colour=16777215\npanel opacity=100\nedges=30\n"
    << extra << "type=" << type << "\n\n";
  return s.str();
}

// A project whose A4 landscape page (5 mm snap grid) holds a previewed map
// box at 1:25,000, a text box, a scale bar, a north point, an image box, a
// box with a callout arrow, a blank panel and a box with a fixed aspect.
inline std::string pageDesignProject(const std::string& dir) {
  const std::string page =
      "[page]\npaper width=297.000000\npaper height=210.000000\nsnap grid=5.00\n\n" +
      pageDesignBox(1, 20, 20, 120, 100, "map",
                    "scale=25000\ncentre x=412000\ncentre y=301000\nspecify centre=yes\n"
                    "specify scale=yes\nshow preview=yes\ncollar type=0\n") +
      pageDesignBox(2, 160, 20, 60, 20, "text", "text=Page <scale>\n") +
      pageDesignBox(3, 160, 60, 80, 15, "scale bar", "scale type=2\nmax=2000\nstep=1000\n") +
      pageDesignBox(4, 250, 20, 30, 30, "north", "north type=5\n") +
      pageDesignBox(5, 230, 150, 40, 30, "image", "filename=" + dir + "pic.png\n") +
      pageDesignBox(6, 160, 150, 40, 25, "blank",
                    "arrow used=yes\narrow x=413750.000000\narrow y=301000.000000\n") +
      pageDesignBox(7, 20, 130, 100, 70, "blank", "") +
      pageDesignBox(8, 160, 90, 40, 20, "blank", "aspect=2.000000\n");
  return page;
}

// The boxes of a saved project as Python's configparser reads them: one line
// "type width height: key=value ..." per box section, in file order.
inline std::vector<std::string> pageDesignBoxes(const std::string& file) {
  const char* const script = R"PY(
import configparser, sys
c = configparser.ConfigParser(strict=False, interpolation=None)
c.read(sys.argv[1])
for s in c.sections():
    if s.startswith("furniture-"):
        g = c[s]
        keys = ["id", "parent", "left mm", "top mm", "arrow x", "arrow y", "centre x", "centre y",
                "scale", "specify scale", "anchor", "step", "max"]
        print(g.get("type", ""), float(g["width mm"]), float(g["height mm"]), ":",
              " ".join(k.replace(" ", "_") + "=" + g[k] for k in keys if k in g))
)PY";
  const auto r = kvtest::runTool({"python3", "-c", script, file});
  std::vector<std::string> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The value of `key` on the line of `boxes` that begins with `box`; NaN when none.
inline double pageDesignValue(const std::vector<std::string>& boxes, const std::string& box,
                              const std::string& key) {
  for (const std::string& line : boxes) {
    if (line.rfind(box + " :", 0) != 0) continue;
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return std::nan("");
    return std::stod(line.substr(at + key.size() + 2));
  }
  return std::nan("");
}

// Makes the project "work/p.geo" of pageDesignProject's page, its picture a
// 40 x 30 red PNG. Empty when made, else what went wrong.
inline std::string pageDesignMake(const std::string& dir) {
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  if (kvtest::runTool({"convert", "-size", "40x30", "xc:red", work + "pic.png"}).exitCode != 0)
    return "convert failed";
  return pageDesignMakeProject(dir, pageDesignProject(work)) ? std::string()
                                                             : "the project was not made";
}
