// The headless road, run on the program itself without a display: a script
// loads a project, adds a GeoTIFF, goes to a point at 1:5000 and saves PNG,
// TIFF and JPEG images that gdalinfo and ImageMagick judge against
// gdal_translate; the run writes nothing but its outputs; a failing block
// ends it with a non-zero status naming its line; the arguments are checked.
#include "app/r_headless.h"

#include <filesystem>
#include <set>

#include <regex>

#include <gtest/gtest.h>

#include "app/r_imageSave.h"
#include "foundation/r_ini.h"
#include "graphics/r_view.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

std::set<std::string> filesBelow(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec))
    out.insert(fs::relative(it->path(), dir).string());
  return out;
}

// Runs the program on a script with DISPLAY unset and its home, XDG folders
// and TMPDIR in `home` (made empty).
kvtest::ToolResult runScript(const std::string& script, const std::string& home,
                             const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"env",
                                   "-u",
                                   "DISPLAY",
                                   "HOME=" + home,
                                   "XDG_CONFIG_HOME=" + home + ".config",
                                   "XDG_DATA_HOME=" + home + ".local/share",
                                   "XDG_STATE_HOME=" + home + ".local/state",
                                   "XDG_CACHE_HOME=" + home + ".cache",
                                   "TMPDIR=" + home,
                                   KORVANE5_EXE,
                                   "--script",
                                   script};
  args.insert(args.end(), extra.begin(), extra.end());
  return kvtest::runTool(args);
}

bool headlessGdalPair(const std::string& report, const std::string& label, double& a, double& b) {
  const size_t p = report.find(label + " = (");
  if (p == std::string::npos) return false;
  return std::sscanf(report.c_str() + p + label.size() + 4, "%lf,%lf", &a, &b) == 2;
}

