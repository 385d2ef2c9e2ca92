// The three-word service in the program that scripts/run starts, against the
// test's own loopback HTTPS server named by the deployment file: the key left
// in the settings file moves to the secret store, W over the map places a
// marker captioned with the served words, and "go to what3words location" on
// the scale bar's go-to menu moves the view to the served position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace {

// The OSTN15 shift files: KORVANE_SHARED_DATA, else "shared/data" beside the
// checkout or a folder above it; empty when absent.
std::string programWebOstn() {
  const auto has = [](const std::string& f) {
    return std::filesystem::exists(f + "ostn_east_shift_82140") &&
           std::filesystem::exists(f + "ostn_north_shift_-84180");
  };
  if (const char* env = std::getenv("KORVANE_SHARED_DATA"); env && *env) {
    const std::string f = std::string(env) + "/ostn15/";
    return has(f) ? f : "";
  }
  for (std::filesystem::path p = std::filesystem::path(KORVANE_SOURCE_DIR).parent_path();
       !p.empty(); p = p.parent_path()) {
    const std::string f = (p / "shared" / "data" / "ostn15").string() + "/";
    if (has(f)) return f;
    if (p == p.root_path()) break;
  }
  return "";
}

TEST(XvfbProgramWeb, ThreeWordMarkerAndGoToThreeWords) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  const std::string ostn = programWebOstn();
  if (ostn.empty()) GTEST_SKIP() << "the OSTN15 shift files (shared/data/ostn15) are absent";
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programweb");
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(kvtest::writeFile(config + "settings.ini",
                                "[settings]\nw3w key=K3Y-test\nostn15 folder=" + ostn + "\n"));
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini",
                                "what3words = " + srv.base + "\nca file = " + srv.cert + "\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "SRVLOG='" + srv.dir + "requests.log'\n" + R"SH(
# True when (X, Y) of the screen is tinted red (a highlighted menu row).
rootpink() {
  [ "$("$SHOT" root |
       convert - -format "%[fx:p{$1,$2}.r>p{$1,$2}.g+0.02]" info:)" = 1 ]
}
# True when (X, Y) of the screen is a light blue-grey (the go-to dialog's face).
rootbox() {
  [ "$("$SHOT" root |
       convert - -format "%[fx:p{$1,$2}.b>p{$1,$2}.r+0.02]" info:)" = 1 ]
}
# True when the 300 x 120 pixels right of and below the map's centre differ
# in more than 50 pixels between two grabs.
mapdiff() {
  convert "$1" -crop 300x120+760+500 +repage "$D/a.png"
  convert "$2" -crop 300x120+760+500 +repage "$D/b.png"
  [ "$(compare -metric AE "$D/a.png" "$D/b.png" null: 2>&1 | cut -d' ' -f1)" -gt 50 ]
}
step start
start
step W over the map asks for the words of the point
# A click on the map closes the start-up project menu (its pointer rests on
# the menu's first row) and gives the map the keys; W is pressed again until
# the program has taken it.
waitfor menuup
click 785 521
xdotool mousemove --window "$wid" 790 525
waitfor '! menuup'
shot "$D/before.png"
waitfor 'grep -q convert-to-3wa "$SRVLOG" 2>/dev/null || { key w; sleep 1; false; }'
waitfor 'shot "$D/marker.png" && mapdiff "$D/before.png" "$D/marker.png"'
step go to what3words location on the go-to menu of the scale bar
# The menu is up once its highlighted row (the current scale) shows beside the bar.
waitfor 'rootpink 400 689 || { xdotool mousemove --window "$wid" 282 707 mousemove --window "$wid" 283 708; sleep 1; false; }'
xdotool mousemove 340 401 click 1
# The dialog opens beside the bar: its "3 words" box, then OK.
waitfor 'rootbox 350 700'
xdotool mousemove 560 658 click 1
typetext index.home.raft
draws=$(grep -c "layers end" "$log")
xdotool mousemove 688 706 click 1
waitfor 'grep -q "convert-to-coordinates?words=index.home.raft" "$SRVLOG"'
waitfor '[ $(grep -c "layers end" "$log") -gt $draws ]'
step W at the centre of the map gives the centre to the service
asked=$(grep -c convert-to-3wa "$SRVLOG")
xdotool mousemove --window "$wid" 785 521
waitfor '[ $(grep -c convert-to-3wa "$SRVLOG") -gt $asked ] || { key w; sleep 1; false; }'
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  const std::string asked = srv.requestLog();
  EXPECT_NE(asked.find("Korvane5/"), std::string::npos) << asked;
  // The words went out; the key in a header (the server answers only
  // requests carrying it), never in the logged request line.
  EXPECT_NE(asked.find("convert-to-coordinates?words=index.home.raft"), std::string::npos) << asked;
  EXPECT_EQ(asked.find("K3Y-test"), std::string::npos) << asked;
  // The key moved into the secret store's own file and left the settings file.
  const std::string secrets = dir + "home/.local/share/korvane/secrets";
  ASSERT_TRUE(std::filesystem::exists(secrets));
  EXPECT_EQ(std::filesystem::status(secrets).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string ini = kvtest::readFile(config + "settings.ini");
  EXPECT_EQ(ini.find("w3w key"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("K3Y-test"), std::string::npos) << ini;
  EXPECT_EQ(r.report.find("K3Y-test"), std::string::npos) << "the key is in no log";
  // The view's centre, asked of the service by the second W at the map's
  // centre, lies within 5 m of the served position in British National Grid
  // (PROJ's datum shift without its grid against the program's OSTN15).
  const size_t at = asked.rfind("convert-to-3wa?coordinates=");
  ASSERT_NE(at, std::string::npos);
  double lat = 0, lng = 0;
  ASSERT_EQ(std::sscanf(asked.c_str() + at, "convert-to-3wa?coordinates=%lf%%2C%lf", &lat, &lng),
            2);
  if (kvtest::haveTool("cs2cs")) {
    char in[128];
    std::snprintf(in, sizeof in, "51.520833 -0.195543\n%.6f %.6f\n", lat, lng);
    const auto bng = kvtest::runTool({"cs2cs", "-f", "%.3f", "EPSG:4326", "EPSG:27700"}, in);
    ASSERT_EQ(bng.exitCode, 0) << bng.err;
    double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
    ASSERT_EQ(std::sscanf(bng.out.c_str(), "%lf %lf %*s %lf %lf", &e1, &n1, &e2, &n2), 4)
        << bng.out;
    EXPECT_LT(std::hypot(e1 - e2, n1 - n2), 5.0) << bng.out;
  }
}

} // namespace
