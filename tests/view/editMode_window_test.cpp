// The extended edit mode's coordinate editor in the window layer (SDL's
// dummy driver): a right click on a vertex opens the platform's borderless
// coordinate pop-up at the click, and what is typed there moves the vertex.
#include <string>

#include <gtest/gtest.h>

#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/view/editTool_fixture.h"
#include "ui/controls/r_edit_editors.h"

using namespace korvane;
using namespace kvet;

namespace {

class EditModeWindow : public kvui::VclTest {};

} // namespace

TEST_F(EditModeWindow, ARightClickOnAVertexOpensTheCoordinatePopUp) {
  struct Case {
    const char* id;
    const char* x;
    const char* y;
    TModalResult end;
    bool moves;
  } const cases[] = {
      {"typed-and-confirmed", "1234.5", "1987.25", mrOk, true},
      {"y-not-a-number", "1234.5", "north", mrOk, false},
      {"cancelled", "1234.5", "1987.25", mrCancel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EditFixture f;
    Tgob* ob = f.add(o_line, Txyvalues{{wx(50), wy(75)}, {wx(150), wy(75)}});
    f.click(100, 75);
    f.click(100, 75);
    ASSERT_TRUE(f.sn().inEditModePlus);
    f.move(150, 75);
    ASSERT_TRUE(f.tool->editIsHit);
    std::string shownX, shownY;
    bool found = false, borderless = false;
    Application().CallLater(20, [&] {
      auto* e = dynamic_cast<TcoordEdit*>(Application().ActiveForm());
      if (!e) {
        Application().Terminate(); // never leave the modal loop running
        return;
      }
      found = true;
      borderless = e->BorderStyle() == TBorderStyle::bsNone;
      shownX = e->xedit->text();
      shownY = e->yedit->text();
      e->xedit->setText(c.x);
      e->yedit->setText(c.y);
      e->SetModalResult(c.end);
    });
    f.down(150, 75, TMouseButton::mbRight, ssRight);
    f.up(150, 75, TMouseButton::mbRight);
    Application().ResetTerminated();
    ASSERT_TRUE(found);
    EXPECT_TRUE(borderless);
    EXPECT_EQ(shownX, "1050.00");
    EXPECT_EQ(shownY, "2000.00");
    const xyrec expect = c.moves ? xyrec{1234.5, 1987.25} : xyrec{wx(150), wy(75)};
    EXPECT_EQ(ob->xy[0][1], expect);
    EXPECT_EQ(ob->xy[0][0], (xyrec{wx(50), wy(75)}));
  }
}
