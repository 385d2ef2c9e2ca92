// End to end on a real X server: the routing, layout, painting, timer and modal tests run
// again in a child process under xvfb-run with SDL's x11 driver, so that
// windows are really made, shown and presented, and the pointer is a real one.
#include "platform/shell/sh_folders.h"
#include "tests/common/kvtest.h"

TEST(Xvfb, WindowTestsPassOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  const std::string self = korvane::platform::programPath();
  ASSERT_FALSE(self.empty());
  const auto r = kvtest::runTool(
      {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "env", "KV_UI_DRIVER=x11",
       kvtest::xChildSanitizerOptions(), self,
       "--gtest_filter=Ui.ClickReaches*:Ui.Capture*:Ui.Hook*:Ui.Align*:Ui.Invalidated*:"
       "Ui.Timer*:Ui.ModalLoop*:Ui.ClipboardBitmap*:Ui.PointerAndButtons*:Ui.PaintedForm*:Ui."
       "EventSentToAGone*:Std.*"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("[  PASSED  ] 24 tests"), std::string::npos) << r.out;
}
