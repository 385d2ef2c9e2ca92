// The Vector section's extract panel with stand-in selection pages (the
// pages themselves belong to the selection subsystem): what "extract objects
// by criteria" writes, what "extract and separate all objects by value" hands
// its page, the preview's hand selection, and the section's rows, preview
// states and close.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"
#include "ui/controls/r_edit.h"
#include "utilities/vector/r_extractPanel.h"
#include "utilities/vector/r_utilityVec.h"
#include "utilities/vector/r_vecPanel.h"
#include "view/r_viewPanelVariants.h"

using namespace korvane;

namespace {

// A page that picks the objects of `chosen` (by index) when bound.
struct TpageEP : TextractPage {
  explicit TpageEP(Tcontrol* owner, int32_t code) : page(new TZQcontrol(owner)), code(code) {}
  Tcontrol* control() override { return page; }
  void setg(TgobArray* d) override {
    g = d;
    if (!g) return;
    for (int32_t i = 0; i < g->count(); ++i)
      g->getItem(i)->state = chosen.count(i) ? gob_select : gob_normal;
  }
  bool getall() override { return all; }
  void manualSelect(int32_t type, const Txyvalues& xy, double r, double s, bool rep) override {
    selectType = type;
    points = xy;
    radius = r;
    snap = s;
    replace = rep;
    ++selects;
  }
  bool save(const std::string& f, const std::string& n, std::string& why) override {
    folder = f;
    name = n;
    why = failWith;
    return failWith.empty();
  }
  Tcontrol* page;
  int32_t code;
  TgobArray* g = nullptr;
  inline static std::set<int32_t> chosen;
  inline static bool all = false;
  inline static std::string failWith;
  int32_t selectType = -1, selects = 0;
  Txyvalues points;
  double radius = 0, snap = 0;
  bool replace = false;
  std::string folder, name;
};

Txyvalues squareEP(double x, double y) {
  return {{x, y}, {x, y + 10}, {x + 10, y + 10}, {x + 10, y}, {x, y}};
}

std::string fiveSquaresEP(const std::string& dir) {
  TgobArray g;
  g.addColumn("name", "", 0);
  for (int i = 0; i < 5; ++i) {
    const int32_t k = g.add(o_polyGon, TpolyXyValues{squareEP(20.0 * i, 0)});
    g.getItem(k)->setcol(0, "s" + std::to_string(i));
  }
  EXPECT_TRUE(writeDrawingFile(g, dir + "five.dra"));
  return dir + "five.dra";
}

struct ExtractFixtureEP : ::testing::Test {
  void SetUp() override {
    createOs();
    Application().Initialize();
    keep = makeExtractPage;
    makeExtractPage = [this](Tcontrol* owner, int32_t code) -> std::unique_ptr<TextractPage> {
      auto p = std::make_unique<TpageEP>(owner, code);
      (code == 301 ? criteria : split) = p.get();
      return p;
    };
    TpageEP::chosen = {1, 3};
    TpageEP::all = false;
    TpageEP::failWith.clear();
    dir = kvtest::freshDir("extractpanel");
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 800, 600);
  }
  void TearDown() override {
    form.reset();
    makeExtractPage = keep;
  }
  std::function<std::unique_ptr<TextractPage>(Tcontrol*, int32_t)> keep;
  TpageEP* criteria = nullptr;
  TpageEP* split = nullptr;
  std::string dir;
  std::unique_ptr<Tform> form;
  std::vector<std::string> messages;
};

} // namespace

