// End to end on a real X server: a person types a coordinate pair, picks a
// day in the calendar and names a column that is already in use (xdotool
// under xvfb-run, as in xvfb_test.cpp).
#include <strings.h>

#include <atomic>
#include <thread>

#include "foundation/r_date.h"
#include "platform/shell/sh_folders.h"
#include "tests/ui/controls/ui_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_editors.h"

using namespace korvane;

namespace {

bool edXdo(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  kvtest::ToolResult r;
  std::atomic<bool> done{false};
  std::thread t([&] {
    r = kvtest::runTool(args);
    done = true;
  });
  kvui::pumpUntil([&] { return done.load(); }, 15000);
  t.join();
  return r.exitCode == 0;
}

// Clicks the middle of a control.
bool edClick(const Tcontrol* c) {
  const TPoint p = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
  return edXdo({"mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
}

// Clicks into an edit box and replaces its text by typing.
bool edType(Tedit* e, const std::string& text) {
  return edClick(e) && kvui::pumpUntil([&] { return e->Focused(); }) && edXdo({"key", "ctrl+a"}) &&
         edXdo({"type", "--delay", "20", text}) &&
         kvui::pumpUntil([&] { return e->text() == text; });
}

struct EdSchema : TnewFieldTarget {
  std::vector<std::string> added;
  bool hasColumn(const std::string& n) const override { return strcasecmp(n.c_str(), "Name") == 0; }
  void addColumn(const std::string& n, const std::string&, int32_t) override { added.push_back(n); }
};

class RealXEditors : public kvui::UiTest {
protected:
  void SetUp() override {
    if (!kvui::onX11()) GTEST_SKIP() << "needs an X server";
    kvui::UiTest::SetUp();
  }
};

} // namespace

TEST(XvfbEditors, EditorsOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXEditors.*", 4));
}

TEST_F(RealXEditors, aTypedCoordinatePair) {
  TcoordEdit e(nullptr);
  bool typed = false;
  Application().CallLater(50, [&] {
    if (!kvui::pumpUntil([&] { return e.Showing(); })) return;
    typed = edType(e.xedit, "512300.5") && edType(e.yedit, "104200") && edClick(e.okbut);
  });
  double x = 0, y = 0;
  EXPECT_TRUE(e.execute(x, y, 200, 150));
  EXPECT_TRUE(typed);
  EXPECT_DOUBLE_EQ(x, 512300.5);
  EXPECT_DOUBLE_EQ(y, 104200);
}

TEST_F(RealXEditors, aDayClickedAndOk) {
  TdateMan& dm = createDateMan();
  Tpickdate2 p;
  p.setDate(dm.EncodeDateTime(2024, 2, 10, 12, 0, 0));
  bool clicked = false;
  Application().CallLater(50, [&] {
    if (!kvui::pumpUntil([&] { return p.Showing(); })) return;
    const TRect& r = p.days[20]; // the 21st
    const TPoint o = p.gridOrigin();
    const TPoint at =
        p.ClientToScreen({o.x + (r.left + r.right) / 2, o.y + (r.top + r.bottom) / 2});
    clicked = edXdo({"mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}) &&
              kvui::pumpUntil([&] { return p.day == 21; }) && edClick(p.okbut);
  });
  EXPECT_EQ(p.execute(200, 150), mrOk);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(p.getDate(), dm.EncodeDateTime(2024, 2, 21, 12, 0, 0));
}

// A name in use (in other letter case) keeps OK disabled: clicking it does
// nothing; a new name is taken.
TEST_F(RealXEditors, aColumnNameInUseIsRefused) {
  EdSchema schema;
  TnewField f(&schema);
  bool refused = false, stillOpen = false, named = false;
  Application().CallLater(50, [&] {
    if (!kvui::pumpUntil([&] { return f.Showing(); })) return;
    if (!edType(f.nameedit, "NAME")) return;
    refused = !f.okbut->enabled() && f.nameedit->colour == 0xF2F2FF;
    edClick(f.okbut);
    kvui::settle();
    stillOpen = f.Showing() && f.ModalResult() == mrNone;
    named = edType(f.nameedit, "Height") && f.okbut->enabled() && edClick(f.okbut);
  });
  EXPECT_TRUE(f.execute(200, 150));
  EXPECT_TRUE(refused);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(named);
  EXPECT_EQ(schema.added, std::vector<std::string>{"Height"});
}

// Boxes that pass their text on a while after the last key (a caption, a
// trim, a spacing) and a button clicked straight after typing: the click's
// action sees what was typed, and each change is reported once.
TEST_F(RealXEditors, aButtonClickedStraightAfterTypingSeesTheTypedText) {
  Tform form;
  form.SetCaption("Delayed");
  auto* one = new Tedit(&form);
  auto* plus = new TeditPlus(&form);
  auto* go = new Tbutton(&form);
  go->setCaption("Go");
  one->SetBounds(10, 10, 120, 22);
  plus->SetBounds(10, 40, 150, 22);
  go->setBounds(10, 80, 80, 20);
  std::string storedOne = "(none)", storedPlus = "(none)", seen;
  int reports = 0;
  one->delay = 5000;
  plus->delay = 5000;
  one->onChange = [&](void*) { storedOne = one->text(), ++reports; };
  plus->onChange = [&](void*) { storedPlus = plus->text(), ++reports; };
  go->onClick = [&](void*) { seen = storedOne + "|" + storedPlus; };
  form.SetBounds(200, 150, 220, 130);
  form.Show();
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  ASSERT_TRUE(edType(one, "12.5"));
  ASSERT_TRUE(edClick(plus->edit) && kvui::pumpUntil([&] { return plus->edit->Focused(); }));
  ASSERT_TRUE(edXdo({"type", "--delay", "20", "North"}));
  ASSERT_TRUE(kvui::pumpUntil([&] { return plus->text() == "North"; }));
  ASSERT_TRUE(edClick(go));
  ASSERT_TRUE(kvui::pumpUntil([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, "12.5|North");
  // Nothing is reported again when the delays would have run out.
  kvui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(reports, 2);
  form.SetVisible(false);
  Application().ProcessMessages();
}
