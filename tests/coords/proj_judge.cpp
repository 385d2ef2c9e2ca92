#include "tests/coords/proj_judge.h"

#include <cmath>
#include <cstdlib>

#include <proj.h>

namespace kvcoords {

namespace {
PJ_CONTEXT* context() {
  static PJ_CONTEXT* ctx = [] {
    setenv("PROJ_NETWORK", "OFF", 1);
    PJ_CONTEXT* c = proj_context_create();
    proj_context_set_enable_network(c, 0);
    return c;
  }();
  return ctx;
}
} // namespace

ProjOp::ProjOp(const std::string& definition, bool angularOut) : fangular(angularOut) {
  fop = proj_create(context(), definition.c_str());
}

ProjOp::~ProjOp() {
  if (fop) proj_destroy(fop);
}

bool ProjOp::fwd(double Long, double lat, double& x, double& y) const {
  if (!fop) return false;
  PJ_COORD c = proj_coord(proj_torad(Long), proj_torad(lat), 0, 0);
  PJ_COORD r = proj_trans(fop, PJ_FWD, c);
  if (!std::isfinite(r.xy.x) || r.xy.x == HUGE_VAL) return false;
  x = fangular ? proj_todeg(r.lp.lam) : r.xy.x;
  y = fangular ? proj_todeg(r.lp.phi) : r.xy.y;
  return true;
}

bool ProjOp::inv(double x, double y, double& Long, double& lat) const {
  if (!fop) return false;
  PJ_COORD c = fangular ? proj_coord(proj_torad(x), proj_torad(y), 0, 0) : proj_coord(x, y, 0, 0);
  PJ_COORD r = proj_trans(fop, PJ_INV, c);
  if (!std::isfinite(r.lp.lam) || r.lp.lam == HUGE_VAL) return false;
  Long = proj_todeg(r.lp.lam);
  lat = proj_todeg(r.lp.phi);
  return true;
}

} // namespace kvcoords
