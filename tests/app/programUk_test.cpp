// The UK base maps in the running program, driven by a user's input: with
// the UK features on and a ZoomStack GeoPackage named in the settings, the
// Passive layers section's "Add a UK basemap library layer" lists the
// libraries (enabled only where installed) and adds ZoomStack, which the map
// draws, moved to 1:50,000 around (400000, 500000); the layer editor's Options page
// switches its names off; the project saved and opened again keeps the
// library and its option; the headless road renders the same project.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/uk/zsFixture.h"

namespace fs = std::filesystem;

namespace {

// The settings the program starts with, and the UK tiles folder with a
// Northern Ireland image so that library counts as installed.
std::string ukSessionSetup(const std::string& zoomstack, bool isUk) {
  return "cfg=\"$HOME/Documents/Korvane/configuration/korvane5\"\n"
         "mkdir -p \"$cfg\" \"$HOME/Documents/Korvane/UK tiles/Northern Ireland\"\n"
         "printf '[settings]\\nis uk=" +
         std::string(isUk ? "yes" : "no") + "\\n[libraries]\\nzoomstack=" + zoomstack +
         "\\n' > \"$cfg/settings.ini\"\n"
         "cp \"$D/ni.tif\" \"$HOME/Documents/Korvane/UK tiles/Northern Ireland/\" 2>/dev/null || "
         "true\n";
}

// Near-black pixels of a box of a grab (the ink of menu text).
long ukInk(const std::string& png, int x, int y, int w, int h) {
  const kvtest::ToolResult r =
      kvtest::runTool({"convert", png, "-crop",
                       std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
                           std::to_string(y),
                       "+repage", "-colorspace", "Gray", "-threshold", "50%", "-negate", "-format",
                       "%[fx:round(mean*w*h)]", "info:"});
  return std::atol(r.out.c_str());
}

std::string ukPixel(const std::string& png, int x, int y) {
  const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  return kvtest::runTool({"convert", png, "-format",
                          "%[fx:round(255*" + p + ".r)] %[fx:round(255*" + p +
                              ".g)] %[fx:round(255*" + p + ".b)]",
                          "info:"})
      .out;
}

// The map area of a grab, for comparing pictures.
std::string ukMapArea(const std::string& png, const std::string& out) {
  kvtest::runTool({"convert", png, "-crop", "990x700+290+40", "+repage", out});
  return out;
}

// A key of the first section of a settings file whose "library" is `library`.
std::string ukLayerKey(const std::string& file, const std::string& library,
                       const std::string& key) {
  const kvtest::ToolResult r = kvtest::runTool(
      {"python3", "-c",
       "import configparser,sys\nc=configparser.ConfigParser(interpolation=None,strict=False)\n"
       "c.read(sys.argv[1])\nfor s in c.sections():\n"
       "  if c.get(s,'library',fallback='')==sys.argv[2]:\n"
       "    print(c.get(s,sys.argv[3],fallback='<none>')); break\n",
       file, library, key});
  std::string s = r.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

} // namespace

TEST(ProgramUk, ZoomStackFromThePassiveLayersMenuDrawsSavesAndReopens) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("python3");
  const std::string dir = kvtest::freshDir("programuk");
  fs::create_directories(dir + "zs");
  std::string why;
  ASSERT_TRUE(zsfix::makeZoomStack(dir + "zs/", "id", "geom", false, why)) << why;
  // A Northern Ireland image, so that library is installed.
  ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-of", "GTiff", "-outsize", "8", "8", "-a_srs",
                             "EPSG:27700", "-a_ullr", "100000", "600000", "108000", "592000",
                             dir + "zs/zoomstack.gpkg", dir + "ni.tif"})
                        .exitCode == 0 ||
                kvtest::writeFile(dir + "ni.tif", "II*"),
            true);
  const std::string steps = ukSessionSetup(dir + "zs/zoomstack.gpkg", true) + R"SH(
