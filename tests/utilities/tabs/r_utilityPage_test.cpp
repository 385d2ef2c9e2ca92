// The Utilities tab's page: a section closing through the side bar lets the
// panels that keep work under way end it, each with the panel its section
// holds at the time.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "foundation/r_base.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "ui/frame/r_sidePanel.h"
#include "utilities/tabs/r_utilityPage.h"

using namespace korvane;

TEST(UtilityPage, AClosingSectionEndsTheWorkOfThePanelsThatKeepIt) {
  createOs();
  Application().Initialize();
  const auto makersBefore = TutilityPage::panelMakers;
  const auto closersBefore = TutilityPage::panelClosers;
  std::vector<Tcontrol*> made, closed;
  std::map<Tcontrol*, HWND> handles; // a freed control's handle finds none
  TutilityPage::panelMakers[us_vector] = [&](TutilityPage&, TsideItem& s) -> Tcontrol* {
    auto* p = new TZQcontrol(&s);
    p->SetBounds(0, 0, 100, 60);
    made.push_back(p);
    handles[p] = p->Handle();
    return p;
  };
  TutilityPage::panelClosers[us_vector] = [&](Tcontrol& p) { closed.push_back(&p); };
  {
    Tform form;
    form.SetBounds(0, 0, 900, 600);
    auto* page = new TutilityPage(&form);
    page->SetBounds(0, 0, 900, 600);
    TsideItem* vector = nullptr;
    for (const auto& s : page->sidebar()->a)
      if (s->code == us_vector) vector = s.get();
    ASSERT_NE(vector, nullptr);
    // A section never opened has no panel to close.
    page->doCloseSections();
    EXPECT_TRUE(closed.empty());
    vector->setOpen(true);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(vector->panel(), made[0]);
    vector->setOpen(false);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], made[0]);
  }
  // The page frees the panels its sections were given when it goes.
  for (Tcontrol* p : made) EXPECT_EQ(Tcontrol::FromHandle(handles[p]), nullptr);
  TutilityPage::panelMakers = makersBefore;
  TutilityPage::panelClosers = closersBefore;
}
