// The Help tab in the program that scripts/run starts, driven by a user's
// input: the update check against the test's loopback HTTPS server, the
// browser rows through a stand-in xdg-open first on PATH, the options of the
// system page, the computer information against independent sources, the
// calibration and the preferences written to the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace fs = std::filesystem;

namespace {

// The session folder with the deployment naming the server as the vendor's
// site and the Ordnance Survey's downloads, the version file dated `offset`
// seconds after the executable, and the stand-in browser.
std::string helpSessionFolder(kvweb::TestServer& srv, const std::string& name, long offset) {
  const std::string dir = kvtest::freshDir(name);
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  fs::create_directories(dir + "bin");
  kvtest::writeFile(config + "deployment.ini", "vendor site = " + srv.base + "\nos downloads = " +
                                                   srv.base + "\nca file = " + srv.cert + "\n");
  fs::create_directories(srv.root + "v5");
  kvtest::writeFile(srv.root + "v5/version.js", "{}");
  const auto exeTime = fs::last_write_time(KORVANE5_EXE);
  fs::last_write_time(srv.root + "v5/version.js", exeTime + std::chrono::seconds(offset));
  // The ruler's tick columns, read with ImageMagick: the longest dark row of
  // the calibration area is the base line; the dark columns two rows above it
  // that do not run on below it are the ticks.
  kvtest::writeFile(dir + "ruler.py", R"PY(
import subprocess, sys
png, dpi = sys.argv[1], float(sys.argv[2])
h = 120
w = int(subprocess.run(['identify', '-format', '%w', png], capture_output=True,
                       check=True).stdout) - 290
raw = subprocess.run(['convert', png, '-crop', '%dx%d+290+120' % (w, h), '+repage', '-colorspace',
                      'Gray', '-depth', '8', 'gray:-'], capture_output=True, check=True).stdout
dark = lambda x, y: raw[y * w + x] < 100
base = max(range(h), key=lambda y: sum(dark(x, y) for x in range(w)))
# a tick rises from the base line; a frame's side also runs on below it
cols = [x for x in range(w) if dark(x, base - 2) and not dark(x, base + 3)]
f = dpi / 25.4
want = [cols[0] + round(n * f) for n in range(len(cols))]
ok = len(cols) > 10 and (len(cols) - 1) % 10 == 0 and cols == want
if not ok:
    print('base', base, 'cols', cols, file=sys.stderr)
sys.exit(0 if ok else 1)
)PY");
  kvtest::writeFile(dir + "bin/xdg-open",
                    "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$D/opened.txt\"\n");
  fs::permissions(dir + "bin/xdg-open", fs::perms::owner_all);
  return dir;
}

} // namespace

