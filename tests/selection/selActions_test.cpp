// The "Actions" section's actions on a real undo store and snapshot
// database: delete, restore previous live layer, the record delete, save
// as a drawing file, attribute export (read back by Python's csv, ogrinfo
// and dbfdump), the crop against GEOS, and transforms through the vector
// engine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "backup/r_backUp.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "layers/r_layer.h"
#include "platform/vcl/controls.h"
#include "selection/r_selPage.h"
#include "tables/r_multiDataEntry.h"
#include "tests/common/kvtest.h"
#include "tests/geometry/geos_judge.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "utilities/vector/r_utilityVec.h"

using namespace korvane;

namespace {

Txyvalues selActSquare(double x, double y, double w, double h) {
  return Txyvalues{{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
}

class SelActions : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    createOs();
    dir = kvtest::freshDir("selactions");
    live = std::make_unique<TgobArray>();
    live->addColumn("name", "", ftString);
    for (int i = 0; i < 10; ++i) {
      Tgob* ob = live->getItem(live->add(o_polyGon, selActSquare(i * 20.0, 0, 10, 10)));
      ob->setcol(0, "p" + std::to_string(i));
    }
    live->updateBounds();
    bul = std::make_unique<TbackUpLive>(dir + "backUpLive.db");
    bul->setG(live.get());
    snapshots = std::make_unique<TbackUpDB>(dir + "backup.db");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 300, 600);
    page = new TselPage2(form.get(), &ini);
    page->SetBounds(0, 0, 300, 600);
    page->fLive = live.get();
    page->layerOf = [this](const std::string& name, int32_t& position) -> Tlayer* {
      position = name == "fields" ? 0 : -1;
      return position == 0 ? &passive : nullptr;
    };
    page->ap->bul = bul.get();
    page->ap->backUp = snapshots.get();
    page->ap->onMessage = [this](const std::string& text) { messages.push_back(text); };
    // As the program binds it: undo and redo reload the drawing.
    bul->onNeedRedraw = [this](TzqObject*) { page->liveReloaded(); };
    page->setlayer("live");
    form->Show();
  }
  void TearDown() override {
    form.reset();
    kvui::VclTest::TearDown();
  }
  void pick(std::initializer_list<int> which, TgobArray* from = nullptr) {
    TgobArray picked;
    picked.owned = false;
    for (int i : which) picked.a.push_back((from ? from : live.get())->getItem(i));
    page->setmanual(&picked);
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (Tgob* ob : live->a) out.push_back(ob->getcol(0));
    return out;
  }
  // A passive layer's drawing bound to the page as the query layer.
  void bindPassive(TgobArray& g) {
    passive.name = "fields";
    page->setlayer("fields");
    page->dp->originalg = &g;
    page->dp->fg->inheritColumns(g);
  }
  std::string dir;
  TZQini ini;
  Tlayer passive;
  std::unique_ptr<TgobArray> live;
  std::unique_ptr<TbackUpLive> bul;
  std::unique_ptr<TbackUpDB> snapshots;
  std::unique_ptr<Tform> form;
  TselPage2* page = nullptr;
  std::vector<std::string> messages;
};

