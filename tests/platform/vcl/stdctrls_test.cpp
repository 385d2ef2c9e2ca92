// The standard controls under SDL's dummy driver: text boxes (keys,
// selection, clipboard, undo, read-only, the filter, code points, input-method
// composition), memos (lines, wrapping, caret line and column, scrolling),
// list boxes (selection modes, variable rows), the scroll bar (codes,
// repeating arrows, the thumb), the system metrics and pointer confinement.
#include <cstdio>
#include <cstdlib>

#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

class Std : public kvui::VclTest {
protected:
  void TearDown() override {
    Application().ProcessMessages();
    Tcontrol::ReleaseCapture();
    form = nullptr; // the test's form is gone
  }
  void show(Tform& f, int w = 300, int h = 200) {
    form = &f;
    f.SetBounds(0, 0, w, h);
    f.Show();
    Application().ProcessMessages();
  }
  void pump() { Application().ProcessMessages(); }
  void chord(SDL_Keycode mod, SDL_Keycode k) {
    kvui::key(*form, mod, true);
    kvui::tap(*form, k);
    kvui::key(*form, mod, false);
  }
  Tform* form = nullptr;
};

} // namespace

TEST_F(Std, systemMetricsScaleWithDpi) {
  const struct {
    int32_t index, dpi, value;
  } cases[] = {{SM_CXVSCROLL, 96, 17},  {SM_CYHSCROLL, 96, 17}, {SM_CXEDGE, 96, 2},
               {SM_CYEDGE, 96, 2},      {SM_CYCAPTION, 96, 23}, {SM_CXVSCROLL, 144, 26},
               {SM_CYCAPTION, 192, 46}, {SM_CXEDGE, 144, 3},    {9999, 96, 0}};
  for (const auto& t : cases) {
    SCOPED_TRACE(std::to_string(t.index) + "@" + std::to_string(t.dpi));
    EXPECT_EQ(GetSystemMetrics(t.index, t.dpi), t.value);
  }
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17); // the virtual display is 96 dpi
}

// Keys, selection and the clipboard on "Grüße" (positions count code points).
TEST_F(Std, editKeysSelectionClipboardAndUndo) {
  Tform f;
  auto* e = new TEdit(&f);
  int changes = 0;
  e->onChange = [&](TCustomEdit&) { ++changes; };
  show(f);
  e->SetFocus();
  kvui::text(f, "Grüße");
  pump();
  EXPECT_EQ(e->Text(), "Grüße");
  EXPECT_EQ(e->Length(), 5);
  EXPECT_EQ(e->CaretIndex(), 5);
  EXPECT_EQ(changes, 5); // one per typed character
  chord(SDLK_LSHIFT, SDLK_HOME);
  pump();
  EXPECT_EQ(e->SelStart(), 0);
  EXPECT_EQ(e->SelLength(), 5);
  chord(SDLK_LCTRL, SDLK_c);
  pump();
  EXPECT_EQ(Clipboard().AsText(), "Grüße");
  kvui::tap(f, SDLK_END);
  kvui::tap(f, SDLK_LEFT);
  chord(SDLK_LSHIFT, SDLK_LEFT);
  pump();
  EXPECT_EQ(e->SelText(), "ß");
  chord(SDLK_LCTRL, SDLK_x);
  pump();
  EXPECT_EQ(e->Text(), "Grüe");
  EXPECT_EQ(Clipboard().AsText(), "ß");
  chord(SDLK_LCTRL, SDLK_z); // one step back
  pump();
  EXPECT_EQ(e->Text(), "Grüße");
  chord(SDLK_LCTRL, SDLK_z); // and forward again
  pump();
  EXPECT_EQ(e->Text(), "Grüe");
  kvui::tap(f, SDLK_HOME);
  chord(SDLK_LCTRL, SDLK_v);
  kvui::tap(f, SDLK_DELETE);
  kvui::tap(f, SDLK_BACKSPACE);
  pump();
  EXPECT_EQ(e->Text(), "rüe");
  // A line break on the clipboard ends a one-line paste.
  Clipboard().SetAsText("ab\ncd");
  e->SelectAll();
  e->PasteFromClipboard();
  EXPECT_EQ(e->Text(), "ab");
}

