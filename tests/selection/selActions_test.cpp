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
#include "selection/ui/r_selPage.h"
#include "selection/ui/r_selPopOuts.h"
#include "selection/ui/r_selTable.h"
#include "tables/ui/r_dataTable.h"
#include "tables/ui/r_strTable.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_editors.h"
#include "ui/controls/r_edit_slider.h"
#include "tables/ui/r_multiDataEntry.h"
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
      {"nothing", true, {}, {}, {6, 2, 1, 12, 5, 3, 4, 7, 8, 9, 10, 11, 13, 20}},
      {"live polygons", true, {0, 1}, {6, 2, 1, 12, 5, 3, 7, 8, 9}, {4, 10, 11, 13, 20}},
      {"one live polygon", true, {3}, {2, 7, 8, 9, 10}, {4, 11}},
      {"a passive polygon", false, {0}, {6, 1, 12, 5, 3, 4, 10, 11}, {2, 7, 8, 9, 13}},
      {"a passive line", false, {1}, {4, 10}, {2, 7, 8, 9, 11, 13}},
      {"a passive text of a layer never written back", false, {2}, {4}, {2, 7, 8, 9, 10, 11, 13}},
  };
  bool takesStyles = true;
  ap.onApplyStyle = [](TgobArray&, int32_t, int32_t) { return true; };
  ap.liveTakesStyles = [&] { return takesStyles; };
  ap.onEditAttributes = [] {};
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
  // A live layer that styles by one choice for all objects takes no restyle.
  page->setlayer("live");
  pick({0});
  takesStyles = false;
  ap.reenter();
  EXPECT_FALSE(ap.rowEnabled(7));
  // The cut row names its cutter.
  EXPECT_EQ(ap.sm->find(10)->caption(), "cut live layer polygons with selected poylgon");
  // A stored previous live layer enables the restore, even with nothing selected.
  ASSERT_TRUE(snapshots->saveLive(*live));
  page->setlayer("live");
  pick({});
  ap.reenter();
  EXPECT_TRUE(ap.rowEnabled(20));
  EXPECT_EQ(TactionPage::proposedBufferWidth(100, 40), 5);
  EXPECT_EQ(TactionPage::proposedBufferWidth(0, 0), 1);
  EXPECT_EQ(TactionPage::proposedBufferWidth(4000, 10), 250);
}

// Three of ten deleted leaves seven; undo brings back ten, redo seven; the
// restore of the previous live layer brings back ten again and is one undo
// step itself. Under ASan: nothing touches the freed objects.
// One style applied to the selection: the map is drawn again and the
// selection stays, as the page counts it (the host cleared the select tool's
// outline while the page still counted the objects).
TEST_F(SelActions, ApplyingOneStyleRedrawsAndKeepsTheSelection) {
  TactionPage& ap = *page->ap;
  ap.liveTakesStyles = [] { return true; };
  bool applied = false;
  ap.onApplyStyle = [&](TgobArray& g, int32_t, int32_t) {
    for (Tgob* ob : g.a) ob->styleNumber = 3;
    return applied = true;
  };
  std::vector<int32_t> asked;
  ap.onRefreshMap = [&] { asked.push_back(ap.action); };
  pick({1, 4});
  ap.reenter();
  ASSERT_TRUE(ap.rowEnabled(7));
  ap.doClick(7, 10, 10, 0);
  ASSERT_TRUE(applied);
  EXPECT_EQ(asked, std::vector<int32_t>{7});
  ASSERT_EQ(page->dp->fg->count(), 2);
  EXPECT_EQ(page->dp->fg->getItem(0), live->getItem(1));
  EXPECT_EQ(live->getItem(4)->styleNumber, 3);
}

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