TEST(Headless, ScriptSavesCalibratedImages) {
  KV_NEED_TOOL("gdal_translate");
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("headless");
  // A 1000 x 800 image of 40-pixel colour blocks, 4 m a pixel on the British National Grid.
  std::string ppm = "P6 1000 800 255\n";
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 1000; ++x) {
      const int bx = x / 40, by = y / 40;
      ppm += char((bx * 37) % 256);
      ppm += char((by * 53) % 256);
      ppm += char(((bx + by) * 29) % 256);
    }
  ASSERT_TRUE(kvtest::writeFile(dir + "src.ppm", ppm));
  ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-of", "GTiff", "-co", "TILED=YES", "-a_srs",
                             "EPSG:27700", "-a_ullr", "398000", "302000", "402000", "298800",
                             dir + "src.ppm", dir + "src.tif"})
                .exitCode,
            0);
  {
    Tview view;
    view.box = TRect{0, 0, 100, 100};
    view.setppmm(4);
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    project = std::make_unique<Tproject>(&view, nullptr);
    ASSERT_TRUE(project->saveAs(dir + "map.geo")) << project->err();
    project.reset();
  }
  std::string script = "// the road without a window\n"
                       "command=load project\nfilename=" +
                       dir +
                       "map.geo\n"
                       "command=add layer\nfilename=" +
                       dir +
                       "src.tif\n"
                       "Command=goto\nx=400000\ny=300400\nscale=5000\n";
  for (const char* ext : {"png", "tif", "jpg"})
    script += std::string("command=save screen\nfilename=") + dir + "out/map." + ext +
              "\nwidth=800\nheight=600\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "run.script", script));
  fs::create_directories(dir + "out");
  const std::string home = kvtest::freshDir("home");
  const kvtest::ToolResult r = runScript(dir + "run.script", home);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Only what the commands named, and nothing left in the home or temporary folders.
  EXPECT_EQ(filesBelow(dir + "out"),
            (std::set<std::string>{"map.png", "map.pgw", "map.tif", "map.tfw", "map.jpg", "map.jgw",
                                   "map.prj"}));
  EXPECT_TRUE(filesBelow(home).empty());
  EXPECT_EQ(kvtest::readFile(dir + "out/map.prj"), ukPrj);

  // The view: 1920 pixels wide at 96 dpi; 800 pixels across it at 1:5000.
  const double mp = 5000 / (96 / 25.4 * 800 / 1920 * 1000);
  const double left = 400000 - 400 * mp, top = 300400 + 300 * mp;
  for (const char* ext : {"png", "tif", "jpg"}) {
    SCOPED_TRACE(ext);
    const kvtest::ToolResult info = kvtest::runTool({"gdalinfo", dir + "out/map." + ext});
    double ox = 0, oy = 0, px = 0, py = 0;
    ASSERT_TRUE(headlessGdalPair(info.out, "Origin", ox, oy)) << info.out;
    ASSERT_TRUE(headlessGdalPair(info.out, "Pixel Size", px, py));
    EXPECT_NEAR(ox, left, 1e-6);
    EXPECT_NEAR(oy, top, 1e-6);
    EXPECT_NEAR(px, mp, 1e-6);
    EXPECT_NEAR(py, -mp, 1e-6);
    EXPECT_NE(info.out.find("Size is 800, 600"), std::string::npos);
    if (std::string(ext) == "tif") {
      EXPECT_NE(info.out.find("ID[\"EPSG\",27700]"), std::string::npos) << info.out;
    }
  }
  if (!kvtest::haveTool("compare")) GTEST_SKIP() << "ImageMagick compare is not installed";
  char win[4][32];
  std::snprintf(win[0], 32, "%.6f", left);
  std::snprintf(win[1], 32, "%.6f", top);
  std::snprintf(win[2], 32, "%.6f", left + 800 * mp);
  std::snprintf(win[3], 32, "%.6f", top - 600 * mp);
  ASSERT_EQ(kvtest::runTool({"gdal_translate", "-q", "-r", "bilinear", "-of", "PNG", "-projwin",
                             win[0], win[1], win[2], win[3], "-outsize", "800", "600",
                             dir + "src.tif", dir + "ref.png"})
                .exitCode,
            0);
  struct {
    const char* file;
    double limit; // normalised RMSE
  } judged[] = {{"map.png", 0.01}, {"map.tif", 0.01}, {"map.jpg", 0.05}};
  for (const auto& j : judged) {
    SCOPED_TRACE(j.file);
    const kvtest::ToolResult c = kvtest::runTool(
        {"compare", "-metric", "RMSE", dir + "out/" + j.file, dir + "ref.png", "null:"});
    const size_t open = c.err.find('(');
    ASSERT_NE(open, std::string::npos) << c.err;
    EXPECT_LT(std::stod(c.err.substr(open + 1)), j.limit) << c.err;
  }
}

TEST(Headless, FailingLineEndsTheRun) {
  const std::string dir = kvtest::freshDir("failing");
  struct Case {
    const char* id;
    std::string script;
    int line;
    std::string error;
  } cases[] = {
      {"fail-1.1 unknown command", "// note\ncommand=goto\nx=1\ny=2\n\ncommand=fly away\n", 6,
       "unknown command \"fly away\""},
      {"fail-1.2 missing parameter", "command=goto\nname=\ncommand=redraw\n", 1,
       "the parameters of \"goto\" are missing or invalid"},
      {"fail-1.3 image too large",
       "command=save screen\nfilename=" + dir + "big.png\nwidth=30000\nheight=30000\n", 1,
       "the image of 30000 x 30000 pixels is too large for memory"},
      // the writer's cause, without the program's module and class names
      {"fail-1.4 a folder of the drawing's name",
       "command=save live layer\nfilename=" + dir + "taken.dra\n", 1,
       "cannot write " + dir + "taken.dra: a folder has that name"},
  };
  fs::create_directory(dir + "taken.dra");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + "s.script", c.script));
    const kvtest::ToolResult r = runScript(dir + "s.script", kvtest::freshDir("home"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("s.script:" + std::to_string(c.line) + ": " + c.error), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::regex_search(r.err, std::regex("r_[A-Za-z_]+\\.T"))) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir + "big.png"));
  EXPECT_EQ(runScript(dir + "absent.script", kvtest::freshDir("home")).exitCode, 2);
}