drawn() { grep -c "layers end" "$log" 2>/dev/null || echo 0; }
step start with the UK features on
start
waitfor menuup
step the UK basemap menu
ukmenu 300 138 200 14 20
mapshot "$D/menu.png"
step add ZoomStack
n=$(drawn)
xdotool mousemove --window "$wid" 320 139; click 330 145
waitfor "[ \$(drawn) -gt $n ]"
step the view at 1:50,000 on 400000, 500000
n=$(drawn)
printf 'command=goto\nx=400000\ny=500000\nscale=50000\n' > "$D/goto.script"
"$EXE" "$D/goto.script"
waitfor "[ \$(drawn) -gt $n ]"
mapshot "$D/map1.png"
step names off on the Options page
click 150 146
waitfor '[ "$(darkin 300 140 100 12)" -gt 10 ]'
click 367 176
# the Visibility page's "drop-in scale" text is gone, "show text labels" is there
waitfor '[ "$(darkin 520 195 80 12)" -lt 3 ] && [ "$(darkin 330 196 80 12)" -gt 10 ]'
box() { "$SHOT" "$wid" | convert - -crop 12x12+313+196 +repage rgb:- | md5sum; }
ticked=$(box)
n=$(drawn)
click 319 202
waitfor '[ "$(box)" != "$ticked" ]'
click 860 150
waitfor "[ \$(drawn) -gt $n ]"
click 917 148
waitfor 'shot "$D/s0.png"; [ "$(pixel "$D/s0.png" 885 460)" = "230 255 230" ]'
mapshot "$D/map2.png"
step save the project
savemenu
entry 330 113
waitfor "xdotool search --onlyvisible --name '^Select or name new \"geo\" file\$' >/dev/null"
name '^Select or name new "geo" file$' uk
waitfor '[ -f "$D/work/uk.geo" ]'
quit
step open it again
start
waitfor menuup
openproject 1
openeddrawn
mapshot "$D/map3.png"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  // The screen grabs are kept with the test's output.
  const std::string keep = std::string(KORVANE_BUILD_DIR) + "/test-output/programUk/";
  fs::create_directories(keep);
  for (const char* f : {"menu.png", "map1.png", "map2.png", "map3.png"})
    if (fs::exists(dir + f)) fs::copy_file(dir + f, keep + f, fs::copy_options::overwrite_existing);
  ASSERT_TRUE(r.ok) << r.report;
  // The menu: the installed libraries' rows enabled (black text), the others greyed.
  const std::string menu = dir + "menu.png";
  struct Row {
    int y;
    bool enabled;
    const char* name;
  } const rows[] = {{145, true, "ZoomStack"}, {163, false, "Open Map"},   {199, false, "MasterMap"},
                    {289, true, "NI tiles"},  {307, false, "NI terrain"}, {325, false, "GB WMTS"}};
  for (const Row& row : rows) {
    const long ink = ukInk(menu, 295, row.y - 6, 200, 12);
    if (row.enabled)
      EXPECT_GT(ink, 60) << row.name;
    else
      EXPECT_LT(ink, 20) << row.name;
  }
  // 1:50,000 around (400000, 500000) with the map's centre at (785, 521.5):
  // sea west of the coast at 398000, land east of it.
  const std::string map1 = dir + "map1.png";
  EXPECT_EQ(ukPixel(map1, 535, 460), "210 240 255");
  EXPECT_EQ(ukPixel(map1, 885, 460), "230 255 230");
  // Names off: the pixels around "Korby" (402000, 503000) change, nothing else.
  const std::string a1 = ukMapArea(map1, dir + "a1.png"),
                    a2 = ukMapArea(dir + "map2.png", dir + "a2.png");
  const long changed = kvtest::differingPixels(a1, a2, 2);
  EXPECT_GT(changed, 30);
  const std::string cut1 = dir + "c1.png", cut2 = dir + "c2.png";
  // Blank out the name's box in both; the rest agrees.
  for (const auto& [in, out] : {std::pair<std::string, std::string>{a1, cut1}, {a2, cut2}})
    kvtest::runTool({"convert", in, "-fill", "black", "-draw", "rectangle 580 240 720 300", out});
  EXPECT_EQ(kvtest::differingPixels(cut1, cut2, 2), 0);
  // Reopened: the same picture, the library and its option in the file.
  const std::string a3 = ukMapArea(dir + "map3.png", dir + "a3.png");
  EXPECT_EQ(kvtest::differingPixels(a2, a3, 2), 0);
  const std::string geo = dir + "work/uk.geo";
  EXPECT_EQ(ukLayerKey(geo, "Ordnance Survey ZoomStack", "library"), "Ordnance Survey ZoomStack");
  EXPECT_EQ(ukLayerKey(geo, "Ordnance Survey ZoomStack", "with text"), "no");

  // Without a window: the same project at a point at 1:25,000, saved with
  // its world file.
  KV_NEED_TOOL("gdalinfo");
  const std::string png = dir + "work/head.png";
  ASSERT_TRUE(kvtest::writeFile(dir + "work/head.script",
                                "command=load project\nfilename=" + geo +
                                    "\ncommand=goto\nx=401000\ny=500500\nscale=25000\n"
                                    "command=save screen\nfilename=" +
                                    png + "\nwidth=400\nheight=300\n"));
  const kvprog::HeadlessResult h = kvprog::runHeadless(dir, dir + "work/head.script");
  ASSERT_EQ(h.exitCode, 0) << h.out;
  const kvtest::ToolResult info = kvtest::runTool({"gdalinfo", png});
  double ox = 0, oy = 0, px = 0, py = 0;
  const size_t o = info.out.find("Origin = (");
  const size_t s = info.out.find("Pixel Size = (");
  ASSERT_NE(o, std::string::npos) << info.out;
  ASSERT_NE(s, std::string::npos) << info.out;
  std::sscanf(info.out.c_str() + o, "Origin = (%lf,%lf)", &ox, &oy);
  std::sscanf(info.out.c_str() + s, "Pixel Size = (%lf,%lf)", &px, &py);
  // The headless view is 1920 pixels wide at 96 dpi; 400 of them across it.
  const double mp = 25000 / (96 / 25.4 * 400 / 1920 * 1000);
  EXPECT_NEAR(px, mp, 1e-6);
  EXPECT_NEAR(py, -mp, 1e-6);
  EXPECT_NEAR(ox, 401000 - 200 * mp, 1e-6);
  EXPECT_NEAR(oy, 500500 + 150 * mp, 1e-6);
  EXPECT_TRUE(kvtest::matchesReference(png, "tests/app/ref/uk_head_25000.png", 0, 0));

  // The project opened and saved over itself, twice: the second file is the
  // first byte for byte, and the first is the window's with only the key
  // naming the project's file added (a new project has no name until saved).
  const std::string byWindow = kvtest::readFile(geo);
  ASSERT_TRUE(kvtest::writeFile(dir + "work/again.script", "command=load project\nfilename=" + geo +
                                                               "\ncommand=save project\n"));
  std::string saved[2];
  for (std::string& text : saved) {
    const kvprog::HeadlessResult a = kvprog::runHeadless(dir, dir + "work/again.script");
    ASSERT_EQ(a.exitCode, 0) << a.out;
    text = kvtest::readFile(geo);
  }
  EXPECT_EQ(saved[1], saved[0]);
  std::string named = saved[0];
  const std::string key = "filename=" + geo + "\r\n";
  const size_t at = named.find(key);
  ASSERT_NE(at, std::string::npos) << named;
  EXPECT_EQ(named.erase(at, key.size()), byWindow);
}