// Which rows a selection enables: live and passive, polygons and texts, a
// stored previous live layer.
TEST_F(SelActions, RowsFollowTheSelectionTheLayerAndTheSnapshots) {
  TactionPage& ap = *page->ap;
  ap.onTransform = [](TgobArray&, int32_t, double, double, double, double, std::string&) {
    return true;
  };
  TgobArray passiveG;
  passiveG.add(o_polyGon, selActSquare(0, 0, 15, 15));
  passiveG.add(o_line, Txyvalues{{0, 0}, {5, 5}});
  passiveG.add(o_text, Txyvalues{{1, 1}});
  const struct {
    const char* what;
    bool onLive;
    std::vector<int> picked;
    std::vector<int> on, off;
  } cases[] = {
      {"nothing", true, {}, {}, {6, 2, 1, 5, 3, 4, 8, 11, 13, 20}},
      {"live polygons", true, {0, 1}, {6, 2, 1, 5, 3, 8}, {4, 11, 13, 20}},
      {"a passive polygon", false, {0}, {6, 1, 5, 3, 4, 11}, {2, 8, 13}},
      {"a passive line", false, {1}, {4}, {2, 8, 11, 13}},
      {"a passive text", false, {2}, {4, 13}, {2, 8, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.onLive) {
      page->setlayer("live");
      pick({});
      if (!c.picked.empty()) {
        TgobArray picked;
        picked.owned = false;
        for (int i : c.picked) picked.a.push_back(live->getItem(i));
        page->setmanual(&picked);
      }
    } else {
      bindPassive(passiveG);
      TgobArray picked;
      picked.owned = false;
      for (int i : c.picked) picked.a.push_back(passiveG.getItem(i));
      page->setmanual(&picked);
    }
    ap.reenter();
    for (int32_t id : c.on) EXPECT_TRUE(ap.rowEnabled(id)) << id;
    for (int32_t id : c.off) EXPECT_FALSE(ap.rowEnabled(id)) << id;
  }
  // A stored previous live layer enables the restore, even with nothing selected.
  ASSERT_TRUE(snapshots->saveLive(*live));
  page->setlayer("live");
  ap.reenter();
  EXPECT_TRUE(ap.rowEnabled(20));
  // Rows still waiting for their pop-outs say so.
  for (int32_t id : {7, 9, 10, 12}) {
    EXPECT_FALSE(ap.rowEnabled(id)) << id;
    EXPECT_NE(ap.sm->find(id)->Hint().find("Actions on a selection"), std::string::npos) << id;
  }
  EXPECT_EQ(TactionPage::proposedBufferWidth(100, 40), 5);
  EXPECT_EQ(TactionPage::proposedBufferWidth(0, 0), 1);
  EXPECT_EQ(TactionPage::proposedBufferWidth(4000, 10), 250);
}

// Three of ten deleted leaves seven; undo brings back ten, redo seven; the
// restore of the previous live layer brings back ten again and is one undo
// step itself. Under ASan: nothing touches the freed objects.
TEST_F(SelActions, DeleteIsOneUndoStepAndRestoreBringsTheLayerBack) {
  int refreshes = 0;
  page->onMapAction = [&](TactionPage& a) { refreshes += a.action == 2; };
  int toolCleared = 0;
  page->onSelectToolClear = [&] { ++toolCleared; };
  pick({2, 5, 7});
  page->ap->doClick(2, 0, 0);
  EXPECT_EQ(refreshes, 1);
  EXPECT_GE(toolCleared, 1) << "the select tool let go of the objects first";
  EXPECT_EQ(live->count(), 7);
  EXPECT_EQ(page->getsel()->count(), 0);
  EXPECT_EQ(page->gsp->fmanual->count(), 0);
  for (int32_t i = 0; i < live->count(); ++i) EXPECT_EQ(live->getItem(i)->index, uint32_t(i));
  EXPECT_EQ(names(), (std::vector<std::string>{"p0", "p1", "p3", "p4", "p6", "p8", "p9"}));
  EXPECT_TRUE(page->ap->rowEnabled(20)) << "a previous live layer was stored";

  ASSERT_TRUE(bul->undo());
  EXPECT_EQ(live->count(), 10);
  ASSERT_TRUE(bul->redo());
  EXPECT_EQ(live->count(), 7);

  // A live selection survives no reload: it is dropped, not touched.
  pick({0, 1});
  ASSERT_TRUE(bul->undo());
  EXPECT_EQ(page->getsel()->count(), 0);
  ASSERT_TRUE(bul->redo());
  EXPECT_EQ(live->count(), 7);

  const int32_t steps = bul->count();
  page->ap->reenter();
  page->ap->doClick(20, 0, 0);
  EXPECT_EQ(live->count(), 10);
  EXPECT_EQ(names()[2], "p2");
  EXPECT_EQ(bul->count(), steps + 1);
  EXPECT_FALSE(page->ap->rowEnabled(20)) << "the only snapshot was taken";
  ASSERT_TRUE(bul->undo());
  EXPECT_EQ(live->count(), 7) << "the restore is undone like any other change";
}

// The record action "permanently delete object" is one undo step; undo and
// redo reload the drawing while the rest of the selection is shown.
TEST_F(SelActions, TheRecordDeleteIsOneUndoStep) {
  pick({1, 2, 3});
  page->doAction(action_delete, 0);
  EXPECT_EQ(live->count(), 9);
  EXPECT_EQ(page->getsel()->count(), 2);
  ASSERT_TRUE(bul->undo());
  EXPECT_EQ(live->count(), 10);
  EXPECT_EQ(page->getsel()->count(), 0);
  EXPECT_EQ(names()[1], "p1");
  ASSERT_TRUE(bul->redo());
  EXPECT_EQ(live->count(), 9);
  pick({0});
  EXPECT_EQ(page->getsel()->count(), 1);
}

// The selection as a drawing file reads back with its objects, values and
// styles; a folder that cannot be written gives a message and no file.
TEST_F(SelActions, SaveSelectionAsADrawingFile) {
  live->getItem(4)->styleNumber = 17;
  pick({4, 6});
  const std::string file = dir + "sel.dra";
  page->ap->onPickFile = [&](int32_t kind, int32_t, int32_t, std::string& f) {
    EXPECT_EQ(kind, 1);
    f = file;
    return true;
  };
  page->ap->doClick(1, 0, 0);
  EXPECT_TRUE(messages.empty()) << messages[0];
  TfastDra reader;
  ASSERT_TRUE(reader.Open(file));
  TgobArray back;
  TtypeSet polygons;
  polygons.set(ob_polygon);
  ASSERT_TRUE(reader.read(back, polygons));
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back.getItem(0)->getcol(0), "p4");
  EXPECT_EQ(back.getItem(1)->getcol(0), "p6");
  EXPECT_EQ(back.getItem(0)->styleNumber, 17);
  EXPECT_DOUBLE_EQ(back.getItem(1)->x1, 120);

  // A folder that cannot be written: a file stands where it should be.
  ASSERT_TRUE(kvtest::writeFile(dir + "afile", "x"));
  page->ap->onPickFile = [&](int32_t, int32_t, int32_t, std::string& f) {
    f = dir + "afile/sel.dra";
    return true;
  };
  page->ap->doClick(1, 0, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
  EXPECT_EQ(kvtest::readFile(dir + "afile"), "x");
}

// CSV read by Python's csv gives every field back (commas, quotes, two
// lines, letters outside ASCII) with rows as long as the header; the dBase
// table read by ogrinfo and dbfdump has the six built-in fields, unique
// names where the cut to 11 letters makes two alike, and the values.
TEST_F(SelActions, ExportedAttributesReadBackByOtherReaders) {
  KV_NEED_TOOL("python3");
  TgobArray g;
  g.addColumn("population_2011", "", ftInteger);
  g.addColumn("population_2021", "", ftInteger);
  g.addColumn("note", "", ftString);
  g.addColumn("ratio", "", ftFloat);
  const struct {
    int32_t type;
    const char* caption;
    const char* note;
  } rows[] = {{o_polyGon, "5\" pipe, east", "a \"quoted\" note"},
              {o_line, "North\nField", "two\r\nlines"},
              {o_point, "Ærø Café", "ñ, ü"},
              {o_text, "", ""}};
  int n = 0;
  for (const auto& r : rows) {
    const int32_t i = r.type == o_polyGon ? g.add(o_polyGon, selActSquare(0, 0, 10, 20))
                      : r.type == o_line  ? g.add(o_line, Txyvalues{{0, 0}, {3, 4}})
                                          : g.add(r.type, Txyvalues{{1, 1}});
    Tgob* ob = g.getItem(i);
    ob->fcaption = std::string(r.caption);
    ob->styleNumber = 3 + n;
    TStrings& v = ob->dataList();
    v = {std::to_string(1000 + n), std::to_string(2000 + n), r.note, "1.25"};
    ++n;
  }
  g.getItem(3)->dataList().resize(2); // a value list shorter than the schema
  bindPassive(g);
  TgobArray picked;
  picked.owned = false;
  picked.a = g.a;
  page->setmanual(&picked);
  ASSERT_EQ(page->getsel()->count(), 4);

  const std::string csv = dir + "out.csv";
  ASSERT_TRUE(page->ap->SaveAttributes(csv, true, nullptr)) << page->ap->lastError;
  const kvtest::ToolResult py = kvtest::runTool({"python3", "-c", R"PY(
import csv, sys, json
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
print(json.dumps(rows))
)PY",
                                                 csv});
  ASSERT_EQ(py.exitCode, 0) << py.out;
  const std::string expect =
      R"([["object type", "caption", "id", "area", "length", "style number", "population_2011", )"
      R"("population_2021", "note", "ratio"], )"
      R"(["polygon", "5\" pipe, east", "", "200.00", "60.00", "3", "1000", "2000", )"
      R"("a \"quoted\" note", "1.25"], )"
      R"(["line", "North|Field", "", "0", "5.00", "4", "1001", "2001", "two\r\nlines", "1.25"], )"
      R"(["point", "\u00c6r\u00f8 Caf\u00e9", "", "0", "0", "5", "1002", "2002", )"
      R"("\u00f1, \u00fc", "1.25"], )"
      R"(["text", "", "", "0", "0", "6", "1003", "2003", "", ""]])";
  EXPECT_EQ(py.out.substr(0, py.out.find_last_not_of("\n") + 1), expect);

  KV_NEED_TOOL("ogrinfo");
  const std::string dbf = dir + "out.dbf";
  ASSERT_TRUE(page->ap->SaveAttributes(dbf, true, nullptr)) << page->ap->lastError;
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-ro", "-al", dbf});
  ASSERT_EQ(info.exitCode, 0) << info.out;
  for (const char* want :
       {"OBTYPE: String (12.0)", "CAPTION: String (40.0)", "ID: String (12.0)", "AREA: Real (16.2)",
        "LINELENGTH: Real (16.2)", "STYLENUM: Integer (8.0)", "POPULATION_: Integer64 (10.0)",
        "POPULATI_1: Integer64 (10.0)", "NOTE: String (80.0)", "RATIO: Real (16.2)",
        "CAPTION (String) = 5\" pipe, east", "CAPTION (String) = Ærø Café", "NOTE (String) = two",
        "POPULATION_ (Integer64) = 1002", "AREA (Real) = 200.00"})
    EXPECT_NE(info.out.find(want), std::string::npos) << want << "\n" << info.out;
  // The second population column keeps a name of its own.
  EXPECT_NE(info.out.find("POPULATI_1 (Integer64) = 2002"), std::string::npos) << info.out;
  if (kvtest::haveTool("dbfdump")) {
    const kvtest::ToolResult dump = kvtest::runTool({"dbfdump", "-h", dbf});
    ASSERT_EQ(dump.exitCode, 0) << dump.out;
    for (const char* want : {"Title=`POPULATION_', Width=10", "Title=`POPULATI_1', Width=10",
                             "Title=`AREA', Width=16, Decimals=2", "5\" pipe, east", "2002"})
      EXPECT_NE(dump.out.find(want), std::string::npos) << want << "\n" << dump.out;
  }
  // Nothing to write: no file.
  TgobArray bare;
  bare.add(o_point, Txyvalues{{1, 1}});
  bindPassive(bare);
  picked.a = bare.a;
  page->setmanual(&picked);
  EXPECT_FALSE(page->ap->SaveAttributes(dir + "none.csv", false, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir + "none.csv"));
}