// The Help tab under a United Kingdom locale with neither UK data set, on a
// 1600 x 1200 screen at 96 dpi: the update row names the later version file's
// date and opens the download page; the manual and video rows open their
// pages; options open, close and replace each other and the UK panel comes
// back when one closes; the computer information agrees with uname,
// os-release, id, /proc/meminfo and xdpyinfo, and "Copy" puts it on the
// clipboard. Cancelling the picker of a specified start project writes
// "none"; a projection chosen for new projects is written by its name while
// the open project keeps its own. The what3words key typed into the preferences enables the scale
// bar's what3words entry at once; it is kept in the Secret Service (read back
// by secret-tool) where gnome-keyring runs one, else in the store's own file
// of mode 0600. F5 bound to the line tool there picks that tool in the Map
// tab after a restart.
TEST(XvfbProgramHelp, TheHelpTabsMenuOptionsAndUpdateRow) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("Xvfb");
  KV_NEED_TOOL("identify");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("xclip");
  KV_NEED_TOOL("xdpyinfo");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = helpSessionFolder(srv, "programhelp", 86400);
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "SRVLOG='" + srv.dir + "requests.log' BASE='" + srv.base + "'\n" + R"SH(
export LANG=en_GB.UTF-8 LC_ADDRESS=en_GB.UTF-8 PATH="$D/bin:$PATH"
# The screen the computer information is judged on: 1600 x 1200 at 96 dpi, on
# a display of the session's own (xvfb-run's is 1280 x 1024). Every position
# below is one of this screen.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -dpi 96 -nolisten tcp 3>"$D/display.txt" 2>"$D/xvfb.txt" &
xvfb=$!
trap 'kill -9 $pid $xvfb ${keyring:-} ${bus:-} 2>/dev/null || true' EXIT
waitfor '[ -s "$D/display.txt" ]'
export DISPLAY=":$(cat "$D/display.txt")"
# A Secret Service for the program where gnome-keyring is installed: a session
# bus of the session's own and a keyring unlocked on it. Without one the key
# goes to the store's own file.
if command -v gnome-keyring-daemon >/dev/null && command -v secret-tool >/dev/null; then
  eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 |
            { read -r a; read -r p; echo "export DBUS_SESSION_BUS_ADDRESS='$a'; bus=$p"; })"
  printf session | gnome-keyring-daemon --foreground --unlock --components=secrets >"$D/keyring.txt" 2>&1 &
  keyring=$!
  # Ask only once this keyring holds the name: a call to a name no one holds
  # yet makes the bus start a keyring of its own, locked, and the call then
  # waits for a password prompt no one answers (seen on a loaded machine).
  owned='org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets'
  waitfor "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus $owned 2>/dev/null | grep -q 'boolean true'"
  waitfor 'printf ready | timeout 20 secret-tool store --label=probe probe ready 2>/dev/null'
  step "a Secret Service runs"
fi
xdpyinfo > "$D/xdpyinfo.txt"
grep -q "dimensions: *1600x1200 pixels" "$D/xdpyinfo.txt" && grep -q "resolution: *96x96 dots" "$D/xdpyinfo.txt" ||
  { step "the screen: $(grep -E 'dimensions|resolution' "$D/xdpyinfo.txt")"; exit 1; }
