// A modal form's dialog keys: Escape that no control takes closes it as
// Cancel; Return that no control takes presses its default button, except in
// a multi-line text; a form that is not modal leaves both keys alone.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/vcl/application.h"
#include "platform/vcl/stdctrls.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

using namespace korvane;

namespace {

class DialogKeys : public kvui::VclTest {
protected:
  void TearDown() override {
    Application().ProcessMessages();
    Application().ResetTerminated();
  }
};

// A button that counts its presses and answers mrOk, as an OK button does.
struct DialogKeysOk : Tcontrol {
  explicit DialogKeysOk(Tform* f) : Tcontrol(f), form(f) { SetBounds(150, 70, 40, 20); }
  void Press() override {
    ++presses;
    form->SetModalResult(mrOk);
  }
  Tform* form;
  int presses = 0;
};

} // namespace

TEST_F(DialogKeys, EscapeCancelsAndReturnPressesTheDefaultButtonOutsideAMemo) {
  struct Case {
    const char* name;
    SDL_Keycode key;
    int focus; // 0 the form, 1 a one-line edit, 2 a memo
    TModalResult result;
    int presses;
  };
  const Case cases[] = {
      {"escape, nothing focused", SDLK_ESCAPE, 0, mrCancel, 0},
      {"escape in an edit", SDLK_ESCAPE, 1, mrCancel, 0},
      {"escape in a memo", SDLK_ESCAPE, 2, mrCancel, 0},
      {"return, nothing focused", SDLK_RETURN, 0, mrOk, 1},
      {"return in an edit", SDLK_RETURN, 1, mrOk, 1},
      {"return in a memo is a new line", SDLK_RETURN, 2, mrAbort, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tform dlg;
    dlg.SetBounds(40, 40, 200, 100);
    DialogKeysOk ok(&dlg);
    dlg.DefaultButton = &ok;
    TEdit edit(&dlg);
    edit.SetBounds(4, 4, 100, 20);
    TMemo memo(&dlg);
    memo.SetBounds(4, 30, 100, 30);
    uint64_t later = 0;
    dlg.onShow = [&](Tform& f) {
      if (c.focus == 1) f.SetActiveControl(&edit);
      if (c.focus == 2) f.SetActiveControl(&memo);
      kvui::tap(f, c.key);
      // A dialog the key left open (a memo keeps Return) ends as aborted.
      later = Application().CallLater(50, [&f] {
        if (f.ModalResult() == mrNone) f.SetModalResult(mrAbort);
      });
    };
    EXPECT_EQ(dlg.ShowModal(), c.result);
    Application().CancelCall(later);
    EXPECT_EQ(ok.presses, c.presses);
    if (c.focus == 2 && c.key == SDLK_RETURN) {
      EXPECT_NE(memo.Text().find('\n'), std::string::npos);
    }
  }
}

TEST_F(DialogKeys, DisabledDefaultButtonAndFormsThatAreNotModalLeaveTheKeys) {
  Tform dlg;
  dlg.SetBounds(40, 40, 200, 100);
  DialogKeysOk ok(&dlg);
  ok.SetEnabled(false);
  dlg.DefaultButton = &ok;
  uint64_t later = 0;
  dlg.onShow = [&](Tform& f) {
    kvui::tap(f, SDLK_RETURN);
    later = Application().CallLater(50, [&f] {
      if (f.ModalResult() == mrNone) f.SetModalResult(mrAbort);
    });
  };
  EXPECT_EQ(dlg.ShowModal(), mrAbort);
  Application().CancelCall(later);
  EXPECT_EQ(ok.presses, 0);

  Tform plain;
  plain.SetBounds(40, 40, 200, 100);
  DialogKeysOk plainOk(&plain);
  plain.DefaultButton = &plainOk;
  plain.Show();
  Application().ProcessMessages();
  kvui::tap(plain, SDLK_ESCAPE);
  kvui::tap(plain, SDLK_RETURN);
  Application().ProcessMessages();
  EXPECT_TRUE(plain.Visible());
  EXPECT_EQ(plainOk.presses, 0);
}
