#pragma once
// The tool info panel of the tool palette: the current tool's help text,
// word-wrapped, under an optional heading. With the palette's red help box
// set it hides itself when the cursor leaves that box.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class TwordWrapLite;

class TtoolInfo : public TZQcontrol {
public:
  explicit TtoolInfo(Tcontrol* owner);
  ~TtoolInfo() override;
  const char* ClassName() const override { return "TtoolInfo"; }
  const char* moduleName() const override { return "r_toolInfo"; }

  const std::string& text() const { return value; }
  // Shows a help text (wrapped to the panel's width less 4; an empty text
  // empties the panel) and repaints at once.
  void setText(const std::string& text);

  std::unique_ptr<TwordWrapLite> ww; // the wrapped help text
  std::string value;                 // the help text
  std::string caption;               // heading, upper case when shown; none when empty
  int32_t backcolour = 0x00F0FAFF;   // background, (255, 250, 240) until the palette sets it
  TRect tipbox{};                    // the palette's red help box; empty: none

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;

private:
  void wrap();
  std::unique_ptr<Tbitmap> fmeasure; // the canvas the text is laid out on
};

} // namespace korvane