# A hand's pace between clicks, so that two are not taken for a double click.
pace() { sleep 0.7; }
opened() { grep -qxF "$BASE$1" "$D/opened.txt" 2>/dev/null; }
# Pure red pixels of the system page (the restart notice).
reds() {
  "$SHOT" "$wid" | convert - -crop 980x300+295+30 +repage -fill black \
    +opaque "rgb(255,0,0)" -fill white -opaque "rgb(255,0,0)" -colorspace Gray -format "%[fx:round(mean*w*h)]" info:
}
settingsfile() { ls "$HOME"/Documents/Korvane/configuration/korvane5/settings*.ini 2>/dev/null | head -1; }
step start
start
waitfor menuup
key Escape
# the project panel's projection row of the new project
projrow() { "$SHOT" "$wid" | convert - -crop 220x14+2+123 +repage "$1"; }
waitfor 'projrow "$D/row1.png" && sleep 0.5 && projrow "$D/row2.png" && [ "$(compare -metric AE "$D/row1.png" "$D/row2.png" null: 2>&1)" = 0 ]'
step the Help tab
click 500 12
waitfor 'grep -q "update row: " "$log"'
shot "$D/help.png"
want="Update available ($(date -d @$(( $(stat -c %Y "$EXE") + 86400 )) +%d/%m/%Y))"
grep -qF "update row: $want" "$log" || { step "$(grep 'update row' "$log")"; exit 1; }
[ "$(grep -c 'HEAD /v5/version.js' "$SRVLOG")" = 1 ] || { step "requests: $(cat "$SRVLOG")"; exit 1; }
waitfor 'grep -q "option 5" "$log"'
step the update row opens the download page
click 150 120
waitfor 'opened "/v5/Korvane%205.Download.htm"'
step the manual and the videos
pace
click 150 30
waitfor 'opened "/downloads/Korvane5.pdf"'
pace
click 150 48
waitfor 'opened "/v5/videos.htm"'
step About your computer
pace
click 150 66
waitfor 'grep -q "option 1" "$log"'
shot "$D/about.png"
step Copy puts the information on the clipboard
click 830 35
waitfor '[ -n "$(xclip -o -selection clipboard 2>/dev/null)" ]'
xclip -o -selection clipboard > "$D/clip.txt"
has() { grep -qxF "$1" "$D/clip.txt" || { step "missing: $1"; cat "$D/clip.txt"; exit 1; }; }
bits=32; [ "$(uname -m)" = x86_64 ] && bits=64
. /etc/os-release
has "Operating system: $PRETTY_NAME $(uname -r)  $bits bit"
has "User name: $(id -un)"
has "RAM: $(( $(awk '/^MemTotal/ {print $2}' /proc/meminfo) / 1024 )) Mb of memory"
dims=$(awk '/dimensions:/ {print $2}' "$D/xdpyinfo.txt")
depth=$(awk '/depth of root window:/ {print $5}' "$D/xdpyinfo.txt")
has "Monitor: ${dims%x*} x ${dims#*x}  $depth bit colour"
has "Monitor: 1600 x 1200  24 bit colour"
has "Screen dpi: $(awk '/resolution:/ {split($2, r, "x"); print r[2]}' "$D/xdpyinfo.txt")"
has "Configuration directory: Documents/Korvane/configuration/korvane5/"
has "Locale: United Kingdom"
step the close cross closes it and the UK panel comes back
n5=$(grep -c "option 5" "$log")
pace
click 878 31
waitfor '[ "$(grep -c "option 5" "$log")" -gt $n5 ]'
step Preferences twice opens and closes them
pace
click 150 102
waitfor 'grep -q "option 4" "$log"'
shot "$D/prefs.png"
n5=$(grep -c "option 5" "$log")
pace
click 150 102
waitfor '[ "$(grep -c "option 5" "$log")" -gt $n5 ]'
step About replaces the preferences
pace
click 150 102
waitfor '[ "$(grep -c "option 4" "$log")" = 2 ]'
pace
click 150 66
waitfor '[ "$(grep -c "option 1" "$log")" = 2 ]'
pace
click 150 102
waitfor '[ "$(grep -c "option 4" "$log")" = 3 ]'
step unticking the overwrite prompt writes allow overwrite = yes
pace
click 299 195
waitfor 'python3 -c "import configparser,sys; c=configparser.ConfigParser(interpolation=None); c.read(sys.argv[1]); sys.exit(c.get(\"settings\",\"allow overwrite\",fallback=\"\")!=\"yes\")" "$(settingsfile)"'
step cancelling the picker of a specified start project writes none
pref() {
  python3 -c "import configparser,sys; c=configparser.ConfigParser(interpolation=None); c.read(sys.argv[1]); print(c.get('preferences',sys.argv[2],fallback=''))" "$(settingsfile)" "$1"
}
[ -z "$(pref "start project")" ] || { step "start project already written"; exit 1; }
pace
click 299 165
f=$(win '^Choose file of type "geo"$')
[ -n "$f" ] || { step "no picker"; exit 1; }
geom "$f"
clickin "$f" $((WIDTH-53)) $((HEIGHT-13))
waitfor "! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx $f"
waitfor '[ "$(pref "start project")" = none ]'
step a projection for new projects: its name is written, the project keeps its own
pace
click 440 253
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -gt 1 ]'
# the list's second row
xdotool mousemove 400 288 click 1
waitfor '[ "$(pref projection)" = "Irish National Grid" ]'
step the what3words key typed and Enter: in the store, not the file
pace
click 526 323
typetext "K3Y-typed-here"
key Return
waitfor 'grep -q "the what3words key was stored" "$log"'
sec="$HOME/.local/share/korvane/secrets"
if [ -n "${keyring:-}" ]; then
  [ "$(timeout 20 secret-tool lookup key "what3words key")" = K3Y-typed-here ] || { step "not in the Secret Service"; exit 1; }
  [ ! -e "$sec" ] || ! grep -q . "$sec" || { step "the key is in the store's file too"; exit 1; }
else
  [ "$(stat -c %a "$sec")" = 600 ] || { step "store mode $(stat -c %a "$sec")"; exit 1; }
