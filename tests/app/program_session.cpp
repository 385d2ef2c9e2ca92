#include "tests/app/program_session.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace kvprog {

namespace {

// The shell helpers every session script has; see program_session.h.
const char* const sessionHelpers = R"SH(
mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR" "$TMPDIR" "$D/work"
chmod 700 "$XDG_RUNTIME_DIR"
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
log="$HOME/Documents/Korvane/configuration/korvane5/instance 1/log.txt"
step() { echo "step: $*" >&2; }
waitfor() {
  local end=$((SECONDS+120))
  until eval "$1"; do
    [ $SECONDS -lt $end ] || {
      step "timed out: $1"
      # Whether the program was still there and its event loop still came
      # round (it answers pings), and what the screen showed, kept with the
      # test's files.
      [ -z "${pid:-}" ] || step "the program: $(ps -o stat=,wchan=,time= -p "$pid" 2>&1 || echo ended)"
      [ -z "${wid:-}" ] || { "$XSYNC" "$wid" 1 5 >/dev/null 2>&1 && step "its window answers" ||
                             step "its window does not answer"; }
      "$SHOT" root -o "$D/timed-out.png" 2>/dev/null || true
      return 1
    }
    sleep 0.1
  done
}
# The id of the first visible window whose title matches REGEX, once one
# shows within SECONDS (default 10); fails quietly when none does. For a
# window that may rightly stay away. One search is held open until a window
# shows (searches made afresh ten times a second missed the program's main
# window in some sessions on a loaded machine).
winmaybe() {
  local w
  w=$(timeout "${2:-10}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1)
  [ -n "$w" ] && echo "$w"
}
# The same for a window the session needs: none within SECONDS (default two
# minutes) fails the step, saying which window did not show, with what the
# screen showed kept beside the test's files.
win() {
  winmaybe "$1" "${2:-120}" && return 0
  step "no window: $1"
  step "shown instead: $(command xdotool search --onlyvisible --name . getwindowname %@ 2>&1 | tr '\n' '|')"
  "$SHOT" root -o "$D/no-window.png" 2>/dev/null || true
  return 1
}
geom() { eval "$(xdotool getwindowgeometry --shell "$1")"; }
runs=0
start() {
  runs=$((runs+1))
  # Each start writes its log afresh.
  rm -f "$log"
  "$EXE" "$@" >> "$D/out.txt" 2>&1 &
  pid=$!
  wid=$(win '^Korvane$') || {
    # Ended, stuck in a wait or still busy: the process's state says which.
    step "the program: $(ps -o stat=,wchan=,time= -p "$pid" 2>&1 || echo ended)"
    return 1
  }
  waitfor 'grep -q doNavigate "$log" 2>/dev/null'
  step "started $pid window $wid"
}
# Waits until the program has handled the input given so far: its main
# window answers pings from its event loop, each only once the loop has come
# round (kv_xsync). A loaded machine can leave a click unhandled for seconds;
# the next step must not assume it was. Without a window it returns at once.
settle() { [ -z "${wid:-}" ] || "$XSYNC" "$wid" 4 30 >/dev/null 2>&1 || true; }
# Waits, up to five minutes, until the program answers again after work that
# holds its loop longer than a settle's pings (a long read under a loaded
# sanitizer run).
answered() {
  local end=$((SECONDS+300))
  until "$XSYNC" "$wid" 4 30 >/dev/null 2>&1 || [ $SECONDS -ge $end ]; do :; done
}
# Every xdotool call that clicks, releases a button, presses keys or types
# settles after it, also where a session calls xdotool itself. A search
# leaves out hint windows: a hint that shows or goes as the pointer rests
# or moves would change a count of the program's windows that a session
# reads as a list or dialog opening or closing, or be taken for the dialog.
xdotool() {
  local rc=0 a input=0 w found
  if [ "${1:-}" = search ]; then
    found=$(command xdotool "$@") || rc=$?
    for w in $found; do
      case "$(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null)" in
        *_NET_WM_WINDOW_TYPE_TOOLTIP*) ;;
        *) echo "$w" ;;
      esac
    done
    return $rc
  fi
  command xdotool "$@" || rc=$?
  for a in "$@"; do
    case "$a" in click | mouseup | key | keyup | type) input=1 ;; esac
  done
  [ $input = 0 ] || settle
  return $rc
}
clickin() { xdotool mousemove --window "$1" "$2" "$3" mousedown "${4:-1}" mouseup "${4:-1}"; }
click() { clickin "$wid" "$@"; }
key() { xdotool key --delay 30 "$@"; }
typetext() { xdotool type --delay 20 "$1"; }
shot() { "$SHOT" "$wid" -o "$1"; }
# The whole screen grabbed to FILE (a PNG).
rootgrab() { "$SHOT" root -o "$1"; }
# The text tesseract reads in the box X Y W H of the main window, read as one
# line of text.
ocrline() {
  "$SHOT" "$wid" "$3x$4+$1+$2" | convert ppm:- -resize 300% png:- | tesseract - - --psm 7 2>/dev/null |
    tr '\n' ' '
}
pixel() { "$SHOT" -pixel "$1" "$2" "$3"; }
colourcount() { "$SHOT" -count "$@"; }
# "R G B" (0-255) of the pixel X Y of the main window.
pixel_at() { "$SHOT" -pixel "$wid" "$1" "$2"; }
# Sets R G B (0-255) to the pixel X Y of the main window.
rgbat() { read -r R G B < <(pixel_at "$1" "$2"; echo) && [ -n "$B" ]; }
dark() { rgbat "$1" "$2" && [ "$R" -lt 64 ] && [ "$G" -lt 64 ] && [ "$B" -lt 64 ]; }
# A finished new object opens its edit panel over the side bar (a light
# title band where the side bar's dark one is, probed right of the longest
# title and left of the close cross): "Confirm new ..." closes it.
editpanel() { rgbat 255 27 && [ "$G" -gt 204 ]; }
confirmnew() { waitfor editpanel; click 47 44; waitfor '! editpanel'; }
# The start-up project menu is up: the pointer rests on its first row, or
# on its second when it offers recent projects.
menuup() {
  eval "$(xdotool getmouselocation --shell)"
  [ $X -gt 150 ] && [ $X -lt 290 ] && [ $Y -gt 50 ] && [ $Y -lt 84 ]
}
# A right click at X Y of the main window that waits until the menu it opens
# is mapped: the program's visible windows are one more.
popmenu() {
  local n; n=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
  click "$1" "$2" 3
  waitfor "[ \$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l) -gt $n ]"
}
# The box X Y W H of the main window has stopped changing: two looks at it
# 0.3 s apart agree (a menu's choice reaches the program 50 ms a level after
# the click, and its repaint follows).
boxstill() {
  "$SHOT" "$wid" "$3x$4+$1+$2" -o "$D/still.ppm" && sleep 0.3 &&
    "$SHOT" -same "$wid" "$3x$4+$1+$2" "$D/still.ppm"
}
# The side bar and the menus beside it have stopped changing.
sidestill() { boxstill 0 30 700 700; }
# Clicks X Y of the side bar (a section's header, a row) and waits until the
# side bar and the menus beside it have changed and then stopped changing.
sideclick() {
  "$SHOT" "$wid" 700x700+0+30 -o "$D/side0.ppm"
  click "$1" "$2"
  waitfor '! sidesame "$D/side0.ppm" && sidestill'
}
# The pixels by which box BOX of the screen grab FILE and of the screen now
# differ, each by more than FUZZ percent (default 0).
boxdiff() {
  convert "$1" -crop "$2" +repage "$D/diff-a.png"
  "$SHOT" root "$2" -o "$D/diff-b.png"
  local n
  n=$(compare -metric AE -fuzz "${3:-0}%" "$D/diff-a.png" "$D/diff-b.png" null: 2>&1)
  n=${n%% *}; echo "${n%%.*}"
}
# The map's draws are over: no draw of the layers is under way and no
# redraw waits for its turn (the program logs each redraw it holds back and
# the run of it). Prints the count of finished draws.
mapidle() {
  local c e d r
  c=$(grep -c "layers count" "$log" 2>/dev/null || true)
  e=$(grep -c "layers end" "$log" 2>/dev/null || true)
  d=$(grep -c "redraw deferred" "$log" 2>/dev/null || true)
  r=$(grep -c "deferred redraw run" "$log" 2>/dev/null || true)
  [ "${c:-0}" -le "${e:-0}" ] && [ "${d:-0}" -le "${r:-0}" ] && echo "${e:-0}"
}
# A grab of the main window into FILE once the map's draws are over, the
# program has come round after them (so the last draw is on the screen), and
# two grabs agree with no draw begun between them.
mapshot() {
  local n
  waitfor "n=\$(mapidle) && settle && shot '$D/s1.png' && settle && shot '$D/s2.png' &&
    [ \"\$(mapidle)\" = \"\$n\" ] && cmp -s <(convert '$D/s1.png' rgb:-) <(convert '$D/s2.png' rgb:-)"
  cp "$D/s2.png" "$1"
}
# The screen grabbed to FILE once the map's draws are over and box BOX shows
# the same in two grabs half a second apart with no draw between them, so
# that a picture is never taken of a window half drawn.
steadygrab() {
  local i n
  for i in $(seq 1 120); do
    n=$(mapidle) || { sleep 0.5; continue; }
    settle
    "$SHOT" root "$2" -o "$D/steady.ppm" && "$SHOT" root -o "$1" || return 1
    sleep 0.5
    "$SHOT" -same root "$2" "$D/steady.ppm" && [ "$(mapidle)" = "$n" ] && return 0
  done
  return 1
}
# The side bar now shows what the grab FILE (cut as sidestill cuts) showed.
sidesame() { "$SHOT" -same "$wid" 700x700+0+30 "$1"; }
# Near-black pixels in the box X Y W H of the main window.
darkin() { "$SHOT" -dark "$wid" "$1" "$2" "$3" "$4"; }
# The same in the box X Y W H of the screen: menus, pickers and the
# program's other windows included.
rootdark() { "$SHOT" -dark root "$1" "$2" "$3" "$4"; }
# Brings the pointer onto X Y of the main window from DX DY (default 10 6)
# above left of it, as a hand would, each move taken by the program before
# the next.
hoveron() {
  xdotool mousemove --window "$wid" $(($1-${3:-10})) $(($2-${4:-6})); settle
  xdotool mousemove --window "$wid" "$1" "$2"; settle
}
# Rests the pointer on X Y until the menu that opens there has been shown
# (the program's log says so: pixels alone could be those of a dialog just
# closed, not yet painted over) and has more than N (default 10) near-black
# pixels in the box BX BY BW BH of the main window. A menu still not shown
# after a few seconds (the pointer came before the row was drawn, or a
# redraw closed the menu) is asked for again: the pointer leaves for the map
# and comes back.
hovermenu() {
  local x=$1 y=$2 box="$3 $4 $5 $6" n=${7:-10} asked=$SECONDS shown
  shown=$(grep -c "quick menu shown" "$log" || true)
  hoveron "$x" "$y"
  waitfor "{ [ \$(grep -c 'quick menu shown' \"\$log\") -gt $shown ] && [ \"\$(darkin $box)\" -gt $n ]; } ||
    { [ \$SECONDS -lt \$((asked+6)) ] ||
      { xdotool mousemove --window \"\$wid\" 700 600; settle; hoveron $x $y; asked=\$SECONDS; }; false; }"
}
# Browses for a style set to import as the project's: the Styles section's
# "Import a style set file" row's quick menu opened and its first entry,
# "Browse for file", chosen. A click on the row itself browses only while the
# row's menu has not been filled, and a rest on the row fills it, so a click
# that comes a little late would do nothing.
# The start-up menu may open again under a pointer that rested on its row
# while the section opened: the menu shown must be the row's own (at 288,116).
# A menu shown can still go before the click on its entry (the side bar
# remade under it): the click is taken once the program logs the choice,
# which it does while handling the click, and the menu is asked for again
# while it does not.
importset() {
  local i j clicks
  for j in 1 2 3; do
    for i in 1 2 3; do
      hovermenu 230 124 300 118 100 14
      grep "quick menu shown" "$log" | tail -1 | grep -q "at 288,116" && break
      xdotool mousemove --window "$wid" 700 600; settle
    done
    clicks=$(grep -c "domenuClick" "$log" || true)
    entry 330 126
    answered
    [ "$(grep -c "domenuClick" "$log" || true)" -gt "$clicks" ] && return 0
    step "the entry's click was not taken: the menu again"
    xdotool mousemove --window "$wid" 700 600; settle
  done
  return 1
}
# Rests on the side-menu row at height Y (x 200) until its quick menu shows
# ink at height Y2 beside it.
menuhover() { hovermenu 200 "$1" 300 $(($2-7)) 100 14; }
# Opens the menu of the first passive layer row (its arrow at the row's right
# end) and waits until its entries are drawn beside it.
rowmenu() { hovermenu 279 146 290 140 150 120 60; }
# The Project section is open: its first row, not the Live layer's dark red
# header, stands at height 58.
projectopen() { rgbat 200 58 && { [ "$R" -lt 90 ] || [ "$G" -gt 59 ]; }; }
# Opens the menu of the Project section's "Save this project" row, opening
# the section whenever it is seen closed (just after a start it may still be
# opening) and resting on the row again while the menu has not shown for a
# few seconds.
savemenu() {
  local asked shown end
  shown=$(grep -c "quick menu shown" "$log" || true)
  # Just after a start the program has opened the section and put the
  # pointer on it, but may not have painted it open yet: a click on its
  # header then closes it. So the header is clicked only while the section
  # is still seen closed once the program has come round and a few seconds
  # have passed.
  settle
  end=$((SECONDS+5))
  until projectopen || [ $SECONDS -ge $end ]; do sleep 0.2; done
  projectopen || sideclick 100 42
  hoveron 250 94; asked=$SECONDS
  waitfor '{ [ $(grep -c "quick menu shown" "$log") -gt $shown ] && [ "$(darkin 300 106 120 14)" -gt 10 ]; } || { projectopen || { sideclick 100 42; asked=0; }
    [ $SECONDS -lt $((asked+6)) ] || { xdotool mousemove --window "$wid" 700 600; settle; hoveron 250 94; asked=$SECONDS; }; false; }'
}
# Saves the project as NAME in the work folder through that menu's "Save as"
# entry and its file dialog, and waits until the file is there.
saveproject() {
  savemenu
  entry 330 113
  waitfor "xdotool search --onlyvisible --name '^Select or name new \"geo\" file\$' >/dev/null"
  name '^Select or name new "geo" file$' "$1"
  waitfor "[ -f \"\$D/work/$1.geo\" ]"
}
# A menu entry at X Y: the pointer moves onto the menu first, as a hand
# would, and clicks once the program has taken the move.
entry() { xdotool mousemove --window "$wid" $(($1-10)) $(($2-6)); settle; click "$1" "$2"; }
# The id of the program's open-file picker once it shows.
picker() { win "^Choose file of type"; }
# The OK button at the bottom right of the program's own dialog WID is
# enabled: its caption is dark, not grey.
okup() (
  geom "$1"
  [ "$("$SHOT" -dark root $((X+WIDTH-33)) $((Y+HEIGHT-21)) 30 16)" -gt 35 ] 2>/dev/null
)
# Presses OK of the dialog WID once it is enabled and waits until the dialog
# has gone.
pickok() {
  waitfor "okup $1"
  ( geom "$1"; clickin "$1" $((WIDTH-18)) $((HEIGHT-13)) )
  waitfor "! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx $1"
}
# Chooses the file at X Y of the file picker WID and presses OK. The row is
# clicked again while the picker's OK stays grey, a second after the last
# click (two clicks close together are a double-click, which opens the file).
pickfile() {
  clickin "$1" "$2" "$3"
  waitfor "okup $1 || { sleep 1; okup $1 || clickin $1 $2 $3; false; }"
  pickok "$1"
}
# Opens the Passive layers section and rests on its "Add a UK basemap library
# layer" row until the submenu shows more than N (default 10) near-black
# pixels in the box BX BY BW BH; the rest is asked for again while it does
# not (the row may not have been ready for the first).
ukmenu() {
  click 100 415
  waitfor '[ "$(darkin 100 120 175 12)" -gt 20 ]'
  hovermenu 250 127 "$1" "$2" "$3" "$4" "${5:-10}"
}
# Opens the Passive layers section and its add row's menu of file types
# beside it, waiting for each to be drawn.
addmenu() {
  click 100 415
  waitfor sidestill
  click 250 90
  waitfor '[ "$(darkin 300 100 200 20)" -gt 20 ] && sidestill'
}
# Opens a project through "Open an existing project" -> "Browse for file":
# the file at row $1 (default 1) of the dialog's list of the work folder.
openproject() {
  local f="" n
  # The row and its entry are tried again while the section is still
  # opening on a slow machine.
  for n in 1 2 3 4 5 6; do
    hovermenu 250 76 300 70 100 14
    click 330 77
    f=$(winmaybe '^Choose file of type "geo"$' 10) && break
  done
  [ -n "$f" ] || { step "no file dialog"; return 1; }
  geom "$f"
  clickin "$f" 300 $((71 + 18 * ${1:-1}))
  openDraws=$(grep -c "layers end" "$log" || true)
  clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
  waitfor "! xdotool search --onlyvisible --name '^Choose file of type' >/dev/null"
}
# Waits until the map of the project that openproject opened is drawn. Until
# then the screen under the closed dialog still shows the dialog's pixels,
# and then a white map while the project loads: a grab judges neither view.
openeddrawn() { waitfor "[ \$(grep -c 'layers end' \"\$log\") -gt $openDraws ]"; }
# Waits until that map has been drawn and the side bar is still: until then
# the opening may still open the project's own section again, undoing a
# click that closed it.
openedsettled() { openeddrawn; waitfor sidestill; }
# Picks the palette's line tool, again while a menu took the first click.
linetool() {
  click 176 743
  waitfor 'grep -q "settool line" "$log" || { click 176 743; sleep 1; false; }'
}
# Draws the three-click line used by the sessions and confirms it.
drawline() {
  linetool
  click 600 300; click 800 500; click 1000 350; click 1000 350 3
  waitfor 'dark 700 400 && dark 900 425'
  confirmnew
}
# Picks the palette's polygon tool, again while a menu took the first click,
# and draws the three-click polygon the sessions use; its edit panel opens.
drawpolygon() {
  click 123 743
  waitfor 'grep -q "settool polygon" "$log" || { click 123 743; sleep 1; false; }'
  click 600 300; click 800 500; click 1000 350; click 1000 350 3
  waitfor editpanel
}
name() {
  local f; f=$(win "$1"); geom "$f"
  clickin "$f" $((WIDTH-119)) 31
  typetext "$2"
  clickin "$f" $((WIDTH-18)) $((HEIGHT-13))
  waitfor "! xdotool search --onlyvisible --name '$1' >/dev/null"
}
quit() {
  kill "$pid" 2>/dev/null || true
  local end=$((SECONDS+20))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
killnow() { kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
# Closes the program with its window's close button; asked, discards the
# changes (the exit question's last but one row).
exitdiscard() {
  local q=""
  geom "$wid"
  click $((WIDTH - 12)) 10
  waitfor 'q=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$wid" | head -1)
    [ -n "$q" ] || ! kill -0 "$pid" 2>/dev/null'
  if kill -0 "$pid" 2>/dev/null; then
    geom "$q"
    clickin "$q" 174 $((HEIGHT-59))
    waitfor '! kill -0 "$pid" 2>/dev/null'
  fi
  wait "$pid" || true
}
trap 'kill -9 $pid 2>/dev/null || true' EXIT
cd "$D/work"
)SH";

} // namespace

std::string sessionEnvironment(const std::string& dir) {
  const std::string d = dir.substr(0, dir.size() - 1);
  return "export D='" + d + "' HOME='" + d + "/home' XDG_CONFIG_HOME='" + d +
         "/home/.config' XDG_DATA_HOME='" + d + "/home/.local/share' XDG_STATE_HOME='" + d +
         "/home/.local/state' XDG_RUNTIME_DIR='" + d + "/run' TMPDIR='" + d +
         "/tmp' XDG_CACHE_HOME='" + d + "/home/.cache' XDG_DOCUMENTS_DIR='" + d +
         "/home/Documents'\n";
}

SessionResult runProgramSession(const std::string& dir, const std::string& steps, int limitSeconds,
                                const std::string& screens) {
  fs::create_directories(dir + "work");
  const std::string script = sessionEnvironment(dir) +
                             "export EXE='" KORVANE5_EXE "' XSYNC='" KV_XSYNC_EXE "' SHOT='" +
                             shotExe() + "'\nexport " + kvtest::xChildSanitizerOptions() +
                             "\nset -e\n" + sessionHelpers + steps + "\n";
  const kvtest::ToolResult r = kvtest::runTool({"timeout", std::to_string(limitSeconds), "xvfb-run",
                                                "-a", "-s", screens, "bash", "-c", script});
  SessionResult out;
  out.ok = r.exitCode == 0;
  out.report =
      "exit " + std::to_string(r.exitCode) + "\n" + r.out + r.err + "\n--- program output\n" +
      kvtest::readFile(dir + "out.txt") + "\n--- program log\n" +
      kvtest::readFile(dir + "home/Documents/Korvane/configuration/korvane5/instance 1/log.txt");
  return out;
}

std::string makeSessionFolder(const std::string& stem, const std::string& configDir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
  if (!mkdtemp(tmpl.data())) return std::string();
  const std::string dir = tmpl + "/";
  std::error_code ec;
  fs::create_directories(dir + configDir, ec);
  fs::create_directories(dir + "work", ec);
  return ec ? std::string() : dir;
}

HeadlessResult runHeadless(const std::string& dir, const std::string& scriptFile) {
  const std::string home = dir + "home/";
  fs::create_directories(dir + "tmp");
  const kvtest::ToolResult s = kvtest::runTool(
      {"env", "-u", "DISPLAY", "-u", "SDL_VIDEODRIVER", "HOME=" + home,
       "XDG_CONFIG_HOME=" + home + ".config", "XDG_DATA_HOME=" + home + ".local/share",
       "XDG_STATE_HOME=" + home + ".local/state", "XDG_CACHE_HOME=" + home + ".cache",
       "XDG_DOCUMENTS_DIR=" + home + "Documents", "TMPDIR=" + dir + "tmp", KORVANE5_EXE, "--script",
       scriptFile});
  return {s.exitCode, s.out + s.err};
}

std::string shotExe() {
  const std::string xsync = KV_XSYNC_EXE;
  return xsync.substr(0, xsync.rfind('/') + 1) + "kv_shot";
}

std::string checkedShotExe() {
  return shotExe() + "_checked";
}

long countPixels(const std::string& file, const std::string& box, const int (&lo)[3],
                 const int (&hi)[3]) {
  std::vector<std::string> args = {shotExe(), "-count", file, box};
  for (int k = 0; k < 3; ++k)
    args.insert(args.end(), {std::to_string(lo[k]), std::to_string(hi[k])});
  const kvtest::ToolResult r = kvtest::runTool(args);
  return r.exitCode == 0 ? std::atol(r.out.c_str()) : -1L;
}

} // namespace kvprog
