// Tedit (numeric filters, delayed change events, text set by code, the
// return event), TeditPlus (validation, change and finish events, the
// predefined-text button) and the memos' bar text.
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/r_base.h"
#include "platform/vcl/clipboard.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {

class Edit : public kvui::UiTest {};

// Types each character as its own text event and handles them.
void typeChars(Tform& f, const std::string& s) {
  for (char c : s) kvui::text(f, std::string(1, c));
  kvui::pump();
}

} // namespace

TEST_F(Edit, numericFilters) {
  const struct {
    const char* id;
    int32_t mode;
    const char* typed;
    const char* result;
  } cases[] = {
      {"real-1", edit_real, "-12.5", "-12.5"},
      {"real-2 minus later", edit_real, "1-2", "12"},
      {"real-3 one dot", edit_real, "1.2.3", "1.23"},
      {"real-4 dot first", edit_real, ".5", "5"},
      {"real-5 dot after minus", edit_real, "-.5", "-5"},
      {"real-6 letters and tab", edit_real, "a1\tb2", "12"},
      {"real-7 two minus", edit_real, "--1", "-1"},
      {"positive-1", edit_realPositive, "-1.5", "1.5"},
      {"cardinal-1", edit_cardinal, "-1.5x9", "159"},
      {"integer-1", edit_integer, "-1.5", "-15"},
      {"general-1", edit_general, "a-.b", "a-.b"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    Tform f;
    auto* e = new Tedit(&f);
    e->numeric = t.mode;
    showForm(f, 200, 40);
    e->SetFocus();
    typeChars(f, t.typed);
    EXPECT_EQ(e->text(), t.result);
  }
  // The caret decides, not the end of the text: "-" only at position 0.
  EXPECT_TRUE(editCharAllowed(edit_real, U"12", 0, U'-'));
  EXPECT_FALSE(editCharAllowed(edit_real, U"12", 1, U'-'));
  EXPECT_FALSE(editCharAllowed(edit_real, U"-12", 1, U'.')); // right after the minus
  EXPECT_TRUE(editCharAllowed(edit_real, U"-12", 2, U'.'));
  EXPECT_TRUE(editCharAllowed(edit_real, U"", 0, U'\b'));
}

TEST_F(Edit, delayedChangeComesOnceAfterTheLastKey) {
  Tform f;
  auto* e = new Tedit(&f);
  e->delay = 500;
  int changes = 0;
  uint32_t firedAt = 0;
  e->onChange = [&](void*) {
    ++changes;
    firedAt = Application().TickCount();
  };
  showForm(f, 200, 40);
  e->SetFocus();
  // Code-set text raises nothing, also with a delay.
  e->setText("start");
  kvui::pump();
  e->SetSelStart(5);
  uint32_t lastKey = 0;
  for (char c : std::string("abcde")) {
    kvui::text(f, std::string(1, c));
    kvui::pump();
    lastKey = Application().TickCount();
  }
  EXPECT_EQ(changes, 0);
  ASSERT_TRUE(kvui::pumpUntil([&] { return changes > 0; }, 3000));
  EXPECT_GE(firedAt - lastKey, 450u);
  kvui::pumpUntil([] { return false; }, 700);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(e->text(), "startabcde");
  e->setText("again");
  kvui::pumpUntil([] { return false; }, 700);
  EXPECT_EQ(changes, 1);
}

TEST_F(Edit, returnOnlyAfterTyping) {
  Tform f;
  auto* a = new Tedit(&f);
  auto* b = new Tedit(&f);
  b->SetTop(40);
  int returns = 0;
  a->onReturn = [&](void*) { ++returns; };
  showForm(f, 200, 80);
  a->SetFocus();
  b->SetFocus(); // left without typing
  EXPECT_EQ(returns, 0);
  a->SetFocus();
  typeChars(f, "x");
  kvui::tap(f, SDLK_x);
  kvui::pump();
  b->SetFocus();
  EXPECT_EQ(returns, 1);
}

TEST_F(Edit, validationAgainstProhibitedTexts) {
  const std::vector<std::string> names{"A", "B"};
  const struct {
    const char* id;
    const char* text;
    const char* permitted;
    bool emptyAllowed;
    int32_t status;
  } cases[] = {
      {"valid-1 permitted", "A", "A", true, edit_legal},
      {"valid-2 prohibited", "B", "A", true, edit_illegal},
      {"valid-3 free", "C", "A", true, edit_legal},
      {"valid-4 empty refused", "", "A", false, edit_illegal},
      {"valid-5 empty allowed", "", "A", true, edit_legal},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    Tform f;
    auto* e = new TeditPlus(&f);
    e->prohibited = &names;
    e->permitted = t.permitted;
    e->emptyallowed = t.emptyAllowed;
    int changes = 0;
    e->onChange = [&](void*) { ++changes; };
    e->setText(t.text);
    EXPECT_EQ(e->status(), t.status);
    EXPECT_EQ(e->valid(), t.status == edit_legal);
    EXPECT_EQ(changes, 0);
    if (t.status == edit_illegal && std::string(t.text) == "B") {
      EXPECT_EQ(e->edit->Color(), TColorRef(0xEBEBFF)); // #FFEBEB
      EXPECT_EQ(e->edit->Font.Color, 0x0000A0);         // #A00000
    }
  }
}

TEST_F(Edit, finishWinsOverChange) {
  Tform f;
  auto* e = new TeditPlus(&f);
  auto* other = new Tedit(&f);
  other->SetTop(50);
  std::string log;
  e->onChange = [&](void*) { log += "change "; };
  e->onFinish = [&](void*) { log += "finish "; };
  showForm(f, 200, 80);
  e->edit->SetFocus();
  typeChars(f, "ab");
  EXPECT_EQ(log, "");
  other->SetFocus();
  EXPECT_EQ(log, "finish ");
}

TEST_F(Edit, barTextRoundTrip) {
  Tform f;
  auto* m = new TMemoPlus(&f);
  m->setBartext("one|two|three");
  EXPECT_EQ(m->memo->LineCount(), 3);
  EXPECT_EQ(m->bartext(), "one|two|three");
  EXPECT_EQ(m->memo->barText(), "one|two|three");
  std::vector<std::string> lines;
  m->getLines(lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
  m->memo->setBarText("x|y");
  EXPECT_EQ(m->memo->Lines(), (std::vector<std::string>{"x", "y"}));
  m->setBartext("");
  EXPECT_EQ(m->bartext(), "");
}

// The predefined-text button puts its choice in at the caret with the paste
// notice, and leaves what the user had on the clipboard.
TEST_F(Edit, predefinedTextGoesInAtTheCaretNotThroughTheClipboard) {
  Tform f;
  const std::vector<std::string> tokens{"<name>", "<date>"};
  auto* e = new TeditPlus(&f);
  e->pickList = &tokens;
  e->SetBounds(0, 0, 200, e->Height());
  int pastes = 0;
  e->edit->onPaste = [&](TCustomEdit&) { ++pastes; };
  showForm(f, 300, 300);
  ASSERT_NE(e->tokenBut, nullptr);
  ASSERT_TRUE(e->tokenBut->Visible());
  e->setText("Dear ,");
  e->edit->SetSelStart(5);
  ASSERT_TRUE(Clipboard().SetAsText("the user's own"));
  Application().CallLater(30, [&] {
    TlistBox* lb = e->lb;
    ASSERT_TRUE(lb && lb->dlg);
    const TPoint p = lb->ClientToScreen({20, lb->ItemHeight() + 3});
    const TPoint q = lb->dlg->ScreenToClient(p);
    kvui::click(*lb->dlg, q.x, q.y);
  });
  e->pickToken();
  EXPECT_EQ(e->text(), "Dear <date>,");
  EXPECT_EQ(pastes, 1);
  EXPECT_EQ(Clipboard().AsText(), "the user's own");
  EXPECT_EQ(e->lb, nullptr);
}

TEST_F(Edit, characterGridAndTheCharacterButton) {
  TcharPickLt grid(nullptr);
  grid.fontsize = 30;
  grid.setFontname("DejaVu Sans");
  ASSERT_GT(grid.a.size(), 200u);
  EXPECT_TRUE(std::is_sorted(grid.a.begin(), grid.a.end()));
  EXPECT_GT(grid.a.front(), 32);
  grid.SetBounds(0, 0, 400, 400);
  EXPECT_EQ(grid.cols, int32_t(std::lround((400.0 - grid.scroll->Width()) / 24)));
  EXPECT_EQ(grid.cellAt(1, 1), 0);
  EXPECT_EQ(grid.cellAt(grid.colwidth + 1, grid.rowheight + 1), grid.cols + 1);
  // A grid without characters chooses nothing.
  grid.a.clear();
  grid.layout();
  EXPECT_EQ(grid.cellAt(1, 1), -1);

  // The character button puts the chosen character in at the caret, and
  // leaves the clipboard alone.
  Tform f;
  auto* e = new TeditPlus(&f);
  e->SetBounds(0, 0, 200, e->Height());
  int pastes = 0, closes = 0;
  e->edit->onPaste = [&](TCustomEdit&) { ++pastes; };
  e->onCharPickClose = [&](void*) { ++closes; };
  showForm(f, 300, 100);
  e->setText("ab");
  e->edit->SetSelStart(1);
  ASSERT_TRUE(Clipboard().SetAsText("kept"));
  char32_t expected = 0;
  Application().CallLater(30, [&] {
    auto* d = dynamic_cast<TZQdlg*>(Application().ActiveForm());
    ASSERT_NE(d, nullptr);
    auto* g = dynamic_cast<TcharPickLt*>(d->fwin);
    ASSERT_NE(g, nullptr);
    expected = char32_t(g->a[size_t(g->cols + 2)]);
    const TPoint p = g->ClientToScreen({2 * g->colwidth + 2, g->rowheight + 2});
    const TPoint q = d->ScreenToClient(p);
    kvui::click(*d, q.x, q.y);
  });
  e->pickCharacter();
  std::string want = "a";
  appendUtf8(want, expected);
  want += "b";
  EXPECT_EQ(e->text(), want);
  EXPECT_EQ(pastes, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(Clipboard().AsText(), "kept");
}

TEST_F(Edit, placeholdersAndRescale) {
  Tform f;
  auto* low = new Tcontrol(&f);
  low->SetBounds(10, 10, 150, 20);
  auto* tall = new Tcontrol(&f);
  tall->SetBounds(10, 50, 150, 80);
  TeditPlus* a = TeditPlus::fromPlaceholder(low);
  TeditPlus* b = TeditPlus::fromPlaceholder(tall);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->edit, nullptr);
  EXPECT_NE(b->memo, nullptr);
  EXPECT_FALSE(low->Visible());
  EXPECT_FALSE(tall->Visible());
  EXPECT_EQ(low->Height(), a->edit->Height() + 1);
  EXPECT_EQ(b->BoundsRect(), (TRect{10, 50, 160, 130}));
  EXPECT_EQ(a->Parent(), &f);
  // The rescale message: a list takes its 16-pixel rows, a button its font size.
  auto* l = new TlistBox(&f);
  EXPECT_EQ(l->ItemHeight(), os.gp(18));
  l->Perform(wm_rescale, 0, 0);
  EXPECT_EQ(l->ItemHeight(), os.gp(16));
  auto* btn = new TZQbutton(&f);
  btn->setFontsize(20);
  os.RescaleControl(&f);
  kvui::pump();
  EXPECT_EQ(btn->fontsize(), os.fontsize());
}
