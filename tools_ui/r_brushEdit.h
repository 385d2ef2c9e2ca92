#pragma once
// The brush editor: the pop-up of the palette's brush sample in which the
// brush colour and opacity are set. Both live in group "tools" of the program
// settings, where the brush tool and the palette read them; a missing key
// reads as the brush tool's default, so the editor shows what the brush
// paints with.
#include <cstdint>
#include <functional>

#include "ui/controls/r_zqControls.h"

namespace korvane {

class Tedit;
class TcolourButton;

// Settings group and keys of the brush, and the defaults every reader uses.
constexpr const char* brush_group = "tools";
constexpr const char* brush_colourKey = "brush colour";
constexpr const char* brush_opacityKey = "brush opacity";
constexpr int32_t brush_defaultColour = 255; // pure red, 0x00BBGGRR
constexpr int32_t brush_defaultOpacity = 30; // percent

// The stored brush colour and opacity, defaults when missing or unreadable.
int32_t storedBrushColour();
int32_t storedBrushOpacity();

class TbrushEdit : public TZQcontrol {
public:
  explicit TbrushEdit(Tcontrol* owner);
  ~TbrushEdit() override;
  const char* ClassName() const override { return "TbrushEdit"; }
  const char* moduleName() const override { return "r_brushEdit"; }

  // Handlers, public for the owner and the tests: the opacity text changed;
  // a colour was chosen with the colour button.
  void doOpacityChange(void* sender);
  void doColourSelect(void* sender);

  TRect closeBox{};                            // the close cross, 16 pixels at the top right
  int32_t hit = 0;                             // 1 while the mouse is over the close cross
  int32_t brushColour = brush_defaultColour;   // 0x00BBGGRR
  int32_t brushOpacity = brush_defaultOpacity; // percent
  Tedit* opacityEdit = nullptr;                // a child
  TcolourButton* colourBut = nullptr;          // a child
  std::function<void(void* sender)> onchange;  // after a stored change

  void Paint(Tcanvas& canvas) override;

protected:
  void Resize() override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void Click() override;
};

} // namespace korvane
