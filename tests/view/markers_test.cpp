// Markers: numbering, the comma-separated and drawing files they are kept
// in, judged by GDAL's CSV driver and Python's csv module.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"
#include "view/r_markers.h"

using namespace korvane;

namespace {

// The pale default colour: red 222, green 233, blue 247.
const std::string kPale = std::to_string(222 + 233 * 256 + 247 * 65536);

// ASCII and Latin-1 text as UTF-16LE with its byte-order mark.
std::string utf16le(const std::string& utf8) {
  std::string out = "\xFF\xFE";
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0xC0 && i + 1 < utf8.size())
      c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    out.push_back(char(c & 0xFF));
    out.push_back(char(c >> 8));
  }
  return out;
}

std::string captionOf(Tmarkers& m, int32_t i) {
  return m.getitem(i)->caption();
}

} // namespace

TEST(Markers, CaptionsNumberByIndexAndPendingNameIsUsedOnce) {
  Tmarkers m;
  EXPECT_EQ(m.hit(0, 0), -1) << "no markers";
  m.add(1, 1);
  m.add(2, 2);
  EXPECT_EQ(captionOf(m, 0), "1");
  EXPECT_EQ(captionOf(m, 1), "2");
  m.delete_(0);
  EXPECT_EQ(captionOf(m, m.add(3, 3)), "2") << "numbered by its index";
  m.pendingName = "Well";
  EXPECT_EQ(captionOf(m, m.add(4, 4)), "Well");
  EXPECT_TRUE(m.pendingName.empty());
  EXPECT_EQ(captionOf(m, m.add(5, 5)), "4");
  EXPECT_EQ(m.value(0, 0), "0");
  EXPECT_EQ(m.value(0, 1), kPale);
  EXPECT_EQ(m.value(0, 2), "2") << "metres, the default marker unit";
  EXPECT_EQ(m.getitem(0)->hJustify(), 6);
  m.visible = false;
  m.clear();
  EXPECT_EQ(m.count(), 0);
  EXPECT_TRUE(m.visible);
}

