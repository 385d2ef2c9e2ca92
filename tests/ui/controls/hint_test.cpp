// TPopHint (placement at the screen's edges, repeated captions, trailing
// characters), Input and Tinput (Cancel keeps the caller's text, the shown
// "?", the change step) and TPopList2 (height, empty lists, above, a pick).
#include <memory>

#include "foundation/r_fileTypes.h"
#include "foundation/r_os_screen.h"
#include "platform/vcl/screen.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit_hint.h"

using namespace korvane;

namespace {

class Hint : public kvui::MainFormTest {
protected:
  // The dialog form and the question it shows, while Input runs.
  static Tinput* runningInput() {
    auto* d = dynamic_cast<TZQdlg*>(Application().ActiveForm());
    return d ? dynamic_cast<Tinput*>(d->fwin) : nullptr;
  }
};

} // namespace

TEST_F(Hint, placementFlipsAtTheScreenEdges) {
  const int32_t sw = Screen().Width(), sh = Screen().Height();
  const struct {
    const char* id;
    TRect box;
    TPoint at;
  } cases[] = {
      {"place-1 free point", {100, 100, 100, 100}, {100, 100}},
      {"place-2 right edge", {sw - 10, 100, sw - 10, 100}, {sw - 10 - 80, 100}},
      {"place-3 bottom edge", {100, sh - 5, 100, sh - 5}, {100, sh - 5 - 30}},
      {"place-4 box corner", {sw - 50, sh - 20, sw - 30, sh - 2}, {sw - 50 - 80, sh - 2 - 30}},
      {"place-5 box free", {10, 10, 40, 30}, {40, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(TPopHint::getxy(c.box, 80, 30), c.at);
  }

  TPopHint h(main.get());
  h.show(sw - 4, sh - 4, "A hint near the corner of the screen");
  ASSERT_TRUE(h.Visible());
  EXPECT_EQ(h.Left() + h.Width(), sw - 4);
  EXPECT_EQ(h.Top() + h.Height(), sh - 4);
  EXPECT_EQ(h.labelText(), "A hint near the corner of the screen");

  // The same caption again changes nothing; an empty one hides.
  const TRect was = h.BoundsRect();
  h.show(100, 100, "A hint near the corner of the screen");
  EXPECT_EQ(h.BoundsRect(), was);
  h.show(100, 100, "");
  EXPECT_FALSE(h.Visible());
  EXPECT_EQ(h.caption, "");
  h.show(100, 100, "Another");
  EXPECT_EQ(h.Left(), 100);
  EXPECT_EQ(h.Top(), 100);
  h.hide();
}

TEST_F(Hint, trailingBreaksAreStripped) {
  TPopHint h(main.get());
  h.showFixedwidth(50, 60, 0, "Length 12 m \r\n  ");
  ASSERT_TRUE(h.Visible());
  EXPECT_EQ(h.caption, "Length 12 m");
  const int32_t w = h.Width();
  h.showAutoWidth(50, 80, "Length 12 m\n");
  EXPECT_EQ(h.Width(), w);
  EXPECT_EQ(h.Top(), 80);
  h.showAutoWidth(50, 80, "Length 12.5 m");
  EXPECT_EQ(h.caption, "Length 12.5 m");
  EXPECT_GT(h.Width(), w);
  h.showFixedwidth(50, 60, 0, " \n");
  EXPECT_FALSE(h.Visible());
}

// Cancel leaves the caller's text as it was, also an empty one, which shows
// as "?" only in the box; OK returns the typed text.
TEST_F(Hint, inputCancelKeepsTheText) {
  const struct {
    const char* id;
    const char* start;
    bool ok;
    const char* shown;
    const char* expect;
  } cases[] = {
      {"input-1 cancel empty", "", false, "?", ""},
      {"input-2 cancel text", "Sea blue", false, "Sea blue", "Sea blue"},
      {"input-3 ok typed", "", true, "?", "Moss"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string text = c.start, shown = "-";
    Application().CallLater(40, [&] {
      Tinput* in = runningInput();
      ASSERT_NE(in, nullptr);
      shown = in->ed->text();
      if (c.ok) {
        in->ed->setText("Moss");
        in->dlg->ok();
      } else {
        in->dlg->cancel();
      }
    });
    EXPECT_EQ(Input(main.get(), "New colour", "Name", text), c.ok);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(text, c.expect);
  }
}

TEST_F(Hint, entryChecks) {
  const std::vector<std::string> taken{"Red", "Green"};
  const struct {
    const char* id;
    int32_t type;
    bool empty, prohibit;
    const char* text;
    bool ok;
  } cases[] = {
      {"entry-1 text", ftString, false, false, "abc", true},
      {"entry-2 empty", ftString, false, false, "", false},
      {"entry-3 empty allowed", ftString, true, false, "", true},
      {"entry-4 integer", ftInteger, false, false, "-12", true},
      {"entry-5 not integer", ftInteger, false, false, "12a", false},
      {"entry-6 float", ftFloat, false, false, "1.5", true},
      {"entry-7 not float", ftFloat, false, false, "x", false},
      {"entry-8 taken", ftString, false, true, " Red ", false},
      {"entry-9 free", ftString, false, true, "Blue", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Tinput in;
    in.ftType = c.type;
    in.emptyAllowed = c.empty;
    if (c.prohibit) in.prohibited = &taken;
    EXPECT_EQ(in.entryValid(c.text), c.ok);
    in.ed->setText(c.text);
    in.changeStep();
    EXPECT_EQ(in.ed->colour, c.ok ? 0xF0FFF0 : 0xF0F0FF);
  }
}

TEST_F(Hint, pickLists) {
  {
    TPopList2 p(100, 100);
    EXPECT_FALSE(p.execute()); // empty: nothing shown
    EXPECT_FALSE(p.Visible());
  }
  TPopList2 p(main.get());
  for (const char* s : {"Lakes", "Rivers", "Roads"}) p.listBox()->add(s, 0);
  p.caption = "Layers";
  int32_t heightShown = 0;
  p.onShown = [&](void*) {
    heightShown = p.Height();
    const TRect r = p.listBox()->ItemRect(1);
    kvui::click(p, r.left + 5, osScreen().gp(16) + r.top + 3);
  };
  EXPECT_TRUE(p.execute());
  EXPECT_EQ(heightShown, p.listBox()->getNheight() + osScreen().gp(16));
  EXPECT_LT(heightShown, osScreen().gp(300));
  EXPECT_EQ(p.listBox()->ItemIndex(), 1);

  // Above: its bottom edge lands on the anchor's bottom.
  TPopList2 a(200, 300);
  a.above = true;
  for (const char* s : {"one", "two"}) a.listBox()->add(s, 0);
  a.onShown = [&](void*) {
    EXPECT_EQ(a.Top() + a.Height(), 300);
    a.SetModalResult(mrCancel);
  };
  EXPECT_FALSE(a.execute());
  done();
}
