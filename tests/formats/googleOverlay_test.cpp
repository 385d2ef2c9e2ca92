// The KMZ ground overlay: the archive's entries and KML (xmllint), the box
// against PROJ's cs2cs at the middles of the edges, the opacity colours, the
// desktop entry's Exec line read into an argument list, and the start of a
// fake KMZ program from a folder whose name holds blanks, a quote and $(...).
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "coords/r_LL.h"
#include "formats/r_googleOverlay.h"
#include "foundation/r_base.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// The text between <tag> and </tag>.
std::string googleElement(const std::string& text, const std::string& tag) {
  const size_t b = text.find("<" + tag + ">");
  const size_t e = text.find("</" + tag + ">");
  if (b == std::string::npos || e == std::string::npos) return {};
  return text.substr(b + tag.size() + 2, e - b - tag.size() - 2);
}

// A fake KMZ program registered in the test's XDG folders: a desktop entry
// named "google" whose Exec runs a script writing its arguments, one a line,
// to args.txt beside it.
std::string googleFakeHandler(const std::string& dir) {
  const std::string script = dir + "/fake-earth.sh";
  kvtest::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                dir + "/args.txt\"\n");
  chmod(script.c_str(), 0755);
  const std::string data = std::getenv("XDG_DATA_HOME"), config = std::getenv("XDG_CONFIG_HOME");
  fs::create_directories(data + "/applications");
  fs::create_directories(config);
  kvtest::writeFile(data + "/applications/fakegoogle.desktop",
                    "[Desktop Entry]\nType=Application\nName=Fake Google Earth\nExec=" + script +
                        " %f\nMimeType=application/vnd.google-earth.kmz;\n");
  kvtest::writeFile(
      config + "/mimeapps.list",
      "[Default Applications]\napplication/vnd.google-earth.kmz=fakegoogle.desktop\n");
  return dir + "/args.txt";
}

void googleRemoveHandler() {
  std::error_code ec;
  fs::remove(std::string(std::getenv("XDG_CONFIG_HOME")) + "/mimeapps.list", ec);
  fs::remove(std::string(std::getenv("XDG_DATA_HOME")) + "/applications/fakegoogle.desktop", ec);
}

} // namespace

