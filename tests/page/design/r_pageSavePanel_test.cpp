// The Page tab's save panel driven through its boxes in a window: the
// stored width, the dpi and size lines, the dpi range, the dpi box's focus
// rule, hostile texts and the save rows that follow the width box.
#include "page/design/r_pageSavePanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "page/model/r_furniture.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"

using namespace korvane;

namespace {

struct SavePanelFixture {
  Tfurniture page;
  std::unique_ptr<Tform> form;
  TpageSavePanel* panel = nullptr;
  SavePanelFixture() {
    createOs();
    Application().Initialize();
    messageMode = TmessageMode::headless; // messages go to the log and return at once
    page.root->fwidth = 297;
    page.root->fheight = 210;
    form = std::make_unique<Tform>();
    form->SetBounds(0, 0, 300, 400);
    panel = new TpageSavePanel(form.get());
    panel->furniture = &page;
    panel->root = page.root.get();
    panel->SetBounds(0, 0, 260, panel->Height());
    form->Show();
  }
  ~SavePanelFixture() { messageMode = TmessageMode::automatic; }
  // Types `text` into a box as the user would: the box has the focus and
  // its change event fires.
  void type(Tedit* box, const std::string& text) {
    box->SetFocus();
    box->setText(text);
    panel->doClick(box);
  }
  bool rowsEnabled() const {
    for (int32_t i = 0; i < panel->saveMenu->count(); ++i)
      if (!panel->saveMenu->getitem(i)->enabled()) return false;
    return true;
  }
};

} // namespace

TEST(PageSavePanel, AStoredWidthOf50GivesTheDefault) {
  const struct { int32_t stored, shown; } cases[] = {{50, 3000}, {51, 51}, {4000, 4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    createOs();
    settings().writeInteger("preferences", "image width", c.stored);
    SavePanelFixture f;
    EXPECT_EQ(f.panel->imageWidth, c.shown);
    EXPECT_EQ(f.panel->widthBox->text(), std::to_string(c.shown));
  }
}

TEST(PageSavePanel, WidthAndDpiAsATable) {
  SavePanelFixture f;
  const struct {
    const char* id;
    bool dpiBox; // typed into the dpi box, else the width box
    const char* text;
    const char *width, *dpi; // what the boxes show afterwards
    const char* height;      // the height text; empty: none
    const char* size;        // the size text; empty: none
    const char* message;     // the message shown; empty: none
    bool rows;               // the save rows are enabled
  } cases[] = {
      {"width-3000", false, "3000", "3000", "257", "2121 pixels", "uncompressed size: 18.20 Mb", "",
       true},
      {"dpi-300", true, "300", "3508", "300", "2480 pixels", "uncompressed size: 24.89 Mb", "",
       true},
      {"dpi-59", true, "59", "3508", "59", "2480 pixels", "uncompressed size: 24.89 Mb", "", true},
      {"dpi-600", true, "600", "7016", "600", "4961 pixels", "uncompressed size: 99.58 Mb", "",
       true},
      {"dpi-601", true, "601", "7016", "601", "4961 pixels", "uncompressed size: 99.58 Mb",
       "dpi must be in the range 60-600", true},
      {"dpi-nan", true, "nan", "7016", "nan", "4961 pixels", "uncompressed size: 99.58 Mb", "",
       true},
      {"dpi-inf", true, "inf", "7016", "inf", "4961 pixels", "uncompressed size: 99.58 Mb", "",
       true},
      {"dpi-1e308", true, "1e308", "7016", "1e308", "4961 pixels", "uncompressed size: 99.58 Mb",
       "dpi must be in the range 60-600", true},
      {"dpi--5", true, "-5", "7016", "-5", "4961 pixels", "uncompressed size: 99.58 Mb", "", true},
      {"width-empty", false, "", "", "300", "", "", "", false},
      {"width-0", false, "0", "0", "300", "", "", "", false},
      {"width-huge", false, "2147483648", "2147483648", "300", "", "", "", false},
      {"width-1", false, "1", "1", "0", "1 pixels", "uncompressed size: 0.00 Mb", "", true},
      {"width-max", false, "2147483647", "2147483647", "183656851", "1518422781 pixels",
       "uncompressed size: 9329189562119.76 Mb", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    f.type(c.dpiBox ? f.panel->dpiBox : f.panel->widthBox, c.text);
    EXPECT_EQ(f.panel->widthBox->text(), c.width);
    EXPECT_EQ(f.panel->dpiBox->text(), c.dpi);
    EXPECT_EQ(f.panel->heightText, c.height);
    EXPECT_EQ(f.panel->sizeText, c.size);
    EXPECT_EQ(f.panel->lastMessage, c.message);
    EXPECT_EQ(f.rowsEnabled(), c.rows);
  }
}

// The panel setting the dpi box itself (the box without the focus) changes
// nothing else.
TEST(PageSavePanel, ADpiSetWithoutTheFocusChangesNothing) {
  SavePanelFixture f;
  f.type(f.panel->widthBox, "3000");
  ASSERT_TRUE(f.panel->widthBox->Focused());
  f.panel->dpiBox->setText("300");
  f.panel->doClick(f.panel->dpiBox);
  EXPECT_EQ(f.panel->widthBox->text(), "3000");
  EXPECT_EQ(f.panel->heightText, "2121 pixels");
}
