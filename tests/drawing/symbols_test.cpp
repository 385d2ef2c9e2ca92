// Custom symbol definitions: the text form both ways, elements dropped on
// reading, texts with separators, and the older key-and-value form.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"

using namespace korvane;

namespace {
struct Symbols : ::testing::Test {
  void SetUp() override { createOs(); }
};

std::string reserialised(const std::string& def) {
  TsymbolElements s;
  s.setdef(def);
  return s.getdef();
}
} // namespace

TEST_F(Symbols, definitionsRoundTripByteForByte) {
  const char* lines[] = {
      "1234567=flag;insert,0.00,-100.00;line,4.00,0,2,0.00,-100.00,0.00,100.00;polygon,255:255,4,"
      "0.00,100.00,80.00,70.00,0.00,40.00,0.00,100.00,2.50",
      "2000000=dot;symbol,7,1.50,-2.00,30.00,-1:16777215,4.00;circle,0.00,0.00,95.00,0:0,yes,2.50",
      "2000001=box;rectangle,255:-1,-50.00,-50.00,50.00,50.00,3.00;ellipse,0.00,0.00,40.00,20.00,"
      "1:2,yes,1.00",
      "2000002=label;text,0.00,10.00,30.00,0:-1,\"Ab\",\"Arial\",no,yes",
      "2000003=pic;bitmap,0.00,0.00,100.00,424D0A00;metafile,1.00,2.00,50.00,01000000",
  };
  for (const char* l : lines) {
    SCOPED_TRACE(l);
    EXPECT_EQ(reserialised(l), l);
  }
  TsymbolElements s;
  s.setdef(lines[0]);
  EXPECT_EQ(s.code, 1234567);
  EXPECT_EQ(s.name, "flag");
  ASSERT_EQ(s.getcount(), 2);
  EXPECT_EQ(s.getitem(1)->fillColour, 255);
  EXPECT_TRUE(s.getHasLines());
}

TEST_F(Symbols, writingRules) {
  TsymbolElements s;
  s.code = 1000001;
  s.name = "n";
  EXPECT_EQ(s.getdef(), "1000001=n");
  TelementRec& c = *s.getitem(s.add());
  c.obType = o_circle;
  c.cx = 12.3456;
  EXPECT_EQ(s.getdef(), "1000001=n;circle,12.35,0.00,0.00,-1:-1,2.50");
  TsymbolElements back;
  back.setdef(s.getdef());
  EXPECT_DOUBLE_EQ(back.getitem(0)->cx, 12.35);

  // An insertion offset that rounds to zero is written as none, as it reads back.
  {
    TsymbolElements q;
    q.code = 1000003;
    q.name = "flag";
    q.insertx = 0.001;
    q.inserty = -0.004;
    EXPECT_EQ(q.getdef(), "1000003=flag");
    q.inserty = 0.5;
    EXPECT_EQ(q.getdef(), "1000003=flag;insert,0.00,0.50");
  }

  // A picture of radius 0 reads back as 100: it is written as 100, so the
  // definition writes, reads and writes to the same text.
  for (const int32_t t : {int32_t(o_metafile), int32_t(o_bitmap)}) {
    TsymbolElements p;
    p.code = 1000002;
    TelementRec& m = *p.getitem(p.add());
    m.obType = t;
    TsymbolElements again;
    again.setdef(p.getdef());
    EXPECT_EQ(again.getdef(), p.getdef());
    EXPECT_DOUBLE_EQ(again.getitem(0)->radius, 100);
  }

  s.setcount(0);
  TelementRec& r = *s.getitem(s.add());
  r.obType = o_rectangle;
  r.cx = 10;
  r.cy = 10;
  r.width = 20;
  r.height = 40;
  EXPECT_EQ(s.getdef(), "1000001=n;rectangle,-1:-1,0.00,-10.00,20.00,30.00,2.50");
  EXPECT_EQ(r.xy, (Txyvalues{{0, -10}, {20, 30}}));

  s.setcount(4);
  s.getitem(0)->obType = o_line;
  s.getitem(0)->xy = {{1, 1}};
  s.getitem(1)->obType = o_polyGon;
  s.getitem(1)->xy = {{0, 0}, {1, 1}};
  s.getitem(2)->obType = 0;
  s.getitem(3)->obType = o_polyGon; // closed already, but a ring of three points
  s.getitem(3)->xy = {{0, 0}, {10, 0}, {0, 0}};
  EXPECT_EQ(s.getdef(), "1000001=n"); // too short or without a kind: not written
}

