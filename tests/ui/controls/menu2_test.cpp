// Pop-up menus chosen with the keys: the arrow keys walk a track even though
// the program's message hook takes arrow keys for the map everywhere else.
#include <memory>

#include "foundation/r_base.h"
#include "platform/vcl/menus.h"
#include "tests/ui/controls/ui_util.h"
#include "ui/controls/r_edit.h"

using namespace korvane;

namespace {
class MenuKeys : public kvui::MainFormTest {};
} // namespace

TEST_F(MenuKeys, arrowKeysWalkTheTrack) {
  TpopUpMenu3 pm(main.get());
  pm.add("Open", 11);
  pm.add("Save", 12);
  TmenuItem3* more = pm.add("More", 13);
  more->add("Alpha", 300);
  more->add("Leaf", 301);
  int mapArrows = 0;
  os.onArrowKey = [&](TzqObject*) { ++mapArrows; };
  const struct {
    const char* id;
    std::vector<SDL_Keycode> keys;
    int32_t chosen;
  } cases[] = {
      {"keys-1 second row", {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, 12},
      {"keys-2 into the sub-menu", {SDLK_UP, SDLK_RIGHT, SDLK_DOWN, SDLK_RETURN}, 301},
      {"keys-3 escape", {SDLK_DOWN, SDLK_ESCAPE}, 0},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.id);
    pm.onPopup = [&](void*) {
      Application().CallLater(20, [&] {
        for (SDL_Keycode k : t.keys) {
          Tform* w = pm.menu->LevelWindow(0);
          if (!w) return;
          kvui::tap(*w, k);
          kvui::pump();
        }
      });
    };
    // A track the keys fail to end is dismissed, so a fault cannot hang the run.
    const uint64_t guard = Application().CallLater(3000, [&] {
      if (pm.menu) pm.menu->Dismiss();
    });
    EXPECT_EQ(pm.PopUp(100, 100), t.chosen != 0);
    EXPECT_EQ(pm.result, t.chosen);
    Application().CancelCall(guard);
  }
  EXPECT_EQ(mapArrows, 0) << "a menu's arrow keys never reach the map";
  // Outside a track the map still gets them.
  kvui::tap(*main, SDLK_LEFT);
  kvui::pump();
  EXPECT_EQ(mapArrows, 1);
  os.onArrowKey = nullptr;
}