TEST(Markers, CsvLineIsQuotedAndReadsBackWithCommasAndQuotes) {
  const std::string dir = kvtest::freshDir("markers");
  Tmarkers m;
  m.add(1.5, 2, "A");
  m.add(-10.25, 300000, "Gate, \"north\" side");
  m.add(7, 8, "two\nlines");
  ASSERT_TRUE(m.saveAs(dir + "m.csv"));
  const std::string text = kvtest::readFile(dir + "m.csv");
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "id,x,y,radius,colour,units\r\n");
  EXPECT_NE(text.find("\"A\",1.50,2.00,0," + kPale + ",2\r\n"), std::string::npos) << text;

  Tmarkers back;
  back.load(dir + "m.csv");
  ASSERT_EQ(back.count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(captionOf(back, i), captionOf(m, i));
    EXPECT_DOUBLE_EQ(back.getitem(i)->xy[0][0].x, m.getitem(i)->xy[0][0].x);
    EXPECT_DOUBLE_EQ(back.getitem(i)->xy[0][0].y, m.getitem(i)->xy[0][0].y);
    EXPECT_EQ(back.value(i, 1), kPale);
  }

  if (kvtest::haveTool("python3")) {
    const auto r =
        kvtest::runTool({"python3", "-c",
                         "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                         "print(len(rows));print(repr(rows[2][0]));print(rows[2][1],rows[2][2])",
                         dir + "m.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "4\n'Gate, \"north\" side'\n-10.25 300000.00\n");
  }
  if (kvtest::haveTool("ogrinfo")) {
    const auto r = kvtest::runTool({"ogrinfo", "-ro", "-al", "-q", "-oo", "X_POSSIBLE_NAMES=x",
                                    "-oo", "Y_POSSIBLE_NAMES=y", dir + "m.csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::pair<double, double>> pts;
    for (size_t at = r.out.find("POINT ("); at != std::string::npos;
         at = r.out.find("POINT (", at + 1)) {
      double x = 0, y = 0;
      ASSERT_EQ(std::sscanf(r.out.c_str() + at, "POINT (%lf %lf)", &x, &y), 2);
      pts.emplace_back(x, y);
    }
    const std::vector<std::pair<double, double>> want = {{1.5, 2}, {-10.25, 300000}, {7, 8}};
    EXPECT_EQ(pts, want) << r.out;
    EXPECT_NE(r.out.find("Gate, \"north\" side"), std::string::npos) << r.out;
  }
}

// Values holding a comma, a double quote, a line break or blanks at an end
// are quoted like captions, so each reads back as its own field, and saving
// what was read gives the same file.
TEST(Markers, CsvValuesThatNeedQuotesReadBack) {
  const std::string dir = kvtest::freshDir("markers-values");
  // The last line's values are all quotes, or in quotes, as a value holding a
  // comma is stored.
  const char* values[][3] = {{"1,5", "2", "m"},
                             {"0", "16\"Mill,\"", " km "},
                             {"line\nbreak", "", "x"},
                             {"\"\"\"\"", "\"7\"", "\"a, b\""}};
  Tmarkers m;
  for (int32_t i = 0; i < 4; ++i) {
    m.add(i, i, "M" + std::to_string(i));
    for (int32_t c = 0; c < 3; ++c) m.getitem(i)->setcol(c, values[i][c]);
  }
  ASSERT_TRUE(m.saveAs(dir + "m.csv"));
  EXPECT_NE(kvtest::readFile(dir + "m.csv").find("\"M0\",0.00,0.00,\"1,5\",2,m\r\n"),
            std::string::npos);
  Tmarkers back;
  back.load(dir + "m.csv");
  ASSERT_EQ(back.count(), 4);
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t c = 0; c < 3; ++c) {
      SCOPED_TRACE(std::to_string(i) + "/" + std::to_string(c));
      EXPECT_EQ(back.value(i, c), m.value(i, c));
      if (i == 3) {
        EXPECT_EQ(back.value(i, c), values[i][c]);
      }
    }
  ASSERT_TRUE(back.saveAs(dir + "again.csv"));
  EXPECT_EQ(kvtest::readFile(dir + "again.csv"), kvtest::readFile(dir + "m.csv"));
}

TEST(Markers, CsvLoadingTable) {
  struct Case {
    const char* id;
    std::string text;
    std::vector<std::string> captions; // empty: the markers are left as they were
    std::vector<double> xs;
  };
  const std::vector<Case> cases = {
      {"name, x, y in any case",
       "Name,X,Y\nOak,1,2\n\"Ash, old\",3,4\n",
       {"Oak", "Ash, old"},
       {1, 3}},
      {"byte-order mark, blanks trimmed",
       "\xEF\xBB\xBFid , x , y\r\n Elm , 5 , 6\r\n",
       {"Elm"},
       {5}},
      {"UTF-16 byte-order mark", utf16le("name,x,y\nK\u00e9ll,7,8\n"), {"K\u00e9ll"}, {7}},
      {"empty name numbers", "name,x,y\n,1,1\n,2,2\n", {"1", "2"}, {1, 2}},
      {"no y column", "name,x,z\nOak,1,2\n", {}, {}},
      {"no data lines", "name,x,y\n", {}, {}},
      {"line short of y is skipped", "name,x,y\nOak,1,2\nAsh,9\nElm,5,6\n", {"Oak", "Elm"}, {1, 5}},
      {"x not a number reads 0", "name,x,y\nOak,abc,2\n", {"Oak"}, {0}},
  };
  const std::string dir = kvtest::freshDir("markersload");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(kvtest::writeFile(dir + "in.csv", c.text));
    Tmarkers m;
    m.add(100, 100, "kept");
    m.load(dir + "in.csv");
    if (c.captions.empty()) {
      ASSERT_EQ(m.count(), 1);
      EXPECT_EQ(captionOf(m, 0), "kept");
      continue;
    }
    ASSERT_EQ(m.count(), int32_t(c.captions.size()));
    for (int32_t i = 0; i < m.count(); ++i) {
      EXPECT_EQ(captionOf(m, i), c.captions[i]);
      EXPECT_DOUBLE_EQ(m.getitem(i)->xy[0][0].x, c.xs[i]);
      EXPECT_EQ(m.value(i, 0), "0");
      EXPECT_EQ(m.value(i, 1), kPale);
      EXPECT_EQ(m.value(i, 2), "2");
    }
  }
}

TEST(Markers, CsvColumnsOverwriteTheDefaults) {
  const std::string dir = kvtest::freshDir("markerscols");
  ASSERT_TRUE(
      kvtest::writeFile(dir + "in.loc", "id,x,y,radius,colour,units\n\"P\",1,2,250,255,1\n"));
  Tmarkers m;
  m.load(dir + "in.loc");
  ASSERT_EQ(m.count(), 1);
  EXPECT_EQ(m.value(0, 0), "250");
  EXPECT_EQ(m.value(0, 1), "255");
  EXPECT_EQ(m.value(0, 2), "1");
  // Other file types are neither written nor read, and a save says it wrote nothing.
  EXPECT_FALSE(m.saveAs(dir + "m.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "m.txt"));
}

TEST(Markers, DrawingFileRoundTrip) {
  const std::string dir = kvtest::freshDir("markersdra");
  Tmarkers m;
  m.add(10, 20, "Oak");
  m.add(30, 40, "Ash, \"old\"");
  m.getitem(1)->setcol(0, "2.5");
  ASSERT_TRUE(m.saveAs(dir + "m.dra"));
  Tmarkers back;
  back.add(1, 1, "gone");
  back.load(dir + "m.dra");
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(captionOf(back, 1), "Ash, \"old\"");
  EXPECT_DOUBLE_EQ(back.getitem(1)->xy[0][0].x, 30);
  EXPECT_DOUBLE_EQ(back.getitem(1)->xy[0][0].y, 40);
  EXPECT_EQ(back.value(1, 0), "2.5");
  EXPECT_EQ(back.value(0, 1), kPale);
  // A value holding a comma or quotes, saved and read back twice over, stays
  // itself and the files stay alike (each round quoted it once more).
  back.getitem(0)->setcol(2, "\"3, north\"");
  ASSERT_TRUE(back.saveAs(dir + "r0.dra"));
  std::string last;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    Tmarkers again;
    again.load(dir + "r" + std::to_string(round - 1) + ".dra");
    ASSERT_EQ(again.count(), 2);
    EXPECT_EQ(again.value(0, 2), "\"3, north\"");
    const std::string file = dir + "r" + std::to_string(round) + ".dra";
    ASSERT_TRUE(again.saveAs(file));
    const std::string bytes = kvtest::readFile(file);
    if (round > 1) {
      EXPECT_EQ(bytes, last);
    }
    last = bytes;
  }
  // A file that cannot be read leaves no markers.
  back.load(dir + "missing.dra");
  EXPECT_EQ(back.count(), 0);
}

namespace {

// A 100 x 100 white view of world 0..500 km square (5 km per pixel, 4 px/mm).
struct MarkerView {
  MarkerView() {
    view.box = TRect{0, 0, 100, 100};
    view.setppmm(4);
    view.setmp(5000);
    view.centrex = 250000;
    view.centrey = 250000;
    bm.Canvas().Brush.Color = clWhite;
    bm.Canvas().FillRect(TRect{0, 0, 100, 100});
    view.setbm(&bm);
    view.canvas = &bm.Canvas();
  }
  // Blue, green, red of a pixel.
  std::vector<int> at(int32_t x, int32_t y) {
    const uint8_t* p = bm.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
  }
  int changed() {
    int n = 0;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x)
        if (at(x, y) != std::vector<int>{255, 255, 255}) ++n;
    return n;
  }
  Tview view;
  Tbitmap bm{100, 100, pf24bit};
};

} // namespace

TEST(Markers, DiscIsTintedByRadiusAndUnitsInsideTheViewOnly) {
  struct Case {
    const char* id;
    std::string radius, units;
    double x, y; // world
    bool tinted; // the pixel 10 right, 5 below the centre is tinted
  };
  const std::vector<Case> cases = {
      {"100 km is 20 px", "100", "1", 250000, 250000, true},
      {"100 m is under a pixel", "100", "2", 250000, 250000, false},
      {"radius 0", "0", "1", 250000, 250000, false},
      {"radius not a number", "abc", "1", 250000, 250000, false},
      {"disc partly outside the view", "100", "1", 15000, 250000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    MarkerView v;
    Tmarkers m;
    const int32_t k = m.add(c.x, c.y, "");
    m.getitem(k)->fcaption.clear(); // no flag, no dot: only the disc
    m.getitem(k)->setcol(0, c.radius);
    m.getitem(k)->setcol(2, c.units);
    m.Draw(v.view);
    int32_t px = 0, py = 0;
    v.view.screenXY(c.x, c.y, px, py);
    if (!c.tinted) {
      EXPECT_EQ(v.changed(), 0);
      continue;
    }
    EXPECT_EQ(v.at(px + 10, py + 5), (std::vector<int>{255, 230, 230}));
    EXPECT_EQ(v.at(px + 10, py), (std::vector<int>{255, 204, 204})) << "the cross is darker";
    EXPECT_EQ(v.at(px + 19, py + 19), (std::vector<int>{255, 255, 255})) << "outside the disc";
  }
}

TEST(Markers, FlagAndYellowDotNeedACaptionAndVisibility) {
  MarkerView v;
  Tmarkers m;
  m.add(250000, 250000, "Camp");
  m.visible = false;
  m.Draw(v.view);
  EXPECT_EQ(v.changed(), 0) << "hidden";
  m.visible = true;
  m.Draw(v.view);
  EXPECT_EQ(v.at(51, 51), (std::vector<int>{0, 255, 255})) << "the yellow dot";
  // The flag stands above the point.
  int above = 0;
  for (int32_t y = 0; y < 45; ++y)
    for (int32_t x = 0; x < 100; ++x)
      if (v.at(x, y) != std::vector<int>{255, 255, 255}) ++above;
  EXPECT_GT(above, 0);
}

TEST(Markers, ToLineFollowsTheShorterWayAlongAnObject) {
  // A square polygon 0..100 and a line along y = 200 in the live drawing.
  TgobArray live;
  live.add(o_polyGon, Txyvalues{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  live.add(o_line, Txyvalues{{0, 200}, {50, 200}, {100, 200}});
  Tview view;
  view.box = TRect{0, 0, 100, 100};
  view.setppmm(4);
  view.setmp(0.1); // snap distance 0.3
  struct Case {
    const char* id;
    Txyvalues markers;
    bool asPoly;
    Txyvalues want;
  };
  const std::vector<Case> cases = {
      {"along the ring", {{50, 0}, {100, 50}}, false, {{50, 0}, {100, 0}, {100, 50}}},
      {"along the ring, backwards", {{100, 50}, {50, 0}}, false, {{100, 50}, {100, 0}, {50, 0}}},
      {"round through the ring's start", {{50, 0}, {0, 50}}, false, {{50, 0}, {0, 0}, {0, 50}}},
      {"from the ring's start", {{0, 0}, {0, 50}}, false, {{0, 0}, {0, 50}}},
      {"along the line", {{100, 200}, {20, 200}}, false, {{100, 200}, {50, 200}, {20, 200}}},
      {"free markers", {{300, 300}, {400, 350}}, false, {{300, 300}, {400, 350}}},
      {"ring of free markers",
       {{300, 300}, {400, 350}, {350, 400}},
       true,
       {{300, 300}, {400, 350}, {350, 400}, {300, 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tmarkers m;
    m.live = &live;
    m.fview = &view;
    for (const auto& p : c.markers) m.add(p.x, p.y);
    Txyvalues xy;
    EXPECT_TRUE(m.toLine(xy, c.asPoly));
    ASSERT_EQ(xy.size(), c.want.size());
    for (size_t i = 0; i < xy.size(); ++i) {
      EXPECT_NEAR(xy[i].x, c.want[i].x, 1e-9) << i;
      EXPECT_NEAR(xy[i].y, c.want[i].y, 1e-9) << i;
    }
  }
  Tmarkers few;
  few.add(1, 1);
  few.add(2, 2);
  Txyvalues xy{{9, 9}};
  EXPECT_FALSE(few.toLine(xy, true)) << "a ring needs three markers";
  EXPECT_TRUE(xy.empty());
}
