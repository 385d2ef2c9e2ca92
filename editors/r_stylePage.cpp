#include "editors/r_stylePage.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>

#include "drawing/r_Data.h"
#include "styles/r_microStyle.h"

namespace korvane {

int32_t lengthCode(double units) {
  const double v = units * 100.0;
  if (std::isnan(v)) return 0;
  if (v >= double(INT32_MAX)) return INT32_MAX;
  if (v <= double(INT32_MIN)) return INT32_MIN;
  // The default rounding mode takes a half to the even neighbour.
  return int32_t(std::nearbyint(v));
}

TstylePage::TstylePage(Tcontrol* owner, int32_t offset) : TZQcontrol(owner), codeOffset(offset) {}

void TstylePage::setmli(TmicroLibraryItem* style) {
  ma = nullptr;
  g = nullptr;
  mli = style;
  bindingChanged();
  updatevalues();
}

void TstylePage::setMicroArray(TmicroArray* styles) {
  ma = nullptr;
  g = nullptr;
  mli = nullptr;
  if (styles != nullptr && styles->getcount() > 0) {
    ma = styles;
    mli = styles->getItem(0);
  }
  bindingChanged();
  updatevalues();
}

void TstylePage::setgob(Tgob* ob) {
  ma = nullptr;
  mli = nullptr;
  g = ob;
  bindingChanged();
  updatevalues();
}

void TstylePage::unbind() {
  ma = nullptr;
  mli = nullptr;
  g = nullptr;
  bindingChanged();
  updatevalues();
}

int32_t TstylePage::adjustCode(int32_t code) const {
  if (codeOffset == 0) return code;
  if (std::find(passCodes.begin(), passCodes.end(), code) != passCodes.end()) return code;
  return code + codeOffset;
}

int32_t TstylePage::getValue(int32_t code) const {
  const int32_t c = adjustCode(code);
  if (mli != nullptr) return mli->getvalue(c);
  if (g != nullptr && ms != nullptr) return ms->getvalue(*g, c);
  return 0;
}

bool TstylePage::isVarious(int32_t code) const {
  if (ma == nullptr || ma->getcount() < 2) return false;
  const int32_t c = adjustCode(code);
  if (ms != nullptr) return ms->isVarious(*ma, c);
  const int32_t first = ma->getItem(0)->getvalue(c);
  for (int32_t i = 1; i < ma->getcount(); ++i)
    if (ma->getItem(i)->getvalue(c) != first) return true;
  return false;
}

void TstylePage::writeCode(int32_t c, int32_t value) {
  if (ma != nullptr) {
    ma->setValue(c, value);
  } else if (mli != nullptr) {
    mli->setvalue(c, value);
  } else if (g != nullptr && ms != nullptr) {
    ms->setvalue(*g, c, value);
  }
}

int32_t TstylePage::boundType() const {
  if (mli != nullptr) return mli->obtype;
  if (g != nullptr) return g->obType();
  return 0;
}

} // namespace korvane
