// Return and Escape in the program's dialogs and pickers: each one shown
// modally in a real window of the test desktop, one key sent once it shows,
// and its answer read as its caller reads it. Return gives what the dialog's
// accepting button gives; Escape gives what its Cancel or close cross gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/r_exitDlg.h"
#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "graphics/r_view.h"
#include "platform/vcl/application.h"
#include "project/ui/r_goto.h"
#include "project/r_project.h"
#include "project/r_shortcut.h"
#include "project/ui/r_shortcutEditor.h"
#include "tests/app/program_session.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "tools_ui/r_markerEdit.h"
#include "tools_ui/r_toolDialogs.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_pick.h"
#include "utilities/tabs/r_dataPanel.h"
#include "view/r_toolOptions.h"

using namespace korvane;

namespace {

class DialogDefaults : public kvui::VclTest {
protected:
  void SetUp() override {
    kvui::VclTest::SetUp();
    appState().instanceID = 1;
    view.box = TRect{0, 0, 400, 300};
    view.setppmm(4);
    view.setscale(10000);
    startUpProject.clear();
    settings().writestring("preferences", "start project", "none");
  }
  void TearDown() override {
    settings().writestring("settings", "changed", "no");
    Application().ProcessMessages();
    Application().ResetTerminated();
  }
  Tview view;
};

// Runs `act` on the form that `which` names once it shows modally. When the
// form is still open after `act`'s events have been handled, it ends as
// aborted, so that a case that fails does so at once rather than waiting.
void whenShown(std::function<Tform*()> which, std::function<void(Tform&)> act) {
  Application().CallLater(0, [which, act] {
    Tform* form = which();
    if (!form || !form->Modal() || !form->Visible()) {
      whenShown(which, act);
      return;
    }
    act(*form);
    Application().ProcessMessages();
    if (form->Modal() && form->ModalResult() == mrNone) form->SetModalResult(mrAbort);
  });
}

void keyWhenShown(std::function<Tform*()> which, SDL_Keycode key) {
  whenShown(which, [key](Tform& f) { kvui::tap(f, key); });
}

void keyWhenShown(Tform& form, SDL_Keycode key) {
  keyWhenShown([&form] { return &form; }, key);
}

constexpr int32_t kAborted = -99; // the key left the dialog open

int32_t answerOf(TModalResult r) {
  return r == mrAbort ? kAborted : int32_t(r);
}

} // namespace

TEST_F(DialogDefaults, ReturnAcceptsAndEscapeCancelsEveryDialog) {
  const std::string dir = kvtest::freshDir("dialogdefaults");
  auto ini = openToolOptions(dir);
  ini->writestring("options", "temp cutter width", "3");
  TgobArray markers;
  markers.addColumn("radius", "", ftString);
  Tgob* marker = markers.getItem(markers.add(o_point, Txyvalues{{350000, 420000}}));
  Tcolumns columns;
  columns.Add(ftString, "name");
  columns.Add(ftString, "owner");
  auto project = std::make_unique<Tproject>(&view, nullptr);
  ASSERT_TRUE(project->saveAs(dir + "own.geo"));
  project->originalFileName = dir + "own.geo";
  TStrings shortcuts = {"A=save"};

  // Each run builds its dialog, sends the key once it shows and returns
  // the answer its caller reads.
  struct Case {
    const char* id;
    std::function<int32_t(SDL_Keycode)> run;
    int32_t onReturn, onEscape;
  };
  const Case cases[] = {
      {"goto-1 place name",
       [&](SDL_Keycode k) {
         TgazDlg dlg(100, 100, nav_newloc, nullptr);
         keyWhenShown(dlg, k);
         return answerOf(dlg.ShowModal());
       },
       mrOk, mrCancel},
      {"goto-2 coordinates",
       [&](SDL_Keycode k) {
         TgazDlg dlg(100, 100, nav_coord, &view);
         keyWhenShown(dlg, k);
         return answerOf(dlg.ShowModal());
       },
       mrOk, mrCancel},
      {"shortcut-1 editor",
       [&](SDL_Keycode k) {
         Tshort2 model;
         model.shortCuts = &shortcuts;
         model.setshort(shortcuts[0]);
         Tshort2Form f(model);
         keyWhenShown(f, k);
         return f.execute(50, 50);
       },
       1, 2},
      {"marker-1 editor",
       [&](SDL_Keycode k) {
         TmarkerEdit ed;
         keyWhenShown(ed, k);
         return ed.execute(marker, 100, 100);
       },
       1, 0},
      {"tool-1 cutter width",
       [&](SDL_Keycode k) {
         TcutDlg dlg(nullptr, *ini);
         keyWhenShown(dlg, k);
         return int32_t(dlg.execute(100, 100));
       },
       1, 0},
      {"columns-1 columns to keep",
       [&](SDL_Keycode k) {
         TcolumnDlg dlg(columns);
         keyWhenShown(dlg, k);
         return answerOf(dlg.execute(100, 100));
       },
       1, mrCancel},
      {"exit-1 project with its own file",
       [&](SDL_Keycode k) {
         TcloseBox box(project.get());
         keyWhenShown(box, k);
         box.execute();
         return box.fresult == mrAbort ? kAborted : box.fresult;
       },
       exit_keep, exit_cancel},
      {"list-1 pick list with a row chosen",
       [&](SDL_Keycode k) {
         TPopList2 pop(100, 100);
         pop.lb->add("first", 1);
         pop.lb->add("second", 2);
         pop.lb->SetItemIndex(1);
         keyWhenShown(pop, k);
         const bool chosen = pop.execute();
         return chosen && pop.lb->ItemIndex() == 1 ? 1
                : pop.ModalResult() == mrAbort     ? kAborted
                                                   : 0;
       },
       1, 0},
      {"pick-1 save picker with the offered name",
       [&](SDL_Keycode k) {
         Tpick p;
         p.setInitialdir(dir);
         p.defaultPrefix = "map";
         keyWhenShown([&p]() -> Tform* { return p.dlg.get(); }, k);
         const bool chosen = p.Save(100, 100, "projects", file_geo);
         return chosen ? int32_t(p.filename() == dir + "map.geo") : 0;
       },
       1, 0},
      {"pick-2 save picker with a name typed just before the key",
       [&](SDL_Keycode k) {
         Tpick p;
         p.setInitialdir(dir);
         whenShown([&p]() -> Tform* { return p.dlg.get(); },
                   [&p, k](Tform& f) {
                     f.SetActiveControl(p.saveedit);
                     kvui::text(f, "typed");
                     kvui::tap(f, k);
                   });
         const bool chosen = p.Save(100, 100, "projects", file_geo);
         return chosen ? int32_t(p.filename() == dir + "typed.geo") : 0;
       },
       1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.run(SDLK_RETURN), c.onReturn) << "Return";
    EXPECT_EQ(c.run(SDLK_ESCAPE), c.onEscape) << "Escape";
  }
}

