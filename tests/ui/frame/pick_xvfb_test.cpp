// End to end on a real X server: a file button of the group "layers" is
// clicked, the picker's folder tree, file list and OK are driven with
// xdotool to a fixture file, the recent-files file then lists it, and the
// next click offers it in the button's menu.
#include <filesystem>
#include <functional>

#include "foundation/r_fileTypes.h"
#include "platform/shell/sh_folders.h"
#include "platform/vcl/application.h"
#include "platform/vcl/menus.h"
#include "storage/r_File.h"
#include "tests/ui/frame/frame_util.h"
#include "tests/platform/vcl/vcl_test_util.h"
#include "ui/controls/r_edit_file.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_pick_buttons.h"

using namespace korvane;

namespace pickxvfb {

template <class F> bool waitX(F done, int ms = 8000) {
  const uint32_t until = Application().TickCount() + uint32_t(ms);
  while (!done()) {
    if (Application().TickCount() > until) return false;
    Application().HandleMessage();
  }
  return true;
}

void settle(int ms) {
  waitX([] { return false; }, ms);
}

// Runs step once ready() holds, looking again every 100 ms from a fresh delayed
// call. The picker and the menu open inside whichever message loop handles the
// click; a driver that waited inside its own loop could end up beneath that
// modal loop and never run again, so it never waits before the window is there.
void whenReady(std::function<bool()> ready, std::function<void()> step,
               std::function<void()> giveUp, int tries = 200) {
  Application().CallLater(100, [=] {
    if (ready())
      step();
    else if (tries <= 0)
      giveUp();
    else
      whenReady(ready, step, giveUp, tries - 1);
  });
}

// xdotool only talks to the X server, so it runs on the main thread and the
// events it made are handled afterwards.
bool xdoPick(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  const bool ok = kvtest::runTool(args).exitCode == 0;
  settle(150);
  return ok;
}

bool clickScreen(int32_t x, int32_t y) {
  return xdoPick({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

bool clickOn(const Tcontrol& c, int32_t x, int32_t y) {
  const TPoint p = c.ClientToScreen({x, y});
  return clickScreen(p.x, p.y);
}

// The file buttons' store and the group folders over the real recent-files store.
struct RealRecent : TrecentFiles {
  std::vector<std::string> getGroup(const std::string& g) override {
    const TStrings& l = createRecent().getGroup(g);
    return std::vector<std::string>(l.begin(), l.end());
  }
  void add(const std::string& g, const std::string& f) override { createRecent().add(g, f); }
  void addMultifile(const std::string& g, const std::string& l) override {
    createRecent().addMultifile(g, l);
  }
};

class RealXPick : public kvframe::FrameTest {
protected:
  void SetUp() override {
    if (!kvframe::onX11()) GTEST_SKIP() << "needs an X server";
    kvframe::FrameTest::SetUp();
    setRecentFiles(&store);
    groupDirs.getrecent = [](const std::string& g) { return createRecent().getrecent(g); };
    groupDirs.setRecent = [](const std::string& g, const std::string& f) {
      createRecent().setRecent(g, f);
    };
  }
  void TearDown() override {
    if (!kvframe::onX11()) return;
    r_pick::onButtonPicker = nullptr;
    setRecentFiles(nullptr);
    groupDirs = {};
    freeRecent();
    kvframe::FrameTest::TearDown();
  }
  RealRecent store;
};

} // namespace pickxvfb

using namespace pickxvfb;

TEST(XvfbPick, fileButtonOnARealXServer) {
  KV_NEED_TOOL("xvfb-run");
  KV_NEED_TOOL("xdotool");
  EXPECT_TRUE(kvui::runRealXChild("RealXPick.*", 2));
}

TEST_F(RealXPick, chooseThroughTreeListAndOkThenAgainFromTheMenu) {
  const std::string d = kvtest::freshDir("xpick");
  std::filesystem::create_directories(d + "maps");
  kvtest::writeFile(d + "maps/roads.dra", "x");
  kvtest::writeFile(d + "maps/notes.txt", "x");
  createRecent().setRecent("layers", d);

  Tform host(TWindowKind::wkNormal);
  host.SetBounds(60, 60, 240, 100);
  auto* b = new r_pick::TopenFileButton(&host, "layers", file_dra, [] {
    bSet s;
    s.set(size_t(file_dra));
    return s;
  }());
  b->SetBounds(20, 20, 60, 24);
  host.Show();
  ASSERT_TRUE(waitX([&] { return host.Showing(); }));
  settle(300);

  std::vector<std::string> results;
  std::vector<int32_t> ids;
  b->onResult = [&](void*) {
    results.push_back(b->filename());
    ids.push_back(b->resultID());
  };

  // The picker: open the start folder's node, click "maps", then the file, then OK.
  Tpick* p = nullptr;
  r_pick::onButtonPicker = [&](Tpick& made) { p = &made; };
  std::string at; // the step that failed
  whenReady([&] { return p && p->Showing() && p->stv && p->stv->selected; },
            [&] {
              bool done = false;
              struct CancelOnFail {
                Tpick*& p;
                bool& ok;
                ~CancelOnFail() {
                  if (!ok && p && p->dlg) p->dlg->cancel();
                }
              } guard{p, done};
              settle(300);
              TdirNode* start = p->stv->selected;
              TRect r = p->stv->nodeRect(start);
              // A click that never reached the tree (seen once in a loaded
              // sanitizer run) is made again while the node stays closed.
              bool opened = false;
              for (int k = 0; k < 4 && !opened; ++k) {
                if (start->expanded) break;
                if (!clickOn(*p->stv, start->level() * 16 + 8, (r.top + r.bottom) / 2)) break;
                opened = waitX([&] { return p->stv->find(start, "maps") != nullptr; }, 5000);
              }
              if (!opened && !waitX([&] { return p->stv->find(start, "maps") != nullptr; })) {
                at = std::string("open the start node (") + (start->expanded ? "open" : "closed") +
                     ")";
                return;
              }
              TdirNode* maps = p->stv->find(start, "maps");
              r = p->stv->nodeRect(maps);
              if (!clickOn(*p->stv, maps->level() * 16 + 40, (r.top + r.bottom) / 2) ||
                  !waitX([&] { return p->path() == d + "maps/"; })) {
                at = "click maps in the tree";
                return;
              }
              const int32_t row = p->fileList->findCaption("roads.dra");
              if (row < 0 || p->fileList->count() != 1) {
                at = "the list holds roads.dra only";
                return;
              }
              r = p->fileList->rowRect(row);
              if (!clickOn(*p->fileList, 30, (r.top + r.bottom) / 2) ||
                  !waitX([&] { return p->dlg->okbut->enabled(); })) {
                at = "click the file";
                return;
              }
              Tbutton* ok = p->dlg->okbut;
              done = clickOn(*ok, ok->Width() / 2, ok->Height() / 2) &&
                     waitX([&] { return p->dlg->ModalResult() != mrNone; });
              if (!done) at = "click OK";
            },
            [&] {
              at = "picker shows";
              if (p && p->dlg) p->dlg->cancel();
            });
  ASSERT_TRUE(clickOn(*b, b->Width() / 2, b->Height() / 2));
  ASSERT_TRUE(waitX([&] { return !results.empty() || !at.empty(); }, 20000)) << at;
  ASSERT_EQ(at, "");
  EXPECT_EQ(results, (std::vector<std::string>{d + "maps/roads.dra"}));

  // The recent-files file lists the file under "layers".
  const std::string file = Trecent::settingsFileName("recent.ini");
  freeRecent();
  const std::string text = kvtest::readFile(file);
  const size_t section = text.find("[layers]");
  ASSERT_NE(section, std::string::npos) << text;
  EXPECT_NE(text.find(d + "maps/roads.dra=", section), std::string::npos) << text;

  // The next click offers it in the menu; choosing it gives result id 2.
  results.clear();
  ids.clear();
  std::vector<std::string> captions;
  whenReady([&] { return b->popup && b->popup->menu->LevelWindow(0); },
            [&] {
              settle(300);
              int32_t index = -1;
              for (size_t i = 0; i < b->popup->root->items.size(); ++i) {
                captions.push_back(b->popup->root->items[i]->caption);
                if (b->popup->root->items[i]->id == 100) index = int32_t(i);
              }
              if (index < 0) {
                at = "recent entry listed";
                b->popup->menu->Dismiss();
                return;
              }
              const TRect r = b->popup->menu->ItemScreenRect(0, index);
              if (!clickScreen((r.left + r.right) / 2, (r.top + r.bottom) / 2))
                at = "choose the entry";
            },
            [&] {
              at = "menu shows";
              if (b->popup) b->popup->menu->Dismiss();
            });
  ASSERT_TRUE(clickOn(*b, b->Width() / 2, b->Height() / 2));
  ASSERT_TRUE(waitX([&] { return !results.empty() || !at.empty(); }, 20000)) << at;
  EXPECT_EQ(at, "");
  ASSERT_EQ(captions.size(), 3u);
  EXPECT_EQ(captions[2], d + "maps/roads.dra");
  EXPECT_EQ(results, (std::vector<std::string>{d + "maps/roads.dra"}));
  EXPECT_EQ(ids, (std::vector<int32_t>{2}));
}

// The press on a type row soon after the click that opened the picker, near
// the same place of the other window, within the double-click time and
// distance (the hints stretch both so that this holds on a loaded machine
// too): a press in another window is a single click, and the type follows
// the row pressed: the list shows the database in place of the dBase file,
// and OK gives the database.
TEST_F(RealXPick, aTypePressedRightAfterTheClickThatOpenedThePickerIsChosen) {
  const std::string d = kvtest::freshDir("xpicktype");
  kvtest::writeFile(d + "pts.dbf", "x");
  kvtest::writeFile(d + "owners.db", "x");
  createRecent().setRecent("databases", d);
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "60000");
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "5000");
  struct ResetHints {
    ~ResetHints() {
      SDL_ResetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
      SDL_ResetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS);
    }
  } resetHints;