TEST(GoogleOverlay, KmzEntriesBoxAndTitle) {
  if (!kvtest::haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  const std::string dir = kvtest::freshDir("google-kmz");
  epsgDatabasePath() = KV_EPSG_DB;
  const std::string image = dir + "/google.jpg";
  kvtest::writeFile(image, "not really a picture");
  TgoogleOverlay o;
  o.source = image;
  o.projType = p_UKgrid;
  const double x1 = 529000, y1 = 179000, x2 = 532000, y2 = 181500;
  const std::string kmz = dir + "/Korvane View.kmz";
  ASSERT_TRUE(o.saveOverlay(kmz, "A & B <C>.geo", 45, x1, y1, x2, y2)) << o.err();
  auto list = kvtest::runTool({"unzip", "-Z1", kmz});
  EXPECT_EQ(list.out, "Korvane View.kml\nKorvane View_Google.jpg\n");
  EXPECT_FALSE(fs::exists(dir + "/Korvane View_Google.jpg")); // the copy went into the archive
  auto kml = kvtest::runTool({"unzip", "-p", kmz, "Korvane View.kml"});
  const std::string text = kml.out;
  EXPECT_EQ(googleElement(text, "name"), "A &amp; B &lt;C&gt;.geo");
  EXPECT_EQ(googleElement(text, "color"), "73ffffff");
  EXPECT_EQ(googleElement(text, "href"), "Korvane%20View_Google.jpg");
  if (kvtest::haveTool("xmllint")) {
    kvtest::writeFile(dir + "/overlay.kml", text);
    auto lint = kvtest::runTool({"xmllint", "--noout", dir + "/overlay.kml"});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
  }
  if (kvtest::haveTool("cs2cs")) {
    // lat lon of the middles of the top, bottom, left and right edges
    std::ostringstream in;
    in.precision(12);
    in << (x1 + x2) / 2 << " " << y2 << "\n"
       << (x1 + x2) / 2 << " " << y1 << "\n"
       << x1 << " " << (y1 + y2) / 2 << "\n"
       << x2 << " " << (y1 + y2) / 2 << "\n";
    auto r = kvtest::runTool({"cs2cs", "-f", "%.12f", "EPSG:27700", "EPSG:4326"}, in.str());
    std::istringstream out(r.out);
    double lat[4], lon[4], h;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(out >> lat[i] >> lon[i] >> h) << r.out << r.err;
    // Within 2e-8 degrees (2 mm): the grid to WGS 84 step inverts the datum
    // shift exactly, so that it goes back to the grid, where PROJ negates the
    // shift's parameters.
    EXPECT_NEAR(std::stod(googleElement(text, "north")), lat[0], 2e-8);
    EXPECT_NEAR(std::stod(googleElement(text, "south")), lat[1], 2e-8);
    EXPECT_NEAR(std::stod(googleElement(text, "west")), lon[2], 2e-8);
    EXPECT_NEAR(std::stod(googleElement(text, "east")), lon[3], 2e-8);
  }
  // A box in degrees is written as it stands; the opacities.
  const struct {
    double percent;
    const char* colour;
  } opacities[] = {{45, "73ffffff"}, {100, "ffffffff"}, {0, "00ffffff"}};
  for (const auto& c : opacities) {
    ASSERT_TRUE(o.saveOverlay(dir + "/deg.kml", "t", c.percent, -1.5, 51, -1, 51.25));
    const std::string d = kvtest::readFile(dir + "/deg.kml");
    EXPECT_EQ(googleElement(d, "color"), c.colour);
    EXPECT_EQ(googleElement(d, "west"), "-1.50000000000000");
    EXPECT_EQ(googleElement(d, "north"), "51.25000000000000");
  }
  // A missing image ends with the cause and writes no overlay.
  o.source = dir + "/missing.jpg";
  EXPECT_FALSE(o.saveOverlay(dir + "/none.kmz", "t", 45, x1, y1, x2, y2));
  EXPECT_NE(o.err().find("missing.jpg"), std::string::npos) << o.err();
  EXPECT_FALSE(fs::exists(dir + "/none.kmz"));
  epsgDatabasePath().clear();
}

TEST(GoogleOverlay, ExecLinesBecomeArgumentLists) {
  const struct {
    const char* exec;
    std::vector<std::string> args;
  } cases[] = {
      {"/opt/google/earth %f", {"/opt/google/earth", "F"}},
      {"earth --open=%u --x", {"earth", "--open=F", "--x"}},
      {"\"/opt/my earth/run\" %i %c %F", {"/opt/my earth/run", "F"}},
      {"earth", {"earth", "F"}},
      {"earth \"a\\\\\"b\" 100%%",
       {"earth", "a\"b", "100%", "F"}}, // \\" in the file is \" in the value
      {"earth \"unterminated", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(desktopExecArgs(c.exec, "F"), c.args) << c.exec;
}

TEST(GoogleOverlay, LaunchGivesTheHandlerThePathAsItsOneArgument) {
  if (!kvtest::haveTool("xdg-mime")) GTEST_SKIP() << "xdg-mime is not installed";
  const std::string dir = kvtest::freshDir("google-launch");
  const std::string argsFile = googleFakeHandler(dir);
  const std::string weird = dir + "/tmp with blanks \"quoted\" $(touch " + dir + "/pwned)/";
  fs::create_directories(weird);
  const std::string held = os.tempdir();
  os.setTempDir(weird);
  kvtest::writeFile(weird + "google.jpg", "picture");
  {
    TgoogleOverlay o;
    ASSERT_TRUE(o.fpresent);
    o.source = weird + "google.jpg";
    ASSERT_TRUE(o.launch("t", -1.5, 51, -1, 51.25)) << o.err();
    EXPECT_EQ(o.lastKmz, weird + "Korvane View.kmz");
  }
  // The handler runs on its own; its one argument arrives in its file.
  for (int i = 0; i < 400 && kvtest::readFile(argsFile).empty(); ++i) usleep(25000);
  EXPECT_EQ(kvtest::readFile(argsFile), weird + "Korvane View.kmz\n");
  EXPECT_FALSE(fs::exists(dir + "/pwned")) << "the path ran as a command";
  // Without a handler: false with a message, and nothing written.
  googleRemoveHandler();
  {
    TgoogleOverlay o;
    EXPECT_FALSE(o.fpresent);
    o.source = weird + "google.jpg";
    fs::remove(weird + "Korvane View.kmz");
    EXPECT_FALSE(o.launch("t", -1.5, 51, -1, 51.25));
    EXPECT_NE(o.err().find("KMZ"), std::string::npos) << o.err();
    EXPECT_FALSE(fs::exists(weird + "Korvane View.kmz"));
  }
  // Back to the folder the tests had; none: a fresh one (an empty name would
  // put the folder's log beside the test).
  os.setTempDir(held.empty() ? kvtest::freshDir("google-after") + "/" : held);
}