fi
! grep -rq "K3Y-typed-here" "$HOME/Documents" "$log" || { step "the key in clear"; exit 1; }
shot "$D/prefs-key.png"
step F5 bound to the line tool
# The list below F5's box shows eight actions; one turn of the wheel moves it
# three down, to "line tool" in its last row.
pace
click 750 195
waitfor '[ "$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)" -gt 1 ]'
xdotool mousemove 750 280 click 5
pace
xdotool mousemove 750 326 click 1
waitfor 'python3 -c "import configparser,sys; c=configparser.ConfigParser(interpolation=None); c.read(sys.argv[1]); sys.exit(c.get(\"fkeys\",\"F5\",fallback=\"\")!=\"1007\")" "$(settingsfile)"'
step the scale bar offers the what3words entry at once
pace
click 315 13
waitfor sidestill
projrow "$D/row3.png"
[ "$(compare -metric AE "$D/row1.png" "$D/row3.png" null: 2>&1)" = 0 ] || { step "the project's projection row changed"; exit 1; }
# The scale bar's go-to menu is up once the row of the current scale shows
# highlighted beside the bar; its fourth row is the what3words entry, in
# black (enabled) now.
rootpink() {
  [ "$("$SHOT" root |
       convert - -format "%[fx:p{$1,$2}.r>p{$1,$2}.g+0.02]" info:)" = 1 ]
}
rootink() {
  "$SHOT" root | convert - -crop "$3x$4+$1+$2" +repage -colorspace Gray \
    -threshold 30% -negate -format "%[fx:round(mean*w*h)]" info:
}
waitfor 'rootpink 400 865 || { xdotool mousemove --window "$wid" 282 880 mousemove --window "$wid" 283 881; sleep 1; false; }'
# (a grey entry never gets that ink: the wait ends with the session's failure)
waitfor '[ "$(rootink 296 571 150 12)" -gt 30 ]'
"$SHOT" root -o "$D/scalemenu.png"
n=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l)
xdotool mousemove 340 577 click 1
# the entry opens the three-words box beside the bar (450 x 80)
threebox() {
  local w
  for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do
    [ "$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')" = 450x80 ] && echo "$w" && return 0
  done
  return 1
}
waitfor 'threebox >/dev/null'
shot3=$(threebox)
"$SHOT" root -o "$D/threewords.png"
step its Cancel closes it
clickin "$shot3" 344 64
waitfor '! threebox >/dev/null'
step back to the Help tab
pace
click 500 12
waitfor sidestill
step Calibrate: the accuracy moved writes its key and shows the notice
pace
click 150 84
waitfor '[ "$(grep -c "option 2" "$log")" -ge 1 ]'
step the ruler at accuracy 100: ticks every 96/25.4 pixels rounded, whole centimetres
waitfor 'shot "$D/ruler.png" && python3 "$D/ruler.py" "$D/ruler.png" 96'
pace
click 660 146
waitfor 'python3 -c "import configparser,sys; c=configparser.ConfigParser(interpolation=None, delimiters=(\"=\",)); c.optionxform=str; c.read(sys.argv[1]); sys.exit(not any(k.startswith(\"accuracy: 1 \") and abs(float(v)-100.1)<1e-6 for k,v in c.items(\"settings\")))" "$(settingsfile)"'
waitfor '[ "$(reds)" -gt 20 ]'
shot "$D/calibrate.png"
step moved back, the notice goes
pace
click 302 146
waitfor '[ "$(reds)" = 0 ]'
quit
step after a restart F5 in the Map tab picks the line tool
start
waitfor menuup
key Escape
xdotool mousemove --window "$wid" 900 500
waitfor 'grep -q "settool line" "$log" || { key F5; sleep 1; false; }'
quit
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}

