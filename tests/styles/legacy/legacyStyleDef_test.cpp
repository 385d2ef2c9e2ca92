// Resolved legacy styles: the property records, the style definition, its
// resolution from a set, and the manager's lookups and key defaults.
#include <gtest/gtest.h>

#include <map>

#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "styles/legacy/r_legacyStyleDef.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbol.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

std::unique_ptr<Tstylesetrec> styleDefSet(const std::string& text) {
  auto set = std::make_unique<Tstylesetrec>();
  std::unique_ptr<TZQini> ini = TZQini::fromText(text);
  EXPECT_TRUE(ini);
  if (ini) set->loadFromFile(*ini);
  return set;
}

std::map<std::string, std::pair<std::string, int64_t>> styleDefListing(TidStrings& l) {
  std::map<std::string, std::pair<std::string, int64_t>> out;
  for (const TidItem& it : l) {
    const size_t eq = it.text.find('=');
    out[it.text.substr(0, eq)] = {it.text.substr(eq + 1), it.id};
  }
  return out;
}

} // namespace

TEST(LegacyStyleDef, LineRecordsReplaceBadLengthsAndMakeSideLinesOnDemand) {
  struct Case {
    const char* id;
    const char* key;
    const char* value;
    double TLineData::*field;
    double expect;
  } cases[] = {
      {"width-0", "width", "0", &TLineData::width, 0.1},
      {"width-neg", "width", "-2", &TLineData::width, 0.1},
      {"width-text", "width", "wide", &TLineData::width, 0.1},
      {"width-comma", "width", "0,5", &TLineData::width, 0.5},
      {"gap-0", "gap", "0", &TLineData::gap, 1.5},
      {"dash-0", "dash", "0", &TLineData::dash, 3},
      {"dot-small", "dot", "0.05", &TLineData::dot, 0.1},
      {"spacing-0", "spacing", "0", &TLineData::spacing, 2},
      {"back-extra", "back extra width", "-1", &TLineData::backextrawidth, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TLineData l;
    l.setProperty(c.key, c.value);
    EXPECT_DOUBLE_EQ(l.*c.field, c.expect);
  }
  TLineData cleared;
  EXPECT_EQ(cleared.dotcolour, -1);
  EXPECT_EQ(cleared.dottint, 100);
  EXPECT_DOUBLE_EQ(cleared.width, styleman().defLineWidth);
  cleared.setProperty("back colour", "red");
  cleared.slideProperty("back colour", std::to_string(0xFFFFFF), 50);
  EXPECT_EQ(cleared.backcolour, 0x8080FF);
  EXPECT_EQ(cleared.colour, 0);

  TFancyLineData f;
  f.setProperty("width", "1.5");
  ASSERT_TRUE(f.base);
  EXPECT_DOUBLE_EQ(f.base->width, 1.5);
  EXPECT_FALSE(f.symbol);
  f.setProperty("type", "symbol");
  EXPECT_TRUE(f.symbol);
  f.setProperty("right.colour", "red");
  ASSERT_TRUE(f.right);
  EXPECT_EQ(f.right->linetype, 19);
  EXPECT_EQ(f.right->colour, 0x0000FF);
  f.setProperty("right.effect.type", "diamonds");
  ASSERT_TRUE(f.righteffect);
  EXPECT_EQ(f.righteffect->effectType, vocabCode(Tvocab::effect, "diamonds"));
  // The listed form of an effect key reads back into the same effect.
  f.setProperty("right effect.width", "9");
  EXPECT_DOUBLE_EQ(f.righteffect->width, 9);
  f.setProperty("left effect.spacing", "4");
  ASSERT_TRUE(f.lefteffect);
  EXPECT_DOUBLE_EQ(f.lefteffect->spacing, 4);
  EXPECT_FALSE(f.left);
  f.setProperty("nowhere.width", "4");
  f.clear();
  EXPECT_FALSE(f.base || f.right || f.righteffect || f.symbol);
}

TEST(LegacyStyleDef, CompositeLineListingReadsBack) {
  TFancyLineData f;
  TidStrings l;
  f.properties("line", l, 100000);
  auto m = styleDefListing(l);
  ASSERT_TRUE(m.count("line.type"));
  EXPECT_EQ(m["line.type"].first,
            "solid (none, solid, dashed, dots, dot dash, dot dot dash, symbol, zig-zag, wavy)");
  EXPECT_EQ(m["line.type"].second, 110000);
  EXPECT_EQ(m["line.right.type"].first, "none (none, solid, dashed, dots, dot dash, dot dot dash)");
  EXPECT_EQ(m["line.right.type"].second, 112000);
  EXPECT_EQ(m["line.start.size"].first, "3");
  EXPECT_EQ(m["line.start.size"].second, 111702);
  EXPECT_EQ(m["line.right effect.width"].first, "6");
  EXPECT_EQ(m["line.right effect.width"].second, 115902);
  EXPECT_EQ(m["line.symbol orientation"].second, 100801);
  EXPECT_EQ(m["line.width"].first, "0.2");

  // Every listed key of the composite line, handed back with its default,
  // reaches a record: the listing and the reading agree.
  Tstyledef sd;
  for (const auto& [key, v] : m) {
    std::string value = v.first.substr(0, v.first.find(" ("));
    if (key.find("effect.width") != std::string::npos) value = "7";
    sd.setProperty(key, value);
  }
  ASSERT_TRUE(sd.Line && sd.Line->righteffect && sd.Line->centreeffect);
  EXPECT_DOUBLE_EQ(sd.Line->righteffect->width, 7);
  EXPECT_DOUBLE_EQ(sd.Line->centreeffect->width, 7);
}

TEST(LegacyStyleDef, CaptionFontAndFillRecords) {
  Tstyledef point;
  point.setProperty("type", "point");
  EXPECT_TRUE(point.Symbol);
  TcaptionData& c = point.captionRec();
  EXPECT_EQ(c.panel->opacity, 60);
  c.setProperty("panel.opacity", "90");
  c.clear();
  EXPECT_EQ(c.panel->opacity, 60);
  c.setProperty("offset y", "3");
  EXPECT_DOUBLE_EQ(c.labelOffsetY, 3);
  EXPECT_DOUBLE_EQ(c.pointLabelOffsetY, 3);
  c.setProperty("x.location", "label below");
  EXPECT_EQ(c.location, 4);
  const double height = c.font->height;
  c.setProperty("tip size", "9");
  c.setProperty("arrow x", "9");
  EXPECT_DOUBLE_EQ(c.font->height, height);
  EXPECT_FALSE(c.arrow);
  c.setProperty("symbol.size", "9");
  ASSERT_TRUE(c.symbol);
  EXPECT_EQ(c.symbol->symbolType, "none");
  EXPECT_DOUBLE_EQ(c.symbol->size, styleman().defSymbolSize); // no set: keys ignored
  c.setProperty("arrow.curved", "Yes");
  ASSERT_TRUE(c.arrow);
  EXPECT_FALSE(c.arrow->curved);
  c.setProperty("arrow.curved", "yes");
  EXPECT_TRUE(c.arrow->curved);
  c.setProperty("height", "5");
  EXPECT_DOUBLE_EQ(c.font->height, 5);

  Tstyledef line;
  line.setProperty("type", "line");
  EXPECT_FALSE(line.Symbol);
  line.setProperty("caption.offset y", "3");
  EXPECT_DOUBLE_EQ(line.cap->pointLabelOffsetY, -styleman().defPointLabelOffset);

  TFillData f;
  EXPECT_EQ(f.colour, styleman().defaultColour);
  f.setProperty("edge colour", "red:40");
  EXPECT_EQ(f.edgecolour, 0x0000FF);
  EXPECT_EQ(f.edgetint, 40);
  f.setProperty("edge tint", "70");
  EXPECT_EQ(f.edgetint, 70);
  EXPECT_FALSE(f.symbol);
  f.setProperty("type", "symbols");
  EXPECT_TRUE(f.symbol);
  f.setProperty("hatch.width", "0.7");
  ASSERT_TRUE(f.hatch);
  EXPECT_EQ(f.hatch->linetype, 20);
  f.clear();
  EXPECT_FALSE(f.symbol || f.hatch);
}

TEST(LegacyStyleDef, DefinitionAppliesRecordsAndResolves) {
  Tstyledef sd;
  EXPECT_EQ(sd.getResolved(), TStrings{"type=polygon"});
  sd.modifiers = {"width=1"};
  sd.thisdef = {"width=2", "colour=red"};
  sd.basedondef = {"colour=blue", "gap=3"};
  EXPECT_EQ(sd.getResolved(), (TStrings{"type=polygon", "width=1", "colour=red", "gap=3"}));

  sd.clear();
  int calls = 0;
  sd.onChanged = [&calls](Tstyledef*) { ++calls; };
  sd.storeValues = true;
  sd.setProperty("preview", "anything");
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(sd.thisdef.empty());
  sd.setProperty("fill.dot size", "0,3");
  EXPECT_EQ(sd.thisdef, TStrings{"fill.dot size=0.300000"});
  ASSERT_TRUE(sd.Fill);
  EXPECT_DOUBLE_EQ(sd.Fill->dotsize, 0.3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sd.modifiedKey, "fill.dot size");
  sd.setProperty("priority", "0"); // its default: no line
  EXPECT_EQ(sd.thisdef.size(), 1u);
  sd.setProperty("fill.dot size", "0,5");
  EXPECT_EQ(sd.thisdef, TStrings{"fill.dot size=0.500000"});
  sd.revert("fill.dot size");
  EXPECT_TRUE(sd.thisdef.empty());
  sd.storeValues = false;

  struct Order {
    const char* id;
    TStrings lines;
    bool rect, straight;
  } orders[] = {
      {"rect-then-straight", {"rectangular preview=no", "straight preview=yes"}, false, true},
      {"straight-then-rect", {"straight preview=yes", "rectangular preview=no"}, false, false},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(o.id);
    Tstyledef d;
    d.setProperties(o.lines);
    EXPECT_EQ(d.rectangularPreview, o.rect);
    EXPECT_EQ(d.straightPreview, o.straight);
  }

  Tstyledef t;
  t.setProperties("description=one|two\r\nstyle number=4.5\r\npriority=7\r\ntext.bold=yes\r\n"
                  "style number=x\r\npriority=y\r\nweird.key=1\r\nhidden");
  EXPECT_EQ(t.description, "one\rtwo");
  EXPECT_DOUBLE_EQ(t.styleNum, 4.5);
  EXPECT_EQ(t.priority, 0);
  ASSERT_TRUE(t.Text);
  EXPECT_TRUE(t.Text->bold);
  EXPECT_FALSE(t.Fill || t.Line || t.cap);

  TidStrings l;
  t.properties(l);
  auto m = styleDefListing(l);
  EXPECT_EQ(m["type"].second, 120001);
  EXPECT_EQ(m["fill.type"].second, 100601);
  EXPECT_EQ(m["caption.panel.border.width"].second, 101021);
  EXPECT_EQ(m["fill.type"].first,
            "solid (empty, solid, left hatch, right hatch, diamond hatch, vertical hatch, "
            "horizontal hatch, cross hatch, offset horizontal hatch, symbols, dots)");
  EXPECT_EQ(m["caption.panel.type"].first,
            "rectangular panel (none, rectangular panel, round cornered panel)");
  EXPECT_EQ(m["caption.arrow"].first, "none (none, bubble, simple, sharp arrow, blob, ring");

  // No dialog: refreshing a loose style fails quietly.
  EXPECT_FALSE(t.refresh());
}

TEST(LegacyStyleDef, KeyTypesAndDefaults) {
  const TstyleMan& m = styleman();
  struct TypeCase {
    const char* key;
    int32_t type;
  } types[] = {{"line.dot colour", 51},
               {"caption.bold", 5},
               {"fill.edge opacity", 3},
               {"line.start.type", 1},
               {"symbol.size", 6},
               {"text.outline colour", 51},
               {"line.symbol orientation", 1},
               {"line.width", 6},
               {"priority", 3},
               {"style number", 6},
               {"fill.symbols spill out", 5},
               {"line.curved", 5},
               {"fill.second fill", 1},
               {"symbol.transparent", 5}};
  for (const TypeCase& c : types) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(m.PropertyType(c.key), c.type);
  }
  struct DefCase {
    int32_t obtype;
    const char* key;
    const char* def;
  } defs[] = {{1, "caption.offset y", "-8"},
              {2, "caption.offset y", "0"},
              {6, "line.right.type", "none"},
              {6, "line.type", "solid"},
              {6, "fill.hatch.type", "solid"},
              {20, "rectangular preview", ""},
              {2, "rectangular preview", "no"},
              {6, "rectangular preview", "yes"},
              {6, "line.width", "0.200000"},
              {6, "line.right.effect.width", "6.000000"},
              {6, "fill.colour", "14483455"},
              {6, "fill.opacity", "60"},
              {6, "symbol.size", "4.000000"},
              {6, "caption.panel.border.dash", "2.000000"},
              {6, "caption.panel.colour", "white"},
              {6, "caption.x.y", ""},
              {6, "based on", "none"},
              {6, "nothing", ""}};
  for (const DefCase& c : defs) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(m.defProp(c.obtype, c.key), c.def);
  }
  EXPECT_EQ(m.defProp(6, "fill.type", {"fill.type=dots"}), "dots");
  EXPECT_EQ(m.defPropI("fill.opacity"), 60);
  EXPECT_DOUBLE_EQ(m.defPropD("line.width"), 0.2);
  EXPECT_EQ(m.defPropI("nothing"), 0);
}

