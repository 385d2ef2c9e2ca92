// Satellite or aerial imagery in the program that scripts/run starts. The
// program offers it only while "worldimagery.txt" lies beside its executable,
// so the session runs the program from a folder of its own: the executable,
// its EPSG database and its resources linked (or copied) there with that
// file, and no other test's program folder changes. The deployment file
// names the test's loopback server, whose JPEG tiles name their level,
// column and row in their colour. "Create a new project" -> "Satellite or
// aerial imagery", and then, with that layer hidden, Passive layers ->
// "Satellite or aerial imagery", each show the tiles where GDAL's TMS
// minidriver warps the same server's tiles, with the imagery's attribution
// line; the second layer asks for nothing. A script run of a project holding
// the imagery draws the same from the kept tiles; the program without
// "worldimagery.txt" beside it draws none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/web/web_server.h"

namespace fs = std::filesystem;

namespace {

// Places `from` at `to` as a hard link, or as a copy where the two lie on
// different file systems.
bool webImageryPlace(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (!ec) return true;
  ec.clear();
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

// The program as installed, in `prog` (ending with '/'), with
// "worldimagery.txt" beside it; its executable's path, empty on failure.
std::string webImageryProgram(const std::string& prog) {
  const fs::path exe = KORVANE5_EXE;
  const fs::path from = exe.parent_path();
  std::error_code ec;
  fs::create_directories(prog + "resources", ec);
  if (ec || !webImageryPlace(exe, prog + "korvane5") ||
      !webImageryPlace(from / "epsg.db", prog + "epsg.db"))
    return {};
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(from / "resources", ec)) {
    const fs::path to = fs::path(prog + "resources") / fs::relative(e.path(), from / "resources");
    if (e.is_directory())
      fs::create_directories(to, ec);
    else if (!webImageryPlace(e.path(), to))
      return {};
  }
  if (ec || !kvtest::writeFile(prog + "worldimagery.txt", "imagery\n")) return {};
  return prog + "korvane5";
}

// The map area of a grab of the main window: 990 x 999 pixels from (290, 22),
// a view of (250000, 250000) of British National Grid at 1:10,000 at 96 dpi.
// Its lowest 40 rows hold the imagery's attribution line.
constexpr int kWebImageryLeft = 290, kWebImageryTop = 22, kWebImageryW = 990, kWebImageryH = 999,
              kWebImageryBand = 40;

// The raw RGB pixels of a picture, cut to `crop` ("WxH+X+Y") when given.
std::string webImageryRgb(const std::string& file, const std::string& crop = "") {
  std::vector<std::string> args{"convert", file};
  if (!crop.empty()) args.insert(args.end(), {"-crop", crop, "+repage"});
  args.insert(args.end(), {"-depth", "8", "rgb:-"});
  return kvtest::runTool(args).out;
}

// The tile a served pixel names (see web_server.cpp: steps of 4 that outlast
// the JPEG codec's rounding); -1 for a colour no tile has.
int webImageryTileName(const unsigned char* p) {
  const int col = (p[0] - 8 + 2) / 4, row = (p[1] - 8 + 2) / 4, level = (p[2] - 2 + 2) / 4;
  if (p[0] < 6 || p[1] < 6 || col >= 60 || row >= 60 || level > 25) return -1;
  return (level * 60 + row) * 60 + col;
}

// Share of the pixels above the attribution band of two map areas that name
// the same tile.
double webImageryAgree(const std::string& a, const std::string& b) {
  const size_t end = size_t(kWebImageryW) * (kWebImageryH - kWebImageryBand) * 3;
  if (a.size() < end || b.size() < end) return 0;
  size_t same = 0;
  for (size_t i = 0; i < end; i += 3) {
    const int n = webImageryTileName(reinterpret_cast<const unsigned char*>(a.data() + i));
    same += n >= 0 && n == webImageryTileName(reinterpret_cast<const unsigned char*>(b.data() + i));
  }
  return double(same) / double(end / 3);
}

// The attribution band of a map area: its light panel's pixels and its dark
// text's.
void webImageryCredit(const std::string& area, int& light, int& dark) {
  light = dark = 0;
  for (size_t i = size_t(kWebImageryW) * (kWebImageryH - kWebImageryBand) * 3; i + 2 < area.size();
       i += 3) {
    const auto* p = reinterpret_cast<const unsigned char*>(area.data() + i);
    light += std::min({p[0], p[1], p[2]}) > 150;
    dark += std::max({p[0], p[1], p[2]}) < 64;
  }
}

// The tiles the program asked for (GDAL's own requests left out).
int webImageryAsked(const kvweb::TestServer& srv) {
  int n = 0;
  for (const std::string& line : korvane::textLines(srv.requestLog()))
    n += line.find(" GET /imagery/") != std::string::npos &&
         line.find(" Korvane5/") != std::string::npos;
  return n;
}

TEST(XvfbProgramWebImagery, TheImageryRowsDrawTheServedTilesWhereTheyBelong) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("convert");
  KV_NEED_TOOL("gdalwarp");
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  kvweb::TestServer srv;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  const std::string dir = kvtest::freshDir("programwebimagery");
  const std::string exe = webImageryProgram(dir + "prog/");
  ASSERT_FALSE(exe.empty()) << "cannot place the program in " << dir << "prog/";
  const std::string config = dir + "home/Documents/Korvane/configuration/korvane5/";
  fs::create_directories(config);
  ASSERT_TRUE(
      kvtest::writeFile(config + "deployment.ini",
                        "world imagery = " + srv.base + "/imagery\nca file = " + srv.cert + "\n"));
  const kvprog::SessionResult r =
      kvprog::runProgramSession(dir, "EXE='" + exe + "' SRVLOG='" + srv.dir + "requests.log'\n" +
                                         R"SH(
export LC_ADDRESS=en_GB.UTF-8
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
asked() { grep -c "GET /imagery/" "$SRVLOG" 2>/dev/null || echo 0; }
downloading() { xdotool search --onlyvisible --name "^download$" 2>/dev/null | head -1; }
settled() {
  local a b
  [ -z "$(downloading)" ] || return 1
  a=$(asked); sleep 1; b=$(asked)
  [ "$a" = "$b" ] && [ -z "$(downloading)" ]
}
# The grab FILE shows tiles and, at the map's foot, the attribution's text.
imageryshown() {
  shot "$1" && [ "$(pixel "$1" 785 300)" != "255 255 255" ] &&
    [ "$(convert "$1" -crop 990x40+290+981 +repage -fx 'max(r,max(g,b))<0.25' -colorspace Gray \
         -format '%[fx:round(mean*w*h)]' info:)" -gt 500 ]
}
step "Create a new project" then "Satellite or aerial imagery"
start
waitfor menuup
waitfor '[ "$(darkin 290 266 80 10)" -gt 20 ]'
hoveron 330 271 8 3
n=$(drawn)
command xdotool click 1
waitfor '[ "$(asked)" -gt 0 ]'
waitfor "[ \$(drawn) -gt $n ] && settled && imageryshown '$D/project.png'"
asked > "$D/asked-project.txt"
step the layer hidden by its box
n=$(drawn)
hoveron 9 146 -5 0
click 9 146
waitfor "[ \$(drawn) -gt $n ]"
waitfor 'shot "$D/hidden.png" && [ "$(pixel "$D/hidden.png" 785 300)" = "255 255 255" ]'
step Passive layers, Satellite or aerial imagery
addmenu
hoveron 330 307 8 2
n=$(drawn)
command xdotool click 1
waitfor "[ \$(drawn) -gt $n ] && settled && imageryshown '$D/passive.png'"
asked > "$D/asked-passive.txt"
quit
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  // Every tile was asked once, z/y/x, at one level; the passive layer drew
  // from the cache.
  const int asked = std::atoi(kvtest::readFile(dir + "asked-project.txt").c_str());
  EXPECT_GT(asked, 0);
  EXPECT_EQ(std::atoi(kvtest::readFile(dir + "asked-passive.txt").c_str()), asked);
  int level = -1;
  std::set<std::string> distinct;
  for (const std::string& line : korvane::textLines(srv.requestLog())) {
    int z = -1, y = -1, x = -1;
    const size_t at = line.find(" GET /imagery/");
    if (at == std::string::npos) continue;
    ASSERT_EQ(std::sscanf(line.c_str() + at, " GET /imagery/%d/%d/%d.jpg", &z, &y, &x), 3) << line;
    if (level < 0) level = z;
    EXPECT_EQ(z, level) << line;
    distinct.insert(line.substr(at));
  }
  EXPECT_EQ(int(distinct.size()), asked);
  ASSERT_GE(level, 10);
  // GDAL reads the same server's tiles at that level through its TMS
  // minidriver and warps them into the view's grid.
  const double mp = 10000 / (96 / 25.4 * 1000);
  ASSERT_TRUE(kvweb::gdalWarpTiles(
      srv, "/imagery/${z}/${y}/${x}.jpg", level, 250000 - kWebImageryW / 2.0 * mp,
      250000 + kWebImageryH / 2.0 * mp, mp, kWebImageryW, kWebImageryH, dir + "gdal.tif", why))
      << why;
  const std::string crop = std::to_string(kWebImageryW) + "x" + std::to_string(kWebImageryH) + "+" +
                           std::to_string(kWebImageryLeft) + "+" + std::to_string(kWebImageryTop);
  const std::string ref = webImageryRgb(dir + "gdal.tif");
  ASSERT_EQ(ref.size(), size_t(kWebImageryW) * kWebImageryH * 3);
  const std::string project = webImageryRgb(dir + "project.png", crop);
  const std::string passive = webImageryRgb(dir + "passive.png", crop);
  EXPECT_GE(webImageryAgree(project, ref), 0.99) << "the project panel's row";
  EXPECT_GE(webImageryAgree(passive, ref), 0.99) << "the passive layers' row";
  // With the first layer hidden no tile shows.
  EXPECT_EQ(webImageryAgree(webImageryRgb(dir + "hidden.png", crop), ref), 0);
  // The imagery's attribution line is drawn from the first draw on.
  for (const std::string* area : {&project, &passive}) {
    int light = 0, dark = 0;
    webImageryCredit(*area, light, dark);
    EXPECT_GT(light, 5000) << (area == &project ? "project" : "passive");
    EXPECT_GT(dark, 500) << (area == &project ? "project" : "passive");
  }
  // On the headless road a project holding the imagery draws it on the same
  // grid (the script's view is 1920 pixels wide at 96 dpi, 990 of them
  // across the picture) from the tiles the window kept, with its attribution;
  // the program without "worldimagery.txt" beside it draws no tile.
  const int before = webImageryAsked(srv);
  ASSERT_TRUE(kvtest::writeFile(
      dir + "imagery.geo", "[Project]\ntitle=imagery\n\n[Map]\ncentre x=250000\ncentre "
                           "y=250000\nscale=5156.25\nprojection=Great Britain National "
                           "Grid\nlayers=1\n\n[Map-layer 1]\nname=Imagery\nlibrary=Imagery\n"));
  for (const char* name : {"with", "without"})
    ASSERT_TRUE(kvtest::writeFile(dir + name + ".script",
                                  "command=load project\nfilename=" + dir +
                                      "imagery.geo\ncommand=save screen\nfilename=" + dir + name +
                                      ".png\nwidth=990\nheight=999\n"));
  const std::string home = dir + "home/";
  const kvtest::ToolResult with = kvtest::runTool(
      {"env", "-u", "DISPLAY", "-u", "SDL_VIDEODRIVER", "HOME=" + home,
       "XDG_CONFIG_HOME=" + home + ".config", "XDG_DATA_HOME=" + home + ".local/share",
       "XDG_STATE_HOME=" + home + ".local/state", "XDG_CACHE_HOME=" + home + ".cache",
       "XDG_DOCUMENTS_DIR=" + home + "Documents", "TMPDIR=" + dir + "tmp", exe, "--script",
       dir + "with.script"});
  ASSERT_EQ(with.exitCode, 0) << with.out << with.err;
  const std::string headless = webImageryRgb(dir + "with.png");
  EXPECT_GE(webImageryAgree(headless, ref), 0.99) << "the script's picture";
  int light = 0, dark = 0;
  webImageryCredit(headless, light, dark);
  EXPECT_GT(light, 2000) << "the script's attribution";
  EXPECT_GT(dark, 200) << "the script's attribution";
  const kvprog::HeadlessResult without = kvprog::runHeadless(dir, dir + "without.script");
  ASSERT_EQ(without.exitCode, 0) << without.out;
  EXPECT_EQ(webImageryAgree(webImageryRgb(dir + "without.png"), ref), 0);
  EXPECT_EQ(webImageryAsked(srv), before);
}

} // namespace