// The label pop-out's amendments and the coordinate entries of "transform"
// as one table: each answered pop-out changes the selected live objects as
// one undo step; a cancel, a multiplier of 0 or a rotation that is no
// number changes nothing and stores none.
TEST_F(SelActions, LabelAmendmentsAndCoordinateEntries) {
  struct Case {
    const char* what;
    int32_t row, entry;
    std::function<void(TlabelPopOut&)> answer; // none: cancelled
    std::function<void()> setup;
    std::function<void()> check;
    bool changes;
  };
  std::vector<Tgob*> obs;
  // What the amendments change, over the live drawing as it is now.
  auto signature = [&] {
    std::string out;
    for (Tgob* ob : live->a) {
      out += std::to_string(ob->obType()) + ":" + ob->caption() + ":" +
             std::to_string(ob->hJustify()) + std::to_string(ob->vJustify()) + ":" +
             std::to_string(ob->symbolMultiply) + ":" + std::to_string(ob->tipType) + ":" +
             std::to_string(double(ob->labelRotation)) + std::to_string(double(ob->labelx));
      for (const auto& part : ob->xy)
        for (const auto& p : part) out += "," + std::to_string(p.x) + " " + std::to_string(p.y);
      out += ";";
    }
    return out;
  };
  auto fresh = [&](std::vector<std::pair<int32_t, Txyvalues>> shapes) {
    live->clearObjects();
    obs.clear();
    for (auto& [type, xy] : shapes) obs.push_back(live->getItem(live->add(type, xy)));
    live->updateBounds();
    TgobArray picked;
    picked.owned = false;
    picked.a = obs;
    page->setmanual(&picked);
  };
  auto squares = [&] {
    fresh({{o_polyGon, selActSquare(0, 0, 10, 10)}, {o_polyGon, selActSquare(20, 0, 10, 10)}});
  };
  auto points = [&](int n) {
    std::vector<std::pair<int32_t, Txyvalues>> s;
    for (int i = 0; i < n; ++i) s.push_back({o_point, Txyvalues{{100.0 * i, 50}}});
    fresh(s);
  };
  const Case cases[] = {
      {"shift 100 east", 8, 1011, [](TlabelPopOut& p) { p.edit->setText("100"); }, squares,
       [&] {
         EXPECT_DOUBLE_EQ(obs[0]->xy[0][0].x, 100);
         EXPECT_DOUBLE_EQ(obs[1]->xy[0][2].x, 130);
         EXPECT_DOUBLE_EQ(obs[1]->xy[0][2].y, 10);
         EXPECT_DOUBLE_EQ(obs[0]->x1, 100);
         EXPECT_DOUBLE_EQ(obs[0]->x2, 110);
         EXPECT_EQ(obs[0]->seedx, seed_unset);
         EXPECT_NEAR(obs[0]->getarea(), 100, 1e-9);
       },
       true},
      {"a shift that is no number moves by 0", 8, 1011,
       [](TlabelPopOut& p) { p.edit->setText("x"); }, squares,
       [&] { EXPECT_DOUBLE_EQ(obs[0]->xy[0][0].x, 0); }, false},
      {"multiplier 2 about the centre", 8, 1012,
       [](TlabelPopOut& p) {
         EXPECT_EQ(p.edit->text(), os.DoubleToStr(15, 2));
         EXPECT_EQ(p.fedit->text(), os.DoubleToStr(1, 2));
         p.fedit->setText("2");
       },
       squares,
       [&] {
         EXPECT_DOUBLE_EQ(obs[0]->xy[0][0].x, -15);
         EXPECT_DOUBLE_EQ(obs[0]->xy[0][0].y, -5);
         EXPECT_DOUBLE_EQ(obs[1]->x2, 45);
       },
       true},
      {"multiplier 0 changes nothing", 8, 1012, [](TlabelPopOut& p) { p.fedit->setText("0"); },
       squares, [&] { EXPECT_DOUBLE_EQ(obs[0]->xy[0][0].x, 0); }, false},
      {"rotation 90 turns north into east", 8, 1012,
       [](TlabelPopOut& p) {
         p.edit->setText("0");
         p.yedit->setText("0");
         p.redit->setText("90");
       },
       [&] {
         fresh({{o_point, Txyvalues{{0, 10}}}});
       },
       [&] {
         EXPECT_NEAR(obs[0]->xy[0][0].x, 10, 1e-9);
         EXPECT_NEAR(obs[0]->xy[0][0].y, 0, 1e-9);
       },
       true},
      {"circles from captions", 8, 1018,
       [](TlabelPopOut& p) { p.fieldbox->setItemID(col_caption); },
       [&] {
         points(2);
         obs[0]->fcaption = std::string("25");
         obs[1]->fcaption = std::string("oak");
       },
       [&] {
         ASSERT_EQ(obs[0]->obType(), o_polyGon);
         const Txyvalues& r = obs[0]->xy[0];
         ASSERT_EQ(r.size(), 91u);
         EXPECT_NEAR(r[0].x, 0, 1e-9);
         EXPECT_NEAR(r[0].y, 75, 1e-9) << "the ring starts due north";
         EXPECT_GT(r[1].x, 0) << "and runs clockwise";
         EXPECT_EQ(r.back().x, r.front().x);
         EXPECT_EQ(r.back().y, r.front().y);
         for (const auto& q : r) EXPECT_NEAR(std::hypot(q.x, q.y - 50), 25, 1e-9);
         EXPECT_EQ(obs[1]->obType(), o_point) << "a caption that is no number";
       },
       true},
      {"a fixed radius of 0 leaves points", 8, 1018, [](TlabelPopOut&) {}, [&] { points(3); },
       [&] {
         for (Tgob* ob : obs) EXPECT_EQ(ob->obType(), o_point);
       },
       false},
      {"one caption in 3 on seven objects", 9, 1104,
       [](TlabelPopOut& p) { p.fieldbox->setItemID(3); },
       [&] {
         points(7);
         for (int i = 0; i < 7; ++i) obs[size_t(i)]->fcaption = "c" + std::to_string(i);
       },
       [&] {
         std::vector<std::string> c;
         for (Tgob* ob : obs) c.push_back(ob->caption());
         EXPECT_EQ(c, (std::vector<std::string>{"c0", "", "", "c3", "", "", "c6"}));
       },
       true},
      {"style's justification in both lists", 9, 1103,
       [](TlabelPopOut& p) {
         EXPECT_EQ(p.fieldbox->getItemId(), 6) << "centre offered first";
         p.fieldbox->setItemID(99);
         p.fieldbox2->setItemID(99);
       },
       [&] {
         points(2);
         for (Tgob* ob : obs) {
           ob->setHjustify(2);
           ob->setVjustify(8);
         }
       },
       [&] {
         for (Tgob* ob : obs) {
           EXPECT_EQ(ob->hJustify(), 6);
           EXPECT_EQ(ob->vJustify(), 6);
           EXPECT_EQ(ob->justifyFlags, 0);
         }
       },
       true},
      {"left and bottom", 9, 1103,
       [](TlabelPopOut& p) {
         p.fieldbox->setItemID(0);
         p.fieldbox2->setItemID(8);
       },
       [&] { points(1); },
       [&] {
         EXPECT_EQ(obs[0]->hJustify(), 0);
         EXPECT_EQ(obs[0]->vJustify(), 8);
       },
       true},
      {"arrows from the style", 9, 1111, [](TlabelPopOut&) {},
       [&] {
         points(2);
         for (Tgob* ob : obs) ob->tipType = 4;
       },
       [&] {
         for (Tgob* ob : obs) EXPECT_EQ(ob->tipType, -1);
       },
       true},
      {"line labels 40 below", 9, 1108, [](TlabelPopOut& p) { p.lineSlider->setPos(-40); },
       [&] {
         fresh({{o_line, Txyvalues{{0, 0}, {100, 0}}}, {o_point, Txyvalues{{5, 5}}}});
       },
       [&] {
         EXPECT_EQ(obs[0]->symbolMultiply, 9960);
         EXPECT_EQ(obs[0]->tipx, 50);
         EXPECT_EQ(obs[0]->labelJustify, 1);
         EXPECT_EQ(obs[1]->symbolMultiply, 100) << "points are left alone";
       },
       true},
      {"line labels on the line", 9, 1108, [](TlabelPopOut&) {},
       [&] {
         fresh({{o_line, Txyvalues{{0, 0}, {100, 0}}}});
       },
       [&] { EXPECT_EQ(obs[0]->symbolMultiply, 3); }, true},
      {"label rotation that is no number", 9, 1101, [](TlabelPopOut& p) { p.edit->setText("n"); },
       [&] { points(1); }, [&] { EXPECT_EQ(double(obs[0]->labelRotation), 0); }, false},
      {"label rotation 30", 9, 1101, [](TlabelPopOut& p) { p.edit->setText("30"); },
       [&] { points(1); }, [&] { EXPECT_EQ(double(obs[0]->labelRotation), 30); }, true},
      {"label shift", 9, 1102,
       [](TlabelPopOut& p) {
         p.edit->setText("3");
         p.yedit->setText("-4");
       },
       [&] { points(1); },
       [&] {
         EXPECT_EQ(double(obs[0]->labelx), 3);
         EXPECT_EQ(double(obs[0]->labely), -4);
       },
       true},
      {"default captions", 9, 1105,
       [](TlabelPopOut& p) {
         p.memo->SetLines({"North", "Field"});
       },
       [&] { points(2); }, [&] { EXPECT_EQ(obs[1]->caption(), "North|Field"); }, true},
      {"labels inside polygons, no pop-out", 9, 1107, nullptr,
       [&] {
         fresh({{o_polyGon, Txyvalues{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}}});
         obs[0]->labelx = 50.0;
       },
       [&] {
         EXPECT_GT(obs[0]->seedx, 0);
         EXPECT_LT(obs[0]->seedx, 10);
         EXPECT_EQ(double(obs[0]->labelx), 0);
         EXPECT_EQ(obs[0]->labelJustify, 1);
       },
       true},
      {"a cancelled shift", 8, 1011, nullptr, squares,
       [&] { EXPECT_DOUBLE_EQ(obs[0]->xy[0][0].x, 0); }, false},
  };
  page->ap->onTransform = [](TgobArray&, int32_t, double, double, double, double, std::string&) {
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setup();
    bool asked = false;
    page->ap->onPopUp = [&](Tform& pop, int32_t, int32_t, double&) {
      asked = true;
      auto* lp = dynamic_cast<TlabelPopOut*>(&pop);
      EXPECT_NE(lp, nullptr);
      if (!lp || !c.answer) return false;
      EXPECT_EQ(lp->option(), c.entry);
      lp->prepare();
      c.answer(*lp);
      return true;
    };
    page->ap->reenter();
    EXPECT_TRUE(page->ap->rowEnabled(c.row));
    ASSERT_TRUE(bul->save("setup"));
    const std::string before = signature();
    const int32_t steps = bul->position();
    page->ap->doClick(c.row, 0, 0, c.entry);
    EXPECT_EQ(asked, c.entry != 1107);
    c.check();
    EXPECT_EQ(bul->position(), steps + (c.changes ? 1 : 0));
    EXPECT_EQ(page->ap->labelPanel, nullptr) << "freed after use";
    if (c.changes) {
      EXPECT_NE(signature(), before);
      ASSERT_TRUE(bul->undo());
      EXPECT_EQ(signature(), before) << "undo gives the objects back as they were";
    }
  }
  // The three-word entry waits for its service.
  TmenuItem3* w3w = page->ap->sm->find(9)->menu->find(1110);
  ASSERT_NE(w3w, nullptr);
  EXPECT_FALSE(w3w->enabled);
  EXPECT_FALSE(w3w->hint.empty());
}