TEST_F(Symbols, openPolygonIsWrittenAsAClosedRing) {
  TsymbolElements s;
  s.code = 1000002;
  TelementRec& p = *s.getitem(s.add());
  p.obType = o_polyGon;
  p.xy = {{0, 0}, {0, 10}, {10, 0}};
  TsymbolElements back;
  back.setdef(s.getdef());
  ASSERT_EQ(back.getcount(), 1);
  EXPECT_EQ(back.getitem(0)->xy, (Txyvalues{{0, 0}, {0, 10}, {10, 0}, {0, 0}}));
}

// A polygon with holes keeps its rings after markers (-999, ring size): it is
// written as it is, and reads back and writes again the same.
TEST_F(Symbols, ringsAfterMarkersAreWrittenAsTheyAre) {
  TsymbolElements s;
  s.code = 1000003;
  TelementRec& p = *s.getitem(s.add());
  p.obType = o_polyGon;
  p.xy = {{-999, 4}, {0, 0}, {0, 10}, {10, 0}, {0, 0}, {-999, 4}, {1, 1}, {2, 1}, {1, 2}, {1, 1}};
  TsymbolElements back;
  back.setdef(s.getdef());
  ASSERT_EQ(back.getcount(), 1);
  EXPECT_EQ(back.getitem(0)->xy, p.xy);
  EXPECT_EQ(back.getdef(), s.getdef());
}

TEST_F(Symbols, readingRules) {
  struct Case {
    const char* id;
    const char* def;
    int32_t elements;
  } cases[] = {
      {"line-one-point", "1000000=a;line,1.00,0,1,0.00,0.00", 0},
      {"line-short-fields", "1000000=a;line,1.00,0,3,0.00,0.00,1.00,1.00", 0},
      {"polygon-3", "1000000=a;polygon,0:0,3,0.00,0.00,1.00,1.00,0.00,0.00,2.50", 0},
      {"huge-count", "1000000=a;line,1.00,0,2000000000,0.00,0.00,1.00,1.00", 0},
      {"unknown-keyword", "1000000=a;star,1,2", 1},
      {"empty-parts", "1000000=a;;", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TsymbolElements s;
    s.setdef(c.def);
    EXPECT_EQ(s.getcount(), c.elements);
    EXPECT_EQ(s.getdef(), "1000000=a");
  }
  TsymbolElements s;
  TelementRec& line = *s.getitem(s.add());
  line.obType = o_line;
  line.colour = 255;
  line.fillColour = 0;
  line.xy = {{0, 0}, {1, 1}};
  s.setdef(s.getdef() + ";symbol,3,0,0,10,5,0");
  EXPECT_EQ(s.getitem(0)->colour, 255); // the line part carries one colour
  EXPECT_EQ(s.getitem(0)->fillColour, 255);
  EXPECT_EQ(s.getitem(1)->linewidth, 4); // 0 becomes 4
  EXPECT_EQ(s.getitem(1)->fillColour, 5);
  s.setdef("junk");
  EXPECT_EQ(s.code, 0);
  EXPECT_EQ(s.getcount(), 0);
}

TEST_F(Symbols, textsWithSeparatorsSurvive) {
  TsymbolElements s;
  s.code = 1000003;
  TelementRec& t = *s.getitem(s.add());
  t.obType = o_text;
  t.textstr = " a,b;c \"d\" 5% ";
  t.fontname = "Font; \"x\"";
  t.bold = true;
  TsymbolElements back;
  back.setdef(s.getdef());
  ASSERT_EQ(back.getcount(), 1);
  EXPECT_EQ(back.getitem(0)->textstr, t.textstr);
  EXPECT_EQ(back.getitem(0)->fontname, t.fontname);
  EXPECT_TRUE(back.getitem(0)->bold);
  EXPECT_FALSE(back.getitem(0)->italic);
}

// A text or font name ending in '=' ends in '="' when quoted, which the field
// splitting reads as the start of a key="value" pair: at the end of a part its
// value ran on to the next quote, in the next part, so the parts between were
// swallowed into the font name.
TEST_F(Symbols, textsEndingInEqualsKeepThePartsAfterThem) {
  for (const auto& [text, font] :
       {std::pair{"a=", "Arial"}, std::pair{"Ab", "\\q\\000="}, std::pair{"=", "="}}) {
    SCOPED_TRACE(std::string(text) + " / " + font);
    TsymbolElements s;
    s.code = 2000000;
    for (int k = 0; k < 2; ++k) {
      TelementRec& t = *s.getitem(s.add());
      t.obType = o_text;
      t.textstr = k ? "next" : text;
      t.fontname = k ? "Arial" : font;
      TelementRec& c = *s.getitem(s.add());
      c.obType = o_circle;
      c.radius = 5;
    }
    const std::string once = s.getdef();
    TsymbolElements back;
    back.setdef(once);
    ASSERT_EQ(back.getcount(), 4);
    EXPECT_EQ(back.getitem(0)->textstr, text);
    EXPECT_EQ(back.getitem(0)->fontname, font);
    EXPECT_EQ(back.getitem(1)->obType, o_circle);
    EXPECT_EQ(back.getitem(2)->textstr, "next");
    EXPECT_EQ(back.getdef(), once);
  }
}

// Names go through the text form whole, whatever they hold; older lines,
// whose names were written as typed, still read.
TEST_F(Symbols, namesWithSeparatorsAndQuotesSurvive) {
  const struct {
    const char* id;
    const char* name;
  } names[] = {{"name-1 separators", "Tree;circle,0,0,90,255:255,9"},
               {"name-2 quotes", "\"quoted\""},
               {"name-3 percent and blanks", " 50% oak "},
               {"name-4 equals", "a=b"},
               {"name-5 plain", "Derwen ŵ"}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.id);
    TsymbolElements s;
    s.code = 2000010;
    s.name = c.name;
    TelementRec& e = *s.getitem(s.add());
    e.obType = o_circle;
    e.radius = 10;
    TsymbolElements back;
    back.setdef(s.getdef());
    EXPECT_EQ(back.name, c.name);
    EXPECT_EQ(back.code, 2000010);
    ASSERT_EQ(back.getcount(), 1);
    EXPECT_EQ(back.getitem(0)->obType, o_circle);
  }
  const struct {
    const char* id;
    const char* line;
    const char* name;
    int32_t elements;
  } older[] = {
      {"old-1 plain", "7=Oak tree;circle,0.00,0.00,90.00,255:255,9.00", "Oak tree", 1},
      {"old-2 quoted", "8=\"quoted\";circle,0.00,0.00,90.00,255:255,9.00", "\"quoted\"", 1},
      {"old-3 no elements", "9=bare", "bare", 0}};
  for (const auto& c : older) {
    SCOPED_TRACE(c.id);
    TsymbolElements s;
    s.setdef(c.line);
    EXPECT_EQ(s.name, c.name);
    EXPECT_EQ(s.getcount(), c.elements);
  }
}

