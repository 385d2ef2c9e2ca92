#pragma once
// The assembled program as a user drives it: the korvane5 executable that
// scripts/run starts, on its own Xvfb screen (1280 x 1024) with a fresh home
// folder, driven only through real input (xdotool) and judged by what it
// shows (screen grabs) and writes. No hook of the program is set by a test.
#include <string>

namespace kvprog {

struct SessionResult {
  bool ok = false;    // every step ran and the script ended with status 0
  std::string report; // the steps taken, their output and the program's log
};

// Runs `steps`, a bash script, under xvfb-run against the program. The
// folder `dir` (ending with '/') holds the session: home/ (HOME and the XDG
// folders), work/ (the current folder), tmp/, run/. The script sees:
//   $D, $EXE, $HOME, $log (the program's log file)
//   step TEXT            notes a step in the report
//   waitfor 'COND'       polls a shell condition for up to two minutes
//   start [ARGS...]      starts the program in the background ($pid) and waits
//                        for its main window ($wid) and its first navigation
//   win REGEX [SECONDS]  the id of the visible window whose title matches,
//                        waited for up to SECONDS (120); none fails the step
//                        ("no window: REGEX", the screen kept as no-window.png)
//   winmaybe REGEX [S]   the same for a window that may rightly stay away:
//                        waits up to S (10) seconds, fails without a word
//   geom WID             sets $WIDTH, $HEIGHT, $X, $Y of a window
//   click X Y [BUTTON]   presses and releases a button at (X, Y) of the main window
//   clickin WID X Y [B]  the same in another window
//   key KEYS...          xdotool key to the focused window
//   typetext TEXT        types text
//   shot FILE            a screen grab of the main window
//   pixel FILE X Y       the pixel's "r g b" (0-255) of a grab
//   pixel_at X Y         the same of the main window now
//   colourcount SOURCE BOX RLO RHI GLO GHI BLO BHI
//                        the pixels of BOX (WxH+X+Y) of a grab or a window
//                        ($wid, root) whose channels lie in the ranges
//   dark X Y             true when (X, Y) of the main window is near black
//   confirmnew           confirms a just-finished object in the edit panel
//                        that opened over the side bar
//   linetool             picks the palette's line tool
//   drawline             draws a line through (600,300), (800,500) and
//                        (1000,350) with the line tool and confirms it
//   openproject [ROW]    opens the project at ROW (default 1) of the work
//                        folder through the project panel's "Open an
//                        existing project" -> "Browse for file"
//   openeddrawn          waits until that project's map has been drawn
//   openedsettled        the same, and then until the side bar is still
//   hoveron X Y [DX DY]  brings the pointer onto (X, Y) from (DX, DY) (10, 6)
//                        above left of it, each move taken by the program
//   hovermenu X Y BX BY BW BH [N]
//                        rests on (X, Y) until the menu that opens there shows
//                        more than N (10) near-black pixels in the box; asks
//                        again while it does not
//   menuhover Y Y2       rests on the side-menu row at height Y until its
//                        quick menu shows ink at height Y2
//   rowmenu              opens the first passive layer row's menu
//   entry X Y            clicks a menu entry, the pointer coming onto it first
//   sidestill            true when the side bar has stopped changing
//   mapidle              true (printing the count of finished draws) when no
//                        draw of the layers is under way and no redraw waits
//   mapshot FILE         a grab of the main window once the map is idle, the
//                        program has come round and two grabs agree
//   steadygrab FILE BOX  a grab of the screen once the map is idle and BOX of
//                        the screen shows the same in two grabs
//   sideclick X Y        clicks the side bar; waits until it has changed and
//                        stopped changing
//   projectopen          true when the side bar's Project section is open
//   savemenu             opens that section and its "Save this project" menu
//   saveproject NAME     saves the project as NAME.geo in the work folder
//                        through that menu and waits for the file
//   darkin X Y W H       the near-black pixels in that box of the main window
//   picker               waits for the program's open-file picker; its id
//                        (none fails the step, as win)
//   okup WID             true when the OK button of the program's dialog WID
//                        (its bottom right corner) is enabled
//   pickok WID           presses that OK once enabled; waits until WID is gone
//   pickfile WID X Y     clicks the file row at X Y of the picker WID (again
//                        while OK stays grey), then pickok
//   name TITLE TEXT      types TEXT into the program's file dialog titled
//                        TITLE (a regex) and presses OK
//   quit                 ends the program (SIGTERM, then SIGKILL after a grace)
//   killnow              ends the program by SIGKILL, as a crash would
// The script is ended after `limitSeconds`, well inside the test's own limit,
// so that a stuck step is reported with the steps taken. `screens` are the
// X server's screen options (one 1280 x 1024 screen unless given).
SessionResult runProgramSession(const std::string& dir, const std::string& steps,
                                int limitSeconds = 480,
                                const std::string& screens = "-screen 0 1280x1024x24");

// A new session folder below TMPDIR (or /tmp) named after `stem`, ending
// with '/', holding the program's configuration folder (`configDir`, below
// the folder) and work/; empty when it cannot be made.
std::string makeSessionFolder(const std::string& stem, const std::string& configDir);

// The environment assignments (one "export ..." line) that point a program
// started by a test at the session folder `dir`, as runProgramSession does.
std::string sessionEnvironment(const std::string& dir);

// Runs the program without a window on a script file, in the session folder's
// home; the exit status and output.
struct HeadlessResult {
  int exitCode = -1;
  std::string out;
};
HeadlessResult runHeadless(const std::string& dir, const std::string& scriptFile);

// The sessions' screen grabber, kv_shot (tests/app/xsync/kv_shot.cpp).
std::string shotExe();
// The same grabber built with the sanitizers in a sanitizer build (the
// sessions use the plain one): what the grabber's own tests judge.
std::string checkedShotExe();

// The pixels of the box WxH+X+Y ("900x900+300+40") of a screen grab (a PNG
// or PPM file) whose red, green and blue (0-255) each lie within their
// inclusive range lo[k]..hi[k] (kv_shot -count); -1 when the file cannot be
// read.
long countPixels(const std::string& file, const std::string& box, const int (&lo)[3],
                 const int (&hi)[3]);

} // namespace kvprog
