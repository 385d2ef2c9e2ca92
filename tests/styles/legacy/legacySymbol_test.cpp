#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/r_os_files.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacySymbol.h"
#include "styles/legacy/r_legacyVocab.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

constexpr double kSymPi = 3.14159265358979323846;

std::string symbolSlurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

} // namespace

TEST(LegacySymbol, StoredBasicDefinitions) {
  TsymbolMan& m = styleman().symbolMan();
  struct {
    const char* name;
    const char* stored;
  } cases[] = {
      {"solid circle",
       "name=solid circle|count=1|element.0.type=circle|element.0.radius=95|element.0.width=190|"},
      {"empty circle", "name=empty circle|count=1|element.0.type=circle|element.0.transparent=yes|"
                       "element.0.radius=95|element.0.width=190|"},
      {"none", "name=none|count=0|"},
      {"question mark",
       "name=question mark|count=1|element.0.type=text|element.0.text=?|element.0.font "
       "height=190|element.0.cy=-95|element.0.width=184.53|element.0.height=190|element.0.bold="
       "yes|"},
      {"solid square", "name=solid square|count=1|element.0.type=polygon|element.0.xy=-100.00 "
                       "-100.00,100.00 -100.00,100.00 100.00,-100.00 100.00,-100.00 -100.00|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m.storedDef(c.name), c.stored);
  }
  Tsymbol& s = m.getbasic("Solid Circle");
  EXPECT_EQ(s.uid, 1);
  EXPECT_TRUE(s.isPredefined);
  ASSERT_EQ(s.getcount(), 1);
  EXPECT_EQ(s.elements[0]->width, 190);
}

// Rows 18 to 38 are line pictures: 2 to 37 points of one decimal within
// +-100.8, codes from the symbol names.
TEST(LegacySymbol, PictorialRowsKeepTheirRules) {
  const auto& table = basicSymbolTable();
  ASSERT_EQ(table.size(), 41u);
  for (size_t r = 17; r <= 37; ++r) {
    const TbasicSymbolRow& row = table[r];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.code, vocabCode(Tvocab::symbol, row.name));
    ASSERT_FALSE(row.elements.empty());
    for (const char* def : row.elements) {
      const std::string d = def;
      ASSERT_EQ(d.rfind("type=line,xy=", 0), 0u) << d;
      std::stringstream pts(d.substr(13));
      std::string pair;
      int32_t n = 0;
      while (std::getline(pts, pair, ',')) {
        ++n;
        std::stringstream ps(pair);
        std::string xs, ys;
        ps >> xs >> ys;
        for (const std::string& v : {xs, ys}) {
          const size_t dot = v.find('.');
          EXPECT_TRUE(dot == std::string::npos || v.size() - dot - 1 == 1) << v;
          EXPECT_LE(std::fabs(std::atof(v.c_str())), 100.8) << v;
        }
      }
      EXPECT_GE(n, 2);
      EXPECT_LE(n, 37);
    }
  }
}

TEST(LegacySymbol, TwoPartElementReadsBackWithBothParts) {
  Tsymbol s;
  s.setdef("name=two\r\nelement.0.type=line\r\nelement.0.xy=0 0,10 0,999 999,0 10,10 10\r\n"
           "count=1\r\n");
  ASSERT_EQ(s.getcount(), 1); // "count" applies before the element lines
  ASSERT_EQ(s.elements[0]->xy.size(), 2u);
  EXPECT_EQ(s.elements[0]->xy[1].size(), 2u);
  const std::string def = s.getdef();
  EXPECT_NE(def.find("element.0.xy=0.00 0.00,10.00 0.00,999 999,0.00 10.00,10.00 10.00\r\n"),
            std::string::npos)
      << def;
  Tsymbol t;
  t.setdef(def);
  ASSERT_EQ(t.getcount(), 1);
  ASSERT_EQ(t.elements[0]->xy.size(), 2u);
  EXPECT_EQ(t.getdef(), def);
}

