// Project packing: the zip (judged by unzip -t and zipinfo) holds the project
// file and a copy of every file its layers, page boxes and shortcuts name,
// with the references rewritten below the project; entries leaving their
// layer's folder are refused, missing files reported, and the working folder
// is private and removed afterwards.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_ini.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "project/r_zipProject.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A stand-in project: saveAs writes `text` with its companion.
struct FakeProject : TpackableProject {
  bool saveAs(const std::string& filename) override {
    savedAs = filename;
    original = filename;
    if (!kvtest::writeFile(filename, text)) return false;
    const std::string stem = filename.substr(0, filename.size() - 4);
    return !withLive || kvtest::writeFile(stem + ".livelayer", "live");
  }
  std::string originalFileName() override { return original; }
  void setOriginalFileName(const std::string& name) override { original = name; }
  std::string err() override { return ""; }
  Tlayers* layerStack() override { return stack; }
  bool pageHasBoxes() override { return boxes; }
  TStrings shortcutLines() override { return shortcuts; }

  std::string text, savedAs, original = "/home/u/parish.geo";
  Tlayers* stack = nullptr;
  bool boxes = false, withLive = false;
  TStrings shortcuts;
};

std::string drawingFile(const std::string& path) {
  TgobArray g;
  g.add(o_point, Txyvalues{{100, 200}});
  EXPECT_TRUE(SaveDraFile(g, path));
  return path;
}