TEST(LegacyStyleDef, SetResolvesBasedOnSecondFillsAndSymbols) {
  auto set = styleDefSet("[styles]\r\n"
                         "1.type=polygon\r\n1.name=A\r\n1.based on=2\r\n1.fill.colour=red\r\n"
                         "1.fill.second fill=B\r\n"
                         "2.type=polygon\r\n2.name=B\r\n2.fill.second fill=A\r\n"
                         "2.fill.opacity=30\r\n2.fill.colour=blue\r\n2.priority=9\r\n"
                         "3.type=polygon\r\n3.name=C\r\n3.based on=4\r\n"
                         "4.type=polygon\r\n4.name=D\r\n4.based on=3\r\n4.line.width=2\r\n"
                         "20001.type=point\r\n20001.name=P\r\n20001.symbol.type=40000\r\n"
                         "20002.type=point\r\n20002.name=Q\r\n20002.symbol.type=solid square\r\n"
                         "40000.type=symbol\r\n40000.name=hut\r\n40000.count=1\r\n"
                         "40000.element.0.type=circle\r\n");
  Tstyledef sd;
  ASSERT_TRUE(set->getStyleDef(sd, 6, "A"));
  ASSERT_TRUE(sd.Fill);
  EXPECT_EQ(sd.Fill->colour, 0x0000FF); // own line wins
  EXPECT_EQ(sd.Fill->opacity, 30);      // from its base
  // A's second fill B leads back to A: B is resolved once, without going round.
  ASSERT_TRUE(sd.Fill->secondSD);
  EXPECT_EQ(sd.Fill->secondSD->name, "B");
  ASSERT_TRUE(sd.Fill->secondSD->Fill);
  EXPECT_FALSE(sd.Fill->secondSD->Fill->secondSD);

  ASSERT_TRUE(set->getStyleDef(sd, 6, "C")); // C and D based on each other: ends
  ASSERT_TRUE(sd.Line && sd.Line->base);
  EXPECT_DOUBLE_EQ(sd.Line->base->width, 2);

  EXPECT_FALSE(set->getStyleDef(sd, 6, "none such"));
  EXPECT_EQ(sd.name, "C"); // untouched
  EXPECT_TRUE(set->getStyleDef(sd, 6, "new one", true));
  EXPECT_EQ(sd.name, "new one");
  EXPECT_TRUE(sd.thisdef.empty());

  ASSERT_TRUE(set->getStyleDef(sd, 6, "B", TStrings{"fill.opacity=80"}));
  EXPECT_EQ(sd.Fill->opacity, 80);

  TstyleMan& m = styleman();
  EXPECT_EQ(m.GetPriority(set.get(), "B", 6), 9);
  Tstyledef p;
  ASSERT_TRUE(m.getStyle(set.get(), "P", 1, p));
  ASSERT_TRUE(p.Symbol);
  EXPECT_EQ(p.Symbol->symb->fname, "hut");
  ASSERT_EQ(p.Symbol->symb->getcount(), 1);
  ASSERT_TRUE(m.getStyle(set.get(), "Q", 1, p));
  EXPECT_EQ(p.Symbol->symbolType, "solid square");
  EXPECT_EQ(p.Symbol->symb->uid, 3);

  Tsymbol* sym = nullptr;
  EXPECT_TRUE(m.getSymbol(set.get(), "solid square", sym));
  EXPECT_EQ(sym->fname, "solid square");
  EXPECT_TRUE(m.getSymbol(set.get(), "no such symbol", sym));
  EXPECT_EQ(sym->fname, "solid circle");
  EXPECT_FALSE(m.getSymbol(set.get(), "40000", sym));
  EXPECT_EQ(sym->fname, "hut");
  EXPECT_EQ(sym->ssr, set.get());

  EXPECT_TRUE(m.quickGetStyle(set.get(), 12345, p)); // not a uid: the first style
  EXPECT_EQ(p.name, "A");
  EXPECT_FALSE(set->changed);
}