TEST(LegacySymbol, TextsWithQuotesAtTheirEndsReadBackAsThemselves) {
  for (const std::string text : {"\"abc", "abc\"", "\"", "\"\"", "say \"hi\"", "plain"}) {
    Tsymbol s;
    s.setdef("name=q\r\ncount=1\r\nelement.0.type=text\r\n");
    ASSERT_EQ(s.getcount(), 1);
    s.elements[0]->text = text;
    const std::string def = s.getdef();
    Tsymbol t;
    t.setdef(def);
    ASSERT_EQ(t.getcount(), 1) << def;
    EXPECT_EQ(t.elements[0]->text, text) << def;
    EXPECT_EQ(t.getdef(), def);
  }
  // A text without quotes at its ends is written as it stands.
  Tsymbol p;
  p.setdef("name=q\r\ncount=1\r\nelement.0.type=text\r\nelement.0.text=a \"b\" c\r\n");
  EXPECT_NE(p.getdef().find("element.0.text=a \"b\" c\r\n"), std::string::npos) << p.getdef();
}

TEST(LegacySymbol, ElementKeysRotationAndBoxes) {
  struct {
    const char* id;
    double in, degrees;
  } rot[] = {{"minus-quarter", -kSymPi / 2, 270},
             {"near-90", 89.5 * kSymPi / 180, 90},
             {"near-360", 359.5 * kSymPi / 180, 359.5},
             {"below-1", 0.5 * kSymPi / 180, 0},
             {"whole-turns", 5 * kSymPi, 180}};
  for (const auto& c : rot) {
    SCOPED_TRACE(c.id);
    Telement e;
    e.setRotation(c.in);
    EXPECT_NEAR(e.frotation * 180 / kSymPi, c.degrees, 1e-9);
  }
  Telement t;
  t.setproperty("type", "text");
  t.setproperty("font height", "300");
  EXPECT_EQ(t.height, 300);
  EXPECT_TRUE(t.changed);
  Telement n;
  n.setproperty("type", "ellipse");
  n.setproperty("width", "1,5");
  EXPECT_EQ(n.width, 1);
  n.setproperty("font", "Lato"); // not an ellipse's key
  EXPECT_EQ(n.fontname, "Arial");
  n.setproperty("line colour", "red:50");
  EXPECT_EQ(n.linec, 255);
  EXPECT_EQ(n.linet, 50);
  EXPECT_EQ(n.linecolour, 0x8080FF);
  n.setproperty("fixed line colour", "no");
  EXPECT_EQ(n.linecolour, -1);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  n.setproperty("cx", "10");
  n.getboundingbox(x1, y1, x2, y2);
  EXPECT_EQ(x1, 9.5);
  EXPECT_EQ(y2, 100);
}

TEST(LegacySymbol, BasicListByLocaleAndTheSettingsFileUntouched) {
  const char* old = std::getenv("LC_ALL");
  const std::string keep = old ? old : "";
  for (const auto& [lang, count] :
       {std::pair<const char*, size_t>{"en_GB.UTF-8", 41}, {"C", 41}, {"de_DE.UTF-8", 40}}) {
    SCOPED_TRACE(lang);
    setenv("LC_ALL", lang, 1);
    TsymbolMan m;
    EXPECT_EQ(m.basicSymbols.size(), count);
    EXPECT_EQ(m.basicSymbols[1].first, "solid circle");
    EXPECT_EQ(m.storedDef("split circle").empty(), count == 40);
  }
  if (old)
    setenv("LC_ALL", keep.c_str(), 1);
  else
    unsetenv("LC_ALL");
  const std::string settings = osFiles().configdir() + "settings.ini";
  ASSERT_TRUE(kvtest::writeFile(settings, "[symbols]\nsolid circle=hand edit|\n"));
  const std::string before = symbolSlurp(settings);
  TsymbolMan fresh;
  EXPECT_EQ(symbolSlurp(settings), before);
  EXPECT_EQ(fresh.getbasic("solid circle").elements.size(), 1u);
}
