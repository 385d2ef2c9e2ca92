// The image size dialog: the width and height it starts from, the height
// that follows a typed width at the map's aspect, the widths it ignores and
// the uncompressed size it shows; the target bitmap made on OK; and the
// dialog in a real window on an X server, used with xdotool.
#include "app/r_imageSizeDlg.h"

#include <gtest/gtest.h>

#include "foundation/r_delayed.h"
#include "platform/gdi/canvas.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class ImagePageTest : public kvui::VclTest {};

TEST_F(ImagePageTest, WidthHeightAndSize) {
  Tbitmap source(1000, 600);
  TimagePage page;
  page.setSourcebm(&source);
  page.doPreshow();
  EXPECT_EQ(page.wid, 1000);
  EXPECT_EQ(page.hei, 600);
  EXPECT_EQ(page.widedit->Text(), "1000");
  EXPECT_EQ(page.minibm->Width(), 400);
  EXPECT_EQ(page.minibm->Height(), 240);
  EXPECT_EQ(page.Height(), 256);
  EXPECT_EQ(page.sizeLine(), "uncompressed size = 1.72 Mb");
  struct Case {
    const char* id;
    const char* typed;
    int32_t wid, hei; // after the edit
  } const cases[] = {
      {"size-1 500", "500", 500, 300},
      {"size-2 50 ignored", "50", 500, 300},
      {"size-3 word ignored", "wide", 500, 300},
      {"size-4 51", "51", 51, 31},
      {"size-5 trailing text ignored", "800px", 51, 31},
      {"size-6 negative ignored", "-900", 51, 31},
      {"size-7 2000", "2000", 2000, 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    page.widedit->SetText(c.typed);
    ASSERT_TRUE(kvui::pumpUntil([&] { return page.wid == c.wid; }, 1000));
    EXPECT_EQ(page.hei, c.hei);
  }
  EXPECT_EQ(page.heightLine(), "height = 1200 pixels");
  EXPECT_EQ(imageSizeMb(1000, 600), "1.72");
  EXPECT_EQ(imageSizeMb(500, 300), "0.43");
}

TEST_F(ImagePageTest, ExecuteMakesTheTargetOnOkOnly) {
  TimagePage page;
  EXPECT_FALSE(page.execute()); // no source
  Tbitmap source(300, 200);
  page.setSourcebm(&source);
  int drawn = 0;
  page.onDraw = [&](Tbitmap& t) {
    ++drawn;
    EXPECT_EQ(t.Width(), 600);
    EXPECT_EQ(t.Height(), 400);
  };
  TZQdlg::answer = [&](TZQdlg& d) {
    EXPECT_EQ(d.Caption(), "Define extent of image");
    EXPECT_EQ(page.wid, 300);
    page.widedit->SetText("600");
    kvui::pumpUntil([&] { return page.wid == 600; }, 1000);
    return mrCancel;
  };
  EXPECT_FALSE(page.execute());
  EXPECT_EQ(page.targetbm(), nullptr);
  EXPECT_EQ(drawn, 0);
  TZQdlg::answer = [&](TZQdlg&) {
    page.widedit->SetText("600");
    kvui::pumpUntil([&] { return page.wid == 600; }, 1000);
    return mrOk;
  };
  EXPECT_TRUE(page.execute(10, 10));
  TZQdlg::answer = nullptr;
  ASSERT_NE(page.targetbm(), nullptr);
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(page.targetbm()->Width(), 600);
}

class RealXImagePage : public kvui::RealXTest {};

TEST(XvfbImagePage, DialogOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXImagePage.*"));
}

// The user selects the width, types 500 and presses OK: the page shows
// height 300 and 0.43 Mb (golden screenshot) and the target is 500 x 300.
TEST_F(RealXImagePage, TypedWidthAndOk) {
  Tbitmap source(1000, 600);
  TimagePage page;
  page.setSourcebm(&source);
  int32_t drawnW = 0, drawnH = 0;
  page.onDraw = [&](Tbitmap& t) {
    drawnW = t.Width();
    drawnH = t.Height();
  };
  TdelayedOwner delays;
  bool acted = false, okClicked = false, golden = false;
  delays.delay(400, [&](TzqObject*) {
    acted = true;
    if (!page.dlg) return;
    const bool typed = kvui::xClick(*page.widedit, 10, 10) && kvui::xdo({"key", "ctrl+a"}) &&
                       kvui::xdo({"type", "--delay", "20", "500"}) &&
                       kvui::pumpUntil([&] { return page.hei == 300; }, 2000);
    // The page as shown after typing: preview, width, height and size lines.
    kvui::pumpUntil([] { return false; }, 300);
    golden = typed && kvui::matchesGolden(*page.dlg, "tests/app/ref/", "imagesize_500", 200);
    okClicked = typed && kvui::xClick(*page.dlg->okbut, 8, 8) &&
                kvui::pumpUntil([&] { return page.dlg->ModalResult() == mrOk; }, 2000);
    if (!okClicked && page.dlg) page.dlg->cancel(); // never leave the modal loop waiting
  });
  const bool ok = page.execute(60, 60);
  EXPECT_TRUE(acted);
  EXPECT_TRUE(golden);
  EXPECT_TRUE(okClicked);
  EXPECT_TRUE(ok);
  EXPECT_EQ(page.wid, 500);
  EXPECT_EQ(page.hei, 300);
  EXPECT_EQ(page.sizeLine(), "uncompressed size = 0.43 Mb");
  EXPECT_EQ(drawnW, 500);
  EXPECT_EQ(drawnH, 300);
}

} // namespace
