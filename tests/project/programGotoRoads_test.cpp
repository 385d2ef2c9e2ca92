// The go-to dialog of the scale bar in the assembled program, every way a
// person fills it, on the British grid and the Irish Grid, with and without
// the OSTN15 grid: what it shows when it opens at the map's centre, a
// latitude then a longitude typed with a hemisphere letter (X, Y and the grid
// reference follow), an angle picker cancelled after typing (the boxes stay),
// then X and Y typed (latitude and longitude follow) and OK (the map goes to
// the X and Y typed, read from the saved project). Judged by cs2cs, or by the
// official OS test points where OSTN15 is used (PROJ has no OSTN15 grid).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

namespace {

bool pgrCs2cs(const char* from, const char* to, double a, double b, double& c, double& d) {
  char in[80];
  std::snprintf(in, sizeof in, "%.10f %.10f\n", a, b);
  const kvtest::ToolResult r = kvtest::runTool({"cs2cs", "-f", "%.10f", from, to}, in);
  return r.exitCode == 0 && std::sscanf(r.out.c_str(), "%lf %lf", &c, &d) == 2;
}

double pgrNumber(const std::string& file) {
  double v = NAN;
  if (std::sscanf(kvtest::readFile(file).c_str(), "%lf", &v) != 1) return NAN;
  return v;
}

std::string pgrText(const std::string& file) {
  std::string s = kvtest::readFile(file);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The OSTN15 shift files: KORVANE_SHARED_DATA, else "shared/data" beside the
// checkout or a folder above it; empty when absent.
std::string pgrOstn() {
  const auto has = [](const std::string& f) {
    return fs::exists(f + "ostn_east_shift_82140") && fs::exists(f + "ostn_north_shift_-84180");
  };
  if (const char* env = std::getenv("KORVANE_SHARED_DATA"); env && *env) {
    const std::string f = std::string(env) + "/ostn15/";
    return has(f) ? f : "";
  }
  for (fs::path p = fs::path(KORVANE_SOURCE_DIR).parent_path(); !p.empty(); p = p.parent_path()) {
    const std::string f = (p / "shared" / "data" / "ostn15").string() + "/";
    if (has(f)) return f;
    if (p == p.root_path()) break;
  }
  return "";
}

std::string pgrFixed(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

// One session's project and what the person types.
struct PgrCase {
  const char* id;
  const char* projection; // the project's "projection" line
  bool grid;              // the British grid: the dialog has its grid reference row
  double cx, cy;          // the map centre the project opens at
  const char *lat, *lon;  // typed into the pickers' degrees boxes
  double e, n;            // typed into X and Y afterwards
};

// Runs the session of one case; the files it leaves in `dir`: lat0, long0
// (the degrees shown at opening, without sign), x1, y1, ng1 (after the
// latitude and longitude), xc, yc, latc (after the cancelled picker), x3, y3,
// lat3 (after a grid reference, British grid only), lat2,
// long2, ng2 (after X and Y), x, y (the saved centre).
kvprog::SessionResult pgrSession(const std::string& dir, const PgrCase& c,
                                 const std::string& ostn) {
  fs::create_directories(dir + "work");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  if (!ostn.empty())
    kvtest::writeFile(config + "settings.ini", "[settings]\nostn15 folder=" + ostn + "\n");
  char typedXY[96];
  std::snprintf(typedXY, sizeof typedXY, " E=%.3f N=%.3f\n", c.e, c.n);
  std::string steps = "XBOX=" + std::string(c.grid ? "544" : "568") +
                      " YBOX=" + std::string(c.grid ? "572" : "596") +
                      " NGBOX=" + std::string(c.grid ? "596" : "") + " LAT='" + c.lat + "' LONG='" +
                      c.lon + "'" + typedXY;
  steps += R"SH(
rootbox() {
  [ "$("$SHOT" root |
       convert - -format "%[fx:p{$1,$2}.b>p{$1,$2}.r+0.02]" info:)" = 1 ]
}
gotodialog() {
  waitfor '[ "$(colourcount root 90x12+284+377 0 90 0 90 0 90)" -gt 20 ] ||
           { xdotool mousemove --window "$wid" 282 707 mousemove --window "$wid" 283 708;
             sleep 1; false; }'
  xdotool mousemove 330 383 click 1
  waitfor 'rootbox 350 700'
}
# Copies the text of the dialog's box at height $1 into the file $2.
copybox() {
  printf '' | xclip -selection clipboard
  waitfor "xdotool mousemove 510 $1 click 1 key ctrl+a key ctrl+c;
           xclip -o -selection clipboard > \"\$D/$2\" 2>/dev/null; [ -s \"\$D/$2\" ]"
}
copydegrees() {
  xdotool mousemove 510 "$1" click 1
  waitfor "rootbox 700 $(($1 + 94))"
  printf '' | xclip -selection clipboard
  waitfor "xdotool mousemove 470 $(($1 + 21)) click 1 key ctrl+a key ctrl+c;
           xclip -o -selection clipboard > \"\$D/$2\" 2>/dev/null; [ -s \"\$D/$2\" ]"
  key Escape
  waitfor "! rootbox 700 $(($1 + 94))"
}
# Types $2 into the degrees box of the picker at height $1; $3 "ok" presses
# its OK, else Escape.
typedegrees() {
  xdotool mousemove 510 "$1" click 1
  waitfor "rootbox 700 $(($1 + 94))"
  xdotool mousemove 470 $(($1 + 21)) click 1
  key ctrl+a
  # A leading minus would be taken for an option of xdotool's type.
  case "$2" in -*) key minus; typetext "${2#-}" ;; *) typetext "$2" ;; esac
  if [ "$3" = ok ]; then
    xdotool mousemove 725 $(($1 + 121)) click 1
  else
    # Cancelled once the change has reached the dialog's Y box, as a person
    # who looked first would.
    waitfor "[ \"\$(boxsum $YBOX)\" != '$4' ]"
    key Escape
  fi
  waitfor "! rootbox 700 $(($1 + 94))"
}
# The signature of the picture of the dialog's box at height $1.
boxsum() {
  "$SHOT" root | convert - -crop 130x14+450+$(($1 - 7)) +repage -format '%#' info:
}
typebox() {
  xdotool mousemove 510 "$1" click 1
  key ctrl+a
  typetext "$2"
}
step start
start "$D/work/p.geo"
settle
step the dialog opens at the map centre
gotodialog
copydegrees 625 lat0.txt
copydegrees 649 long0.txt
step "latitude $LAT then longitude $LONG"
typedegrees 625 "$LAT" ok
typedegrees 649 "$LONG" ok
copybox $XBOX x1.txt
copybox $YBOX y1.txt
[ -z "$NGBOX" ] || copybox $NGBOX ng1.txt
step a latitude typed and cancelled
typedegrees 625 53.5 cancel "$(boxsum $YBOX)"
copybox $XBOX xc.txt
copybox $YBOX yc.txt
copydegrees 625 latc.txt
if [ -n "$NGBOX" ]; then
  step a grid reference typed
  typebox $NGBOX "SP 512 065"
  copybox $XBOX x3.txt
  copybox $YBOX y3.txt
  copydegrees 625 lat3.txt
fi
step "X $E and Y $N typed after them"
typebox $XBOX $E
typebox $YBOX $N
copydegrees 625 lat2.txt
copydegrees 649 long2.txt
[ -z "$NGBOX" ] || copybox $NGBOX ng2.txt
shot "$D/typed.png"
step "read: $(cd "$D" && grep -H . lat0.txt long0.txt x1.txt y1.txt xc.txt yc.txt latc.txt \
              lat2.txt long2.txt $([ -z "$NGBOX" ] || echo ng1.txt ng2.txt) | tr '\n' ' ')"
xdotool mousemove 554 706 click 1
waitfor '! rootbox 350 700'
"$EXE" "$D/save.script"
waitfor 'grep -q "^centre y=" "$D/work/went.geo" 2>/dev/null'
sed -n 's/^centre x=//p' "$D/work/went.geo" > "$D/x.txt"
sed -n 's/^centre y=//p' "$D/work/went.geo" > "$D/y.txt"
quit
)SH";
  kvprog::SessionResult bad;
  if (!kvtest::writeFile(dir + "page.ini",
                         "[page]\npaper width=210.000000\npaper height=297.000000\n") ||
      !kvtest::writeFile(dir + "make.script",
                         "command=load template\nfilename=" + dir +
                             "page.ini\ncommand=save project\nfilename=" + dir + "work/p.geo\n") ||
      !kvtest::writeFile(dir + "save.script",
                         "command=save project\nfilename=" + dir + "work/went.geo\n")) {
    bad.report = "cannot write the session's files";
    return bad;
  }
  const kvprog::HeadlessResult made = kvprog::runHeadless(dir, dir + "make.script");
  if (made.exitCode != 0) {
    bad.report = made.out;
    return bad;
  }
  // The project on the case's grid, opening at its centre.
  std::string geo = kvtest::readFile(dir + "work/p.geo");
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"projection=", c.projection},
                                   {"centre x=", pgrFixed(c.cx)},
                                   {"centre y=", pgrFixed(c.cy)}}) {
    const size_t at = geo.find("\n" + key);
    if (at == std::string::npos) {
      bad.report = "the project has no " + key + " line:\n" + geo;
      return bad;
    }
    const size_t end = geo.find_first_of("\r\n", at + 1);
    geo.replace(at + 1, end - at - 1, key + value);
  }
  kvtest::writeFile(dir + "work/p.geo", geo);
  return kvprog::runProgramSession(dir, steps);
}

