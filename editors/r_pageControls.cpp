#include "editors/r_pageControls.h"

#include <algorithm>
#include <memory>

#include "editors/r_stylePage.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_os_screen.h"
#include "graphics/r_bitmapRaw.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_colour.h"
#include "ui/controls/r_edit_slider.h"

namespace korvane {
namespace r_pageControls {

namespace {
void pageControlsRoute(TstylePage* page, void* sender) {
  page->doClick(sender);
}
} // namespace

TsliderLite* slider(TstylePage* page, double min, double max, double step, int32_t dec,
                    const std::string& units, bool logarithmic) {
  auto* s = new TsliderLite(page);
  s->min = min;
  s->max = max;
  s->setStep(step);
  s->setDec(dec);
  s->units = units;
  s->logarithmic = logarithmic;
  s->rightMargin = osScreen().gp(40);
  s->onChange = [page](void* sender) { pageControlsRoute(page, sender); };
  return s;
}

TcomboBox* list(TstylePage* page) {
  auto* b = new TcomboBox(page);
  b->onClick = [page](void* sender) { pageControlsRoute(page, sender); };
  return b;
}

TcheckBox* check(TstylePage* page, const std::string& caption) {
  auto* b = new TcheckBox(page);
  b->setcaption(caption);
  b->setColour(appState().dlgColour);
  b->onClick = [page](void* sender) { pageControlsRoute(page, sender); };
  return b;
}

TcolourButton* colour(TstylePage* page, const std::string& caption) {
  auto* b = new TcolourButton(page);
  b->setCaption(caption);
  b->onSelect = [page](void* sender) { pageControlsRoute(page, sender); };
  return b;
}

int32_t colourOf(const TcolourButton* b) {
  return std::max(0, b->getcolI());
}

void showColour(TcolourButton* b, int32_t colour) {
  b->setcoli(colour);
}

int32_t sliderCode(const TsliderLite* s) {
  return lengthCode(s->getPos());
}

void separator(Tcanvas& canvas, int32_t width, int32_t y) {
  canvas.Pen.Color = TColor(0x808080);
  canvas.Pen.Style = psDot;
  canvas.Pen.Width = 1;
  canvas.MoveTo(0, y);
  canvas.LineTo(width, y);
  canvas.Pen.Style = psSolid;
}

void drawPreview(Tcanvas& canvas, TstylePage& page, Tbitmap* background, const TRect& box,
                 TmicroLibraryItem& style) {
  if (page.ms == nullptr || box.isEmpty()) return;
  if (background != nullptr) canvas.Draw(box.left, box.top, *background);
  const int32_t m = osScreen().gp(8);
  const TRect r{box.left + m, box.top + m, box.right - m, box.bottom - m};
  if (r.isEmpty()) return;
  page.ms->ovalPreview = true;
  page.ms->DrawPreview(canvas, r, style, osScreen().getppmm(), background == nullptr);
  page.ms->ovalPreview = false;
}

Tbitmap* previewBackground() {
  static std::unique_ptr<Tbitmap> picture;
  static bool tried = false;
  if (!tried) {
    tried = true;
    TrawBitmap24 raw;
    if (raw.loadFromResource("previewBack") && raw.width() > 0 && raw.height() > 0) {
      picture = std::make_unique<Tbitmap>(raw.width(), raw.height());
      raw.Draw(picture->Canvas().Handle(), 0, 0);
    }
  }
  return picture.get();
}

} // namespace r_pageControls
} // namespace korvane
