#pragma once
// The text-fit check of the main window's tests: every shown control with a
// caption or text (labels, buttons, check boxes, radio buttons, tabs, section
// captions, side-menu and quick-menu rows, message labels) has its text
// measured with the font and style the control paints it in, through the
// program's own canvas, and compared with the room the control gives it:
// its width less its own margins, marks and arrows, cut to what its parents
// show of it.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace korvane {
class Tcontrol;
}

namespace kvfit {

struct Overflow {
  std::string where;   // the form or section being looked at
  std::string control; // the control's class and its parents' classes
  std::string text;
  int32_t need = 0; // pixels the text needs, margins included
  int32_t room = 0; // pixels the control shows
};

class TextFit {
public:
  // Measures every shown control under `root` (itself included); `where`
  // names the place in the report. A control and text met before is not
  // reported twice.
  void check(korvane::Tcontrol& root, const std::string& where);
  // Adds a finding of the caller's own measuring (a text painted by a panel).
  void add(const std::string& where, const std::string& control, const std::string& text,
           int32_t need, int32_t room);
  // One line per overflow: where, control, text, need and room.
  std::string report() const;

  std::vector<Overflow> found;
  int32_t measured = 0;            // texts measured in all
  std::vector<std::string> places; // the places checked, in their order

private:
  void one(korvane::Tcontrol& c, const std::string& where);
  std::set<std::string> seen;
};

// The width of `text` in pixels in a font of the program, with `extra`
// pixels of letter spacing.
int32_t textWidth(const std::string& text, const std::string& face, int32_t points, bool bold,
                  bool italic = false, int32_t extra = 0);

} // namespace kvfit
