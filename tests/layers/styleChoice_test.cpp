// Style choice: the style an object gets by type, attribute, its own style
// number and an external style set; caption lines and the label scale range;
// the script's one-line text; the settings group written and read back in
// the current form and read from the older project forms.
#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "layers/r_layerFile.h"
#include "layers/r_styleChoice.h"
#include "layers/r_vecDraw.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct ScOs {
  ScOs() { createOs(); }
};

// A layer of one drawing file holding one polygon with a "kind" column.
struct ScLayer : TstyleLayer {
  std::unique_ptr<TlayerFile> f;
  double scale = 1000;
  bool live = false;
  TmicroStyle* project = nullptr;
  int32_t fileCount() override { return f ? 1 : 0; }
  TlayerFile* file(int32_t) override { return f.get(); }
  bool isLiveLayer() override { return live; }
  double viewScale() override { return scale; }
  TmicroStyle* projectMs() override { return project; }
};

// The engine with styles: polygon 5 "Wood", polygon 0 "Zero", point 5
// "Church", line 3 "Path"; each with its own colour.
struct ScFixture : ScOs {
  TmicroStyle ms{""};
  ScLayer lay;
  TstyleChoice sc;
  TvecDraw d;
  uint32_t wood = 0, church = 0, path = 0;
  std::string dir;
  ScFixture() {
    auto add = [&](int32_t type, int32_t number, const char* name, int32_t colour) {
      TmicroLibrary& lib = ms.library();
      TmicroLibraryItem* it = lib.getItem(lib.add(type));
      it->UserStyleNum = number;
      it->name = name;
      it->setvalue(type == o_point  ? symbol_colour
                   : type == o_line ? line_colour
                                    : fill_colour,
                   colour);
      return it->uid;
    };
    wood = add(o_polyGon, 5, "Wood", 0x00AA00);
    add(o_polyGon, 0, "Zero", 0x0000AA);
    church = add(o_point, 5, "Church", 0xAA0000);
    path = add(o_line, 3, "Path", 0x123456);
    lay.project = &ms;
    dir = kvtest::freshDir("stylechoice");
    TgobArray g;
    g.addColumn("kind", "", ftString);
    const int32_t k = g.add(o_polyGon, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    g.getItem(k)->setcol(0, "Wood");
    EXPECT_TRUE(SaveDraFile(g, dir + "one.dra"));
    lay.f = std::make_unique<TlayerFile>(dir + "one.dra");
    sc.layer = &lay;
    d.onWantStyle = [this](TzqObject* s) { sc.doWantStyle(s); };
    d.onWantCaption = [this](TzqObject* s) { sc.doWantCaptions(s); };
  }
  TgobArray& g() { return *lay.f->getg(); }
  Tgob& make(int32_t type, int32_t styleNumber, const std::string& kind) {
    const int32_t k = g().add(type, Txyvalues{{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    Tgob& ob = *g().getItem(k);
    ob.styleNumber = styleNumber;
    ob.setcol(0, kind);
    return ob;
  }
  // The style the drawer is handed, by name; "-" for none, "unchanged" when
  // the answer was left alone.
  std::string answer(Tgob& ob) {
    static Tpoints marker;
    d.pendingStyles = &marker;
    d.pendingGob = &ob;
    sc.doWantStyle(&d);
    if (d.pendingStyles == &marker) return "unchanged";
    if (!d.pendingStyles) return "-";
    TmicroLibrary& lib = ms.library();
    for (int32_t i = 0; i < lib.getcount(); ++i)
      if (&lib.getItem(i)->codes == d.pendingStyles) return lib.getItem(i)->name;
    return "?";
  }
  TStrings captions(Tgob& ob) {
    d.pendingCaptions.clear();
    d.pendingGob = &ob;
    sc.doWantCaptions(&d);
    return d.pendingCaptions;
  }
};

TEST(StyleChoice, StyleByTypeAttributeAndObject) {
  ScFixture f;
  const std::string polyDefault = f.ms.library().defaultStyle(o_polyGon)->name;
  Tgob& wood5 = f.make(o_polyGon, 5, "Wood");
  Tgob& poly7 = f.make(o_polyGon, 7, "not a number");
  Tgob& point20005 = f.make(o_point, 20005, "5");
  Tgob& multi = f.make(o_multiline, 3, "");

  // Option 4: the object's own style number; a missing number the default.
  EXPECT_EQ(f.answer(wood5), "Wood");
  EXPECT_EQ(f.answer(poly7), polyDefault);
  EXPECT_EQ(f.answer(point20005), "Church"); // 20005 and 5 are one point style

  // Option 2 by the "kind" column: a value that is not a number selects
  // style number 0; the style name is then the default's.
  f.sc.option = style_datanum;
  f.sc.fieldid = 0;
  EXPECT_EQ(f.answer(poly7), "Zero");
  EXPECT_EQ(f.sc.styleName(poly7), polyDefault);
  EXPECT_EQ(f.answer(point20005), "Church");
  // ... and by the style number (fieldid -2), modulo 10000.
  f.sc.fieldid = -2;
  EXPECT_EQ(f.answer(point20005), "Church");

  // Option 3 by name.
  f.sc.option = style_dataname;
  f.sc.fieldid = 0;
  EXPECT_EQ(f.answer(wood5), "Wood");
  EXPECT_EQ(f.answer(poly7), "-");

  // Option 1: one style per type, resolved by the preparation pass; other
  // types get no answer.
  f.sc.option = style_one;
  f.sc.onePoly = f.wood;
  f.sc.oneLine = f.path;
  f.sc.doWantStyle(nullptr);
  EXPECT_EQ(f.answer(poly7), "Wood");
  EXPECT_EQ(f.answer(multi), "unchanged");
  EXPECT_EQ(f.sc.OneStyle(o_line)->name, "Path");
  // A uid no longer in the set is found again by the remembered name.
  f.sc.onePoly = 12345;
  f.sc.onePolyName = "Wood";
  f.sc.doWantStyle(nullptr);
  EXPECT_EQ(f.sc.onePoly, f.wood);

  // applyStyles copies the chosen lists into the objects.
  f.sc.applyStyles(f.g());
  EXPECT_EQ(poly7.microstyle, f.ms.library().getItem(f.ms.library().find(f.wood))->codes);
}

// The styles a draw hands out by style number are the library's first match
// (modulo 10000, the built-in defaults' -1 included), and a style renumbered
// between two draws counts from the next draw on.
TEST(StyleChoice, StyleNumbersDuringADrawAreTheLibrarysFirstMatch) {
  ScFixture f;
  TmicroLibrary& lib = f.ms.library();
  TmicroLibraryItem* wood = lib.getItem(lib.find("Wood"));
  TmicroLibraryItem* later = lib.getItem(lib.add(o_polyGon));
  later->UserStyleNum = 10005;
  later->name = "Wood again";
  TgobArray g;
  const std::vector<std::pair<int32_t, int32_t>> objects = {
      {o_polyGon, 5}, {o_polyGon, 20005}, {o_polyGon, 6},  {o_polyGon, -1}, {o_polyGon, -10001},
      {o_point, 5},   {o_line, 3},        {o_line, 10003}, {o_line, 5},     {o_polyGon, 0}};
  for (const auto& [type, number] : objects) {
    Tgob& ob = *g.getItem(g.add(type, Txyvalues{{1, 1}, {9, 1}, {9, 9}, {1, 1}}));
    ob.styleNumber = number;
  }
  Tbm24 bm;
  bm.setsize(40, 40);
  Tview v;
  v.box = TRect{0, 0, 40, 40};
  v.setppmm(4);
  v.setscale(1000);
  v.setmp(1);
  v.centrex = 5;
  v.centrey = 5;
  v.canvas = bm.canvas();
  v.setbm24(&bm);
  f.d.ms = &f.ms;
  std::vector<const Tpoints*> handed;
  f.d.onWantStyle = [&](TzqObject* s) {
    f.sc.doWantStyle(s);
    handed.push_back(f.d.pendingStyles);
  };
  // The judge: the library's own search, object by object.
  auto expected = [&] {
    std::vector<const Tpoints*> out;
    for (const auto& [type, number] : objects) {
      const int32_t at = lib.findFromStyleNumber(type, number);
      TmicroLibraryItem* item = at >= 0 ? lib.getItem(at) : lib.defaultStyle(type);
      out.push_back(item ? &item->codes : nullptr);
    }
    return out;
  };
  f.d.Draw(v, g);
  EXPECT_EQ(handed, expected());
  EXPECT_EQ(handed[0], &wood->codes);
  EXPECT_EQ(handed[1], &wood->codes);
  handed.clear();
  wood->UserStyleNum = 6;
  f.d.Draw(v, g);
  EXPECT_EQ(handed, expected());
  EXPECT_EQ(handed[0], &later->codes);
  EXPECT_EQ(handed[2], &wood->codes);
}

TEST(StyleChoice, ExternalStyleSet) {
  ScFixture f;
  // A style file whose polygon 5 is "Outside".
  TmicroStyle other{""};
  TmicroLibrary& lib = other.library();
  TmicroLibraryItem* it = lib.getItem(lib.add(o_polyGon));
  it->UserStyleNum = 5;
  it->name = "Outside";
  it->setvalue(fill_colour, 0x0F0F0F);
  ASSERT_TRUE(lib.savetofile(f.dir + "ext.styles")) << lib.err();
  f.sc.setFile(f.dir + "ext.styles");
  ASSERT_NE(f.sc.externalStyles, nullptr);
  EXPECT_EQ(f.sc.getms(), f.sc.externalStyles.get());
  Tgob& ob = f.make(o_polyGon, 5, "");
  f.d.pendingGob = &ob;
  f.sc.doWantStyle(&f.d);
  ASSERT_NE(f.d.pendingStyles, nullptr);
  EXPECT_EQ(getStyleValue(*f.d.pendingStyles, fill_colour, 0), 0x0F0F0F);
  // A missing file loads nothing: the project's engine again.
  f.sc.setFile(f.dir + "none.styles");
  EXPECT_EQ(f.sc.getms(), &f.ms);
}

TEST(StyleChoice, CaptionsAndLabelRange) {
  ScFixture f;
  Tgob& pt = f.make(o_point, 20005, "");
  pt.xy = {{{412345.678, 287654.321}}};
  pt.fcaption = "one|two";
  f.sc.labelOptions = {{"default caption", lb_default}, {"style number", lb_stylenumber}};
  EXPECT_EQ(f.captions(pt), (TStrings{"one", "two", "20005"}));
  EXPECT_TRUE(f.sc.labelActive());

  // Coordinates: two decimals up to 1:1250, none above.
  f.sc.labelOptions = {{"coordinate", lb_coordinate}};
  f.lay.scale = 1250;
  EXPECT_EQ(f.captions(pt), (TStrings{"412345.68m, 287654.32m"}));
  f.lay.scale = 1251;
  EXPECT_EQ(f.captions(pt), (TStrings{"412346m, 287654m"}));

  // A circle-labelled polygon with an empty caption still gets its line.
  Tgob& poly = f.make(o_polyGon, 0, "");
  f.sc.labelOptions = {{"default caption", lb_default}};
  f.sc.labelBackground = labelBack_circle;
  EXPECT_EQ(f.captions(poly), (TStrings{"[circle]"}));
  f.sc.labelBackground = labelBack_style;

  // A name that matches nothing labels with the caption.
  EXPECT_EQ(captionChoiceCode("whatever"), lb_default);
  EXPECT_EQ(captionChoiceCode("No label"), lb_none);
  EXPECT_EQ(captionChoiceCode("id"), lb_zq3id);
  EXPECT_EQ(captionChoiceCode("external data: x"), lb_externaldata);

  // Label scale range [5000, 50000).
  f.sc.labelDropIn = 5000;
  f.sc.labelDropOut = 50000;
  const struct {
    double scale;
    bool shown;
  } cases[] = {{5000, true}, {49999, true}, {4999, false}, {50000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    f.d.pendingGob = nullptr;
    f.d.pendingScale = c.scale;
    f.sc.doWantCaptions(&f.d);
    EXPECT_EQ(f.d.pendingScale > 0, c.shown);
  }
  f.sc.labelOptions.clear();
  f.d.pendingScale = 10000;
  f.sc.doWantCaptions(&f.d);
  EXPECT_EQ(f.d.pendingScale, 0);
}

TEST(StyleChoice, PreparationPassAndCopy) {
  ScFixture f;
  // Data label lines follow their columns by name; a missing one goes; a
  // line already marked missing (99) stays and labels nothing.
  f.sc.labelOptions = {
      {"data: KIND", 107}, {"data: gone", 100}, {"data: lost", 99}, {"none", lb_none}};
  f.sc.doWantStyle(nullptr);
  EXPECT_EQ(f.sc.labelOptions,
            (TidStrings{{"data: KIND", 100}, {"data: lost", 99}, {"none", lb_none}}));

  // A circle-panel polygon style keeps one label content; "none" becomes "id".
  TmicroLibraryItem* wood = f.ms.library().getItem(f.ms.library().find(f.wood));
  wood->setvalue(caption_panel_type, back_circle);
  f.sc.option = style_one;
  f.sc.onePoly = f.wood;
  f.sc.labelOptions = {{"none", lb_none}, {"area", lb_area}};
  f.sc.doWantStyle(nullptr);
  EXPECT_EQ(f.sc.getPolyLabelStyle(), back_circle);
  EXPECT_EQ(f.sc.labelOptions, (TidStrings{{"id", lb_zq3id}}));

  // Circle label kinds make the group labeller, sharing the label lines; the
  // drawer is given it once it found objects.
  struct Fake : TgroupLabels {
    TgobArray* given = nullptr;
    void Draw(Tview&, int32_t, int32_t) override {}
    void setg(TgobArray* g) override { given = g; }
  };
  makeGroupLabels = [] { return std::make_unique<Fake>(); };
  f.sc.labelBackground = labelBack_split;
  f.sc.labelCircleDia = 12;
  f.sc.doWantStyle(nullptr);
  makeGroupLabels = nullptr;
  ASSERT_NE(f.sc.grouplabels, nullptr);
  auto* fake = static_cast<Fake*>(f.sc.grouplabels.get());
  EXPECT_EQ(fake->labelOptions, &f.sc.labelOptions);
  EXPECT_EQ(fake->given, &f.g());
  EXPECT_DOUBLE_EQ(fake->fontMM, 3);
  EXPECT_EQ(fake->labelType, labelBack_split);
  Tgob& ob = f.make(o_polyGon, 0, "");
  f.d.pendingGob = &ob;
  f.sc.doWantStyle(&f.d);
  EXPECT_EQ(f.d.groupLabels, nullptr);
  fake->found = true;
  f.sc.doWantStyle(&f.d);
  EXPECT_EQ(f.d.groupLabels, fake);

  // A layer whose first file is empty is not prepared.
  f.g().clearObjects();
  f.sc.labelBackground = labelBack_style;
  f.sc.doWantStyle(nullptr);
  EXPECT_NE(f.sc.grouplabels, nullptr);

  // assign copies the choice and the label settings, not the display flags.
  TstyleChoice copy;
  f.sc.showVertices = true;
  f.sc.labelDropOut = 25000;
  f.sc.labelCodes = {{1206, 1}};
  copy.assign(f.sc, false, false);
  EXPECT_EQ(copy.option, style_one);
  EXPECT_EQ(copy.onePoly, f.wood);
  EXPECT_EQ(copy.labelOptions, f.sc.labelOptions);
  EXPECT_EQ(copy.labelCodes, f.sc.labelCodes);
  EXPECT_DOUBLE_EQ(copy.labelDropOut, 25000);
  EXPECT_FALSE(copy.showVertices);
}

TEST(StyleChoice, OneLineText) {
  ScFixture f;
  struct Case {
    const char* id;
    const char* text;
    int32_t option;
    int32_t fieldid;
    uint32_t poly, line;
    TidStrings labels;
  } cases[] = {
      {"str-1 one style", "option=one style:0:0:0:0", style_one, -2, 0, 1000000000u, {}},
      // A uid that is not a whole number reads as 0: the type's default.
      {"str-2 bad uid", "option=one style:12ab:x", style_one, -2, 0, 1000000000u, {}},
      {"str-3 number by caption",
       "option=number by data:zqcaption",
       style_datanum,
       -10,
       0,
       1000000000u,
       {}},
      {"str-4 name by column",
       "option=\"name by data:kind\"; label=multiple:id|data:kind",
       style_dataname,
       0,
       0,
       1000000000u,
       {{"id", lb_zq3id}, {"data: kind", 100}}},
      {"str-5 missing column",
       "label=data:nothing|area",
       style_default,
       -2,
       0,
       1000000000u,
       {{"data: nothing", 99}, {"area", lb_area}}},
      {"str-6 missing file",
       "file=/no/such.styles;option=number by data:zqid",
       style_datanum,
       -4,
       0,
       1000000000u,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    f.sc.onePoly = 0;
    f.sc.oneLine = 1000000000u;
    f.sc.loadfromStr(c.text);
    EXPECT_EQ(f.sc.option, c.option);
    EXPECT_EQ(f.sc.fieldid, c.fieldid);
    EXPECT_EQ(f.sc.onePoly, c.poly);
    EXPECT_EQ(f.sc.oneLine, c.line);
    EXPECT_EQ(f.sc.labelOptions, c.labels);
    EXPECT_TRUE(f.sc.stylefile().empty());
  }
  f.sc.loadfromStr("option=one style:" + std::to_string(f.wood) + ":" + std::to_string(f.path));
  EXPECT_EQ(f.sc.onePolyName, "Wood");
  EXPECT_EQ(f.sc.oneLineName, "Path");
}

// The group "g" of a settings text.
std::string scGroup(TstyleChoice& sc) {
  TZQini ini;
  sc.SaveToIni("g", ini);
  std::string text = ini.asText();
  std::erase(text, '\r');
  return text;
}

TEST(StyleChoice, SettingsGroupWritesAndReadsBack) {
  ScFixture f;
  // Defaults write nothing; option 4 writes no "style option".
  EXPECT_EQ(scGroup(f.sc), "");

  f.sc.option = style_one;
  f.sc.onePoly = f.wood;
  f.sc.labelOptions = {{"default caption", lb_default}, {"data: kind", 100}};
  f.sc.labelDropIn = 500;
  f.sc.labelBackground = labelBack_defined;
  f.sc.labelCodes = {{1206, 255}, {1210, 300}};
  f.sc.labelOffsetX = 1.5;
  f.sc.showBoundaries = false;
  f.sc.inLegend = true;
  const std::string text = scGroup(f.sc);
  EXPECT_EQ(text, "[g]\n"
                  "style option=one style:" +
                      std::to_string(f.wood) +
                      ":1000000000:2000000000:3000000000\n"
                      "label option=multiple:default caption|data:kind\n"
                      "show boundaries=no\n"
                      "label drop in=500.00000000\n"
                      "include in legend=yes\n"
                      "label background=defined\n"
                      "x offset=1.50000000\n"
                      "label codes=1206,255 1210,300\n\n");

  // Read back into a fresh choice and written again: the same text.
  std::unique_ptr<TZQini> ini = TZQini::fromText(text);
  TstyleChoice back;
  back.layer = &f.lay;
  back.loadFromIni("g", *ini, &f.g().getColumns());
  EXPECT_EQ(back.option, style_one);
  EXPECT_EQ(back.onePolyName, "Wood");
  EXPECT_EQ(back.labelOptions[1].id, 100);
  EXPECT_EQ(scGroup(back), text);

  // Option 2 whose column is gone writes the caption field.
  f.sc.option = style_datanum;
  f.sc.fieldid = -1;
  EXPECT_NE(scGroup(f.sc).find("style option=number by data:zqcaption\n"), std::string::npos);

  // An empty label list: no key; the live layer reads back the caption,
  // another layer "none".
  TstyleChoice empty;
  empty.labelOptions.clear();
  EXPECT_EQ(scGroup(empty), "");
  auto ini2 = TZQini::fromText("");
  empty.loadFromIni("live", *ini2, nullptr);
  EXPECT_EQ(empty.labelOptions, (TidStrings{{"default caption", lb_default}}));
  EXPECT_TRUE(empty.inLegend);
  empty.loadFromIni("layer 1", *ini2, nullptr);
  EXPECT_EQ(empty.labelOptions, (TidStrings{{"none", lb_none}}));
  EXPECT_FALSE(empty.inLegend);
}

TEST(StyleChoice, OlderProjectForms) {
  ScFixture f;
  struct Case {
    const char* id;
    int32_t version;
    const char* text;
    int32_t option;
    uint32_t poly;
    TidStrings labels;
    int32_t background;
  } cases[] = {
      {"v3-1 numbered choice",
       3,
       "[g]\nstyle choice=5\nlabel=Display label\n",
       style_one,
       f.wood % 10000,
       {{"default caption", lb_default}},
       labelBack_style},
      {"v3-2 no label", 3, "[g]\nlabel=No label\n", style_stylenumber, 0, {}, labelBack_style},
      {"v4-1 circle",
       4,
       "[g]\nlabel style=circle,3\n",
       style_stylenumber,
       0,
       {{"id", lb_zq3id}},
       labelBack_split},
      {"v4-2 area",
       4,
       "[g]\nstyle option=one style:70005:9:9:9\nlabel option=area\n",
       style_one,
       5,
       {{"area in hectares", lb_hectares}},
       labelBack_style},
      // The current form keeps every uid; a bad uid reads as 0.
      {"v5-1 bad uid",
       5,
       "[g]\nstyle option=one style:x1:0\nlabel option=none\n",
       style_one,
       0,
       {{"none", lb_none}},
       labelBack_style},
      {"v5-2 stylenum field",
       5,
       "[g]\nstyle option=number by data:zqstylenum\n",
       style_stylenumber,
       0,
       {{"none", lb_none}},
       labelBack_style},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TstyleChoice sc;
    sc.layer = &f.lay;
    sc.projectVersion = c.version;
    auto ini = TZQini::fromText(c.text);
    sc.loadFromIni("g", *ini, &f.g().getColumns());
    EXPECT_EQ(sc.option, c.option);
    if (c.option == style_one) {
      EXPECT_EQ(sc.onePoly, c.poly);
    }
    EXPECT_EQ(sc.labelOptions, c.labels);
    EXPECT_EQ(sc.labelBackground, c.background);
  }
}

} // namespace
