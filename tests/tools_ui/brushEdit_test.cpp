// The brush editor: with nothing stored it shows the opacity the brush paints
// with; colour and opacity are stored in group "tools" of the settings and
// read back; a text that is no whole number is ignored; the close cross and
// the painted face.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/r_os_blend.h"
#include "platform/gdi/canvas.h"
#include "storage/r_settings.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_brushEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"

using namespace korvane;

namespace {

class BrushEdit : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    r_settings::settings().eraseSection(brush_group);
  }
};

// The editor with its mouse handlers open to the test.
struct OpenBrushEdit : TbrushEdit {
  OpenBrushEdit() : TbrushEdit(nullptr) {}
  using TbrushEdit::Click;
  using TbrushEdit::MouseMove;
};

} // namespace

TEST_F(BrushEdit, MissingKeysShowWhatTheBrushPaintsWith) {
  TbrushEdit ed(nullptr);
  EXPECT_EQ(ed.brushOpacity, 30);
  EXPECT_EQ(ed.opacityEdit->text(), "30");
  EXPECT_EQ(ed.brushOpacity, storedBrushOpacity());
  EXPECT_EQ(ed.brushColour, 255);
  EXPECT_EQ(ed.colourBut->getcolI(), 255);
  EXPECT_EQ(ed.brushColour, storedBrushColour());
  EXPECT_EQ(ed.Height(), 82);
}

TEST_F(BrushEdit, ColourAndOpacityAreStoredAndReadBack) {
  int changes = 0;
  {
    TbrushEdit ed(nullptr);
    ed.onchange = [&](void*) { ++changes; };
    struct Case {
      const char* id;
      const char* text;
      int32_t opacity; // after the change
      int changes;
    } const cases[] = {
        {"brush-2.1 number", "45", 45, 1},
        {"brush-2.2 not a number", "4x", 45, 1},
        {"brush-2.3 empty", "", 45, 1},
        {"brush-2.4 blanks before", " 60", 60, 2},
        {"brush-2.5 no range check", "150", 150, 3},
        {"brush-2.6 back", "55", 55, 4},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      ed.opacityEdit->setText(c.text);
      ed.doOpacityChange(ed.opacityEdit);
      EXPECT_EQ(ed.brushOpacity, c.opacity);
      EXPECT_EQ(r_settings::settings().readInt(brush_group, brush_opacityKey, -1), c.opacity);
      EXPECT_EQ(changes, c.changes);
    }
    ed.colourBut->setcolour(0x00804020, 100);
    ed.doColourSelect(ed.colourBut);
    EXPECT_EQ(ed.brushColour, 0x00804020);
    EXPECT_EQ(changes, 5);
    // A tinted choice is stored as the colour it shows.
    ed.colourBut->setcolour(0x000000FF, 50);
    ed.doColourSelect(ed.colourBut);
    EXPECT_EQ(ed.brushColour, osBlend().FadeColour(0x00FFFFFF, 0x000000FF, 50));
    EXPECT_EQ(changes, 6);
  }
  TbrushEdit again(nullptr);
  EXPECT_EQ(again.brushOpacity, 55);
  EXPECT_EQ(again.opacityEdit->text(), "55");
  EXPECT_EQ(again.brushColour, osBlend().FadeColour(0x00FFFFFF, 0x000000FF, 50));
  EXPECT_EQ(again.colourBut->getcolI(), again.brushColour);
}

TEST_F(BrushEdit, FaceAndCloseCross) {
  OpenBrushEdit ed;
  ed.SetBounds(0, 0, 200, 82);
  EXPECT_EQ(ed.closeBox.left, 184);
  EXPECT_EQ(ed.closeBox.bottom, 16);
  EXPECT_EQ(ed.colourBut->Left(), 4);
  EXPECT_EQ(ed.colourBut->Top(), 20);
  EXPECT_EQ(ed.opacityEdit->Left(), 100);
  EXPECT_EQ(ed.opacityEdit->Top(), 44);
  EXPECT_EQ(ed.opacityEdit->Width(), 50);

  Tbitmap bm(200, 82);
  ed.Paint(bm.Canvas());
  EXPECT_EQ(bm.Canvas().Pixel(0, 0), TColor(0x00808080));
  EXPECT_EQ(bm.Canvas().Pixel(60, 5), TColor(osBlend().FadeColour(0x0000FFFF, 0x00FFFFFF, 85)));
  int dark = 0; // the label left of the opacity box and "%" right of it
  for (int32_t y = 44; y < 64; ++y)
    for (int32_t x = 4; x < 170; ++x) dark += bm.Canvas().Pixel(x, y) == 0 && (x < 100 || x > 150);
  EXPECT_GT(dark, 20);

  ed.Show();
  ed.MouseMove(TShiftState{}, 190, 6);
  EXPECT_EQ(ed.hit, 1);
  EXPECT_TRUE(ed.handpoint());
  ed.MouseMove(TShiftState{}, 100, 6);
  EXPECT_EQ(ed.hit, 0);
  EXPECT_FALSE(ed.handpoint());
  ed.Click();
  EXPECT_TRUE(ed.Visible());
  ed.MouseMove(TShiftState{}, 190, 6);
  ed.Click();
  EXPECT_FALSE(ed.Visible());
}