// Text rotation 90 moves the second point of a base line due south and
// stores -90; the text height pop-up shows the last text's height; each is
// one undo step.
TEST_F(SelActions, TextRotationAndHeight) {
  live->clearObjects();
  Tgob* t = live->getItem(live->add(o_text, Txyvalues{{10, 10}, {20, 10}}));
  t->textheight = 3;
  Tgob* p = live->getItem(live->add(o_point, Txyvalues{{0, 0}}));
  live->updateBounds();
  pick({0, 1});
  double shown = -1;
  page->ap->onPopUp = [&](Tform& pop, int32_t, int32_t, double& v) {
    shown = v;
    if (dynamic_cast<TdistanceEdit*>(&pop))
      v = 7.5;
    else if (dynamic_cast<TpickValue*>(&pop))
      v = 90;
    else
      return false;
    return true;
  };
  bul->applyPending();
  int32_t steps = bul->position();
  page->ap->doClick(13, 0, 0, 4);
  EXPECT_EQ(shown, 0);
  EXPECT_NEAR(t->xy[0][1].x, 10, 1e-9);
  EXPECT_NEAR(t->xy[0][1].y, 0, 1e-9);
  EXPECT_EQ(double(t->textrotation), -90);
  EXPECT_EQ(p->xy[0][0].x, 0);
  EXPECT_EQ(bul->position(), steps + 1);
  steps = bul->position();
  page->ap->doClick(13, 0, 0, 1);
  EXPECT_EQ(shown, 3) << "the last text's height";
  EXPECT_EQ(t->textheight, 7.5);
  EXPECT_EQ(bul->position(), steps + 1);
  // A height of 0 changes nothing.
  page->ap->onPopUp = [](Tform&, int32_t, int32_t, double& v) {
    v = 0;
    return true;
  };
  page->ap->doClick(13, 0, 0, 1);
  EXPECT_EQ(t->textheight, 7.5);
  EXPECT_EQ(bul->position(), steps + 1);
}

