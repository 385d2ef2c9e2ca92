// The XML formats' links into the program (see r_bindXml.h).
#include "app/r_bindXml.h"

#include <memory>
#include <string>

#include "app/r_mapPage.h"
#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "formats/r_csv.h"
#include "formats/r_googleOverlay.h"
#include "formats/r_gpx.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "project/r_project.h"

namespace korvane {

namespace {

// A converter on the open project's coordinate system (the British National
// Grid without a project), remade when that system changes.
TlatLong2& bindXmlProjectConverter() {
  static std::unique_ptr<TlatLong2> ll;
  static int32_t type = -1, code = -1;
  int32_t t = p_UKgrid, c = 27700;
  if (project) {
    t = project->projType;
    c = project->layers ? project->layers->epsgCode : 0;
  }
  if (!ll || t != type || (t == p_epsg && c != code)) {
    ll = std::make_unique<TlatLong2>();
    if (t == p_epsg && c > 0)
      ll->setEpsg(c);
    else
      ll->setProj(t);
    type = t, code = c;
  }
  return *ll;
}

} // namespace

void bindXmlHooks() {
  readGpx = [](TgobArray& g, const std::string& filename) {
    Tgpx r;
    return r.read(g, filename);
  };
  // A CSV layer: the point and text import with the columns it finds in the
  // first line, as the export writes them.
  readCsv = [](TgobArray& g, const std::string& filename) {
    TGobCsv csv(&g);
    if (!csv.setFilename(filename) || !csv.doImport()) {
      log("CSV layer not read: " + csv.err());
      return false;
    }
    if (!csv.report.empty()) log("CSV layer " + filename + ": " + csv.report);
    return true;
  };
  // Every point of g from WGS84 longitude/latitude into the project's grid.
  convertFromLatLong = [](TgobArray& g) {
    TlatLong2& ll = bindXmlProjectConverter();
    if (ll.projType() == p_latlong_wgs84) return;
    for (int32_t i = 0; i < g.count(); i++) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      for (Txyvalues& part : ob->xy)
        for (xyrec& p : part) {
          double x = p.x, y = p.y;
          ll.getXY(p.x, p.y, x, y);
          p.x = x, p.y = y;
        }
      ob->updateBounds();
    }
    g.updateBounds();
  };
}

void bindXmlPage(TmapPage2& page) {
  page.exports.googleEarth = [&page](const std::string& image, const std::string& title, double x1,
                                     double y1, double x2, double y2) {
    TgoogleOverlay o;
    o.source = image;
    if (project) {
      o.projType = project->projType;
      o.epsgcode = project->layers ? project->layers->epsgCode : 0;
    }
    if (o.launch(title, x1, y1, x2, y2)) return true;
    page.seterr(o.err());
    return false;
  };
}

std::string bindXmlGoogleMissing() {
  if (isGooglePresent()) return {};
  return "No program that shows KMZ files (Google Earth) is set up on this desktop";
}

} // namespace korvane