// A script's "save live layer" writes every type the Vector section's export
// writes, each read by GDAL; a type nothing writes, and a layer of a file the
// stack cannot draw, end the run with a non-zero status and the cause.
TEST(Headless, SaveLiveLayerWritesEveryExportTypeOrFails) {
  KV_NEED_TOOL("ogrinfo");
  const std::string dir = kvtest::freshDir("savelive");
  const std::string objects =
      "command=add object\nobject type=point\nxy=451000,206000\n"
      "command=add object\nobject type=line\nxy=451000,206000 451100,206050 451200,206000\n"
      "command=add object\nobject type=polygon\nxy=451000,206000 451000,206300 451300,206300 "
      "451300,206000 451000,206000\nhole=451100,206100 451200,206100 451200,206200 "
      "451100,206100\n";
  struct Target {
    const char* name;
    int features; // as ogrinfo counts them
    bool exact;   // that many, else at least that many
  } const targets[] = {{"live.shp", 1, true},        {"live-lines.shp", 1, true},
                       {"live-points.shp", 1, true}, {"live.mif", 3, false},
                       {"live.dxf", 3, false},       {"live.kml", 3, false},
                       {"live.gpx", 2, false},       {"live.gpkg", 3, false}};
  std::string script = objects;
  for (const Target& t : targets)
    if (std::string(t.name).find('-') == std::string::npos) // the shapefile's sets come with it
      script += "command=save live layer\nfilename=" + dir + t.name + "\n";
  ASSERT_TRUE(kvtest::writeFile(dir + "all.script", script));
  const kvtest::ToolResult r = runScript(dir + "all.script", kvtest::freshDir("home"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", dir + t.name});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    int n = 0;
    for (size_t at = info.out.find("OGRFeature("); at != std::string::npos;
         at = info.out.find("OGRFeature(", at + 1))
      ++n;
    if (t.exact)
      EXPECT_EQ(n, t.features) << info.out;
    else
      EXPECT_GE(n, t.features) << info.out;
  }
  // The OSM file names its ways and nodes.
  ASSERT_TRUE(kvtest::writeFile(
      dir + "osm.script", objects + "command=save live layer\nfilename=" + dir + "live.osm\n"));
  ASSERT_EQ(runScript(dir + "osm.script", kvtest::freshDir("home")).exitCode, 0);
  EXPECT_NE(kvtest::readFile(dir + "live.osm").find("<way"), std::string::npos);

  ASSERT_TRUE(kvtest::writeFile(dir + "garbage.shp", std::string(300, 'x')));
  ASSERT_TRUE(kvtest::writeFile(dir + "dem.asc", "ncols 2\nnrows 2\nxllcorner 451000\n"
                                                 "yllcorner 206000\ncellsize 50\n1 2\n3 4\n"));
  struct Case {
    const char* id;
    std::string script;
    int line;
    const char* error;
  } const cases[] = {
      {"no-writer", objects + "command=save live layer\nfilename=" + dir + "live.bmp\n", 11,
       "this type of file cannot be written here"},
      {"not-drawn", "command=add layer\nfilename=" + dir + "dem.asc\n", 1,
       "the layer stack cannot draw files of this type"},
      {"garbage-shp", "command=add layer\nfilename=" + dir + "garbage.shp\n", 1,
       "garbage.shp cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + "s.script", c.script));
    const kvtest::ToolResult f = runScript(dir + "s.script", kvtest::freshDir("home"));
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_NE(f.err.find("s.script:" + std::to_string(c.line) + ": "), std::string::npos) << f.err;
    EXPECT_NE(f.err.find(c.error), std::string::npos) << f.err;
  }
  EXPECT_FALSE(fs::exists(dir + "live.bmp"));
}

// A script saves unasked only into its own folder, its project's and the
// folders --allow-saves-in names; anything else, a hidden file there too, is
// refused with the cause, since no one can be asked.
TEST(Headless, SavesOutsideTheChosenFoldersAreRefused) {
  const std::string dir = kvtest::freshDir("saveplaces");
  for (const char* d : {"work", "elsewhere", "project"}) fs::create_directories(dir + d);
  {
    Tview view;
    view.box = TRect{0, 0, 100, 100};
    settings().writestring("preferences", "start project", "none");
    startUpProject.clear();
    project = std::make_unique<Tproject>(&view, nullptr);
    ASSERT_TRUE(project->saveAs(dir + "project/map.geo")) << project->err();
    project.reset();
  }
  const std::string screen = "command=save screen\nwidth=40\nheight=30\nfilename=";
  struct Case {
    const char* id;
    std::string script;
    std::vector<std::string> extra;
    std::string file;
    bool saved;
  } cases[] = {
      {"place-1.1 script's folder", screen + dir + "work/a.png", {}, dir + "work/a.png", true},
      {"place-1.2 project's folder",
       "command=load project\nfilename=" + dir +
           "project/map.geo\ncommand=save project\nfilename=" + dir + "project/copy.geo\n",
       {},
       dir + "project/copy.geo",
       true},
      {"place-2.1 elsewhere", screen + dir + "elsewhere/b.png", {}, dir + "elsewhere/b.png", false},
      {"place-2.2 a hidden file",
       screen + dir + "work/.hidden.png",
       {},
       dir + "work/.hidden.png",
       false},
      {"place-2.3 project elsewhere",
       "command=save project\nfilename=" + dir + "elsewhere/p.geo\n",
       {},
       dir + "elsewhere/p.geo",
       false},
      {"place-3.1 allowed by the option",
       screen + dir + "elsewhere/c.png",
       {"--allow-saves-in", dir + "elsewhere"},
       dir + "elsewhere/c.png",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + "work/job.script", c.script));
    const kvtest::ToolResult r =
        runScript(dir + "work/job.script", kvtest::freshDir("home"), c.extra);
    EXPECT_EQ(fs::exists(c.file), c.saved);
    if (c.saved) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
    } else {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find("the script may not save \"" + c.file +
                           "\": it is outside the project's folder and the script's"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("--allow-saves-in FOLDER"), std::string::npos) << r.err;
    }
  }
}