TEST_F(Std, readOnlyFilterAndMaxLength) {
  Tform f;
  auto* e = new TEdit(&f);
  show(f);
  e->SetFocus();
  e->onKeyPress = [](TCustomEdit&, char32_t& c) {
    if (c == U'x') c = 0;    // dropped
    if (c == U'a') c = U'A'; // changed
  };
  kvui::text(f, "axbx");
  pump();
  EXPECT_EQ(e->Text(), "Ab");
  e->MaxLength = 3;
  kvui::text(f, "cdef");
  pump();
  EXPECT_EQ(e->Text(), "Abc");
  e->SetReadOnly(true);
  int changes = 0;
  e->onChange = [&](TCustomEdit&) { ++changes; };
  kvui::text(f, "z");
  kvui::tap(f, SDLK_BACKSPACE);
  Clipboard().SetAsText("pasted");
  chord(SDLK_LCTRL, SDLK_v);
  pump();
  EXPECT_EQ(e->Text(), "Abc");
  EXPECT_EQ(changes, 0);
  e->SelectAll();
  chord(SDLK_LCTRL, SDLK_c); // copying still works
  pump();
  EXPECT_EQ(Clipboard().AsText(), "Abc");
  // Text set by code notices a change once, and not when equal.
  e->SetText("Abc");
  e->SetText("new");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(e->CanUndo());
}

// Pre-edit text shows underlined at the caret and is not yet text; the
// commit goes in once with one change notice.
TEST_F(Std, inputMethodComposition) {
  Tform f;
  auto* e = new TEdit(&f);
  e->SetBounds(10, 10, 200, 30);
  int changes = 0;
  e->onChange = [&](TCustomEdit&) { ++changes; };
  show(f);
  e->SetFocus();
  kvui::text(f, "a");
  pump();
  changes = 0;
  const TRect caret = e->CaretRect();
  auto underlineInk = [&] {
    // Dark pixels on the text row's last line, right of the caret.
    int n = 0;
    const int y = 10 + caret.bottom - 1;
    for (int x = 10 + caret.left + 1; x < 10 + caret.left + 20; ++x)
      n += (f.BackBuffer().pixel(x, y) & 0xFFFFFF) == 0;
    return n;
  };
  EXPECT_EQ(underlineInk(), 0);
  kvui::composition(f, "にほん");
  pump();
  EXPECT_EQ(e->Composition(), "にほん");
  EXPECT_EQ(e->Text(), "a");
  EXPECT_GT(underlineInk(), 10);
  kvui::composition(f, "日本");
  kvui::text(f, "日本");
  pump();
  EXPECT_EQ(e->Text(), "a日本");
  EXPECT_EQ(e->Length(), 3);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(e->Composition().empty());
  EXPECT_LT(underlineInk(), 5); // the glyphs' feet, no underline
  // Typing without a composition stays per character.
  kvui::text(f, "xy");
  pump();
  EXPECT_EQ(changes, 3);
}

