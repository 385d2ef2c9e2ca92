// The Map tab and the Passive layers panel: after "move layer up" or "move
// layer down" ran, the rows are rebuilt and the moved layer's row selected.
#include <gtest/gtest.h>

#include "app/r_mapPage.h"
#include "app/r_passivePanel.h"
#include "app/r_sideBar.h"
#include "foundation/r_ini.h"
#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/application.h"
#include "project/r_macroHub.h"
#include "project/ui/r_navCommands.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

TEST(PassivePanelMap, MovedLayerRowIsSelectedAfterMoveCommands) {
  Application().Initialize();
  Application().ResetTerminated();
  Application().ProcessMessages();
  if (!units) units = std::make_unique<Tunits>();
  settings().writestring("preferences", "start project", "none");
  startUpProject.clear();
  Tview scratch;
  project = std::make_unique<Tproject>(&scratch, nullptr);
  TmapPage2::makeSideBar = TmapPage2::mapSideBar;
  {
    TmapPage2 page(nullptr, nullptr, kvtest::freshDir("ppmap"));
    page.SetBounds(0, 0, 1000, 700);
    for (const char* n : {"A", "B", "C"})
      project->layers->getLayer(project->layers->add())->name = n;
    page.sidepanel->openSection(side_layers);
    Application().ProcessMessages();
    auto* bar = dynamic_cast<TsidePanel*>(&page.sidepanel->control());
    ASSERT_NE(bar, nullptr);
    auto* lp = dynamic_cast<TlayerPanel*>(bar->layerPanel.get());
    ASSERT_NE(lp, nullptr);
    ASSERT_TRUE(page.sidepanel->layerPanelVisible());
    TmacroHub hub;
    page.links.macroHub = &hub;
    for (const int32_t command : {40, 41}) {
      SCOPED_TRACE(command);
      Tlayer* moved = project->layers->getLayer(command == 40 ? 2 : 0);
      project->layers->exchange(1, command == 40 ? 2 : 0);
      hub.lastCommand = command;
      hub.lastLay = moved;
      page.doPostMacro(nullptr);
      ASSERT_EQ(lp->a.size(), 3u);
      EXPECT_TRUE(lp->a[1]->selected());
      EXPECT_EQ(lp->a[1]->layer(), moved);
      EXPECT_FALSE(lp->a[0]->selected());
      EXPECT_FALSE(lp->a[2]->selected());
    }
    page.links.macroHub = nullptr;
  }
  // The page made the navigation manager over this project: both go.
  navman.reset();
  project.reset();
  Application().ProcessMessages();
}