TEST_F(Symbols, assignAndCodes) {
  TsymbolElements a;
  EXPECT_GE(a.code, customSymbolBase);
  a.name = "x";
  a.insertx = 3;
  a.getitem(a.add())->obType = o_line;
  a.getitem(0)->selected = true;
  TsymbolElements b;
  b.assign(a);
  EXPECT_EQ(b.code, 0);
  EXPECT_EQ(b.name, "x");
  EXPECT_EQ(b.insertx, 3);
  ASSERT_EQ(b.getcount(), 1);
  EXPECT_FALSE(b.getitem(0)->selected);
  EXPECT_EQ(b.indexof(b.getitem(0)), 0);
  EXPECT_EQ(b.indexof(a.getitem(0)), -1);
}

TEST_F(Symbols, propertyForm) {
  TelementRec e;
  e.setProperty("type", "polygon");
  e.setProperty("xy", "0 0, 10 0,10 0, 10 10");
  e.setProperty("colour", "255:50");
  e.setProperty("fill colour", "65280:100");
  e.setProperty("line colour", "-5:20");
  e.setProperty("transparent", "Yes");
  e.setProperty("font height", "12.5");
  e.setProperty("nonsense", "1");
  EXPECT_EQ(e.obType, o_polyGon);
  EXPECT_EQ(e.xy, (Txyvalues{{0, 0}, {10, 0}, {10, 10}}));
  EXPECT_EQ(e.colour, -1);
  EXPECT_EQ(e.fillColour, 65280);
  EXPECT_FALSE(e.transparent);
  EXPECT_EQ(e.linewidth, 12.5);
  e.setProperty("colour", "255:50");
  EXPECT_EQ(e.colour, 0x80 << 16 | 0x80 << 8 | 0xFF); // red faded halfway to white
  e.setProperty("type", "blob");
  EXPECT_EQ(e.obType, o_polyGon);
  e.setProperty("metafile", "");
  EXPECT_EQ(e.obType, o_metafile);
}

TEST_F(Symbols, everyCutOfADefinitionReadsCleanly) {
  const std::string def = "1234567=flag;insert,0.00,-100.00;line,4.00,0,2,0.00,-100.00,0.00,"
                          "100.00;text,0.00,10.00,30.00,0:-1,\"A%2Cb\",\"Arial\",yes,no;bitmap,"
                          "0.00,0.00,0.00,424D0";
  for (size_t n = 0; n <= def.size(); ++n) {
    SCOPED_TRACE(n);
    TsymbolElements s;
    s.setdef(def.substr(0, n));
    const std::string again = s.getdef();
    TsymbolElements t;
    t.setdef(again);
    EXPECT_EQ(t.getdef(), again); // whatever was read writes and reads back stably
  }
}
