// Old style files: record numbering, the corrections, the conversion rules
// of lines, symbols, captions and fills, the settings-file and style-set
// forms, the older style words, and files that lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "styles/r_ZQ3.h"
#include "styles/r_styleMan.h"
#include "tests/common/kvtest.h"
#include "tests/styles/zq3_fixtures.h"

using namespace korvane;
using namespace zq3test;

namespace {

class StyleFile : public ::testing::Test {
protected:
  void SetUp() override {
    createOs();
    dir = kvtest::freshDir("stl");
  }
  std::string write(const std::string& name, const Bytes& b) {
    const std::string path = dir + name;
    kvtest::writeFile(path, std::string(b.begin(), b.end()));
    return path;
  }
  // The lines of record 0 converted for one object type.
  TStrings convert(const Bytes& record, int32_t obType) {
    Tstl stl;
    EXPECT_TRUE(stl.setSource(write("one.stl", record)));
    TStrings lines;
    stl.apply(lines, obType, 0);
    return lines;
  }
  static bool has(const TStrings& l, const std::string& s) {
    return std::find(l.begin(), l.end(), s) != l.end();
  }
  static ptrdiff_t at(const TStrings& l, const std::string& s) {
    return std::find(l.begin(), l.end(), s) - l.begin();
  }
  std::string dir;
};

TEST_F(StyleFile, threeRecordsGiveTwelveNumberedStyles) {
  Bytes file;
  for (const char* n : {"alpha", "beta", "gamma"}) {
    const Bytes r = stlRecord(n);
    file.insert(file.end(), r.begin(), r.end());
  }
  Tstl stl;
  ASSERT_TRUE(stl.setSource(write("three.stl", file)));
  EXPECT_EQ(stl.count, 3);
  EXPECT_EQ(stl.size, 180);
  EXPECT_EQ(stl.names(), (TStrings{"alpha", "beta", "gamma"}));
  EXPECT_EQ(stl.getname(3), "");
  const std::string out = dir + "three.styles";
  ASSERT_TRUE(stl.save(out));
  const std::string text = kvtest::readFile(out);
  EXPECT_EQ(text.rfind("[styles]\r\n;0-9999 = polygons\r\n;10000-19999 = lines\r\n"
                       ";20000-29999 = points\r\n;30000-39999 = text\r\n\r\n",
                       0),
            0u);
  std::vector<int> numbers;
  for (size_t p = text.find(".name="); p != std::string::npos; p = text.find(".name=", p + 1)) {
    const size_t start = text.rfind('\n', p) + 1;
    numbers.push_back(std::stoi(text.substr(start, p - start)));
  }
  EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 10000, 10001, 10002, 20000, 20001, 20002, 30000,
                                       30001, 30002}));
  EXPECT_NE(text.find("10001.type=line\r\n"), std::string::npos);
  EXPECT_NE(text.find("30002.text.percent size=57\r\n"), std::string::npos);
  // The older style-set text reads back through the settings reader.
  TZQini ini(out, true);
  EXPECT_EQ(ini.readString("styles", "20001.name", ""), "beta");
  EXPECT_EQ(ini.readString("styles", "20001.type", ""), "point");
}

TEST_F(StyleFile, correctionsAndLongRecordNames) {
  Bytes r = stlRecord("long style name", 200);
  putReal48(r, 41, 35);  // Lwidth
  putReal48(r, 71, 42);  // Csize
  putReal48(r, 60, 900); // Ssize
  r[107] = 10;           // Lpercent
  put32(r, 176, 0);      // BackColour
  put32(r, 67, 0x123456);
  put32(r, 162, 0x123456); // Cback equal to Ccolour
  Tstl stl;
  ASSERT_TRUE(stl.setSource(write("long.stl", r)));
  EXPECT_EQ(stl.getname(0), "long style name"); // from offset 180, not the 13-byte field
  styleRec s;
  ASSERT_TRUE(stl.getStyle(s, 0));
  EXPECT_EQ(s.Lwidth, 20);
  EXPECT_EQ(s.Csize, 20);
  EXPECT_EQ(s.Ssize, 500);
  EXPECT_EQ(s.Lpercent, 50);
  EXPECT_EQ(s.BackColour[0], 255);
  EXPECT_EQ(s.BackColour[2], 255);
  EXPECT_EQ(s.Cback, 0xFFFFFF);
  EXPECT_EQ(stl.stylename, "long style name");
  styleRec untouched;
  untouched.Stype = 77;
  EXPECT_FALSE(stl.getStyle(untouched, 1));
  EXPECT_EQ(untouched.Stype, 77);
}

