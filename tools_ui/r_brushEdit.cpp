// The brush editor: reading and storing the brush colour and opacity,
// layout, the close cross and painting.
#include "tools_ui/r_brushEdit.h"

#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "storage/r_settings.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_colour.h"

namespace korvane {

namespace {

bool bedIn(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

int32_t storedBrushColour() {
  return r_settings::settings().readInt(brush_group, brush_colourKey, brush_defaultColour);
}

// A missing key reads as the brush tool's default, so that the editor, the
// palette's sample and the brush agree.
int32_t storedBrushOpacity() {
  return r_settings::settings().readInt(brush_group, brush_opacityKey, brush_defaultOpacity);
}

TbrushEdit::TbrushEdit(Tcontrol* owner) : TZQcontrol(owner) {
  initEditUnit();
  brushColour = storedBrushColour();
  brushOpacity = storedBrushOpacity();
  opacityEdit = new Tedit(this);
  opacityEdit->setText(std::to_string(brushOpacity));
  opacityEdit->onChange = [this](void* s) { doOpacityChange(s); };
  colourBut = new TcolourButton(this);
  colourBut->setCaption(osText().wd("tool", "Choose brush colour"));
  colourBut->setcoli(brushColour);
  colourBut->onSelect = [this](void* s) { doColourSelect(s); };
  SetBounds(Left(), Top(), Width() > 0 ? Width() : 200, 82);
  Resize();
}

TbrushEdit::~TbrushEdit() = default;

void TbrushEdit::doOpacityChange(void*) {
  int32_t v = 0;
  if (!opacityEdit || !osNumbers().StrToInt(opacityEdit->text(), v)) return;
  brushOpacity = v;
  r_settings::settings().writeInt(brush_group, brush_opacityKey, brushOpacity);
  if (onchange) onchange(this);
}

void TbrushEdit::doColourSelect(void*) {
  if (!colourBut) return;
  const int32_t c = colourBut->getcolI();
  if (c < 0) return; // "no colour" is not a brush colour
  brushColour = c;
  r_settings::settings().writeInt(brush_group, brush_colourKey, brushColour);
  if (onchange) onchange(this);
}

void TbrushEdit::Resize() {
  if (colourBut) {
    colourBut->setBounds(4, 20, colourBut->Width(), 20);
    opacityEdit->SetBounds(100, 44, 50, 20);
    closeBox = TRect{Width() - 16, 0, Width(), 16};
  }
  TZQcontrol::Resize();
}

void TbrushEdit::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  const int32_t h = bedIn(closeBox, x, y) ? 1 : 0;
  if (h != hit) {
    hit = h;
    sethand(hit == 1);
  }
}

void TbrushEdit::Click() {
  TZQcontrol::Click();
  if (hit == 1) Hide();
}

void TbrushEdit::Paint(Tcanvas& c) {
  c.Pen.Style = psSolid;
  c.Pen.Color = 0x00808080;
  c.Brush.Style = bsSolid;
  c.Brush.Color = osBlend().FadeColour(0x0000FFFF, 0x00FFFFFF, 85);
  c.Rectangle(0, 0, Width(), Height());
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Style = 0;
  c.Font.Color = 0;
  if (opacityEdit) {
    const std::string label = osText().wd("tools", "brush opacity");
    const int32_t th = c.TextHeight("X");
    const int32_t ty = opacityEdit->Top() + (opacityEdit->Height() - th) / 2;
    c.TextOut(opacityEdit->Left() - 4 - c.TextWidth(label), ty, label);
    c.TextOut(opacityEdit->Left() + opacityEdit->Width() + 4, ty, "%");
  }
  osCanvas().drawCloseCross(c, closeBox);
}

} // namespace korvane
