// The projection manager TprojMan (lists, base codes) and the display link
// TLLlink (raw <-> display coordinates of points and boxes).
#include <algorithm>

#include "coords/r_LL.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_text.h"

namespace korvane {

TprojMan::TprojMan() : TzqObject("projMan") {
  setproc("create");
  ProcGuard g(*this);
  ll = std::make_unique<TlatLong>();
  log("Tprojman A");
  flist.clear();
  log("Tprojman A");
  epsg = std::make_unique<Tepsg2>();
  log("Tprojman A");
}

TprojMan::~TprojMan() = default;

TidStrings& TprojMan::doGetList(int32_t option) {
  flist.clear();
  if (option == 3) return flist;
  struct Tentry {
    const char* text;
    int32_t code;
    bool baseOnly; // left out of the customizable list
  };
  static const Tentry kEntries[] = {
      {"Raw latitude and longitude", 101, false},
      {"Undefined XY grid", 99, true},
      {"Universal Transverse Mercator", 1, false},
      {"UK National Grid", 0, true},
      {"Irish National Grid", 66, true},
      {"Irish Transverse Mercator", 67, true},
      {"Australian National Grid (1984)", 347, false},
      {"Australian National Grid (1994)", 447, false},
      {"French conic", 542, false},
      {"Netherlands RD New", 70, false},
      {"Mercator", 64, false},
      {"Web Psuedo-Mercator", 69, false},
      {"Transverse Mercator", 61, false},
      {"Lamberts conic", 62, false},
      {"Oblique Stereographic", 68, false},
      {"Orthographic", 65, false},
      {"Azimuth equal area", 3007, false},
  };
  for (const auto& e : kEntries) {
    if (option == 2 && e.baseOnly) continue;
    osText().addListID(flist, osText().wd("projection", e.text), e.code);
  }
  return flist;
}

int32_t TprojMan::basecode(int32_t code, int32_t& zone, bool& south) {
  zone = 0;
  south = false;
  if (code >= 1 && code <= 60) {
    zone = code;
    return 1;
  }
  if (code >= 201 && code <= 260) {
    zone = code - 200;
    south = true;
    return 1;
  }
  if (code >= 300 && code <= 399) {
    zone = std::clamp(code - 300, 47, 58);
    return 347;
  }
  if (code >= 400 && code <= 499) {
    zone = std::clamp(code - 400, 47, 58);
    return 447;
  }
  if (code >= 500 && code <= 599) {
    zone = std::clamp(code - 500, 42, 50);
    return 542;
  }
  return code;
}

int32_t TprojMan::getcode(int32_t base, int32_t zone, bool south) {
  if (base == 1) return std::clamp(zone, 1, 60) + (south ? 200 : 0);
  if (base == 347 || base == 447) return base + std::clamp(zone, 47, 58) - 47;
  if (base == 542) return 542 + std::clamp(zone, 42, 50) - 42;
  return base;
}

// ---------------------------------------------------------------------------
TLLlink::TLLlink() : fpp(std::make_unique<TProjParams>(false)) {}
TLLlink::~TLLlink() = default;

void TLLlink::checkIfSame() {
  if (fLL) fLL->setP(*fpp);
  if (fpp->projection == p_none)
    fisSame = true;
  else
    fisSame = fdisplayPP && fpp->getdef() == fdisplayPP->getdef();
}

void TLLlink::ToDisplay(double& x, double& y) {
  if (!fLL) return;
  if (onToDisplay) {
    fLL->getLL(x, y, pendingx, pendingy);
    onToDisplay(this);
    x = pendingx;
    y = pendingy;
    return;
  }
  if (fisSame || !fDisplayLL) return;
  double Long = 0, lat = 0;
  fLL->getLL(x, y, Long, lat);
  fDisplayLL->getXY(Long, lat, x, y);
}

void TLLlink::ToDisplay(TpolyXyValues& lists) {
  if (fisSame) return;
  for (auto& part : lists)
    for (auto& p : part) ToDisplay(p.x, p.y);
}

void TLLlink::ToRaw(double& x, double& y) {
  if (!fLL) return;
  if (onToDisplay) {
    const double Long = x, lat = y;
    fLL->getXY(Long, lat, x, y);
    return;
  }
  if (fisSame || !fDisplayLL) return;
  double Long = 0, lat = 0;
  fDisplayLL->getLL(x, y, Long, lat);
  fLL->getXY(Long, lat, x, y);
}

namespace {
template <class F> void convertBox(double& x1, double& y1, double& x2, double& y2, F convert) {
  double xs[4] = {x1, x2, x1, x2}, ys[4] = {y2, y2, y1, y1};
  for (int i = 0; i < 4; ++i) convert(xs[i], ys[i]);
  x1 = *std::min_element(xs, xs + 4);
  x2 = *std::max_element(xs, xs + 4);
  y1 = *std::min_element(ys, ys + 4);
  y2 = *std::max_element(ys, ys + 4);
}
} // namespace

void TLLlink::ToRawBounds(double& x1, double& y1, double& x2, double& y2) {
  convertBox(x1, y1, x2, y2, [this](double& x, double& y) { ToRaw(x, y); });
}

void TLLlink::ToDisplayBounds(double& x1, double& y1, double& x2, double& y2) {
  if (fisSame) return;
  convertBox(x1, y1, x2, y2, [this](double& x, double& y) { ToDisplay(x, y); });
}

} // namespace korvane