TEST_F(StyleFile, lineWidthsAndGroundUnits) {
  Bytes r = stlRecord("w");
  putReal48(r, 41, 35);
  EXPECT_TRUE(has(convert(r, 2), "10000.line.width=20.00"));
  putReal48(r, 41, -2);
  const TStrings l = convert(r, 2);
  EXPECT_TRUE(has(l, "10000.size on ground=yes"));
  EXPECT_TRUE(has(l, "10000.line.width=2.00"));
  EXPECT_TRUE(has(l, "10000.caption.location=no label"));
  putReal48(r, 41, 0.2);
  const TStrings d = convert(r, 2);
  EXPECT_TRUE(std::none_of(d.begin(), d.end(), [](const std::string& s) {
    return s.find("line.width") != std::string::npos;
  }));
}

TEST_F(StyleFile, symbolShapes) {
  static const struct {
    const char* id;
    uint8_t stype;
    const char* line;
  } cases[] = {{"sym-1", 9, "20000.symbol.type=deciduous tree"},
               {"sym-2", 255, "20000.symbol.type=none"},
               {"sym-3", 50, "20000.symbol.type=solid circle"},
               {"sym-4", 0, "20000.symbol.type=empty square"},
               {"sym-5", 33, "20000.symbol.type=flow direction"},
               {"sym-6", 100, "20000.symbol.type=arrow"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Bytes r = stlRecord("s");
    r[59] = c.stype;
    const TStrings l = convert(r, 1);
    EXPECT_TRUE(has(l, c.line));
    EXPECT_TRUE(has(l, "20000.symbol.size=3.000000"));
    EXPECT_TRUE(has(l, "20000.symbol.colour=black"));
  }
  // Named colours are written by name; points without labels say so.
  Bytes r = stlRecord("s");
  put32(r, 55, 0x0000FF);
  r[66] = 1;
  const TStrings l = convert(r, 1);
  EXPECT_TRUE(has(l, "20000.symbol.colour=red"));
  EXPECT_TRUE(has(l, "20000.caption.location=no label"));
}

TEST_F(StyleFile, lineTypesSymbolsAndEdges) {
  Bytes r = stlRecord("l");
  r[53] = 6; // symbol line
  r[20] = 3; // orientation
  put16(r, 31, 450);
  r[22] = 3;
  r[24] = 1;
  const TStrings l = convert(r, 2);
  EXPECT_TRUE(has(l, "10000.line.type=symbol"));
  EXPECT_TRUE(has(l, "10000.line.spacing=4.50"));
  EXPECT_TRUE(has(l, "10000.line.symbol orientation=horizontal axis follows line"));
  EXPECT_TRUE(has(l, "10000.line.symbol.type=empty square"));
  EXPECT_TRUE(has(l, "10000.line.right.type=dashed"));
  EXPECT_TRUE(has(l, "10000.line.left.type=solid"));
  r[53] = 3; // dot dash
  put16(r, 35, 250);
  put16(r, 33, 50);
  const TStrings d = convert(r, 2);
  const ptrdiff_t type = at(d, "10000.line.type=dot dash");
  EXPECT_EQ(at(d, "10000.line.dash=2.50"), type + 1);
  EXPECT_EQ(at(d, "10000.line.dot=0.50"), type + 2);
  EXPECT_EQ(at(d, "10000.line.gap=4.50"), type + 3);
}

TEST_F(StyleFile, captionPanels) {
  Bytes r = stlRecord("c");
  r[54] = 1; // labelled lines
  r[161] = 3;
  put32(r, 162, 0x00FF00);
  r[108] = 1;
  const TStrings l = convert(r, 2);
  EXPECT_TRUE(has(l, "10000.caption.panel.colour=65280"));
  EXPECT_TRUE(has(l, "10000.caption.panel.shadow=1.2"));
  EXPECT_TRUE(has(l, "10000.caption.panel.opacity=100"));
  EXPECT_FALSE(has(l, "10000.caption.panel.border.type=none"));
  EXPECT_TRUE(has(l, "10000.caption.height=2.50"));
  EXPECT_TRUE(has(l, "10000.caption.bold=yes"));
  r[161] = 0;
  EXPECT_TRUE(has(convert(r, 2), "10000.caption.panel.type=none"));
}

TEST_F(StyleFile, fills) {
  {
    SCOPED_TRACE("fill-1 washed empty fill becomes solid");
    Bytes r = stlRecord("f");
    r[158] = 8;
    r[174] = 40;
    r[175] = 0x20;
    put32(r, 176, 0x000000FF); // red background
    const TStrings l = convert(r, 6);
    const ptrdiff_t colour =
        at(l, "0.fill.colour=" + std::to_string(255 | (153 << 8) | (153 << 16)));
    EXPECT_LT(colour, ptrdiff_t(l.size()));
    EXPECT_EQ(at(l, "0.fill.opacity=80"), colour + 1);
    EXPECT_EQ(at(l, "0.fill.type=solid"), colour + 3);
  }
  {
    SCOPED_TRACE("fill-2 patterned hatch 207");
    Bytes r = stlRecord("h");
    r[158] = 201;
    put16(r, 105, 207);
    put16(r, 103, 300);
    put16(r, 29, 25);
    const TStrings l = convert(r, 6);
    const ptrdiff_t type = at(l, "0.fill.type=left hatch");
    ASSERT_LT(type, ptrdiff_t(l.size()));
    EXPECT_EQ(l[size_t(type + 1)], "0.fill.hatch.width=0.25");
    EXPECT_EQ(l[size_t(type + 2)], "0.fill.hatch.spacing=3.00");
    EXPECT_EQ(l[size_t(type + 4)], "0.fill.hatch.type=dot dot dash");
    EXPECT_EQ(l[size_t(type + 5)], "0.fill.hatch.dot=0.25");
    EXPECT_EQ(l[size_t(type + 6)], "0.fill.hatch.dash=3.00");
    EXPECT_EQ(l[size_t(type + 7)], "0.fill.hatch.gap=1.00");
    EXPECT_TRUE(has(l, "0.fill.opacity=0"));
  }
  {
    SCOPED_TRACE("fill-3 dots and symbols");
    Bytes r = stlRecord("d");
    r[158] = 200;
    r[175] = 0x12;
    r[167] = 1;
    put16(r, 33, 40);
    put16(r, 103, 250);
    const TStrings l = convert(r, 6);
    EXPECT_TRUE(has(l, "0.fill.type=dots"));
    EXPECT_TRUE(has(l, "0.fill.dot size=0.400000"));
    EXPECT_TRUE(has(l, "0.fill.dot spacing=2.500000"));
    EXPECT_TRUE(has(l, "0.fill.type=symbols"));
    EXPECT_TRUE(has(l, "0.fill.symbols spill out=yes"));
    EXPECT_TRUE(has(l, "0.fill.symbol.type=empty square"));
    EXPECT_FALSE(has(l, "0.fill.hatch.colour=0"));
  }
  {
    SCOPED_TRACE("fill-4 plain hatch order");
    Bytes r = stlRecord("p");
    r[158] = 0;
    EXPECT_TRUE(has(convert(r, 6), "0.fill.type=horizontal hatch"));
    r[158] = 201;
    put16(r, 105, 0);
    EXPECT_TRUE(has(convert(r, 6), "0.fill.type=vertical hatch"));
  }
}

TEST_F(StyleFile, settingsFileAndStyleSet) {
  Bytes file = stlRecord("one");
  Tstl stl;
  ASSERT_TRUE(stl.setSource(write("one.stl", file)));
  TZQini ini(dir + "out.ini");
  ini.writestring("styles", "99.name", "old");
  stl.save(ini, {1, 20});
  EXPECT_EQ(ini.readString("styles", "99.name", "gone"), "gone");
  EXPECT_EQ(ini.readString("styles", "20000.name", ""), "one");
  EXPECT_EQ(ini.readString("styles", "30000.type", ""), "text");
  EXPECT_EQ(ini.readString("styles", "0.type", "none"), "none");
  EXPECT_TRUE(std::filesystem::exists(dir + "out.ini"));

  struct Reader : TstyleSetReader {
    std::string seen;
    bool loadFromFile(const std::string& filename) override {
      TZQini in(filename, true);
      seen =
          in.readString("styles", "10000.type", "") + "," + in.readString("styles", "0.name", "");
      return true;
    }
  } reader;
  ASSERT_TRUE(stl.save(reader));
  EXPECT_EQ(reader.seen, "line,one");
}

TEST_F(StyleFile, lyingFilesGiveAnEmptyConverter) {
  Bytes good = stlRecord("a", 200);
  const Bytes second = stlRecord("b", 200);
  good.insert(good.end(), second.begin(), second.end());
  struct Case {
    const char* id;
    Bytes bytes;
  };
  std::vector<Case> cases;
  {
    Bytes b = good;
    b[1] = 0;
    cases.push_back({"stl-bad-1 signature", b});
  }
  {
    Bytes b = good;
    put32(b, 2, 179);
    cases.push_back({"stl-bad-2 record under 180", b});
  }
  {
    Bytes b = good;
    put32(b, 2, 0);
    cases.push_back({"stl-bad-3 record size 0", b});
  }
  {
    Bytes b = good;
    put32(b, 2, uint32_t(-200));
    cases.push_back({"stl-bad-4 negative record size", b});
  }
  {
    Bytes b = good;
    b[200 + 180] = 60;
    cases.push_back({"stl-bad-5 name past its record", b});
  }
  {
    Bytes b = good;
    b[77] = 200;
    cases.push_back({"stl-bad-6 font past its field", b});
  }
  {
    Bytes b = stlRecord("x");
    b[6] = 90;
    cases.push_back({"stl-bad-7 short name past its field", b});
  }
  cases.push_back({"stl-bad-8 empty", {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Tstl stl;
    EXPECT_FALSE(stl.setSource(write("lie.stl", c.bytes)));
    EXPECT_EQ(stl.count, 0);
    EXPECT_TRUE(stl.names().empty());
    EXPECT_TRUE(stl.save(dir + "never.styles"));
    EXPECT_FALSE(std::filesystem::exists(dir + "never.styles"));
  }
  // Cut at every length: whole records only, never a read past the file.
  for (size_t n = 0; n <= good.size(); ++n) {
    Tstl stl;
    stl.setSource(write("cut.stl", Bytes(good.begin(), good.begin() + ptrdiff_t(n))));
    EXPECT_EQ(stl.count, int32_t(n >= 6 ? n / 200 : 0));
    TStrings lines;
    for (int32_t i = 0; i < stl.count; ++i)
      for (int32_t t : {1, 2, 6, 20}) stl.apply(lines, t, i);
  }
  Tstl missing;
  EXPECT_FALSE(missing.setSource(dir + "missing.stl"));
  EXPECT_EQ(missing.count, 0);
}

TEST(StyleManWords, coloursAlignmentsAndObjects) {
  EXPECT_EQ(TstyleMan::colourNameFromRGB(0), "black");
  EXPECT_EQ(TstyleMan::colourNameFromRGB(12345), "12345");
  EXPECT_EQ(TstyleMan::colourNameFromRGB(-1), "-1");
  EXPECT_EQ(TstyleMan::alignmentName(0), "upright");
  EXPECT_EQ(TstyleMan::alignmentName(1), "vertical axis follows line");
  EXPECT_EQ(TstyleMan::alignmentName(2), "horizontal axis follows line");
  EXPECT_EQ(TstyleMan::alignmentName(3), "");
  EXPECT_EQ(TstyleMan::alignmentCode("upright"), 0);
  EXPECT_EQ(TstyleMan::alignmentCode("vertical axis follows line"), 1);
  EXPECT_EQ(TstyleMan::ObjectName(1), "point");
  EXPECT_EQ(TstyleMan::ObjectName(6), "polygon");
  EXPECT_EQ(TstyleMan::ObjectName(20), "text");
  EXPECT_EQ(TstyleMan::ObjectName(7), "");
  EXPECT_EQ(TstyleMan::ObjectCode("fill"), 6);
  EXPECT_EQ(TstyleMan::ObjectCode("area"), 6);
  EXPECT_EQ(TstyleMan::ObjectCode("symbol"), 17);
}

} // namespace
