// writeVectorFile: a drawing written to any vector file type by its one
// writer (see r_vectorWrite.h).
#include "formats/r_vectorWrite.h"

#include <algorithm>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_csv.h"
#include "formats/r_dxf.h"
#include "formats/r_gpx.h"
#include "formats/r_kml.h"
#include "formats/r_mif.h"
#include "formats/r_osm.h"
#include "formats/r_shp.h"
#include "formats/r_shp_internal.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

// The converter set to the drawing's system: "EPSG" 3857 and 27700 are the
// built-in Web Mercator and GB National Grid.
void selectVW(TlatLong2& ll, int32_t projType, int32_t epsg) {
  if (projType == p_epsg) {
    if (epsg == 3857)
      ll.setProj(p_webmercator);
    else if (epsg == 27700)
      ll.setProj(p_UKgrid);
    else
      ll.setEpsg(epsg);
    return;
  }
  ll.setProj(projType);
  ll.setEpsg(0);
}

// One shapefile set of one object type (0: the first type met).
bool shapeSetVW(TgobArray& g, const TvectorWrite& c, int32_t obType, const std::string& name,
                std::string& cause) {
  TwriteSHP w;
  w.allowLowerCase = c.lowerCase;
  w.isUK = c.shpPrj && c.projType == 0;
  w.epsgCode = !c.shpPrj || c.projType == 0 ? 0 : std::max(0, choiceEpsg(c.projType, c.epsgcode));
  if (w.Write(g, obType, name, c.selectedOnly)) return true;
  cause = w.err();
  return false;
}

// Every object type of the drawing as a set of its own: polygons to the
// name, lines and points to the name when they are alone, else beside it
// as "-lines.shp" and "-points.shp".
bool shapeSetsVW(TgobArray& g, const TvectorWrite& c, const std::string& filename,
                 std::string& cause) {
  int32_t points = 0, lines = 0, polys = 0;
  for (const Tgob* ob : g.a) {
    if (!ob || (c.selectedOnly && ob->state != gob_select)) continue;
    points += ob->fobtype == o_point;
    lines += ob->fobtype == o_line;
    polys += ob->fobtype == o_polyGon;
  }
  const std::string stem = filename.size() > 4 ? filename.substr(0, filename.size() - 4) : filename;
  // an empty drawing is still saved: a set without records, with its fields
  if (points + lines + polys == 0) return shapeSetVW(g, c, 0, filename, cause);
  bool ok = true;
  if (polys > 0) ok = shapeSetVW(g, c, o_polyGon, filename, cause) && ok;
  if (ok && lines > 0)
    ok = shapeSetVW(g, c, o_line, polys > 0 ? stem + "-lines.shp" : filename, cause);
  if (ok && points > 0)
    ok = shapeSetVW(g, c, o_point, polys + lines > 0 ? stem + "-points.shp" : filename, cause);
  return ok;
}

// An object the converter cannot place in longitude/latitude (outside its
// system, or the datum shift not at hand) is not left out without a word:
// the file is not written.
std::string unplacedVW(int32_t n) {
  return std::to_string(n) + (n == 1 ? " object" : " objects") +
         " cannot be placed in longitude and latitude (outside the drawing's system, or its "
         "datum shift files are missing); nothing was written";
}

} // namespace

int32_t choiceEpsg(int32_t projType, int32_t chosen) {
  switch (projType) {
  case 0:
    return 27700;
  case 66:
    return 29902;
  case 67:
    return 2157;
  case 69:
    return 3857;
  case 70:
    return 28992;
  case 101:
    return 4326;
  case 500:
    return 2154;
  case p_epsg:
    return chosen;
  default:
    return 0;
  }
}

TvectorWrite vectorWriteOfEpsg(int32_t epsg) {
  TvectorWrite c;
  c.projType = epsg <= 0 || epsg == 27700 ? 0 : p_epsg;
  c.epsgcode = epsg > 0 ? epsg : 27700;
  return c;
}