// The shortcut editor's OK and Delete end its window when clicked, as its
// header says (1 OK, 7 Delete).
TEST_F(DialogDefaults, ShortcutEditorOkAndDeleteClicksEndTheWindow) {
  TStrings shortcuts = {"A=save", "B=close"};
  for (const bool del : {false, true}) {
    SCOPED_TRACE(del ? "Delete" : "OK");
    Tshort2 model;
    model.shortCuts = &shortcuts;
    model.setshort(shortcuts[0]);
    Tshort2Form f(model);
    whenShown([&f] { return &f; },
              [&f, del](Tform&) {
                Tbutton* b = del ? f.delBut : f.okBut;
                kvui::click(f, b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
              });
    EXPECT_EQ(f.execute(50, 50), del ? 7 : 1);
  }
}

// In the assembled window, as a user meets them: the add-layer picker of the
// Passive layers section closes on Escape without a layer and opens the
// chosen shapefile on Return; the exit question goes back to the program on
// Escape and saves the project on Return, through the project's and the
// live layer's save pickers, each named and confirmed with Return.
TEST(XvfbProgramDialogDefaults, AddLayerPickerAndExitQuestionTakeEscapeAndReturn) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  KV_NEED_TOOL("ogr2ogr");
  const std::string dir = kvtest::freshDir("programdlgdefaults");
  const std::string work = dir + "work/";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(kvtest::writeFile(dir + "trees.csv", "num,x,y\n1,100000,100000\n2,100030,100010\n"));
  ASSERT_EQ(kvtest::runTool({"ogr2ogr", "-f", "ESRI Shapefile", "-a_srs", "EPSG:27700",
                             work + "trees.shp", dir + "trees.csv", "-oo", "X_POSSIBLE_NAMES=x",
                             "-oo", "Y_POSSIBLE_NAMES=y"})
                .exitCode,
            0);
  const kvprog::SessionResult r = kvprog::runProgramSession(dir, R"SH(
pickershown() { xdotool search --onlyvisible --name '^Choose file' >/dev/null 2>&1; }
asked() { xdotool search --onlyvisible --name '^The project has not been saved$' >/dev/null 2>&1; }
layered() { grep -q 'layers count [1-9]' "$log"; }
step start
start
waitfor menuup
step the add-layer picker, a file chosen, then Escape
addmenu
entry 330 109
f=$(win '^Choose file')
clickin "$f" 300 89
waitfor "okup $f || { sleep 1; okup $f || clickin $f 300 89; false; }"
key Escape
waitfor '! pickershown'
settle
if layered; then echo "Escape added the layer" >&2; exit 1; fi
step the picker again, the file chosen, then Return
click 250 90
waitfor '[ "$(darkin 300 100 200 20)" -gt 20 ] && sidestill'
entry 330 109
f=$(win '^Choose file')
clickin "$f" 300 89
waitfor "okup $f || { sleep 1; okup $f || clickin $f 300 89; false; }"
key Return
waitfor '! pickershown'
waitfor layered
step a line on the live layer
drawline
step the exit question, then Escape
click 1268 11
q=$(win '^The project has not been saved$')
# A click on the question's blank top left gives it the keyboard.
clickin "$q" 6 6
key Escape
waitfor '! asked'
kill -0 "$pid" || { echo "Escape ended the program" >&2; exit 1; }
step the exit question again, then Return: the save pickers, each named and Return
click 1268 11
q=$(win '^The project has not been saved$')
clickin "$q" 6 6
key Return
for t in geo dra; do
  f=$(win "^Select or name new \"$t\" file\$"); geom "$f"
  clickin "$f" $((WIDTH-119)) 31
  typetext kept
  key Return
  waitfor "! xdotool search --onlyvisible --name '^Select or name new \"$t\" file\$' >/dev/null"
done
waitfor '! kill -0 $pid 2>/dev/null'
wait $pid || true
)SH");
  ASSERT_TRUE(r.ok) << r.report;
  const std::string geo = kvtest::readFile(work + "kept.geo");
  EXPECT_NE(geo.find("trees.shp"), std::string::npos) << "the project keeps the layer";
  EXPECT_TRUE(std::filesystem::exists(work + "kept.dra"));
}
