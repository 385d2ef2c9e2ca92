#pragma once
// Answers the picker's own file dialogs in a real-window test: the file's
// full name typed into the name box of the next dialog whose title matches
// (under the list for an open, top right for a save), then Return (open) or
// OK (save). xdotool talks only to the X server, so the answer runs on the
// main thread from delayed calls and never waits inside a loop of its own,
// which the dialog's modal loop would keep from running again. Start it
// before the click that opens the dialog.
#include <functional>
#include <memory>
#include <string>

namespace kvtabs {

struct DialogAnswer {
  bool done = false, failed = false;
  std::string shot; // a screen grab of the dialog, typed in, before it closes
};

void answerDialog(std::shared_ptr<DialogAnswer> st, std::string title, std::string file, bool save,
                  int tries = 300);
// Clicks row `row` of the pick list (a list of rows `itemHeight` high under
// a 16-pixel bar) that opens with its top-left corner at the screen point
// (x, y), once a window of this process shows there and has been painted;
// the screen is grabbed to `st->shot` first when named.
void answerPopList(std::shared_ptr<DialogAnswer> st, int x, int y, int itemHeight, int row,
                   int tries = 300);
// Runs `then` once `first` has been answered (or has failed).
void whenDone(std::shared_ptr<DialogAnswer> first, std::function<void()> then);
// Waits for the dialog to close; one still up after half a minute (or a
// message over it) is cancelled and the answer marked failed, so that the
// test goes on to report it.
void watchClose(std::shared_ptr<DialogAnswer> st, int tries = 300);

} // namespace kvtabs