TEST_F(Std, memoLinesWrapCaretAndScroll) {
  Tform f;
  auto* m = new TMemo(&f);
  m->SetBounds(0, 0, 120, 60);
  m->SetScrollBars(TScrollStyle::ssVertical);
  int pastes = 0;
  m->onPaste = [&](TCustomEdit&) { ++pastes; };
  show(f);
  m->SetFocus();
  m->SetText("one\r\ntwo\nthree");
  EXPECT_EQ(m->Lines(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(m->Text(), "one\r\ntwo\r\nthree");
  m->SetCaretPos({2, 1});
  EXPECT_EQ(m->CaretPos(), (TPoint{2, 1}));
  kvui::tap(f, SDLK_RETURN);
  kvui::tap(f, SDLK_DOWN);
  pump();
  EXPECT_EQ(m->Lines(), (std::vector<std::string>{"one", "tw", "o", "three"}));
  EXPECT_EQ(m->CaretPos().y, 3);
  // A long line wraps at blanks into rows of the box's width.
  m->SetText("alpha beta gamma delta epsilon zeta eta theta");
  EXPECT_EQ(m->LineCount(), 1);
  EXPECT_GT(m->RowCount(), 2);
  m->SetWordWrap(false);
  EXPECT_EQ(m->RowCount(), 1);
  // Unwrapped, the caret at the end of the long line is scrolled into view.
  m->SetSelStart(m->Length());
  EXPECT_LT(m->CaretRect().left, m->Width());
  EXPECT_GT(m->CaretRect().left, m->Width() / 2);
  m->SetWordWrap(true);
  // More rows than fit: the scroll bar scrolls the rows.
  std::vector<std::string> many;
  for (int i = 0; i < 30; ++i) many.push_back("line " + std::to_string(i));
  m->SetLines(many);
  ASSERT_TRUE(m->VertScrollBar()->Visible());
  m->VertScrollBar()->Scroll(scPageDown);
  EXPECT_EQ(m->TopLine(), m->VisibleRows());
  kvui::tap(f, SDLK_HOME); // the caret is at 0: the view comes back
  chord(SDLK_LCTRL, SDLK_HOME);
  pump();
  EXPECT_EQ(m->TopLine(), 0);
  EXPECT_EQ(m->VertScrollBar()->Position(), 0);
  chord(SDLK_LCTRL, SDLK_END); // the caret's row comes into view, the bar follows
  pump();
  EXPECT_EQ(m->TopLine(), m->RowCount() - m->VisibleRows());
  EXPECT_EQ(m->VertScrollBar()->Position(), m->TopLine());
  chord(SDLK_LCTRL, SDLK_HOME);
  pump();
  Clipboard().SetAsText("x\ny");
  chord(SDLK_LCTRL, SDLK_v);
  pump();
  EXPECT_EQ(m->Line(0), "x");
  EXPECT_EQ(m->Line(1), "yline 0");
  EXPECT_EQ(pastes, 1);
}

TEST_F(Std, listBoxSelectionModes) {
  const struct {
    const char* id;
    bool multi, extended;
    // clicks: row and modifier ('s' shift, 'c' ctrl, ' ' none)
    const char* clicks;
    const char* selected; // rows selected after, as digits
  } cases[] = {
      {"sel-1 single", false, false, "1 3 ", "3"},
      {"sel-2 multi toggles", true, false, "1 3 1 ", "3"},
      {"sel-3 extended plain", true, true, "1 3 ", "3"},
      {"sel-4 extended shift", true, true, "1 4s", "1234"},
      {"sel-5 extended ctrl", true, true, "0 2c4c2c", "04"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    Tform f;
    auto* l = new TListBox(&f);
    l->SetBounds(0, 0, 100, 120);
    for (int i = 0; i < 6; ++i) l->Add("item " + std::to_string(i), 10 + i);
    l->SetMultiSelect(t.multi);
    l->SetExtendedSelect(t.extended);
    int changes = 0;
    l->onSelChange = [&](TListBox&) { ++changes; };
    show(f);
    for (const char* p = t.clicks; p[0] && p[1]; p += 2) {
      const int row = p[0] - '0';
      const SDL_Keycode mod = p[1] == 's' ? SDLK_LSHIFT : p[1] == 'c' ? SDLK_LCTRL : 0;
      if (mod) kvui::key(f, mod, true);
      kvui::click(f, 20, 1 + row * l->ItemHeight() + 3);
      if (mod) kvui::key(f, mod, false);
      pump();
    }
    std::string got;
    for (int i = 0; i < l->Count(); ++i)
      if (l->Selected(i)) got += char('0' + i);
    EXPECT_EQ(got, t.selected);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(l->Objects(3), 13);
  }
}

TEST_F(Std, listBoxVariableRowsOwnerDrawAndKeys) {
  Tform f;
  auto* l = new TListBox(&f);
  l->SetBounds(0, 0, 100, 100);
  l->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
  l->onMeasureItem = [](TListBox&, int32_t i, int32_t& h) { h = 10 + 10 * (i % 3); };
  std::vector<std::pair<int, TOwnerDrawState>> drawn;
  l->onDrawItem = [&](TListBox& lb, int32_t i, const TRect& r, TOwnerDrawState st) {
    drawn.push_back({i, st});
    lb.Canvas()->FillRect(r);
  };
  for (int i = 0; i < 8; ++i) l->Add("row");
  EXPECT_EQ(l->ContentHeight(), 10 + 20 + 30 + 10 + 20 + 30 + 10 + 20);
  EXPECT_EQ(l->ItemRect(2), (TRect{1, 31, 1 + 100 - 2 - l->VertScrollBar()->Width(), 61}));
  EXPECT_EQ(l->ItemAtPos({5, 35}), 2);
  EXPECT_TRUE(l->VertScrollBar()->Visible());
  l->SetItemIndex(1);
  show(f);
  l->SetFocus();
  drawn.clear();
  l->Invalidate();
  pump();
  ASSERT_GE(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].first, 1);
  EXPECT_EQ(drawn[1].second & (odSelected | odFocused), odSelected | odFocused);
  // Keys move the selection and bring it into view.
  kvui::tap(f, SDLK_END);
  pump();
  EXPECT_EQ(l->ItemIndex(), 7);
  EXPECT_GT(l->TopIndex(), 0);
  EXPECT_LE(l->ItemRect(7).bottom, 99);
  kvui::tap(f, SDLK_HOME);
  pump();
  EXPECT_EQ(l->TopIndex(), 0);
  // The wheel scrolls without selecting.
  int scrolls = 0;
  l->onScroll = [&](TListBox&) { ++scrolls; };
  kvui::wheel(f, 20, 20, -1);
  pump();
  EXPECT_GT(l->TopIndex(), 0);
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(l->ItemIndex(), 0);
}

TEST_F(Std, scrollBarCodesRepeatAndThumb) {
  Tform f;
  auto* s = new TScrollBar(&f, TScrollBarKind::sbVertical);
  s->SetBounds(0, 0, 17, 200);
  s->SetPageSize(10);
  s->SetParams(0, 0, 99);
  std::vector<TScrollCode> codes;
  s->onScroll = [&](TScrollBar&, TScrollCode c, int32_t&) { codes.push_back(c); };
  show(f, 100, 220);
  EXPECT_EQ(s->MaxPosition(), 90);
  kvui::click(f, 8, 190); // the down arrow
  pump();
  EXPECT_EQ(s->Position(), 1);
  EXPECT_EQ(codes.front(), scLineDown);
  codes.clear();
  kvui::click(f, 8, 150); // the track below the thumb
  pump();
  EXPECT_EQ(s->Position(), 11);
  EXPECT_EQ(codes.front(), scPageDown);
  // The arrow repeats while it is held.
  kvui::move(f, 8, 190);
  kvui::button(f, 8, 190, true);
  pump();
  EXPECT_TRUE(kvui::pumpUntil([&] { return s->Position() >= 15; }, 3000));
  kvui::button(f, 8, 190, false);
  pump();
  const int32_t held = s->Position();
  // a repeat still running would fall due before a call made now for the
  // repeat's first delay
  bool past = false;
  Application().CallLater(TScrollBar::kRepeatDelay, [&] { past = true; });
  ASSERT_TRUE(kvui::pumpUntil([&] { return past; }));
  EXPECT_EQ(s->Position(), held);
  EXPECT_EQ(codes.back(), scEndScroll);
  // The thumb drags to the end: track codes, then the position and the end.
  codes.clear();
  const TRect th = s->ThumbRect();
  kvui::move(f, 8, th.top + 2);
  kvui::button(f, 8, th.top + 2, true);
  kvui::move(f, 8, 400);
  kvui::button(f, 8, 400, false);
  pump();
  EXPECT_EQ(s->Position(), 90);
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], scTrack);
  EXPECT_EQ(codes[codes.size() - 2], scPosition);
  EXPECT_EQ(codes.back(), scEndScroll);
  // Values set by code raise no scroll event.
  codes.clear();
  s->SetPosition(5);
  EXPECT_TRUE(codes.empty());
}