TEST(Headless, SizeSetsTheView) {
  KV_NEED_TOOL("gdalinfo");
  const std::string dir = kvtest::freshDir("size");
  ASSERT_TRUE(
      kvtest::writeFile(dir + "s.script", "command=save screen\nfilename=" + dir + "view.png\n"));
  struct Case {
    const char* id;
    std::vector<std::string> extra;
    const char* size;
  } cases[] = {
      {"size-1.1 default", {}, "Size is 1920, 1080"},
      {"size-1.2 given", {"--size", "640x480"}, "Size is 640, 480"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const kvtest::ToolResult r = runScript(dir + "s.script", kvtest::freshDir("home"), c.extra);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const kvtest::ToolResult info = kvtest::runTool({"gdalinfo", dir + "view.png"});
    EXPECT_NE(info.out.find(c.size), std::string::npos) << info.out;
  }
}

TEST(Headless, Arguments) {
  struct Case {
    const char* id;
    std::vector<std::string> args;
    bool ok;
    int32_t w, h;
  } cases[] = {
      {"args-1.1 default view", {"--script", "a.script"}, true, 1920, 1080},
      {"args-1.2 size", {"--size", "800x600", "--script", "a.script"}, true, 800, 600},
      {"args-1.3 zero side", {"--script", "a.script", "--size", "0x600"}, false, 0, 0},
      {"args-1.4 not a size", {"--script", "a.script", "--size", "800"}, false, 0, 0},
      {"args-1.5 too large", {"--script", "a.script", "--size", "20001x5"}, false, 0, 0},
      {"args-1.6 no script name", {"--script"}, false, 0, 0},
      {"args-1.7 unknown", {"--script", "a.script", "--lock"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TheadlessArgs a;
    std::string error;
    EXPECT_EQ(parseHeadlessArgs(c.args, a, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(a.script, "a.script");
    EXPECT_EQ(a.width, c.w);
    EXPECT_EQ(a.height, c.h);
  }
}

} // namespace
