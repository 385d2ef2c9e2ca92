// Answers the picker's own file dialogs from delayed calls on the main
// thread, as a user typing a file's name into the name box would.
#include "tests/utilities/tabs/tabs_dialogs.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace kvtabs {

void watchClose(std::shared_ptr<DialogAnswer> st, int tries) {
  Application().CallLater(100, [=] {
    if (Application().ModalLevel() == 0) return;
    if (tries > 0) return watchClose(st, tries - 1);
    st->failed = true;
    if (Tform* f = Application().ActiveForm()) f->SetModalResult(mrCancel);
    watchClose(st, 20);
  });
}

void answerDialog(std::shared_ptr<DialogAnswer> st, std::string title, std::string file, bool save,
                  int tries) {
  Application().CallLater(100, [=] {
    const kvtest::ToolResult s =
        kvtest::runTool({"xdotool", "search", "--onlyvisible", "--name", title});
    const std::string id = s.out.substr(0, s.out.find('\n'));
    if (id.empty()) {
      if (tries <= 0) {
        st->failed = true;
        watchClose(st, 0);
      } else
        answerDialog(st, title, file, save, tries - 1);
      return;
    }
    int32_t w = 0, h = 0;
    const std::string g = kvtest::runTool({"xdotool", "getwindowgeometry", "--shell", id}).out;
    if (const size_t at = g.find("WIDTH="); at != std::string::npos)
      w = std::atoi(g.c_str() + at + 6);
    if (const size_t at = g.find("HEIGHT="); at != std::string::npos)
      h = std::atoi(g.c_str() + at + 7);
    if (w <= 0 || h <= 0) {
      st->failed = true;
      return;
    }
    const auto at = [&](int32_t x, int32_t y) {
      return kvtest::runTool({"xdotool", "mousemove", "--window", id, std::to_string(x),
                              std::to_string(y), "click", "1"})
                 .exitCode == 0;
    };
    // The dialogs beside a control have no frame: the name box of a save
    // lies 31 pixels down, that of an open 43 pixels above the bottom.
    bool ok = save ? at(w - 119, 31) : at(w / 2, h - 43);
    ok = ok && kvtest::runTool({"xdotool", "type", "--delay", "15", file}).exitCode == 0;
    if (!st->shot.empty()) kvtest::runTool({"import", "-window", "root", st->shot});
    ok = ok &&
         (save ? at(w - 18, h - 13) : kvtest::runTool({"xdotool", "key", "Return"}).exitCode == 0);
    st->done = ok;
    st->failed = !ok;
    watchClose(st);
  });
}

void whenDone(std::shared_ptr<DialogAnswer> first, std::function<void()> then) {
  Application().CallLater(100, [=] {
    if (first->done || first->failed)
      then();
    else
      whenDone(first, then);
  });
}

namespace {

// The origin of a window, from xdotool's geometry; false when unknown.
bool windowOrigin(const std::string& id, int& x, int& y) {
  const std::string g = kvtest::runTool({"xdotool", "getwindowgeometry", "--shell", id}).out;
  const size_t ax = g.find("\nX="), ay = g.find("\nY=");
  if (ax == std::string::npos || ay == std::string::npos) return false;
  x = std::atoi(g.c_str() + ax + 3);
  y = std::atoi(g.c_str() + ay + 3);
  return true;
}

// The id of this process's visible window whose origin is (x, y); empty when
// none shows there.
std::string windowAt(int x, int y) {
  std::istringstream ids(
      kvtest::runTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(getpid())})
          .out);
  for (std::string id; std::getline(ids, id);) {
    int wx = 0, wy = 0;
    if (windowOrigin(id, wx, wy) && wx == x && wy == y) return id;
  }
  return std::string();
}

// Runs `then` once the window `id` shows the same picture, of more than one
// colour, in two grabs taken between turns of the modal loop (or after some
// 30 s, so that the test goes on to judge what shows): a list mapped but not
// yet painted, or painted in part, is never what the next step sees.
void whenPainted(std::string id, std::string last, int tries, std::function<void()> then) {
  Application().CallLater(200, [=] {
    const kvtest::ToolResult r = kvtest::runTool(
        {"sh", "-c",
         "import -window \"$0\" -depth 8 miff:- | convert - -format '%# %k' info:", id});
    const std::string now = r.exitCode == 0 ? r.out : std::string();
    const size_t sp = now.find(' ');
    const bool inked = sp != std::string::npos && std::atoi(now.c_str() + sp + 1) > 1;
    if ((inked && now == last) || tries <= 0)
      then();
    else
      whenPainted(id, now, tries - 1, then);
  });
}

} // namespace

void answerPopList(std::shared_ptr<DialogAnswer> st, int x, int y, int itemHeight, int row,
                   int tries) {
  Application().CallLater(100, [=] {
    const std::string id = windowAt(x, y);
    if (id.empty()) {
      if (tries <= 0) {
        st->failed = true;
        watchClose(st, 0);
      } else
        answerPopList(st, x, y, itemHeight, row, tries - 1);
      return;
    }
    // Painted by the next turns of the modal loop.
    whenPainted(id, std::string(), 150, [=] {
      if (!st->shot.empty()) kvtest::runTool({"import", "-window", "root", st->shot});
      const bool ok = kvtest::runTool({"xdotool", "mousemove", std::to_string(x + 120),
                                       std::to_string(y + 16 + itemHeight * row + itemHeight / 2),
                                       "click", "1"})
                          .exitCode == 0;
      st->done = ok;
      st->failed = !ok;
      watchClose(st);
    });
  });
}

} // namespace kvtabs