// 301 writes the chosen objects, every object while no criterion is set, and
// nothing (the old file kept) when none is chosen; 302 hands its page the
// chosen file's folder and name, and a failed split is reported by name.
TEST_F(ExtractFixtureEP, SavesWriteTheChosenObjectsOrHandTheSplitItsFolder) {
  TgobArray g;
  ASSERT_TRUE(readDrawingFile(g, fiveSquaresEP(dir)));
  TextractPanel p(form.get());
  p.onMessage = [this](const std::string& m) { messages.push_back(m); };
  ASSERT_NE(criteria, nullptr);
  ASSERT_NE(split, nullptr);
  p.setcode(301);
  p.setG(&g);
  EXPECT_EQ(criteria->g, &g);
  EXPECT_EQ(split->g, &g);
  EXPECT_TRUE(criteria->control()->Visible());
  EXPECT_FALSE(split->control()->Visible());
  ASSERT_TRUE(p.saveTo(dir + "some.dra"));
  TgobArray back;
  ASSERT_TRUE(readDrawingFile(back, dir + "some.dra"));
  ASSERT_EQ(back.count(), 2);
  EXPECT_EQ(back.getItem(0)->getcol(0), "s1");
  EXPECT_EQ(back.getItem(1)->getcol(0), "s3");
  EXPECT_EQ(g.count(), 5);

  TpageEP::all = true;
  ASSERT_TRUE(p.saveTo(dir + "all.dra"));
  TgobArray all;
  ASSERT_TRUE(readDrawingFile(all, dir + "all.dra"));
  EXPECT_EQ(all.count(), 5);

  TpageEP::all = false;
  for (int32_t i = 0; i < g.count(); ++i) g.getItem(i)->state = gob_normal;
  const std::string before = kvtest::readFile(dir + "some.dra");
  EXPECT_FALSE(p.saveTo(dir + "some.dra"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("some.dra"), std::string::npos) << messages[0];
  EXPECT_EQ(kvtest::readFile(dir + "some.dra"), before);

  p.setcode(302);
  EXPECT_FALSE(criteria->control()->Visible());
  EXPECT_TRUE(split->control()->Visible());
  ASSERT_TRUE(p.saveTo(dir + "roads.dra"));
  EXPECT_EQ(split->folder, dir);
  EXPECT_EQ(split->name, "roads");
  TpageEP::failWith = "\"b\" not written";
  EXPECT_FALSE(p.saveTo(dir + "roads.dra"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[1].find("roads.dra"), std::string::npos) << messages[1];
  EXPECT_NE(messages[1].find("\"b\" not written"), std::string::npos) << messages[1];
}

// A shape finished on the selecting view reaches the criteria page with the
// view's type, points and radius, a snap of three pixels, and "replace"
// exactly when the view does not append; the section is told to redraw.
TEST_F(ExtractFixtureEP, AHandSelectionReachesTheCriteriaPage) {
  TextractPanel p(form.get());
  int updates = 0;
  p.onUpdate = [&](void*) { ++updates; };
  TviewPanelSelect v(form.get());
  v.view().setmp(2.5);
  struct Case {
    int32_t type;
    bool append;
  } const cases[] = {{TviewPanelSelect::hit_rect, false}, {TviewPanelSelect::hit_circle, true}};
  for (const Case& c : cases) {
    v.selectType = c.type;
    v.appendSelection = c.append;
    v.xy = {{1, 2}, {30, 40}};
    v.radius = 7;
    p.doSelect(v);
    EXPECT_EQ(criteria->selectType, c.type);
    EXPECT_EQ(criteria->points.size(), 2u);
    EXPECT_DOUBLE_EQ(criteria->radius, 7);
    EXPECT_DOUBLE_EQ(criteria->snap, 7.5);
    EXPECT_EQ(criteria->replace, !c.append);
  }
  EXPECT_EQ(updates, 2);
  // The page's own changes reach the section too.
  criteria->onChanged();
  EXPECT_EQ(updates, 3);
}

// The section: the extract rows wait for the pages; with them, an extract
// shows the file in the selecting view, objects not taken are drawn as
// ghosts (state 0), taken ones normally (4), and closing frees the panel and
// the view.
TEST_F(ExtractFixtureEP, TheSectionRunsAnExtractAndFreesItOnClose) {
  {
    auto keepMaker = makeExtractPage;
    makeExtractPage = nullptr;
    Tvecpanel without(form.get(), nullptr);
    makeExtractPage = keepMaker;
    Tsidemenuitem* row = without.find(vec_extract);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->menu->find(vec_extractobs), nullptr);
    EXPECT_FALSE(row->menu->find(vec_extractobs)->enabled);
    EXPECT_FALSE(row->menu->find(vec_extractall)->enabled);
  }
  Tvecpanel s(form.get(), nullptr);
  s.onMessage = [this](const std::string& m) { messages.push_back(m); };
  Tsidemenuitem* row = s.find(vec_extract);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->menu->find(vec_extractobs)->enabled);
  EXPECT_TRUE(row->menu->find(vec_extractall)->enabled);
  // A file that cannot be read is refused by name.
  EXPECT_FALSE(s.doExtract(vec_extractobs, dir + "missing.dra"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("missing.dra"), std::string::npos);
  ASSERT_TRUE(s.doExtract(vec_extractobs, fiveSquaresEP(dir)));
  ASSERT_NE(s.extractPanel, nullptr);
  ASSERT_NE(s.vps, nullptr);
  ASSERT_NE(s.g, nullptr);
  EXPECT_EQ(s.extractPanel->getG(), s.g.get());
  EXPECT_TRUE(bool(s.vps->onselect));
  // Paint the preview: the view shows the whole drawing.
  Tbitmap picture(400, 300);
  s.vps->view().setbm(&picture);
  s.vps->SetBounds(0, 0, 400, 300);
  s.vps->initView(*s.g);
  s.vps->redraw();
  for (int32_t i = 0; i < s.g->count(); ++i)
    EXPECT_EQ(s.g->getItem(i)->state, TpageEP::chosen.count(i) ? gob_select : gob_normal) << i;
  s.vps->view().setbm(nullptr);
  ASSERT_TRUE(s.doExtract(vec_extractall, dir + "five.dra"));
  EXPECT_FALSE(bool(s.vps->onselect));
  s.doClose();
  EXPECT_EQ(s.extractPanel, nullptr);
  EXPECT_EQ(s.vps, nullptr);
  EXPECT_EQ(s.g, nullptr);
}