TEST_F(Std, confinementEndsWhenTheProgramLosesTheFocus) {
  Tform f;
  show(f);
  SDL_Window* w = SDL_GetWindowFromID(f.WindowId());
  ASSERT_NE(w, nullptr);
  const TPoint o = f.ClientToScreen({0, 0});
  const TRect r{o.x + 10, o.y + 10, o.x + 50, o.y + 50};
  ASSERT_TRUE(ClipCursor(&r));
  ASSERT_NE(SDL_GetWindowMouseRect(w), nullptr);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = f.WindowId();
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&e);
  pump();
  EXPECT_EQ(SDL_GetWindowMouseRect(w), nullptr);
}

TEST_F(Std, comboDropsDownChoosesAndSwallowsTheClosingClick) {
  Tform f;
  auto* c = new TComboBox(&f);
  c->SetBounds(10, 10, 120, 22);
  c->Style = TComboBoxStyle::csOwnerDrawFixed;
  c->DropDownCount = 3;
  for (int i = 0; i < 6; ++i) c->Add("choice " + std::to_string(i), 100 + i);
  std::string log;
  c->onDropDown = [&](TComboBox&) { log += "drop "; };
  c->onCloseUp = [&](TComboBox&) { log += "close "; };
  c->onChange = [&](TComboBox& cb) { log += "change" + std::to_string(cb.ItemIndex()) + " "; };
  int fieldDraws = 0, rowDraws = 0;
  c->onDrawItem = [&](TComboBox& cb, int32_t, const TRect& r, TOwnerDrawState st) {
    ((st & odComboBoxEdit) ? fieldDraws : rowDraws)++;
    cb.Canvas()->FillRect(r);
  };
  auto* other = new Tcontrol(&f);
  other->SetBounds(200, 100, 50, 50);
  int otherDowns = 0;
  other->onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) {
    ++otherDowns;
  };
  show(f);
  EXPECT_GT(fieldDraws, 0);
  kvui::click(f, 20, 20);
  pump();
  ASSERT_TRUE(c->DroppedDown());
  Tform* pop = c->DropDownWindow();
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(pop->Height(), 3 * c->ItemHeight() + 2); // the drop-down row count
  EXPECT_EQ(pop->Left(), f.ClientToScreen({10, 32}).x);
  EXPECT_STREQ(c->List()->ClassName(), "ComboLBox");
  EXPECT_GT(rowDraws, 0);
  // A row clicked in the drop-down is chosen.
  kvui::click(*pop, 20, 1 + c->ItemHeight() + 4);
  pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(c->Objects(c->ItemIndex()), 101);
  EXPECT_EQ(log, "drop change1 close ");
  // A click elsewhere closes the list and reaches nothing else.
  log.clear();
  kvui::click(f, 20, 20);
  pump();
  ASSERT_TRUE(c->DroppedDown());
  kvui::click(f, 220, 120);
  pump();
  EXPECT_FALSE(c->DroppedDown());
  EXPECT_EQ(otherDowns, 0);
  EXPECT_EQ(c->ItemIndex(), 1);
  EXPECT_EQ(log, "drop close ");
  kvui::click(f, 220, 120); // with the list closed the click arrives
  pump();
  EXPECT_EQ(otherDowns, 1);
  // Keys: Alt+Down drops, Down moves, Enter chooses; code-set index raises nothing.
  c->SetFocus();
  log.clear();
  kvui::key(f, SDLK_LALT, true);
  kvui::tap(f, SDLK_DOWN);
  kvui::key(f, SDLK_LALT, false);
  kvui::tap(f, SDLK_DOWN);
  kvui::tap(f, SDLK_RETURN);
  pump();
  EXPECT_EQ(c->ItemIndex(), 2);
  EXPECT_EQ(log, "drop change2 close ");
  log.clear();
  c->SetItemIndex(4);
  EXPECT_EQ(log, "");
}

