// TprojectionBase: construction, coordinate text and longitude/latitude
// conversion of drawings.
#include "coords/r_projectionBase.h"

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_units.h"

namespace korvane {

std::unique_ptr<TprojectionBase> projection;
std::function<std::unique_ptr<TbaseMapRenderer>()> makeBaseMapRenderer;

TprojectionBase& getProjection() {
  if (!projection) projection = std::make_unique<TprojectionBase>();
  return *projection;
}

TprojectionBase::TprojectionBase() : TzqObject("") {
  seterr("a");
  fLL = std::make_unique<TlatLong2>();
  fEpsg = &fLL->getEpsg();
  seterr("b");
  if (osCanvas().isUK())
    fukenabled = true;
  else
    fukenabled = settings().readString("settings", "is uk", "no") == "yes";
  seterr("c");
  renderer();
  seterr("d");
  ferr.clear();
}

TprojectionBase::~TprojectionBase() = default;

TbaseMapRenderer* TprojectionBase::renderer() {
  if (!ukRender && makeBaseMapRenderer) ukRender = makeBaseMapRenderer();
  return ukRender.get();
}

TukData* TprojectionBase::ukdata() {
  TbaseMapRenderer* r = renderer();
  return r ? r->ukdata() : nullptr;
}

std::string TprojectionBase::coordStr(int32_t projType, double x, double y, double scale) {
  if (!units) units = std::make_unique<Tunits>();
  std::string s;
  if (projType == p_latlong)
    s = units->CoordStr(x, y, scale, u_degrees, true, 3);
  else
    s = units->CoordStr(x, y, scale, u_metric_m, true);
  coordLength = int32_t(s.size());
  if (projType == p_UKgrid) s += "  " + units->CoordStr(x, y, scale, u_os6, true);
  return s;
}

void TprojectionBase::convertFromLatLong(TgobArray& g) {
  if (fLL->projType() == p_latlong_wgs84 || g.count() == 0) return;
  for (int32_t i = 0; i < g.count(); i++) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    for (Txyvalues& part : ob->xy)
      for (xyrec& p : part) {
        double gx = 0, gy = 0;
        fLL->getXY(p.x, p.y, gx, gy);
        p.x = gx;
        p.y = gy;
      }
    for (TpolyXyValues& poly : ob->polyxy)
      for (Txyvalues& part : poly)
        for (xyrec& p : part) {
          double gx = 0, gy = 0;
          fLL->getXY(p.x, p.y, gx, gy);
          p.x = gx;
          p.y = gy;
        }
    ob->updateBounds();
  }
  g.updateBounds();
}

std::string TprojectionBase::projectionString(int32_t projType, int32_t epsgCode) const {
  return projString(projType, epsgCode);
}

} // namespace korvane
