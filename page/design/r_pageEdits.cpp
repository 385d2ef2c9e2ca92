// Typed values applied after a pause.
// Operations: TtypedValue::typed, flush, cancel, fire; pageHoldsBox.
#include "page/design/r_pageEdits.h"

#include <utility>

#include "page/model/r_furniture.h"

namespace korvane {

void TtypedValue::typed(const void* source, uint32_t ms, std::function<void()> apply) {
  if (fapply && fsource != source) flush();
  fsource = source;
  fapply = std::move(apply);
  if (fde) {
    fde->restart();
    return;
  }
  fde = fdelays.delay(ms, [this](TzqObject*) {
    fde = nullptr;
    fire();
  });
}

void TtypedValue::fire() {
  auto apply = std::move(fapply);
  fapply = nullptr;
  fsource = nullptr;
  if (apply) apply();
}

void TtypedValue::flush() {
  if (fde) {
    delete fde;
    fde = nullptr;
  }
  fire();
}

void TtypedValue::cancel() {
  if (fde) {
    delete fde;
    fde = nullptr;
  }
  fapply = nullptr;
  fsource = nullptr;
}

bool pageHoldsBox(const Tfurniture* f, const Tpageitem* box) {
  if (!f || !f->root || !box) return false;
  for (const Tpageitem* b : f->preorder(f->root.get(), true))
    if (b == box) return true;
  return false;
}

} // namespace korvane

#include <charconv>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {

std::string pageFixed(double v, int32_t places) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

TcornerPoints rectCorners(const TRect& r) {
  return {{r.left, r.right, r.right, r.left}, {r.top, r.top, r.bottom, r.bottom}};
}

TsliderLite* pageSlider(Tcontrol* owner, double min, double max, double step, int32_t dec,
                        const std::string& units, bool logarithmic,
                        std::function<void(void*)> onChange) {
  auto* s = new TsliderLite(owner);
  s->min = min;
  s->max = max;
  s->setStep(step);
  s->setDec(dec);
  s->units = units;
  s->logarithmic = logarithmic;
  s->rightMargin = osScreen().gp(50);
  s->onChange = std::move(onChange);
  return s;
}

void pageBackground(Tcanvas& canvas, int32_t width, int32_t height) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Handle.reset();
  canvas.FillRect(TRect{0, 0, width, height});
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Font.Style = 0;
}

void pageCaption(Tcanvas& canvas, int32_t x, int32_t y, const std::string& text, bool enabled) {
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = enabled ? clBlack : TColor(0xC0C0C0);
  canvas.TextOut(x, y, text);
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsSolid;
}

} // namespace korvane

namespace korvane {

void pageReportFailure(const std::string& what, const std::string& why) {
  log(what + ": " + why);
  TmessageBox2 box;
  box.lines = {what, why};
  box.execute();
}

} // namespace korvane