std::vector<std::string> zipNames(const std::string& zip) {
  const auto r = kvtest::runTool({"zipinfo", "-1", zip});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> leftovers() {
  std::vector<std::string> found;
  std::error_code ec;
  const std::string tmp = fs::temp_directory_path(ec).string();
  for (const auto& e : fs::directory_iterator(tmp, ec))
    if (e.path().filename().string().rfind("zip-", 0) == 0) found.push_back(e.path().string());
  return found;
}

TEST(ZipProject, PacksLayersPagesAndShortcuts) {
  KV_NEED_TOOL("unzip");
  KV_NEED_TOOL("zipinfo");
  const std::string src = kvtest::freshDir("zipsrc");
  const std::string d1 = src + "layer one/", d2 = src + "roads/", other = src + "other/";
  fs::create_directories(d1);
  fs::create_directories(d2);
  fs::create_directories(other);
  drawingFile(d1 + "a.dra");
  drawingFile(src + "outside.dra");  // what "../outside.dra" names
  drawingFile(other + "secret.dra"); // what the absolute entry names
  for (const char* ext : {"shp", "dbf", "shx"})
    ASSERT_TRUE(kvtest::writeFile(d2 + "roads." + ext, std::string("x") + ext));
  ASSERT_TRUE(kvtest::writeFile(src + "logo.png", "png"));
  ASSERT_TRUE(kvtest::writeFile(src + "run.txt", "script"));
  ASSERT_TRUE(kvtest::writeFile(src + "view.txt", "view"));

  Tlayers stack;
  ASSERT_GE(stack.add(d1 + "a.dra"), 0);
  const int32_t roads = stack.add();
  stack.getLayer(roads)->clickChoice = std::make_unique<TclickChoice>();

  FakeProject p;
  p.original = src + "parish.geo";
  p.stack = &stack;
  p.boxes = true;
  p.withLive = true;
  p.text = "[project]\nversion=5\n\n"
           "[Map-layer 1]\nfile type=dra\ndirectory=" +
           d1 +
           "\nfiles=4\n"
           "file 1=a.dra\nfile 2=..\\outside.dra\nfile 3=" +
           other +
           "secret.dra\n"
           "file 4=missing.dra\nclick option=command\n\n"
           "[Map-layer 2]\nfile type=shp\ndirectory=" +
           d2 +
           "\nfiles=1\nfile 1=roads.shp\n"
           "click option=command\n\n"
           "[furniture-1]\nfilename=" +
           src +
           "logo.png\n\n"
           "[furniture-2]\nfilename=" +
           src + "gone.png\n\n";
  p.shortcuts = {"run=script," + src + "run.txt", "other=open," + src + "x.geo",
                 "look=view," + src + "view.txt"};

  const std::string out = kvtest::freshDir("zipout");
  TzipProject z;
  z.project = &p;
  EXPECT_FALSE(z.saveas(out + "Parish map.zip")) << "refused and missing files are reported";
  ASSERT_EQ(z.skipped.size(), 3u) << z.err();
  EXPECT_NE(z.skipped[0].find("../outside.dra: outside the layer's folder"), std::string::npos)
      << z.skipped[0];
  EXPECT_NE(z.skipped[1].find("secret.dra: outside the layer's folder"), std::string::npos);
  EXPECT_NE(z.skipped[2].find("missing.dra: missing"), std::string::npos);
  EXPECT_NE(z.err().find("outside.dra"), std::string::npos) << z.err();
  EXPECT_EQ(p.original, src + "parish.geo") << "the project's own file name is kept";
  EXPECT_TRUE(leftovers().empty()) << "the working folder is removed";

  const std::string zip = out + "Parish map.zip";
  const auto t = kvtest::runTool({"unzip", "-t", zip});
  EXPECT_EQ(t.exitCode, 0) << t.out << t.err;
  const std::vector<std::string> expected = {
      "Parish map files/Map-layer 1/a.dra",
      "Parish map files/Map-layer 2/roads.dbf",
      "Parish map files/Map-layer 2/roads.shp",
      "Parish map files/Map-layer 2/roads.shx",
      "Parish map files/furniture-1/logo.png",
      "Parish map files/shortcut 0/run.txt",
      "Parish map files/shortcut 2/view.txt",
      "Parish map.geo",
      "Parish map.livelayer",
  };
  EXPECT_EQ(zipNames(zip), expected);

  // Unzipped elsewhere, every reference leads to its copy and the layer opens.
  const std::string there = kvtest::freshDir("unzipped");
  const auto u = kvtest::runTool({"unzip", "-q", zip, "-d", there});
  ASSERT_EQ(u.exitCode, 0) << u.err;
  TZQini ini(there + "Parish map.geo", true);
  const std::string dir1 = ini.readFilename("Map-layer 1", "directory", "");
  EXPECT_EQ(dir1, there + "Parish map files/Map-layer 1/");
  Tlayer opened;
  EXPECT_GE(opened.add(dir1 + ini.readString("Map-layer 1", "file 1", "")), 0);
  EXPECT_EQ(opened.count(), 1);
  EXPECT_TRUE(fs::exists(ini.readFilename("Map-layer 2", "directory", "") + "roads.shp"));
  EXPECT_EQ(ini.readString("Map-layer 1", "click option", ""), "attributes");
  EXPECT_EQ(ini.readString("Map-layer 2", "click option", ""), "attributes");
  EXPECT_EQ(ini.readString("furniture-1", "filename", ""),
            "<root>Parish map files/furniture-1/logo.png");
  EXPECT_EQ(ini.readString("furniture-2", "filename", ""), src + "gone.png");
  EXPECT_EQ(ini.readString("shortcuts", "run", ""),
            "script,<root>Parish map files/shortcut 0/run.txt");
  EXPECT_EQ(ini.readString("shortcuts", "look", ""),
            "view,<root>Parish map files/shortcut 2/view.txt");
  EXPECT_FALSE(ini.valueExists("shortcuts", "other")) << "open shortcuts are left to the project";
  EXPECT_FALSE(fs::exists(there + "outside.dra"));
  EXPECT_FALSE(fs::exists(there + "Parish map files/outside.dra"));
}

TEST(ZipProject, EmptyProjectAndRepack) {
  KV_NEED_TOOL("zipinfo");
  const std::string out = kvtest::freshDir("zipempty");
  const std::string src = kvtest::freshDir("zipempty-src");
  drawingFile(src + "a.dra");
  Tlayers stack;
  ASSERT_GE(stack.add(src + "a.dra"), 0);
  FakeProject p;
  p.original = src + "P.geo";
  p.stack = &stack;
  ASSERT_TRUE(kvtest::writeFile(src + "places.gpkg", "gpkg"));
  p.text = "[Map-layer 1]\nfile type=dra\ndirectory=" + src +
           "\nfiles=2\nfile 1=a.dra\nfile 2=places.gpkg|towns\n\n";
  TzipProject z;
  EXPECT_FALSE(z.saveas(out + "P.zip")) << "no project set";
  EXPECT_FALSE(fs::exists(out + "P.zip"));
  z.project = &p;
  ASSERT_TRUE(z.saveas(out + "P.zip")) << z.err();
  // A GeoPackage entry ("file|table") is packed as its file.
  const std::vector<std::string> first = {"P files/Map-layer 1/a.dra",
                                          "P files/Map-layer 1/places.gpkg", "P.geo"};
  EXPECT_EQ(zipNames(out + "P.zip"), first);

  // Packed again under the same name without layers: nothing of the first
  // packing comes along, and the zip is replaced.
  FakeProject bare;
  bare.text = "[project]\nversion=5\n\n";
  z.project = &bare;
  ASSERT_TRUE(z.saveas(out + "P.zip")) << z.err();
  EXPECT_EQ(zipNames(out + "P.zip"), std::vector<std::string>{"P.geo"});
  EXPECT_TRUE(leftovers().empty());
}

} // namespace