// Selected passive polygons crop the live layer to the GEOS intersection,
// each piece keeping its attributes, as one undo step; polygons that miss
// the live layer leave it as it was and say so.
TEST_F(SelActions, CropWithSelectedPassivePolygons) {
  kvgeos::Geos geos;
  TgobArray clip;
  clip.add(o_polyGon, selActSquare(5, 5, 30, 30));   // half of p0, half of p1
  clip.add(o_polyGon, selActSquare(60, -5, 10, 10)); // a quarter... of p3
  clip.add(o_polyGon, selActSquare(500, 500, 10, 10));
  double expected = 0;
  for (Tgob* l : live->a)
    for (int c = 0; c < 2; ++c) expected += geos.intersectionArea(l->xy, clip.getItem(c)->xy);
  bindPassive(clip);
  pick({0, 1, 2}, &clip);
  const int32_t steps = bul->count();
  page->ap->doClick(11, 0, 0);
  EXPECT_TRUE(messages.empty());
  double area = 0;
  std::set<std::string> kept;
  for (Tgob* ob : live->a) {
    area += ob->getarea();
    kept.insert(ob->getcol(0));
  }
  EXPECT_NEAR(area, expected, 1e-6);
  EXPECT_EQ(kept, (std::set<std::string>{"p0", "p1", "p3"}));
  EXPECT_GT(bul->count(), steps);
  ASSERT_TRUE(bul->undo());
  EXPECT_EQ(live->count(), 10);

  // Polygons that miss the live layer: it stays whole.
  pick({2}, &clip);
  page->ap->doClick(11, 0, 0);
  EXPECT_EQ(live->count(), 10);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("left as it was"), std::string::npos);
}