// A 6-figure British National Grid reference of a position, its letters
// those of its 100 km square and its digits the position to the nearest
// 100 m (as the program writes it), blanks left out.
std::string pgrGridRef(double e, double n) {
  e = std::nearbyint(e / 100) * 100;
  n = std::nearbyint(n / 100) * 100;
  const int ei = int(e / 100000), ni = int(n / 100000);
  int l1 = (19 - ni) - (19 - ni) % 5 + (ei + 10) / 5;
  int l2 = (19 - ni) * 5 % 25 + ei % 5;
  if (l1 > 7) ++l1; // no I
  if (l2 > 7) ++l2;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%c%03d%03d", 'A' + l1, 'A' + l2,
                int(std::fmod(e, 100000) / 100), int(std::fmod(n, 100000) / 100));
  return buf;
}

std::string pgrNoBlanks(std::string s) {
  std::erase(s, ' ');
  return s;
}

} // namespace

TEST(XvfbProgramGotoRoads, EveryWayIntoTheDialogAgreesWithTheJudge) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("xclip");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("cs2cs");
  if (!fs::exists(KV_XSYNC_EXE)) GTEST_SKIP() << "kv_xsync is built with the app tests";
  const std::string ostn = pgrOstn();
  // Where OSTN15 is used, the OS test points: the map opens at TP05, TP04's
  // latitude and longitude are typed, then TP07's easting and northing.
  const PgrCase cases[] = {
      {"gb", "Great Britain National Grid", true, 451234, 200000, "52.25", "1.36 W", 412345,
       200000},
      {"gb-ostn", "Great Britain National Grid", true, 438710.920, 114792.250, "50.57563665",
       "W1.2978227724", 639821.835, 169565.858},
      {"irish", "Irish National Grid", false, 315920, 234694, "N 54.6", "-5.93", 300000, 250000},
      {"irish-ostn", "Irish National Grid", false, 315920, 234694, "54.6", "5.93w", 300000, 250000},
  };
  for (const PgrCase& c : cases) {
    const std::string id = c.id;
    const bool withOstn = id.find("ostn") != std::string::npos;
    if (withOstn && ostn.empty()) {
      std::printf("[ skipped  ] %s: the OSTN15 shift files (shared/data/ostn15) are absent\n",
                  c.id);
      continue;
    }
    SCOPED_TRACE(id);
    const std::string dir = kvtest::freshDir("programgotoroads-" + id);
    const kvprog::SessionResult r = pgrSession(dir, c, withOstn ? ostn : "");
    ASSERT_TRUE(r.ok) << r.report;
    const char* epsg = c.grid ? "EPSG:27700" : "EPSG:29903";
    const auto typed = [](const char* s) {
      std::string t;
      bool minus = false;
      for (const char* p = s; *p; ++p) {
        if (*p == '-' || *p == 'W' || *p == 'w' || *p == 'S' || *p == 's') minus = true;
        if ((*p >= '0' && *p <= '9') || *p == '.') t += *p;
      }
      return (minus ? -1 : 1) * std::stod(t);
    };
    const double tlat = typed(c.lat), tlon = typed(c.lon);
    // At opening: the centre's latitude and longitude (the pickers' six
    // decimals, shown without sign).
    double lat = 0, lon = 0, e = 0, n = 0;
    if (id == "gb-ostn") {
      lat = 50.93127937910; // TP05, the centre, by OSTN15
      lon = -1.45051433700;
    } else {
      ASSERT_TRUE(pgrCs2cs(epsg, "EPSG:4326", c.cx, c.cy, lat, lon));
    }
    EXPECT_NEAR(pgrNumber(dir + "lat0.txt"), lat, 0.6e-6) << r.report;
    EXPECT_NEAR(pgrNumber(dir + "long0.txt"), std::fabs(lon), 0.6e-6) << r.report;
    // The latitude and longitude typed move X, Y and the grid reference.
    if (id == "gb-ostn") {
      e = 449816.371;
      n = 75335.861;
    } else {
      ASSERT_TRUE(pgrCs2cs("EPSG:4326", epsg, tlat, tlon, e, n));
    }
    EXPECT_EQ(pgrNumber(dir + "x1.txt"), std::round(e)) << r.report;
    EXPECT_EQ(pgrNumber(dir + "y1.txt"), std::round(n)) << r.report;
    if (c.grid) {
      EXPECT_EQ(pgrNoBlanks(pgrText(dir + "ng1.txt")), pgrGridRef(std::round(e), std::round(n)));
    }
    // The picker cancelled after typing leaves every box as it was.
    EXPECT_EQ(pgrNumber(dir + "xc.txt"), std::round(e)) << r.report;
    EXPECT_EQ(pgrNumber(dir + "yc.txt"), std::round(n)) << r.report;
    EXPECT_NEAR(pgrNumber(dir + "latc.txt"), tlat, 0.6e-6) << r.report;
    // X and Y typed afterwards: latitude and longitude follow, and OK goes
    // to the X and Y typed.
    if (id == "gb-ostn") {
      lat = 51.37447025550; // TP07, typed, by OSTN15
      lon = 1.44454730409;
    } else {
      ASSERT_TRUE(pgrCs2cs(epsg, "EPSG:4326", c.e, c.n, lat, lon));
    }
    EXPECT_NEAR(pgrNumber(dir + "lat2.txt"), lat, 0.6e-6) << r.report;
    EXPECT_NEAR(pgrNumber(dir + "long2.txt"), std::fabs(lon), 0.6e-6) << r.report;
    if (c.grid) {
      EXPECT_EQ(pgrNoBlanks(pgrText(dir + "ng2.txt")), pgrGridRef(c.e, c.n));
      // The grid reference typed before them moved X, Y and the latitude.
      EXPECT_EQ(pgrNumber(dir + "x3.txt"), 451200) << r.report;
      EXPECT_EQ(pgrNumber(dir + "y3.txt"), 206500) << r.report;
      if (id == "gb") {
        ASSERT_TRUE(pgrCs2cs(epsg, "EPSG:4326", 451200, 206500, lat, lon));
        EXPECT_NEAR(pgrNumber(dir + "lat3.txt"), lat, 0.6e-6) << r.report;
      }
    }
    EXPECT_NEAR(pgrNumber(dir + "x.txt"), c.e, 0.006) << r.report;
    EXPECT_NEAR(pgrNumber(dir + "y.txt"), c.n, 0.006) << r.report;
  }
}
