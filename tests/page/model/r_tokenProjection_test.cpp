// The "<projection>" token: the view's coordinate system text, "unknown"
// when the view names none, and on a page the project view's text.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_tokenMan.h"

using namespace korvane;

TEST(TokenProjection, TheViewsSystemElseUnknown) {
  const struct {
    const char* id;
    bool withView;
    const char* projection; // the view's text
    const char* expected;
  } cases[] = {{"proj-1 national grid", true, "British National Grid", "British National Grid"},
               {"proj-2 view names none", true, "", "unknown"},
               {"proj-3 no view", false, "", "unknown"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TtokenMan tokens("", true);
    Tview view;
    view.setppmm(4);
    view.setscale(25000);
    view.projection = c.projection;
    if (c.withView) tokens.view = &view;
    EXPECT_EQ(tokens.detoken("System: <projection>"), std::string("System: ") + c.expected);
  }
  // A page's texts take the project view's system.
  tokenman = std::make_unique<TtokenMan>("", true);
  Tfurniture f;
  Tview mapView;
  mapView.projection = "Irish Transverse Mercator";
  f.projectView = &mapView;
  Tpageitem* m = f.root->getItem(f.root->add(t_map));
  m->fwidth = 200;
  m->fheight = 150;
  f.UpdateMapViews(); // as drawing the page does first
  const auto detoken = f.pageDetoken();
  ASSERT_TRUE(detoken);
  EXPECT_EQ(detoken("<projection>"), "Irish Transverse Mercator");
  f.projectView = nullptr;
  EXPECT_EQ(f.pageDetoken()("<projection>"), "unknown");
  tokenman.reset();
}