TEST(LegacyStyleDef, BasesRenamesAndTheCurrentStyle) {
  auto set = styleDefSet("[styles]\r\n"
                         "1.type=polygon\r\n1.name=X\r\n"
                         "2.type=polygon\r\n2.name=Y\r\n2.based on=1\r\n"
                         "3.type=polygon\r\n3.name=Z\r\n3.based on=77\r\n"
                         "4.type=polygon\r\n4.name=W\r\n4.based on=none\r\n"
                         "10001.type=line\r\n10001.name=L\r\n");
  TstyleMan& m = styleman();
  std::vector<std::pair<std::string, Tstylerec*>> bases;
  m.getAllowableBasedOn(set.get(), "1", bases);
  std::vector<std::string> uids;
  for (auto& b : bases) uids.push_back(b.first);
  EXPECT_EQ(uids, (std::vector<std::string>{"3", "4"})); // Y reaches X; L is a line
  m.getAllowableBasedOn(set.get(), "999", bases);
  EXPECT_TRUE(bases.empty());

  EXPECT_FALSE(m.CanBeBasedOn(set.get(), 6, "1", "1"));
  EXPECT_FALSE(m.CanBeBasedOn(set.get(), 6, "1", "2")); // 2 is based on 1
  EXPECT_FALSE(m.CanBeBasedOn(set.get(), 6, "1", "3")); // 3 names a missing style
  EXPECT_TRUE(m.CanBeBasedOn(set.get(), 6, "2", "4"));  // 4 ends in "none"

  EXPECT_FALSE(m.RenameStyle(set.get(), 6, "X", "Y"));
  EXPECT_TRUE(m.RenameStyle(set.get(), 6, "Z", "Z2"));
  EXPECT_EQ(set->list[2]->read("name"), "Z2");
  EXPECT_TRUE(m.styleExists(set.get(), 2, "10001"));
  EXPECT_FALSE(m.styleExists(set.get(), 6, "10001"));
  m.deleteStyle(set.get(), 2, "L");
  EXPECT_EQ(set->getcount(), 4);

  // A set's work definition made current hands the default back when the
  // set goes (the drawers never read a freed style).
  Tstyledef* applied = set->apply(6, 1);
  ASSERT_TRUE(applied);
  EXPECT_EQ(m.styleDef(), applied);
  EXPECT_EQ(applied->name, "Y");
  set->changed = false;
  set.reset();
  EXPECT_EQ(m.styleDef(), m.defStyleDef.get());
  m.setStyleDef(nullptr);
  EXPECT_EQ(m.styleDef(), m.defStyleDef.get());

  EXPECT_EQ(m.defBlankLine->linetype, 19);
  EXPECT_EQ(m.defLine->linetype, 20);
  EXPECT_EQ(stylemanMade(), 1);
  EXPECT_DOUBLE_EQ(m.PixelWidthD(0.1), 1.0);
  EXPECT_DOUBLE_EQ(m.PixelWidthD(0.5), 2.0);
  EXPECT_EQ(m.PixelWidth(0.6), 2);
  EXPECT_DOUBLE_EQ(m.PixelWidthD(0), 0);
  Tstyledef ground;
  ground.sizeOnTheGround = true;
  m.setStyleDef(&ground);
  const double keep = m.currentMp;
  m.currentMp = 0;
  EXPECT_DOUBLE_EQ(m.PixelWidthD(10), 10);
  EXPECT_DOUBLE_EQ(m.currentMp, 1);
  m.currentMp = keep;
}

TEST(LegacyStyleDef, SecondFillsNamedTwiceOverEndSoon) {
  // Each style's second fill names the next both by name and by uid.
  std::string text = "[styles]\r\n";
  for (int i = 0; i < 60; ++i) {
    const std::string u = std::to_string(i);
    text += u + ".type=polygon\r\n" + u + ".name=" + u + "\r\n" + u +
            ".fill.second fill=" + std::to_string(i + 1) + "\r\n";
  }
  auto set = styleDefSet(text);
  Tstyledef sd;
  ASSERT_TRUE(set->getStyleDef(sd, 0, TStrings{}));
  int depth = 0;
  for (Tstyledef* d = &sd; d->Fill && d->Fill->secondSD; d = d->Fill->secondSD.get()) ++depth;
  EXPECT_GT(depth, 5);
  EXPECT_LE(depth, 32);
}
