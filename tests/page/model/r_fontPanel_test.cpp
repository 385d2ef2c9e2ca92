// The font panel: its heights with and without the name row and
// justification, and the sizes it takes back from its size box.
#include "page/model/ui/r_fontPanel.h"

#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_font.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "platform/vcl/controls.h"
#include <utility>

using namespace korvane;

TEST(FontPanel, HeightsAndTheSizesItTakes) {
  createOs();
  Application().Initialize();
  const struct {
    bool name, justify, vjustify;
    int32_t design;
  } heights[] = {{true, false, false, 96},
                 {false, false, false, 62},
                 {true, true, false, 124},
                 {true, true, true, 148},
                 {false, true, true, 114}};
  for (const auto& h : heights) {
    SCOPED_TRACE(h.design);
    TfontPanel p(nullptr);
    p.withName = h.name;
    p.withJustify = h.justify;
    p.withVjustify = h.vjustify;
    EXPECT_EQ(p.naturalHeight(), os.gp(h.design));
    p.SetBounds(0, 0, 300, p.naturalHeight());
    EXPECT_EQ(p.fp->Visible(), h.name);
    EXPECT_EQ(p.sizeEdit->Top(), h.name ? os.gp(34) : 0);
  }
  TfontPanel p(nullptr);
  p.withJustify = true;
  p.SetBounds(0, 0, 300, p.naturalHeight());
  int32_t changes = 0;
  p.onchange = [&changes](TfontPanel*) { ++changes; };
  const struct {
    const char* typed;
    double size;
  } sizes[] = {{"3.25", 3.25}, {"0.5", 3.25}, {"0.7", 0.7}, {"abc", 0.7}, {"12", 12}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.typed);
    p.sizeEdit->setText(s.typed);
    p.update();
    EXPECT_DOUBLE_EQ(p.size, s.size);
  }
  EXPECT_GE(changes, int32_t(std::size(sizes)));
  p.hjustifyBox->setselid(32);
  p.boldBox->setchecked(true);
  p.update();
  EXPECT_EQ(p.hJustify, 32);
  EXPECT_TRUE(p.bold);
}

namespace {

class RealXFontPanel : public kvui::RealXTest {};

} // namespace

TEST(XvfbFontPanel, SizesTypedIntoTheBox) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXFontPanel.*", 1));
}

// Typed sizes: one under 0.7 is ignored, the next good one taken.
TEST_F(RealXFontPanel, ASizeUnderTheSmallestIsIgnored) {
  Tform form;
  form.SetBounds(60, 60, 320, 160);
  auto* p = new TfontPanel(&form);
  p->SetBounds(0, 0, 300, p->naturalHeight());
  form.Show();
  Application().SetMainForm(&form);
  ASSERT_TRUE(kvui::pumpUntil([&] { return form.Showing(); }));
  kvui::settle();
  Tedit& box = *p->sizeEdit;
  ASSERT_TRUE(kvui::xClick(box, 8, box.Height() / 2));
  ASSERT_TRUE(kvui::pumpUntil([&] { return box.Focused(); }, 10000));
  for (const auto& step : {std::pair<const char*, double>{"0.5", 2.5}, {"4", 4.0}}) {
    const std::string typed = step.first;
    const double size = step.second;
    SCOPED_TRACE(typed);
    ASSERT_TRUE(kvui::xdo({"key", "ctrl+a"}));
    ASSERT_TRUE(kvui::xdo({"type", "--delay", "40", typed}));
    ASSERT_TRUE(kvui::pumpUntil([&] { return box.text() == typed; }, 10000)) << box.text();
    EXPECT_DOUBLE_EQ(p->size, size);
  }
  Application().SetMainForm(nullptr);
}