TEST_F(Std, popupMenuAnswersTheChosenCommand) {
  Tform f;
  show(f, 400, 300);
  TPopupMenu menu;
  menu.Items.Add("Open", 1);
  menu.Items.Add("-");
  TMenuItem* more = menu.Items.Add("More");
  more->Add("Alpha", 20);
  TMenuItem* deeper = more->Add("Deeper");
  deeper->Add("Leaf", 301);
  deeper->Add("Other", 302);
  TMenuItem* drawn = menu.Items.Add("Drawn", 4);
  drawn->OwnerDraw = true;
  int measured = 0, painted = 0;
  menu.onMeasureItem = [&](TPopupMenu&, TMenuItem&, int32_t& w, int32_t& h) {
    ++measured;
    w = 150;
    h = 30;
  };
  menu.onDrawItem = [&](TPopupMenu&, TMenuItem&, Tcanvas& c, const TRect& r, TOwnerDrawState) {
    ++painted;
    c.FillRect(r);
  };
  // The pointer walks to a leaf two levels down and clicks it.
  menu.onPopup = [&](TPopupMenu& m) {
    Application().CallLater(10, [&] {
      auto at = [&](int level, int index) {
        const TRect r = m.ItemScreenRect(level, index);
        Tform* w = m.LevelWindow(level);
        return w->ScreenToClient({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      };
      TPoint p = at(0, 2);
      kvui::move(*m.LevelWindow(0), p.x, p.y);
      pump();
      ASSERT_NE(m.LevelWindow(1), nullptr);
      p = at(1, 1);
      kvui::move(*m.LevelWindow(1), p.x, p.y);
      pump();
      ASSERT_NE(m.LevelWindow(2), nullptr);
      p = at(2, 0);
      kvui::move(*m.LevelWindow(2), p.x, p.y);
      kvui::button(*m.LevelWindow(2), p.x, p.y, true);
      kvui::button(*m.LevelWindow(2), p.x, p.y, false);
    });
  };
  EXPECT_EQ(menu.Track(50, 50), 301);
  EXPECT_GT(measured, 0);
  EXPECT_GT(painted, 0);
  EXPECT_EQ(menu.LevelWindow(0), nullptr); // every level closed
  // A click elsewhere answers 0 and goes no further.
  int downs = 0;
  f.onMouseDown = [&](Tcontrol&, TMouseButton, TShiftState, int32_t, int32_t) { ++downs; };
  menu.onPopup = [&](TPopupMenu&) {
    Application().CallLater(10, [&] { kvui::click(f, 350, 250); });
  };
  EXPECT_EQ(menu.Track(50, 50), 0);
  pump();
  EXPECT_EQ(downs, 0);
  // Keys: Down to "More", Right opens it, Down, Enter.
  menu.onPopup = [&](TPopupMenu& m) {
    Application().CallLater(10, [&] {
      for (SDL_Keycode k : {SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN})
        kvui::tap(*m.LevelWindow(0), k);
    });
  };
  EXPECT_EQ(menu.Track(50, 50), 20);
  menu.onPopup = [&](TPopupMenu& m) {
    Application().CallLater(10, [&] { kvui::tap(*m.LevelWindow(0), SDLK_ESCAPE); });
  };
  EXPECT_EQ(menu.Track(50, 50), 0);
}

// A menu opened by a press (a right click on an object) stays open at that
// press's release, even over an item; a press and release then choose.
TEST_F(Std, popupMenuIgnoresTheReleaseOfTheOpeningPress) {
  Tform f;
  show(f, 400, 300);
  TPopupMenu menu;
  menu.Items.Add("Edit object", 1);
  menu.Items.Add("Delete", 2);
  bool openAfterRelease = false;
  menu.onPopup = [&](TPopupMenu& m) {
    Application().CallLater(10, [&] {
      const TRect r = m.ItemScreenRect(0, 0);
      Tform* w = m.LevelWindow(0);
      const TPoint p = w->ScreenToClient({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      kvui::move(*w, p.x, p.y);
      kvui::button(*w, p.x, p.y, false);
      pump();
      openAfterRelease = m.Tracking() && m.LevelWindow(0) != nullptr;
      const TRect r2 = m.ItemScreenRect(0, 1);
      const TPoint q = w->ScreenToClient({(r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2});
      kvui::move(*w, q.x, q.y);
      kvui::button(*w, q.x, q.y, true);
      kvui::button(*w, q.x, q.y, false);
    });
  };
  EXPECT_EQ(menu.Track(50, 50), 2);
  EXPECT_TRUE(openAfterRelease);
}

// Needs a real X server: runs in the end-to-end run under Xvfb.
TEST_F(Std, TransientModalForms) {
  const char* driver = std::getenv("KV_UI_DRIVER");
  if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "needs an X server";
  KV_NEED_TOOL("xprop");
  auto xid = [](const Tform& f) { return kvui::x11WindowOf(f); };
  Tform owner;
  show(owner, 300, 200);
  Application().SetMainForm(&owner);
  Tform dialog;
  dialog.SetBounds(50, 50, 120, 80);
  std::string prop;
  Application().CallLater(50, [&] {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", xid(dialog));
    prop = kvtest::runTool({"xprop", "-id", hex, "WM_TRANSIENT_FOR"}).out;
    dialog.SetModalResult(mrOk);
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  char want[32];
  std::snprintf(want, sizeof want, "0x%lx", xid(owner));
  EXPECT_NE(prop.find(want), std::string::npos) << prop << " / " << want;
  Application().SetMainForm(nullptr);
}
