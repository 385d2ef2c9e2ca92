#include "editors/r_pageControls.h"

#include <algorithm>

#include "editors/r_stylePage.h"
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
  s->rightMargin = os.gp(40);
  s->onChange = [page](void* sender) { pageControlsRoute(page, sender); };
  return s;
}

TcheckBox* check(TstylePage* page, const std::string& caption) {
  auto* b = new TcheckBox(page);
  b->setcaption(caption);
  b->setColour(dlgColour);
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

} // namespace r_pageControls
} // namespace korvane
