// TZQbutton painted into its form's back buffer (faces by parent and
// state, glyph marks, automatic width) and driven by synthetic mouse input
// (clicks dragged off, state buttons, the options strip, modal results).
#include <memory>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;
using kvui::rgbAt;

namespace {

class Button : public kvui::UiTest {};

// A form carrying a TZQcontrol panel in the dialog colour.
struct Host {
  Tform form;
  TZQcontrol* panel;
  Host() {
    panel = new TZQcontrol(&form);
    panel->SetBounds(0, 0, 300, 200);
    panel->colour = appState().dlgColour;
    panel->SetColor(TColorRef(appState().dlgColour));
  }
};

} // namespace

// Face colours: the defaults of os's base colours on a plain form, and the
// parent's colour faded on a TZQcontrol, each enabled and disabled.
TEST_F(Button, faceColoursFollowTheParent) {
  const struct {
    const char* id;
    bool onPanel;
    bool selfEnabled, parentEnabled;
    uint32_t face;
    bool greyCaption;
  } cases[] = {
      {"face-1 plain", false, true, true, 0xF1F1FC, false},
      {"face-2 plain disabled", false, false, true, 0xE2E2E6, true},
      {"face-3 dialog", true, true, true, 0xF0F5FB, false},
      {"face-4 dialog, parent disabled", true, true, false, 0xE0E3E8, true},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    Host h;
    Tcontrol* parent = t.onPanel ? static_cast<Tcontrol*>(h.panel) : &h.form;
    auto* b = new TZQbutton(parent);
    b->setCaption("Wide caption");
    if (t.onPanel)
      b->setBounds(10, 10, 120, 24);
    else
      b->SetBounds(10, 10, 120, 24);
    if (!t.selfEnabled) b->setEnabled(false);
    if (!t.parentEnabled) h.panel->SetEnabled(false);
    kvui::UiTest::showForm(h.form, 300, 200);
    EXPECT_EQ(rgbAt(h.form, 10 + 100, 10 + 20), t.face);
    // The button's own flag is untouched by the parent.
    EXPECT_EQ(b->enabled(), t.selfEnabled);
    // The caption: some pixel grey (#808080) when disabled, none otherwise.
    bool grey = false;
    for (int x = 14; x < 90; ++x)
      for (int y = 14; y < 30; ++y) grey = grey || rgbAt(h.form, x, y) == 0x808080;
    EXPECT_EQ(grey, t.greyCaption);
  }
}

TEST_F(Button, zeroSizedButtonPaintsNothing) {
  Tform f;
  f.SetColor(0x00FF00);
  auto* b = new TZQbutton(&f);
  b->autoSize = false;
  b->SetBounds(5, 5, 0, 20);
  showForm(f, 60, 40);
  EXPECT_EQ(rgbAt(f, 5, 10), 0x00FF00u);
  b->SetBounds(5, 5, 40, 0);
  kvui::pump();
  EXPECT_EQ(rgbAt(f, 10, 5), 0x00FF00u);
}

// Width from the caption; a caption set with autoSize off keeps the width;
// but_menu with no caption still draws its arrow.
TEST_F(Button, automaticWidthAndMenuArrow) {
  Tform f;
  auto* a = new TZQbutton(&f);
  a->setCaption("OK");
  const int32_t plain = a->Width();
  a->option = but_load;
  a->setCaption("OK");
  EXPECT_EQ(a->Width(), plain + osScreen().gp(18));
  a->option = but_menu;
  a->setCaption("OK");
  EXPECT_EQ(a->Width(), plain + osScreen().gp(12));
  a->minwidth = 300;
  a->setCaption("OK");
  EXPECT_EQ(a->Width(), 300);
  a->autoSize = false;
  a->setCaption("A much longer caption than before");
  EXPECT_EQ(a->Width(), 300);

  auto* m = new TZQbutton(&f);
  m->option = but_menu;
  m->autoSize = false;
  m->SetBounds(0, 40, 60, 24);
  showForm(f, 320, 80);
  int dark = 0;
  for (int x = 60 - osScreen().gp(13); x < 60; ++x)
    for (int y = 40; y < 64; ++y) dark += rgbAt(f, x, y) < 0x404040;
  EXPECT_GT(dark, 3);
}

// Every mark the buttons draw in the symbol fonts has a symbol in the table
// that its face really draws.
TEST_F(Button, symbolMarksDrawInTheirFaces) {
  const struct {
    const char* font;
    char16_t code;
  } marks[] = {{"Wingdings", 0xB0}, {"Wingdings", 0xCA}, {"Wingdings", 0xC3}, {"Wingdings", 0xC5},
               {"Wingdings", '0'},  {"Wingdings", '3'},  {"Wingdings", 0xF8}, {"Wingdings", 0xC4},
               {"Wingdings", 0xC7}, {"Wingdings", 0xFD}, {"Wingdings", '&'},  {"Wingdings", 0xFE},
               {"Wingdings", 0xA8}, {"Webdings", '3'},   {"Webdings", '4'},   {"Webdings", '5'},
               {"Webdings", '6'},   {"Webdings", '9'},   {"Webdings", ':'},   {"Webdings", 'i'},
               {"Webdings", '~'},   {"Webdings", 'q'},   {"Webdings", ';'},   {"Webdings", 0xCA},
               {"Webdings", '@'},   {"Webdings", 'H'},   {"Webdings", 'r'},   {"Webdings", 's'}};
  for (const auto& m : marks) {
    SCOPED_TRACE(std::string(m.font) + " " + std::to_string(int(m.code)));
    TsymbolMark s;
    ASSERT_TRUE(symbolMark(m.font, m.code, s));
    TdibSection bm(40, 40, 32);
    bm.fill(0xFFFFFF);
    Tcanvas c(&bm);
    c.Font.Name = s.face;
    c.Font.SetSize(18);
    c.Font.Color = 0;
    c.Brush.Style = bsClear;
    c.TextOut(4, 4, s.text);
    int inked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) inked += bm.pixel(x, y) != 0xFFFFFF;
    EXPECT_GT(inked, 10);
  }
  TsymbolMark none;
  EXPECT_FALSE(symbolMark("Wingdings", 'Z', none));
  EXPECT_FALSE(symbolMark("Arial", '3', none));
}

