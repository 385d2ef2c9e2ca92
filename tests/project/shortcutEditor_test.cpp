// The shortcut editor's window on the window layer's test desktop: the
// controls of each kind, edits reaching the line, moves, and OK and Delete
// pressed in the modal window ending the shortcut manager's edit.
#include <gtest/gtest.h>

#include "platform/vcl/application.h"
#include "project/r_shortcut.h"
#include "project/ui/r_shortcutEditor.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_pick_buttons.h"

using namespace korvane;

namespace {

class ShortEditor : public kvui::VclTest {
protected:
  // Ends the shown modal window as its button does, from a delayed event.
  static void pressLater(Tshort2Form& f, Tbutton& b) {
    os.delay(100, [&f, &b](TzqObject*) { f.SetModalResult(b.modalResult); });
  }
};

} // namespace

TEST_F(ShortEditor, ControlsFollowTheKind) {
  struct Case {
    const char* id;
    std::string line;
    bool open, view, script, coords;
  };
  const Case cases[] = {{"ed-1 open", "P=open,/a.geo", true, false, false, false},
                        {"ed-2 view", "V=view,/a.pdf", false, true, false, false},
                        {"ed-3 script", "S=script,/a.zqs", false, false, true, false},
                        {"ed-4 goto", "G=goto,1,2,2500", false, false, false, true},
                        {"ed-5 save", "S=save", false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TStrings list = {c.line};
    Tshort2 model;
    model.shortCuts = &list;
    model.setshort(c.line);
    Tshort2Form f(model);
    EXPECT_EQ(f.openBut->Visible(), c.open);
    EXPECT_EQ(f.viewbut->Visible(), c.view);
    EXPECT_EQ(f.scriptBut->Visible(), c.script);
    EXPECT_EQ(f.xedit->Visible(), c.coords);
    EXPECT_EQ(f.scaleBox->Visible(), c.coords);
    EXPECT_TRUE(f.delBut->Visible());
    EXPECT_FALSE(f.upBut->enabled());
    EXPECT_FALSE(f.downBut->enabled());
  }
}

TEST_F(ShortEditor, EditsAndModalResults) {
  TStrings list = {"A=save", "Far=goto,1.5,2.25,3333", "Z=close"};
  TshortMan man;
  man.shortCuts = &list;
  int32_t changes = 0;
  man.onChange = [&](TzqObject*) { ++changes; };
  // OK after typing new coordinates and choosing a scale.
  man.onEdit = [&](Tshort2& ed, int32_t x, int32_t y) {
    Tshort2Form f(ed);
    EXPECT_EQ(f.scaleBox->getselId(), 10000);
    f.xedit->setText("100.5");
    f.doClick(f.xedit);
    f.scaleBox->setselid(25000);
    f.doClick(f.scaleBox);
    f.doClick(f.upBut); // moves the line to the top at once
    pressLater(f, *f.okBut);
    return f.execute(x, y);
  };
  man.doCommand(101, 50, 50);
  EXPECT_EQ(list, (TStrings{"Far|go to coordinate=goto,100.5,2.25,25000", "A=save", "Z=close"}));
  EXPECT_EQ(changes, 2); // the move and the OK

  // Delete from the window.
  man.onEdit = [&](Tshort2& ed, int32_t x, int32_t y) {
    Tshort2Form f(ed);
    pressLater(f, *f.delBut);
    return f.execute(x, y);
  };
  man.doCommand(102, 50, 50);
  EXPECT_EQ(list, (TStrings{"Far|go to coordinate=goto,100.5,2.25,25000", "A=save"}));
}