// The terrain link under a United Kingdom locale: the archive the deployment
// names (a zip made by Python's zipfile holding a terrain database made by
// the terrain library), served with its length and SHA-256, is fetched,
// checked and unpacked into the UK tiles folder; the terrain set reopens on
// it and the panel shrinks to the Zoomstack block, the busy window saying
// "installing" while the files are unpacked. Earlier runs against an archive
// whose SHA-256 differs, and against a slow one whose download Escape stops
// half-way, leave the folder as it was and say why. The panel is 250 pixels
// high with both data sets missing and 190 with only the Zoomstack block, at
// the top, the outcome's line included.
TEST(XvfbProgramHelp, TheTerrainLinkInstallsACheckedArchive) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  KV_NEED_TOOL("sha256sum");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = helpSessionFolder(srv, "programhelpuk", 0);
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(srv.root + "downloads");
  const auto zipped = kvtest::runTool(
      {"python3", "-c",
       "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
       "z.writestr('GBterrain.db', b'SQLite format 3\\x00' + bytes(4080))\nz.close()\n",
       srv.root + "downloads/GBterrain.zip"});
  ASSERT_EQ(zipped.exitCode, 0) << zipped.err;
  const std::string bytes = kvtest::readFile(srv.root + "downloads/GBterrain.zip");
  const auto sum = kvtest::runTool({"sha256sum", srv.root + "downloads/GBterrain.zip"});
  ASSERT_EQ(sum.exitCode, 0);
  std::string bad = sum.out.substr(0, 64);
  bad[0] = bad[0] == '0' ? '1' : '0';
  const std::string deploy = "vendor site = " + srv.base + "\nca file = " + srv.cert +
                             "\nterrain archive = /downloads/GBterrain.zip\nterrain length = " +
                             std::to_string(bytes.size()) + "\nterrain unpacked = 100000\n";
  kvtest::writeFile(dir + "deploy-bad.ini", deploy + "terrain sha256 = " + bad + "\n");
  kvtest::writeFile(dir + "deploy-good.ini",
                    deploy + "terrain sha256 = " + sum.out.substr(0, 64) + "\n");
  // ten parts of 40,000 bytes, three seconds apart
  kvtest::writeFile(dir + "deploy-slow.ini",
                    "vendor site = " + srv.base + "\nca file = " + srv.cert +
                        "\nterrain archive = /slow/400000/3000\nterrain length = 400000\n"
                        "terrain unpacked = 100000\nterrain sha256 = " +
                        std::string(64, 'a') + "\n");
  const kvprog::SessionResult r = kvprog::runProgramSession(
      dir, "CONFIG='" + config + "' SRVLOG='" + srv.dir + "requests.log'\n" + R"SH(
export LANG=en_GB.UTF-8 LC_ADDRESS=en_GB.UTF-8 PATH="$D/bin:$PATH"
downloading() { xdotool search --onlyvisible --name "^download$" 2>/dev/null | head -1; }
tiles="$HOME/Documents/Korvane/UK tiles"
# The UK panel's frame (grey 808080) down column 600 of the main window:
# its top row, then its height in pixels (design pixels at 96 dpi).
panel() {
  "$SHOT" "$wid" | convert - -crop 1x900+600+20 +repage -depth 8 rgb:- |
    python3 -c 'import sys
b = sys.stdin.buffer.read()
ys = [i for i in range(len(b) // 3) if b[3 * i:3 * i + 3] == bytes([128, 128, 128])]
print(ys[0] + 20, ys[-1] - ys[0] + 1) if ys else print(0, 0)'
}
# Blue link ink in the panel's first block, 78 to 94 pixels below its top.
firstlink() {
  local top; top=$(panel | cut -d' ' -f1)
  "$SHOT" "$wid" | convert - -crop "260x16+328+$((top + 78))" +repage -fx "b>0.5&&r<0.4" \
    -colorspace Gray -format "%[fx:round(mean*w*h)]" info:
}
# Ink of the install's outcome on the panel's last 20 rows: red (a failure,
# "r") or green (success, "g").
outcome() {
  local top h fx="r>0.6&&g<0.3&&b<0.3"
  read -r top h < <(panel)
  [ "$1" = g ] && fx="g>0.35&&r<0.2&&b<0.2"
  "$SHOT" "$wid" | convert - -crop "460x18+328+$((top + h - 20))" +repage -fx "$fx" \
    -colorspace Gray -format "%[fx:round(mean*w*h)]" info:
}
# The names beside the UK tiles folder and every file in it with its size.
listing() {
  find "$HOME/Documents/Korvane" -maxdepth 1 -printf '%P\n' | sort
  find "$tiles" -printf '%P %s\n' 2>/dev/null | sort
}
for run in bad slow good; do
  cp "$D/deploy-$run.ini" "$CONFIG/deployment.ini"
  step start with the $run archive
  start
  waitfor menuup
  key Escape
  click 500 12
  waitfor 'grep -q "UK panel height 250 terrain zoomstack" "$log"'
  waitfor '[ "$(panel | cut -d" " -f2)" = 250 ]'
  shot "$D/uk-$run-before.png"
  before=$(listing)
  click 382 136
  if [ $run = slow ]; then
    step Escape half-way through the download
    waitfor '[ -n "$(downloading)" ] && grep -q "GET /slow/400000" "$SRVLOG"'
    # The download holds the program's loop: the key goes without waiting
    # for the program to answer.
    command xdotool key Escape
    waitfor '[ -z "$(downloading)" ]'
  fi
  waitfor 'grep -q "The GB terrain data " "$log"'
  shot "$D/uk-$run-after.png"
  if [ $run != good ]; then
    cause="the download's SHA-256 differs"
    [ $run = slow ] && cause=cancelled
    grep -q "was not installed: $cause" "$log" || { step "$(grep 'GB terrain' "$log")"; exit 1; }
    waitfor '[ "$(outcome r)" -gt 20 ]'
    shot "$D/uk-$run-shown.png"
    [ "$(listing)" = "$before" ] || { step "the folder changed: $(diff <(echo "$before") <(listing) | tr "\n" " ")"; exit 1; }
    ! grep -q "the busy window says" "$log" || { step "a busy window before the check passed"; exit 1; }
  else
    grep -q "The GB terrain data is installed" "$log" || exit 1
    grep -q "terrain install: the busy window says installing" "$log" || { step "no busy window"; exit 1; }
    [ -f "$tiles/GBterrain.db" ] || { step "no database"; exit 1; }
    grep -q "the GB terrain set is open on the terrain database" "$log" || exit 1
    grep -q "UK panel height 190 zoomstack" "$log" || exit 1
    waitfor '[ "$(panel | cut -d" " -f2)" = 190 ] && [ "$(firstlink)" -gt 20 ] && [ "$(outcome g)" -gt 20 ]'
    shot "$D/uk-good-shown.png"
  fi
  [ -z "$(find "$HOME/Documents" -name '.uk-tiles-install-*')" ] || { step "temporary files left"; exit 1; }
  quit
done
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}

// A vendor site that accepts and never answers: the update row reads
// "checking for updates" while the window goes on answering ("About your
// computer" opens before the check ends), then "No updates available" after
// the time limit. Under a non-UK locale the UK panel stays hidden.
TEST(XvfbProgramHelp, ASilentSiteLeavesTheWindowAnswering) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("python3");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = helpSessionFolder(srv, "programhelpsilent", 86400);
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "CONFIG='" + config + "' CERT='" + srv.cert + "'\n" + R"SH(
export LANG=en_US.UTF-8 PATH="$D/bin:$PATH"
unset LC_ADDRESS LC_ALL
# A listener that takes connections and never says a word.
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
open(sys.argv[1], "w").write(str(s.getsockname()[1])); time.sleep(600)' "$D/silent.port" &
silent=$!
waitfor '[ -s "$D/silent.port" ]'
printf 'vendor site = https://127.0.0.1:%s\nca file = %s\n' "$(cat "$D/silent.port")" "$CERT" > "$CONFIG/deployment.ini"
step start
start
waitfor menuup
key Escape
click 500 12
waitfor 'grep -q "checking for updates" "$log"'
step About your computer opens while the check waits
click 150 66
waitfor 'grep -q "option 1" "$log"'
grep -q "update row:" "$log" && { step "the check ended before the click was handled"; exit 1; }
shot "$D/silent-about.png"
step the time limit gives no update
waitfor 'grep -q "update row: No updates available" "$log"'
grep -q "UK panel height" "$log" && { step "the UK panel shows under en_US.UTF-8"; exit 1; }
quit
kill $silent
)SH");
  EXPECT_TRUE(r.ok) << r.report;
}