// The mouse, table of gestures: where the press and release fall and what
// the button must report.
TEST_F(Button, clicksStatesOptionsAndModalResults) {
  const struct {
    const char* id;
    bool stateBut, options, modal, parentOff;
    int downX, upX; // in button pixels; the button is 100 wide at x 20
    const char* log;
    int32_t stateAfter;
  } cases[] = {
      {"mouse-1 click", false, false, false, false, 50, 50, "down up click ", butUp},
      {"mouse-2 dragged off", false, false, false, false, 50, 180, "down up click ", butUp},
      {"mouse-3 options strip 11 px", false, true, false, false, 50, 89, "down up click option ",
       butUp},
      {"mouse-4 options 13 px", false, true, false, false, 50, 87, "down up click ", butUp},
      {"mouse-5 parent disabled", false, false, false, true, 50, 50, "", butUp},
      {"mouse-6 click and modal result", false, false, true, false, 50, 50, "down up click ",
       butUp},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    Tform f;
    TZQcontrol* panel = new TZQcontrol(&f);
    panel->SetBounds(0, 0, 300, 100);
    auto* b = new TZQbutton(t.parentOff ? panel : static_cast<Tcontrol*>(&f));
    b->autoSize = false;
    b->SetBounds(20, 20, 100, 24);
    b->hasOptions = t.options;
    if (t.modal) b->modalResult = mrYes;
    if (t.parentOff) panel->SetEnabled(false);
    std::string log;
    b->onDown = [&](void*) { log += "down "; };
    b->onUp = [&](void*) { log += "up "; };
    b->onClick = [&](void*) { log += "click "; };
    b->onOption = [&](void*) { log += "option "; };
    showForm(f, 300, 100);
    kvui::move(f, 20 + t.downX, 30);
    kvui::button(f, 20 + t.downX, 30, true);
    kvui::move(f, 20 + t.upX, 30);
    kvui::button(f, 20 + t.upX, 30, false);
    kvui::pump();
    EXPECT_EQ(log, t.log);
    EXPECT_EQ(b->state(), t.stateAfter);
    EXPECT_EQ(f.ModalResult(), mrNone); // onClick set: the form's result stays
  }
}

TEST_F(Button, stateButtonTogglesAndModalButtonEndsItsForm) {
  Tform f;
  auto* s = new TZQbutton(&f);
  s->isStateBut = true;
  s->autoSize = false;
  s->SetBounds(0, 0, 60, 24);
  int clicks = 0;
  s->onClick = [&](void*) { ++clicks; };
  auto* m = new Tbutton(&f);
  m->setCaption("Yes");
  m->modalResult = mrYes;
  m->SetBounds(100, 0, 60, 24);
  showForm(f, 200, 40);
  kvui::click(f, 10, 10);
  kvui::pump();
  EXPECT_EQ(s->state(), butDown);
  // A press on a down state button turns it up; the release keeps it up and clicks.
  kvui::button(f, 10, 10, true);
  kvui::pump();
  EXPECT_EQ(s->state(), butUp);
  kvui::button(f, 10, 10, false);
  kvui::pump();
  EXPECT_EQ(s->state(), butUp);
  EXPECT_EQ(clicks, 2);
  // A modal-result button without onClick ends its form's modal run.
  Application().CallLater(30, [&] { kvui::click(f, 120, 10); });
  EXPECT_EQ(f.ShowModal(), mrYes);
}

// Setting the state from code: ignored while disabled, stored otherwise.
TEST_F(Button, stateSetByCode) {
  Tform f;
  auto* b = new TZQbutton(&f);
  b->isQuickBut = true;
  showForm(f, 100, 40);
  b->setState(butDown);
  EXPECT_EQ(b->state(), butDown);
  b->setState(butUp);
  EXPECT_EQ(b->state(), butUp);
  b->setEnabled(false);
  b->setState(butDown);
  EXPECT_EQ(b->state(), butUp);
  EXPECT_EQ(b->Cursor(), crNo);
}

// Under the pointer the face is the colour faded half way to white and
// tinted 3 % towards red; the caption turns blue.
TEST_F(Button, hoverFace) {
  Tform f;
  auto* b = new TZQbutton(&f);
  b->setCaption("Hover");
  b->SetBounds(10, 10, 120, 24);
  showForm(f, 200, 60);
  EXPECT_EQ(rgbAt(f, 110, 30), 0xF1F1FCu);
  kvui::move(f, 110, 30);
  kvui::pump();
  EXPECT_TRUE(b->fhover);
  EXPECT_EQ(rgbAt(f, 110, 30), 0xF8F0F6u); // #F8F8FE with 3 % of red
  bool blue = false;
  for (int x = 14; x < 90; ++x)
    for (int y = 14; y < 30; ++y) {
      const uint32_t p = rgbAt(f, x, y);
      blue = blue || ((p & 0xFF) > 0xC0 && (p >> 16) < 0x40);
    }
  EXPECT_TRUE(blue);
  kvui::move(f, 190, 55);
  kvui::pump();
  EXPECT_FALSE(b->fhover);
  EXPECT_EQ(rgbAt(f, 110, 30), 0xF1F1FCu);
}
