// End to end on a real X server: the routing, layout, painting, timer and modal tests run
// again in a child process under xvfb-run with SDL's x11 driver, so that
// windows are really made, shown and presented, and the pointer is a real one.
#include "platform/shell/sh_folders.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

TEST(Xvfb, WindowTestsPassOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  EXPECT_TRUE(kvui::runRealXChild(
      "Ui.ClickReaches*:Ui.Capture*:Ui.Hook*:Ui.Align*:Ui.Invalidated*:Ui.Timer*:Ui.ModalLoop*:"
      "Ui.ClipboardBitmap*:Ui.PointerAndButtons*:Ui.PaintedForm*:Ui.EventSentToAGone*:"
      "Ui.ClicksRunInto*:Ui.DoubleClicksAreTimed*:Std.*",
      26));
}