// Transforms through the vector engine: squared polygons replace the
// selection and stay selected; a transform that makes nothing leaves the
// selected objects where they were; two transforms and two restores step
// back through the earlier states.
TEST_F(SelActions, TransformsReplaceTheSelectionOnlyWithResults) {
  page->ap->onTransform = [](TgobArray& work, int32_t code, double, double, double, double,
                             std::string& why) {
    TutilityVec engine;
    if (!engine.Transform(work, code)) {
      why = engine.err();
      return false;
    }
    return work.count() > 0;
  };
  // Two rough rectangles, a little off square.
  live->getItem(0)->xy[0] = Txyvalues{{0, 0}, {0.3, 10}, {10, 10.2}, {10, -0.1}, {0, 0}};
  live->getItem(1)->xy[0] = Txyvalues{{20, 0}, {20.2, 10}, {30, 10}, {29.8, 0.2}, {20, 0}};
  for (int i = 0; i < 2; ++i) live->getItem(i)->updateBounds();
  std::vector<std::vector<std::string>> states{names()};
  pick({0, 1});
  page->ap->doClick(8, 0, 0, 1017);
  EXPECT_TRUE(messages.empty()) << messages[0];
  ASSERT_EQ(live->count(), 10);
  ASSERT_EQ(page->getsel()->count(), 2) << "the squared polygons are the selection";
  EXPECT_EQ(page->getsel()->a[0]->state, gob_select);
  for (Tgob* ob : page->getsel()->a) {
    const Txyvalues& r = ob->xy[0];
    for (size_t k = 1; k + 1 < r.size(); ++k) {
      const double ax = r[k - 1].x - r[k].x, ay = r[k - 1].y - r[k].y;
      const double bx = r[k + 1].x - r[k].x, by = r[k + 1].y - r[k].y;
      EXPECT_NEAR((ax * bx + ay * by) / std::hypot(ax, ay) / std::hypot(bx, by), 0, 1e-9);
    }
  }
  states.push_back(names());

  pick({3});
  const double sx1 = live->getItem(3)->x1, sx2 = live->getItem(3)->x2;
  page->ap->doClick(8, 0, 0, 1001);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(page->getsel()->count(), 1);
  Tgob* seed = page->getsel()->a[0];
  EXPECT_EQ(seed->obType(), o_point);
  EXPECT_GT(seed->xy[0][0].x, sx1);
  EXPECT_LT(seed->xy[0][0].x, sx2);

  page->ap->doClick(20, 0, 0);
  EXPECT_EQ(names(), states[1]);
  page->ap->doClick(20, 0, 0);
  EXPECT_EQ(names(), states[0]);

  // Open lines to polygons makes nothing: the lines stay.
  const int32_t line = live->add(o_line, Txyvalues{{0, 50}, {10, 60}});
  live->getItem(line)->setcol(0, "open");
  pick({line});
  page->ap->doClick(8, 0, 0, 1007);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(live->count(), 11);
  EXPECT_EQ(live->getItem(line)->getcol(0), "open");
  EXPECT_EQ(page->getsel()->count(), 1);
  live->delete_(line);
  messages.clear();
}

} // namespace