TEST(ProgramUk, WithoutTheUkFeaturesTheLibraryRowIsAbsent) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  const std::string dir = kvtest::freshDir("programuk-off");
  const std::string steps = ukSessionSetup("", false) + R"SH(
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8
start
waitfor menuup
click 100 415
# The section open: its first row's text, then a grab once two agree.
waitfor '[ "$(darkin 100 84 175 12)" -gt 20 ]'
shot "$D/s1.png"
waitfor "sleep 0.2; shot '$D/section.png'; [ \"\$(convert '$D/s1.png' rgb:- | md5sum)\" = \"\$(convert '$D/section.png' rgb:- | md5sum)\" ] || { cp '$D/section.png' '$D/s1.png'; false; }"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  // Rows 1 and 2 carry text; where row 3 would be, the Styles section's dark
  // red title band follows at once.
  EXPECT_GT(ukInk(dir + "section.png", 100, 84, 175, 12), 20);
  EXPECT_GT(ukInk(dir + "section.png", 100, 102, 175, 12), 20);
  int red = 0, green = 255, blue = 255;
  std::sscanf(ukPixel(dir + "section.png", 150, 128).c_str(), "%d %d %d", &red, &green, &blue);
  EXPECT_GT(red, 100);
  EXPECT_LT(green, 60);
}

// A C locale states no country: the program takes its home market, so with
// "is uk" off the add-layer menu's third row is "Add a UK basemap library
// layer" and the Resources tab's twelfth section is the UK basemap library.
TEST(ProgramUk, ACLocaleShowsTheLibraryRowAndTheResourcesSection) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("tesseract");
  const std::string dir = kvtest::freshDir("programuk-c");
  const std::string steps = ukSessionSetup("", false) + R"SH(
export LANG=C.UTF-8
unset LC_ALL LC_ADDRESS LC_CTYPE
step start
start
waitfor menuup
step the Passive layers section
click 100 415
waitfor '[ "$(darkin 100 120 175 12)" -gt 20 ] && sidestill'
ocrline 95 117 200 18 > "$D/row3.txt"
step the Resources tab
click 405 13
waitfor '[ "$(pixel_at 150 25)" = "238 232 236" ] && sidestill'
echo "band 11 $(pixel_at 150 229)" > "$D/band11.txt"
ocrline 5 230 280 16 > "$D/band11-text.txt"
quit
)SH";
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, steps);
  ASSERT_TRUE(r.ok) << r.report;
  const std::string row = kvtest::readFile(dir + "row3.txt");
  EXPECT_NE(row.find("UK basemap"), std::string::npos) << row;
  // The section's band in the page's colour, with its caption.
  EXPECT_EQ(kvtest::readFile(dir + "band11.txt"), "band 11 80 20 62\n");
  const std::string band = kvtest::readFile(dir + "band11-text.txt");
  EXPECT_NE(band.find("UK BASEMAP LIBRARY"), std::string::npos) << band; // captions in capitals
}