bool writeVectorFile(TgobArray& g, const TvectorWrite& c, const std::string& target,
                     TlatLong2& conv, std::string& why) {
  why.clear();
  bool ok = false;
  std::string cause;
  const int32_t ftype = c.ftype ? c.ftype : shpTypeOfName(target);
  auto setConv = [&] { selectVW(conv, c.projType, c.epsgcode); };
  // A longitude/latitude writer's file: not written when any object could
  // not be placed.
  auto saveLonLat = [&](auto& w) {
    if (w.unconverted > 0) {
      cause = unplacedVW(w.unconverted);
      return false;
    }
    const bool saved = w.save();
    cause = w.err();
    return saved;
  };
  const bool selection = ftype == file_dra || ftype == file_shp || ftype == file_gpkg;
  if (c.selectedOnly && !selection) {
    why = osText().wd("utility", "could not write") + " " + target +
          ": only drawing files, shapefiles and GeoPackages take the selection alone";
    return false;
  }
  switch (ftype) {
  case file_dra: {
    TwriteDra w;
    ok = c.selectedOnly ? w.writeState(g, target, gob_select) : w.write(g, target);
    cause = w.err();
    break;
  }
  case file_shp:
    ok = c.obType ? shapeSetVW(g, c, c.obType, target, cause) : shapeSetsVW(g, c, target, cause);
    break;
  case file_mif: {
    setConv();
    TwriteMif w;
    ok = w.write(g, target, c.projType == 99 ? std::string() : conv.latLong().getMIF());
    cause = w.err();
    break;
  }
  case file_dxf: {
    TwriteDXF w;
    if (c.featCol != col_none) w.featurecol = c.featCol;
    ok = w.write(g, target);
    cause = w.err();
    break;
  }
  case file_kml: {
    setConv();
    TkmlWrite w(target);
    w.LL = &conv;
    w.decplace = 9; // degrees to well under a millimetre
    w.write(g, c.featCol, c.descCol, c.zCol);
    ok = saveLonLat(w);
    break;
  }
  case file_gpx: {
    setConv();
    TgpxWrite w(target);
    w.LL = &conv;
    w.decplace = 9;
    w.write(g, c.featCol, c.descCol, c.zCol);
    ok = saveLonLat(w);
    break;
  }
  case file_osm: {
    setConv();
    TosmWrite w(target);
    w.LL = &conv;
    w.write(g);
    ok = saveLonLat(w);
    break;
  }
  case file_gpkg: {
    TwriteGpkg w;
    const int32_t code = choiceEpsg(c.projType, c.epsgcode);
    // "undefined XY" tables carry the undefined system.
    w.epsgCode = code > 0 ? code : -1;
    ok = c.prefix.empty() ? w.write(&g, target, c.selectedOnly) : w.write(&g, c.prefix, target);
    cause = w.err();
    break;
  }
  case file_loc:
  case file_csv: {
    Tcsv w;
    w.degrees = c.projType == p_latlong || c.projType == p_latlong_wgs84 ||
                choiceEpsg(c.projType, c.epsgcode) == 4326;
    if (c.withWords) {
      // The writer looks the addresses up at the positions it writes: one
      // question, the cap, the requests off this thread.
      if (!csvThreeWords) {
        why = target + ": three-word addresses need the what3words service, which is not set up";
        return false;
      }
      w.projType = c.projType;
      w.epsgcode = c.epsgcode;
      w.ask = c.ask ? c.ask : [](const std::string&) { return false; };
    }
    ok = w.write(g, target);
    cause = w.err();
    break;
  }
  default:
    cause = "this type of file cannot be written here";
  }
  // a cause that names the file already is said as it is
  if (!ok)
    why = !cause.empty() && cause.find(target) != std::string::npos
              ? cause
              : osText().wd("utility", "could not write") + " " + target +
                    (cause.empty() ? std::string() : ": " + cause);
  else
    log("exported " + target);
  return ok;
}

} // namespace korvane
