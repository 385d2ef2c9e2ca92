#pragma once
// The toolkit's smallest modal pop-ups, drawn in white on maroon: the yes/no
// question, the key/value list and the message box closed by a click. None of
// them wraps text: a line is drawn whole and the pop-up grows to the widest.
//
// Main thread only; each runs its own modal loop and returns once it closed.
#include <cstdint>
#include <string>

#include "ui/controls/r_edit.h"

namespace korvane {

class TpopMessage2 : public TmodalControl {
public:
  TpopMessage2();
  const char* ClassName() const override { return "TpopMessage2"; }

  // "Are you sure?" over the question, with "Yes" and "No"; true for "Yes".
  // screenx at or below 0: centred across the screen at a third of its height.
  bool areYouSure(int32_t screenx, int32_t screeny, const std::string& s);
  // Beside the control's right edge at its top; without one, left edge at
  // screen width / 2 - 120 and a third of the screen height.
  bool areYouSure(Tcontrol* c, const std::string& s);
  // As areYouSure without the title line.
  bool question(int32_t screenx, int32_t screeny, const std::string& s);
  bool question(Tcontrol* c, const std::string& s);
  // "key=value" lines in two aligned columns with one "Clear" button; the list
  // is neither copied, changed nor freed.
  void showKeyValueList(int32_t screenx, int32_t screeny, TStrings* alist);
  // A key/value line split at its first "=" (the key trimmed, without double
  // quotes; a line without "=" is all key).
  static void splitKeyValue(const std::string& line, std::string& key, std::string& value);

  void Paint(Tcanvas& canvas) override;

  TStrings* list = nullptr; // not owned; the lines while a list is shown
  int32_t x1 = 0;           // right edge of the key column, client pixels
  std::string title;        // bold first line of a question; the base's title stays empty
  std::string caption;      // the question
  int32_t fontcolour = 0xFFFFFF;

private:
  bool ask(int32_t screenx, int32_t screeny, const std::string& s);
  TPoint besideOrDefault(Tcontrol* c) const;
};

bool AreYouSure(int32_t screenx, int32_t screeny, const std::string& question);
bool AreYouSure(Tcontrol* c, const std::string& question);
bool AreYouSure(const std::string& question);

// One or more lines on maroon, centred on the screen; a click anywhere on it
// (the close cross included) ends execute. No key closes it.
class TmessageBox2 : public Tform {
public:
  TmessageBox2();
  ~TmessageBox2() override;
  const char* ClassName() const override { return "TmessageBox2"; }
  // Sizes, centres and shows the box modally; returns at once without lines.
  void execute();
  void Paint(Tcanvas& canvas) override;

  TStrings lines;        // one drawn line each
  int32_t alignment = 6; // 0 left, 2 right, 6 centred

protected:
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
};

} // namespace korvane
