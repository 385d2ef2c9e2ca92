// The layer editor's stand-in: a page made by test code inside a form, shown
// for a layer, changed by input and read back from the settings group the
// layer writes; on a real X server with xdotool input and a golden screenshot.
#include "layers/r_layer.h"
#include "tests/layers/page_host.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

// A page of one check box that hides the layer it shows.
class PhHidePage : public TZQcontrol {
public:
  explicit PhHidePage(Tcontrol* owner) : TZQcontrol(owner) {
    box = new TcheckBox(this);
    box->setcaption("Hide the layer");
    box->SetBounds(10, 10, 200, 24);
    box->onClick = [this](void*) {
      if (flayer) flayer->fhidden = box->checked();
    };
  }
  void setLayer(Tlayer* l) {
    flayer = l;
    box->setchecked(l && l->hidden());
  }
  TcheckBox* box = nullptr;
  Tlayer* flayer = nullptr;
};

PhHidePage* phMake(kvpage::PageHost& host) {
  return &host.pageAs<PhHidePage>();
}

kvpage::PageHost::Maker phMaker() {
  return [](Tcontrol* owner) { return new PhHidePage(owner); };
}

} // namespace

using PageHostTest = kvpage::PageTest;

class RealXPageHost : public kvpage::PageTest {
protected:
  void SetUp() override {
    if (!kvpage::onRealX()) GTEST_SKIP() << "needs an X server";
    kvpage::PageTest::SetUp();
  }
};

TEST(XvfbPageHost, HostOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("import");
  KV_NEED_TOOL("compare");
  EXPECT_TRUE(kvpage::passesUnderXvfb("RealXPageHost.*", 1));
}

// On the test desktop: the page fills the form, a click on its box changes
// the layer and the group the layer writes says so.
TEST_F(PageHostTest, HostShowsOnePageForOneLayer) {
  Tlayer layer;
  layer.name = "roads";
  kvpage::PageHost host(phMaker(), 240, 60);
  PhHidePage* page = phMake(host);
  page->setLayer(&layer);
  host.show();
  EXPECT_EQ(page->Width(), 240);
  EXPECT_EQ(kvpage::layerGroup(layer).find("hidden="), std::string::npos);
  kvui::click(host.form(), 20, 20);
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.hidden(); }));
  EXPECT_NE(kvpage::layerGroup(layer).find("hidden="), std::string::npos)
      << kvpage::layerGroup(layer);
}

TEST_F(RealXPageHost, xdotoolClickHidesTheLayer) {
  Tlayer layer;
  layer.name = "roads";
  kvpage::PageHost host(phMaker(), 240, 60);
  PhHidePage* page = phMake(host);
  page->setLayer(&layer);
  host.show(40, 40);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "page_host_unchecked"));
  ASSERT_TRUE(kvpage::xdoClick(*page->box, 8, 12));
  ASSERT_TRUE(kvui::pumpUntil([&] { return layer.hidden(); }));
  EXPECT_NE(kvpage::layerGroup(layer).find("hidden="), std::string::npos);
  EXPECT_TRUE(kvpage::matchesGolden(host.form(), "page_host_checked"));
}
