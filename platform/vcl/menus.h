#pragma once
// Pop-up menus of the window layer: a tree of items with command ids,
// owner-drawn items, sub-menus that open on hover or the Right key, and a
// modal track that answers the chosen command id, 0 when dismissed (Escape,
// or a click outside every level, which goes no further).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/vcl/stdctrls.h"

namespace korvane {

class TMenuItem {
public:
  TMenuItem() = default;
  TMenuItem(const std::string& caption, int32_t command) : Caption(caption), Command(command) {}
  // Appends a child item and returns it (owned by this item). A caption of
  // "-" makes a separator.
  TMenuItem* Add(const std::string& caption, int32_t command = 0);
  int32_t Count() const { return int32_t(fitems.size()); }
  TMenuItem* Items(int32_t index) const;
  bool IsSeparator() const { return Caption == "-"; }

  std::string Caption;
  int32_t Command = 0; // answered by the track when the item is chosen
  bool Enabled = true;
  bool Checked = false;
  bool OwnerDraw = false; // measured and drawn by the menu's events
  intptr_t Tag = 0;

private:
  std::vector<std::unique_ptr<TMenuItem>> fitems;
};

class TPopupMenu {
public:
  TPopupMenu();
  ~TPopupMenu();
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  TMenuItem Items; // the root: its children are the first level
  TcanvasFont Font;

  // Shows the menu with its top-left corner at a screen point (moved to stay
  // on the screen) and runs a modal loop until an item is chosen or the menu
  // is dismissed. Answers the chosen item's command id, 0 when dismissed. An
  // item is chosen by a press and release on it: a release with no press in
  // the menu before it (that of the press which opened the menu) is ignored.
  int32_t Track(int32_t x, int32_t y);
  // Closes a running track with no choice (answers 0).
  void Dismiss();
  bool Tracking() const;
  // The window of an open level (0 the first); nullptr when not open.
  Tform* LevelWindow(int32_t level) const;
  // The screen rectangle of an item of an open level; empty when not shown.
  TRect ItemScreenRect(int32_t level, int32_t index) const;

  // Owner-drawn items: the size they need and their drawing.
  std::function<void(TPopupMenu&, TMenuItem&, int32_t& width, int32_t& height)> onMeasureItem;
  std::function<void(TPopupMenu&, TMenuItem&, Tcanvas&, const TRect&, TOwnerDrawState)> onDrawItem;
  // Called once the first level shows (for tests and owners that prepare).
  std::function<void(TPopupMenu&)> onPopup;

  struct Impl;

private:
  std::unique_ptr<Impl> fimpl;
};

} // namespace korvane