// A passive line of width 10 cuts the live polygons in the three modes,
// judged by GEOS; width 0 only divides; the pop-out shows the stored
// settings within the cutter tool's bounds and stores those it used.
TEST_F(SelActions, CutWithASelectedLine) {
  kvgeos::Geos geos;
  auto twoSquares = [&] {
    live->clearObjects();
    live->getItem(live->add(o_polyGon, selActSquare(0, 0, 100, 100)))->setcol(0, "west");
    live->getItem(live->add(o_polyGon, selActSquare(100, 0, 100, 100)))->setcol(0, "east");
    live->updateBounds();
  };
  TgobArray lines;
  lines.add(o_line, Txyvalues{{50, -50}, {50, 150}});
  const TpolyXyValues both{{{0, 0}, {0, 100}, {200, 100}, {200, 0}, {0, 0}}};
  GEOSGeometry* l = geos.line(lines.getItem(0)->xy[0]);
  GEOSGeometry* zone = GEOSBuffer_r(geos.h, l, 10, 16);
  GEOSGeometry* poly = geos.polygon(both);
  GEOSGeometry* inside = GEOSIntersection_r(geos.h, zone, poly);
  const double zoneArea = geos.area(inside);
  geos.free(inside);
  geos.free(poly);
  geos.free(zone);
  geos.free(l);
  auto liveArea = [&] {
    double a = 0;
    for (Tgob* ob : live->a) a += ob->getarea();
    return a;
  };
  const struct {
    const char* what;
    const char* storedWidth;
    const char* storedMode;
    const char* shownWidth;
    int32_t shownMode;
    double width;
    int32_t mode;
    double area;
    int32_t minCount;
  } cases[] = {
      {"preserve", "12.5", "0", "12.50", 0, 10, 0, 20000, 4},
      {"delete", "-5", "1", "0.00", 1, 10, 1, 20000 - zoneArea, 3},
      {"merge", "1000", "7", "400.00", 2, 10, 2, 20000, 3},
      {"divide only", "0", "1", "0.00", 1, 0, 1, 20000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    twoSquares();
    ini.writestring("options", "cutter width", c.storedWidth);
    ini.writestring("options", "cutter mode", c.storedMode);
    bindPassive(lines);
    pick({0}, &lines);
    page->ap->reenter();
    ASSERT_TRUE(page->ap->rowEnabled(10));
    EXPECT_EQ(page->ap->sm->find(10)->caption(), "cut live layer polygons with selected line");
    bool asked = false;
    page->ap->onPopUp = [&](Tform& pop, int32_t, int32_t, double&) {
      auto* cp = dynamic_cast<TcutterPopOut*>(&pop);
      if (!cp) return false;
      asked = true;
      cp->prepare();
      EXPECT_EQ(cp->widEdit->text(), os.DoubleToStr(std::atof(c.shownWidth), 2));
      EXPECT_EQ(cp->optBox->getselId(), c.shownMode);
      EXPECT_EQ(cp->optBox->enabled(), std::atof(c.shownWidth) > 0);
      cp->widEdit->setText(os.DoubleToStr(c.width, 1));
      cp->widthChanged();
      cp->cutterMode = c.mode;
      return true;
    };
    bul->applyPending();
    const int32_t steps = bul->position();
    page->ap->doClick(10, 0, 0);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(messages.empty()) << messages[0];
    EXPECT_NEAR(liveArea(), c.area, c.area * 0.005);
    EXPECT_GE(live->count(), c.minCount);
    for (Tgob* ob : live->a) EXPECT_TRUE(geos.valid(ob->xy));
    EXPECT_EQ(bul->position(), steps + 1);
    EXPECT_DOUBLE_EQ(ini.readFloatUK("options", "cutter width", -1), c.width);
    EXPECT_EQ(ini.readInteger("options", "cutter mode", -1), c.mode);
  }
  // Merge: the zone's pieces became one polygon of the zone's area.
  {
    twoSquares();
    pick({0}, &lines);
    page->ap->onPopUp = [&](Tform& pop, int32_t, int32_t, double&) {
      auto* cp = dynamic_cast<TcutterPopOut*>(&pop);
      cp->prepare();
      cp->cutterWidth = 10;
      cp->cutterMode = 2;
      return true;
    };
    page->ap->doClick(10, 0, 0);
    bool found = false;
    for (Tgob* ob : live->a)
      found = found || std::fabs(ob->getarea() - zoneArea) < zoneArea * 0.005;
    EXPECT_TRUE(found) << "a polygon of the zone's area";
  }
  // A cancelled pop-out changes nothing but has stored a previous live layer.
  twoSquares();
  pick({0}, &lines);
  page->ap->onPopUp = [](Tform&, int32_t, int32_t, double&) { return false; };
  page->ap->doClick(10, 0, 0);
  EXPECT_EQ(live->count(), 2);
  EXPECT_TRUE(page->ap->rowEnabled(20));
  page->ap->doClick(20, 0, 0);
  EXPECT_EQ(live->count(), 2);

  // A passive polygon cuts along its first ring: its inside comes out as a
  // polygon of its own while the cutter keeps islands, else as a hole.
  TgobArray polys;
  polys.add(o_polyGon, selActSquare(20, 20, 30, 30));
  twoSquares();
  ini.writestring("options", "retain cutter islands", "yes");
  bindPassive(polys);
  pick({0}, &polys);
  page->ap->reenter();
  EXPECT_EQ(page->ap->sm->find(10)->caption(), "cut live layer polygons with selected poylgon");
  bool asked = false;
  page->ap->onPopUp = [&](Tform& pop, int32_t, int32_t, double&) {
    asked = dynamic_cast<TcutterPopOut*>(&pop) != nullptr;
    return asked;
  };
  page->ap->doClick(10, 0, 0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(live->count(), 3);
  EXPECT_NEAR(liveArea(), 20000, 1e-6);
  ini.writestring("options", "retain cutter islands", "no");
  twoSquares();
  pick({0}, &polys);
  page->ap->doClick(10, 0, 0);
  EXPECT_EQ(live->count(), 2);
  EXPECT_NEAR(liveArea(), 20000 - 900, 1e-6);

  // A live polygon over both squares cuts at once, without the pop-out, into
  // the faces of the overlay; the selection is cleared.
  twoSquares();
  const int32_t cutter = live->add(o_polyGon, selActSquare(50, 25, 100, 50));
  live->updateBounds();
  page->setlayer("live");
  pick({cutter});
  asked = false;
  page->ap->reenter();
  ASSERT_TRUE(page->ap->rowEnabled(10));
  page->ap->doClick(10, 0, 0);
  EXPECT_FALSE(asked);
  EXPECT_EQ(page->getsel()->count(), 0);
  double a = 0;
  for (Tgob* ob : live->a) a += ob->getarea();
  EXPECT_NEAR(a, 20000, 20000 * 0.005) << "faces of the overlay cover the squares once";
  EXPECT_GE(live->count(), 4);
}

// Buffer zones through the engine match GEOS's buffers; the width pop-up
// proposes 5 for a 100 by 40 selection; overlapping polygons become one
// polygon of their union, left unselected.
TEST_F(SelActions, BuffersAndOverlappingPolygonsAgainstGeos) {
  kvgeos::Geos geos;
  page->ap->onBuffer = [](TgobArray& work, int32_t code, double width, std::string& why) {
    TutilityVec engine;
    if (!engine.doBuffer(work, code, col_none, width, true)) {
      why = engine.err();
      return false;
    }
    return work.count() > 0;
  };
  page->ap->onTransform = [](TgobArray& work, int32_t code, double, double, double, double,
                             std::string& why) {
    TutilityVec engine;
    if (!engine.Transform(work, code)) {
      why = engine.err();
      return false;
    }
    return work.count() > 0;
  };
  double proposed = -1;
  page->ap->onPopUp = [&](Tform& pop, int32_t, int32_t, double& v) {
    if (!dynamic_cast<TpickValue*>(&pop)) return false;
    proposed = v;
    v = 4;
    return true;
  };
  const TpolyXyValues square = {selActSquare(0, 0, 100, 40)};
  GEOSGeometry* sq = geos.polygon(square);
  const struct {
    int32_t code;
    Txyvalues shape;
    int32_t type;
    double expect;
  } cases[] = {
      {901, Txyvalues{{0, 0}, {100, 0}, {100, 40}}, o_line, -1},
      {902, selActSquare(0, 0, 100, 40), o_polyGon, 4000 - kvgeos::bufferArea(geos, sq, -4, 16)},
      {903, selActSquare(0, 0, 100, 40), o_polyGon, kvgeos::bufferArea(geos, sq, 4, 16) - 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    live->clearObjects();
    const int32_t i = live->add(c.type, c.shape);
    live->updateBounds();
    pick({i});
    double expect = c.expect;
    if (expect < 0) {
      GEOSGeometry* l = geos.line(c.shape);
      expect = kvgeos::bufferArea(geos, l, 4, 16);
      geos.free(l);
    }
    page->ap->doClick(8, 0, 0, c.code);
    EXPECT_EQ(proposed, 5);
    EXPECT_TRUE(messages.empty()) << messages[0];
    // The source object is replaced by its zone (and, inside a polygon, by
    // the rest of the polygon as a piece of its own).
    double area = 0;
    bool zone = false;
    for (Tgob* ob : live->a) {
      ASSERT_EQ(ob->obType(), o_polyGon);
      area += ob->getarea();
      zone = zone || std::fabs(ob->getarea() - expect) < expect * 0.005;
    }
    EXPECT_TRUE(zone);
    EXPECT_NEAR(area, c.code == 902 ? 4000 : expect, expect * 0.005);
    EXPECT_GT(page->getsel()->count(), 0) << "the zones are selected";
  }
  geos.free(sq);

  // Two overlapping squares and a third apart: the faces GEOSPolygonize
  // finds in their noded outlines, together their union, nothing selected.
  live->clearObjects();
  live->add(o_polyGon, selActSquare(0, 0, 10, 10));
  live->add(o_polyGon, selActSquare(5, 5, 10, 10));
  live->add(o_polyGon, selActSquare(50, 50, 10, 10));
  live->updateBounds();
  GEOSGeometry* rings[3];
  for (int k = 0; k < 3; ++k) rings[k] = geos.line(live->getItem(k)->xy[0]);
  GEOSGeometry* coll = GEOSGeom_createCollection_r(geos.h, GEOS_MULTILINESTRING, rings, 3);
  GEOSGeometry* noded = GEOSUnaryUnion_r(geos.h, coll);
  const GEOSGeometry* in[] = {noded};
  GEOSGeometry* faces = GEOSPolygonize_r(geos.h, in, 1);
  std::multiset<long> want;
  for (int k = 0; k < GEOSGetNumGeometries_r(geos.h, faces); ++k)
    want.insert(std::lround(geos.area(GEOSGetGeometryN_r(geos.h, faces, k))));
  geos.free(faces);
  geos.free(noded);
  geos.free(coll);
  pick({0, 1, 2});
  page->ap->doClick(8, 0, 0, 1020);
  EXPECT_TRUE(messages.empty()) << messages[0];
  std::multiset<long> got;
  for (Tgob* ob : live->a) got.insert(std::lround(ob->getarea()));
  EXPECT_EQ(got, want);
  EXPECT_EQ(want, (std::multiset<long>{25, 75, 75, 100}));
  EXPECT_EQ(page->getsel()->count(), 0);
}

// "edit attributes": the table over the selection of a passive shapefile
// layer; one edit writes the file back (read by ogrinfo); a table closed
// without an edit leaves the file's bytes as they were; a GPX layer, whose
// file is never written back, gets a table that takes no edit.
TEST_F(SelActions, EditAttributesWritesThePassiveShapefileBack) {
  KV_NEED_TOOL("ogr2ogr");
  KV_NEED_TOOL("ogrinfo");
  ASSERT_TRUE(kvtest::writeFile(dir + "fields.csv",
                                "WKT,name\n"
                                "\"POLYGON ((0 0,0 10,10 10,10 0,0 0))\",Ash\n"
                                "\"POLYGON ((20 0,20 10,30 10,30 0,20 0))\",Elm\n"));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", dir + "fields.shp", dir + "fields.csv",
                       "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO"})
          .exitCode,
      0);
  passive.name = "fields";
  passive.changeFiles({dir + "fields.shp"});
  page->setlayer("fields");
  ASSERT_NE(page->dp->originalg, nullptr);
  ASSERT_EQ(page->dp->originalg->count(), 2);
  EXPECT_TRUE(page->layerWritable());
  pick({0, 1}, page->dp->originalg);
  bool edit = true;
  int opened = 0;
  page->ap->onEditAttributes = [&] {
    ++opened;
    TselTable t(form.get());
    t.setg(page->ap->fg, !page->layerWritable());
    EXPECT_FALSE(t.changed());
    if (edit) {
      int32_t col = -1;
      for (int32_t c = 0; c < t.table->visibleColumns().count(); ++c)
        if (t.table->visibleColumns().getName(c) == "name") col = c;
      ASSERT_GE(col, 0);
      t.table->editCell(col, 1, "Oak");
    }
    if (t.changed()) {
      EXPECT_TRUE(page->writeBackLayer());
    }
  };
  page->ap->reenter();
  ASSERT_TRUE(page->ap->rowEnabled(12));
  const std::string bytes = kvtest::readFile(dir + "fields.dbf");
  edit = false;
  page->ap->doClick(12, 0, 0);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(kvtest::readFile(dir + "fields.dbf"), bytes) << "no edit, nothing written";
  edit = true;
  page->ap->doClick(12, 0, 0);
  const kvtest::ToolResult info = kvtest::runTool({"ogrinfo", "-ro", "-al", dir + "fields.shp"});
  ASSERT_EQ(info.exitCode, 0) << info.out;
  EXPECT_NE(info.out.find("name (String) = Oak"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("name (String) = Ash"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("name (String) = Elm"), std::string::npos) << info.out;

  // A GPX layer: read-only, the table's grid refuses edits.
  ASSERT_TRUE(kvtest::writeFile(dir + "pts.csv", "x,y,name\n-1.5,52.5,well\n"));
  ASSERT_EQ(
      kvtest::runTool({"ogr2ogr", "-f", "GPX", dir + "pts.gpx", dir + "pts.csv", "-oo",
                       "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y", "-nln", "waypoints"})
          .exitCode,
      0);
  Tlayer gpx;
  gpx.name = "walks";
  page->layerOf = [&](const std::string&, int32_t& position) -> Tlayer* {
    position = 0;
    return &gpx;
  };
  gpx.changeFiles({dir + "pts.gpx"});
  page->setlayer("walks");
  EXPECT_FALSE(page->layerWritable());
  EXPECT_FALSE(page->writeBackLayer());
  TgobArray none;
  TselTable t(form.get());
  t.setg(&none, !page->layerWritable());
  EXPECT_TRUE(t.table->strTable()->readonly);
  page->setlayer("live");
}

// Transforms judged by GEOS: "merge adjacent polygons" gives GEOSUnaryUnion's
// area and count, "clip to current view" GEOSClipByRect's area with the
// view's box, "from spaghetti" the faces GEOSPolygonize finds in the noded
// lines (left unselected), "remove duplicate objects" keeps one of each.
TEST_F(SelActions, TransformsAgainstGeos) {
  kvgeos::Geos geos;
  page->ap->onTransform = [](TgobArray& work, int32_t code, double x1, double y1, double x2,
                             double y2, std::string& why) {
    TutilityVec engine;
    engine.clipx1 = x1;
    engine.clipy1 = y1;
    engine.clipx2 = x2;
    engine.clipy2 = y2;
    if (!engine.Transform(work, code)) {
      why = engine.err();
      return false;
    }
    if (code == vec_cliptobox) {
      TgobArray* clipped = engine.g1();
      if (!clipped) return false;
      work.clearObjects();
      for (int32_t i = 0; i < clipped->count(); ++i)
        if (Tgob* ob = clipped->getItem(i)) work.getItem(work.add())->assign(*ob);
    }
    return work.count() > 0;
  };
  page->ap->viewBox = [](double& x1, double& y1, double& x2, double& y2) {
    x1 = 5;
    y1 = -5;
    x2 = 45;
    y2 = 7;
    return true;
  };
  auto geosOf = [&](int32_t type) {
    std::vector<GEOSGeometry*> parts;
    for (Tgob* ob : live->a)
      if (ob->obType() == type)
        parts.push_back(type == o_polyGon ? geos.polygon(ob->xy) : geos.line(ob->xy[0]));
    return GEOSGeom_createCollection_r(geos.h, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                       uint32_t(parts.size()));
  };
  auto areas = [&] {
    std::multiset<long> out;
    for (Tgob* ob : live->a) out.insert(std::lround(ob->getarea() * 100));
    return out;
  };
  auto geosAreas = [&](GEOSGeometry* g) {
    std::multiset<long> out;
    for (int k = 0; k < GEOSGetNumGeometries_r(geos.h, g); ++k)
      out.insert(std::lround(geos.area(GEOSGetGeometryN_r(geos.h, g, k)) * 100));
    return out;
  };
  auto all = [&] {
    TgobArray picked;
    picked.owned = false;
    picked.a = live->a;
    page->setmanual(&picked);
  };

  // Merge: three touching squares and one apart.
  live->clearObjects();
  for (double x : {0.0, 10.0, 20.0, 50.0}) live->add(o_polyGon, selActSquare(x, 0, 10, 10));
  live->updateBounds();
  GEOSGeometry* in = geosOf(o_polyGon);
  GEOSGeometry* uni = GEOSUnaryUnion_r(geos.h, in);
  const std::multiset<long> merged = geosAreas(uni);
  geos.free(uni);
  all();
  page->ap->doClick(8, 0, 0, 1016);
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(areas(), merged);
  EXPECT_EQ(page->getsel()->count(), live->count()) << "the merged polygons are selected";

  // Clip to the view: the view's box cuts the first two of them.
  live->clearObjects();
  for (double x : {0.0, 20.0, 60.0}) live->add(o_polyGon, selActSquare(x, 0, 10, 10));
  live->updateBounds();
  geos.free(in);
  in = geosOf(o_polyGon);
  GEOSGeometry* clip = GEOSClipByRect_r(geos.h, in, 5, -5, 45, 7);
  const double clipArea = geos.area(clip);
  geos.free(clip);
  all();
  page->ap->doClick(8, 0, 0, 601);
  EXPECT_TRUE(messages.empty()) << messages[0];
  double a = 0;
  for (Tgob* ob : live->a) a += ob->getarea();
  EXPECT_NEAR(a, clipArea, clipArea * 0.005);
  EXPECT_EQ(live->count(), 2);

  // Spaghetti: a square drawn as four crossing lines and a diagonal.
  live->clearObjects();
  live->add(o_line, Txyvalues{{-2, 0}, {12, 0}});
  live->add(o_line, Txyvalues{{10, -2}, {10, 12}});
  live->add(o_line, Txyvalues{{12, 10}, {-2, 10}});
  live->add(o_line, Txyvalues{{0, 12}, {0, -2}});
  live->add(o_line, Txyvalues{{0, 0}, {10, 10}});
  live->updateBounds();
  geos.free(in);
  in = geosOf(o_line);
  GEOSGeometry* noded = GEOSUnaryUnion_r(geos.h, in);
  const GEOSGeometry* nodes[] = {noded};
  GEOSGeometry* faces = GEOSPolygonize_r(geos.h, nodes, 1);
  const std::multiset<long> want = geosAreas(faces);
  geos.free(faces);
  geos.free(noded);
  all();
  page->ap->doClick(8, 0, 0, 1019);
  EXPECT_TRUE(messages.empty()) << messages[0];
  std::multiset<long> got;
  for (Tgob* ob : live->a)
    if (ob->obType() == o_polyGon) got.insert(std::lround(ob->getarea() * 100));
  EXPECT_EQ(got, want);
  EXPECT_EQ(want, (std::multiset<long>{5000, 5000}));
  EXPECT_EQ(page->getsel()->count(), 0) << "polygons from spaghetti are left unselected";
  geos.free(in);

  // Duplicates: two copies of one square and one other: two are left.
  live->clearObjects();
  live->add(o_polyGon, selActSquare(0, 0, 10, 10));
  live->add(o_polyGon, selActSquare(0, 0, 10, 10));
  live->add(o_polyGon, selActSquare(30, 0, 10, 10));
  live->updateBounds();
  all();
  page->ap->doClick(8, 0, 0, 1023);
  EXPECT_TRUE(messages.empty()) << messages[0];
  EXPECT_EQ(live->count(), 2);
}

// A text amendment of a passive drawing-file layer is written to its file.
TEST_F(SelActions, PassiveTextAmendmentsReachTheLayersFile) {
  TgobArray g;
  g.add(o_text, Txyvalues{{1, 1}, {5, 1}});
  g.getItem(0)->fcaption = std::string("Mill");
  g.updateBounds();
  TwriteDra w;
  ASSERT_TRUE(w.write(g, dir + "texts.dra")) << w.err();
  passive.name = "fields";
  passive.changeFiles({dir + "texts.dra"});
  page->setlayer("fields");
  ASSERT_NE(page->dp->originalg, nullptr);
  ASSERT_EQ(page->dp->originalg->count(), 1);
  pick({0}, page->dp->originalg);
  page->ap->reenter();
  ASSERT_TRUE(page->ap->rowEnabled(13));
  page->ap->doClick(13, 0, 0, 102);
  TfastDra reader;
  ASSERT_TRUE(reader.Open(dir + "texts.dra"));
  TgobArray back;
  TtypeSet texts;
  texts.set(ob_text);
  ASSERT_TRUE(reader.read(back, texts));
  ASSERT_EQ(back.count(), 1);
  EXPECT_EQ(back.getItem(0)->hJustify(), 2);
  EXPECT_EQ(back.getItem(0)->caption(), "Mill");
  page->setlayer("live");
}

} // namespace