  Tform host(TWindowKind::wkNormal);
  host.SetBounds(60, 60, 240, 100);
  auto* b = new Tbutton(&host);
  b->setCaption("Choose");
  b->SetBounds(20, 20, 60, 24);
  host.Show();
  ASSERT_TRUE(waitX([&] { return host.Showing(); }));
  settle(300);

  Tpick* live = nullptr;
  bool finished = false;
  std::string chosen;
  b->onClick = [&](void*) {
    Tpick p(&host);
    live = &p;
    bSet kinds;
    for (int32_t code : {file_dbf, file_csv, file_sqlite, file_xlsx}) kinds.set(size_t(code));
    if (p.Open(b, "databases", kinds)) chosen = p.filename();
    live = nullptr;
    finished = true;
  };
  std::string at, first, afterType;
  const auto listed = [&] {
    std::string out;
    for (const TdirRow& r : live->fileList->rows) out += r.caption + ";";
    return out;
  };
  whenReady([&] { return live && live->Showing() && live->typeBox && live->fileList->count() > 0; },
            [&] {
              Tpick& p = *live;
              first = listed();
              int32_t row = -1;
              for (int32_t i = 0; i < p.typeBox->Count(); ++i)
                if (p.typeBox->getID(i) == file_sqlite) row = i;
              const TRect r = p.typeBox->ItemRect(row);
              if (row < 0 || !clickOn(*p.typeBox, 20, (r.top + r.bottom) / 2) ||
                  !waitX([&] { return p.typeBox->ItemIndex() == row; })) {
                at = "press the SQLite type";
                p.dlg->cancel();
                return;
              }
              afterType = listed();
              // The file and OK are clicked as single clicks again.
              SDL_ResetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
              SDL_ResetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS);
              const int32_t file = p.fileList->findCaption("owners.db");
              const TRect fr = p.fileList->rowRect(std::max(file, 0));
              Tbutton* ok = p.dlg->okbut;
              if (file < 0 || !clickOn(*p.fileList, 30, (fr.top + fr.bottom) / 2) ||
                  !waitX([&] { return ok->enabled(); }) ||
                  !clickOn(*ok, ok->Width() / 2, ok->Height() / 2)) {
                at = "choose the database";
                p.dlg->cancel();
              }
            },
            [&] {
              at = "picker shows";
              if (live && live->dlg) live->dlg->cancel();
            });
  ASSERT_TRUE(clickOn(*b, b->Width() / 2, b->Height() / 2));
  ASSERT_TRUE(waitX([&] { return finished; }, 20000));
  EXPECT_EQ(first, "pts.dbf;");
  EXPECT_EQ(afterType, "owners.db;");
  EXPECT_EQ(at, "");
  EXPECT_EQ(chosen, d + "owners.db");
}
