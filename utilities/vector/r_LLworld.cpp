// The Latitude and Longitude section's routines without windows: the world
// maps (buildWorldMap: graticule, sea outline, projected countries, the
// Quarnel preparation of the countries), the choice of a converter's system
// (ownEpsgCode, selectSystem) and the change of coordinate system of a
// drawing with its writers (convertDrawing, writeConvertedDrawing).
#include <algorithm>
#include <cmath>
#include <string>

#include "coords/r_LL.h"
#include "coords/r_LatLong.h"
#include "coords/r_OStn15.h"
#include "drawing/r_Dra.h"
#include "drawing/r_Data.h"
#include "formats/r_vectorWrite.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_text.h"
#include "utilities/vector/r_LLpanel.h"

namespace korvane {

namespace {

constexpr double kLLworldRadius = 6378137; // the orthographic sphere, metres

bool finiteLLworld(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

// Appends a point unless it equals the last one.
void addUniqueLLworld(Txyvalues& l, double x, double y) {
  if (!l.empty() && l.back().x == x && l.back().y == y) return;
  l.push_back({x, y});
}

void addLineLLworld(TgobArray& grid, const Txyvalues& l) {
  if (!l.empty()) grid.add(o_line, l);
}

void projectLLworld(TlatLong& ll, Txyvalues& l) {
  for (xyrec& p : l) {
    double x = p.x, y = p.y;
    ll.getXY(p.x, p.y, x, y);
    if (finiteLLworld(x, y)) p = {x, y};
  }
}

// The graticule of the orthographic map: meridians run onto the horizon
// circle, parallels break where they pass behind the globe.
void orthoGridLLworld(TlatLong& ll, TgobArray& grid) {
  Tortho* o = ll.ortho.get();
  for (int32_t L = -180; L <= 180; L += 15) {
    Txyvalues l;
    for (int32_t b = -89; b <= 87; b += 2) l.push_back({double(L), double(b)});
    projectLLworld(ll, l);
    addLineLLworld(grid, l);
  }
  const double C = o ? o->reflongitude() : 0;
  for (int32_t B = -75; B <= 75; B += 15) {
    Txyvalues l;
    bool visible = false;
    for (int32_t n = 0; n <= 180; ++n) {
      double x = 0, y = 0;
      ll.getXY(C + 2 * n, B, x, y);
      const bool nowVisible = o && !o->hidden;
      if (nowVisible != visible) {
        addLineLLworld(grid, l);
        l.clear();
        visible = nowVisible;
      }
      if (visible && finiteLLworld(x, y)) addUniqueLLworld(l, x, y);
    }
    addLineLLworld(grid, l);
  }
}

void quarnelGridLLworld(Tquarnel& q, TgobArray& grid) {
  auto pieces = [&](const Txyvalues& l) {
    q.processLine(l);
    for (const Txyvalues& piece : q.results) addLineLLworld(grid, piece);
  };
  for (int32_t L = -180; L <= 180; L += 15) {
    Txyvalues l;
    for (int32_t k = 0; k <= 360; ++k) l.push_back({double(L), -90 + 0.5 * k});
    pieces(l);
  }
  for (int32_t B = -75; B <= 75; B += 15) {
    Txyvalues l;
    for (int32_t k = 0; k <= 360; ++k) l.push_back({-180.0 + k, double(B)});
    pieces(l);
  }
}

// Whether a longitude/latitude point lies inside one of the map's lobes.
bool inLobeLLworld(Tquarnel& q, TgobArray& sea, double Long, double lat) {
  if (!finiteLLworld(Long, lat)) return false;
  double x = Long, y = lat;
  q.getXY(Long, lat, x, y);
  return sea.hitPoly(x, y) >= 0;
}

// Moves a country whose label point lies outside every lobe by a whole
// turn, and cuts Antarctica open along 20 degrees east down to 89 south.
// A further part of a country of several parts (an island, or land across
// 180 degrees such as the east of Russia) whose middle lies outside every
// lobe, while a whole turn brings it into one, moves on its own.
void prepareQuarnelLLworld(Tquarnel& q, TgobArray& g, TgobArray& sea) {
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty()) continue;
    ob->updateBounds();
    g.getseed(*ob);
    double x = ob->seedx, y = ob->seedy;
    if (finiteLLworld(ob->seedx, ob->seedy)) q.getXY(ob->seedx, ob->seedy, x, y);
    if (sea.hitPoly(x, y) < 0) {
      const double turn = x < 0 ? 360 : -360;
      for (Txyvalues& part : ob->xy)
        for (xyrec& p : part) p.x += turn;
    }
    for (size_t k = 1; k < ob->xy.size(); ++k) {
      Txyvalues& part = ob->xy[k];
      if (part.empty()) continue;
      double x1 = part[0].x, x2 = x1, y1 = part[0].y, y2 = y1;
      for (const xyrec& p : part) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
      }
      const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
      if (inLobeLLworld(q, sea, cx, cy)) continue;
      const double turn = cx < 0 ? 360 : -360;
      if (!inLobeLLworld(q, sea, cx + turn, cy)) continue;
      for (xyrec& p : part) p.x += turn;
    }
    if (ob->caption() != "Antarctica") continue;
    Txyvalues& a = ob->xy[0];
    for (int64_t i2 = int64_t(a.size()) - 1; i2 >= 0; --i2) {
      const xyrec p = a[size_t(i2)];
      if (p.y < -89 || p.x < -179.5 || p.x > 179.5) {
        a.erase(a.begin() + i2);
        if (size_t(i2) >= a.size()) continue;
      }
      if (size_t(i2) + 1 >= a.size()) continue;
      const xyrec at = a[size_t(i2)], next = a[size_t(i2) + 1];
      if (!(at.x <= 19.99 && next.x > 19.99)) continue;
      const double b = at.y;
      if (!(b >= -89 && b <= 90)) continue;
      Txyvalues cut;
      cut.push_back({19.99, b});
      for (int32_t m = int32_t(std::ceil(b)) - 1; m >= -89; --m) cut.push_back({19.99, double(m)});
      cut.push_back({20, b});
      a.insert(a.begin() + i2 + 1, cut.begin(), cut.end());
    }
  }
}

} // namespace

void buildWorldMap(TlatLong& ll, int32_t code, TgobArray& g, TgobArray& sea, TgobArray& grid) {
  sea.clear();
  grid.clear();
  const bool merc = code == p_mercator || code == p_webmercator;
  const bool gall = code == p_gall || code == p_peters;
  // Meridians and parallels.
  if (code == p_orthographic) {
    orthoGridLLworld(ll, grid);
  } else if (code == p_quarnel && ll.quarnel) {
    quarnelGridLLworld(*ll.quarnel, grid);
  } else {
    for (int32_t L = -180; L <= 180; L += 15) {
      Txyvalues l;
      if (code == p_times) {
        for (int32_t b = -90; b <= 90; b += 2) l.push_back({double(L), double(b)});
      } else {
        const double top = merc ? 86 : 90;
        l = {{double(L), -top}, {double(L), top}};
      }
      if (code != p_latlong) projectLLworld(ll, l);
      addLineLLworld(grid, l);
    }
    for (int32_t B = -75; B <= 75; B += 15) {
      Txyvalues l{{-180, double(B)}, {180, double(B)}};
      if (code != p_latlong) projectLLworld(ll, l);
      addLineLLworld(grid, l);
    }
  }
  // The sea outline.
  TpolyXyValues rings;
  if (code == p_latlong || merc || gall) {
    const double top = merc ? 86 : 90;
    Txyvalues r{{-180, top}, {180, top}, {180, -top}, {-180, -top}, {-180, top}};
    if (code != p_latlong) projectLLworld(ll, r);
    rings.push_back(r);
  } else if (code == p_times) {
    Txyvalues r;
    for (int32_t b = -90; b <= 90; b += 2) r.push_back({-180, double(b)});
    for (int32_t b = 90; b >= -90; b -= 2) r.push_back({180, double(b)});
    r.push_back({-180, -90});
    projectLLworld(ll, r);
    rings.push_back(r);
  } else if (code == p_orthographic) {
    constexpr double kDeg = 3.14159265358979323846 / 180;
    Txyvalues r;
    for (int32_t n = 0; n <= 180; ++n)
      r.push_back(
          {kLLworldRadius * std::sin(2 * n * kDeg), kLLworldRadius * std::cos(2 * n * kDeg)});
    rings.push_back(r);
  } else if (code == p_quarnel && ll.quarnel) {
    ll.quarnel->QuarnelSea();
    rings = ll.quarnel->results;
  }
  for (const Txyvalues& r : rings)
    if (!r.empty()) sea.add(o_polyGon, r);
  sea.updateBounds();
  if (code == p_quarnel && ll.quarnel) prepareQuarnelLLworld(*ll.quarnel, g, sea);
  // The countries.
  if (merc || code == p_times || code == p_orthographic || gall || code == p_quarnel) {
    Tortho* o = code == p_orthographic ? ll.ortho.get() : nullptr;
    for (int32_t i = g.count() - 1; i >= 0; --i) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      bool anyVisible = false;
      for (Txyvalues& part : ob->xy)
        for (xyrec& p : part) {
          double lat = p.y;
          if (merc && lat < -86) lat = -86;
          double x = p.x, y = lat;
          ll.getXY(p.x, lat, x, y);
          if (finiteLLworld(x, y)) p = {x, y};
          if (o && !o->hidden) anyVisible = true;
        }
      if (o && !anyVisible) {
        g.delete_(i);
        continue;
      }
      ob->updateBounds();
    }
  }
  g.updateBounds();
}

int32_t ownEpsgCode(const TLLsystem& s) {
  switch (s.projType) {
  case p_UKgrid:
    return 27700;
  case p_irish:
    return 29902;
  case p_irishtm:
    return 2157;
  case p_webmercator:
    return 3857;
  case p_dutch:
    return 28992;
  case p_latlong_wgs84:
    return 4326;
  default:
    return s.epsgCode;
  }
}

void selectSystem(TlatLong2& ll, const TLLsystem& s) {
  if (s.projType == p_epsg) {
    if (s.epsgCode == 3857)
      ll.setProj(p_webmercator);
    else if (s.epsgCode == 27700)
      ll.setProj(p_UKgrid);
    else
      ll.setEpsg(s.epsgCode);
    return;
  }
  ll.setProj(s.projType);
  ll.setEpsg(0);
}

bool systemTakesLL(TlatLong2& ll, double Long, double lat) {
  if (!finiteLLworld(Long, lat)) return false;
  if (!getOstn().valid()) {
    switch (ll.projType()) {
    case p_UKgrid: {
      TacceptWithoutOstn accept(ll);
      return ll.validLL(Long, lat);
    }
    case p_irish:
    case p_irishtm:
      return Long > -11 && Long < -5 && lat > 51 && lat < 56;
    default:
      break;
    }
  }
  return ll.validLL(Long, lat);
}

bool systemTakesXY(TlatLong2& ll, double x, double y) {
  if (!finiteLLworld(x, y)) return false;
  if (!getOstn().valid()) {
    switch (ll.projType()) {
    case p_irish:
      return x > 0 && x < 500000 && y > 0 && y < 500000;
    case p_irishtm:
      return x > 400000 && x < 900000 && y > 500000 && y < 1000000;
    default:
      break;
    }
  }
  return ll.validXY(x, y);
}

namespace {

// The lon/lat to grid step of one point; false when it has no place in the
// system.
bool toGridLLworld(TlatLong2& ll, int32_t type, double Long, double lat, double& x, double& y) {
  if (!finiteLLworld(Long, lat) || Long < -180 || Long > 180 || lat < -90 || lat > 90) return false;
  if (type == p_latlong_wgs84) {
    x = Long;
    y = lat;
    return true;
  }
  if (!systemTakesLL(ll, Long, lat)) return false;
  double X = std::nan(""), Y = std::nan("");
  ll.getXY(Long, lat, X, Y);
  if (!systemTakesXY(ll, X, Y)) return false;
  x = X;
  y = Y;
  return true;
}

bool toLLLLworld(TlatLong2& ll, int32_t type, double x, double y, double& Long, double& lat) {
  if (!finiteLLworld(x, y)) return false;
  if (type == p_latlong_wgs84) {
    if (x < -180 || x > 180 || y < -90 || y > 90) return false;
    Long = x;
    lat = y;
    return true;
  }
  double lo = std::nan(""), la = std::nan("");
  bool ok = false;
  {
    TacceptWithoutOstn accept(ll);
    ok = ll.getLL(x, y, lo, la);
  }
  if (!ok || !finiteLLworld(lo, la) || lo < -180.000001 || lo > 180.000001 || la < -90 || la > 90)
    return false;
  Long = lo;
  lat = la;
  return true;
}

std::string objectNameLLworld(Tgob& ob, int32_t index) {
  std::string s = "object " + std::to_string(index + 1);
  if (!ob.caption().empty()) s += " (\"" + ob.caption() + "\")";
  return s;
}

} // namespace

bool convertDrawing(TgobArray& g, int32_t mode, const TLLsystem& first, const TLLsystem& second,
                    TlatLong2& conv, std::string& why) {
  why.clear();
  if (mode != 2 && mode != 3 && mode != 5) {
    why = "unknown conversion mode " + std::to_string(mode);
    return false;
  }
  selectSystem(conv, first);
  const int32_t firstType = conv.projType();
  std::unique_ptr<TlatLong2> T;
  const bool secondRaw = second.projType == p_latlong_wgs84;
  if (mode == 5 && !secondRaw) {
    T = std::make_unique<TlatLong2>();
    selectSystem(*T, second);
  }
  const bool firstRaw = firstType == p_latlong_wgs84;
  int32_t failed = 0;
  std::string firstFailed;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    bool ok = true;
    for (Txyvalues& part : ob->xy) {
      for (xyrec& p : part) {
        double x = p.x, y = p.y;
        bool one = true;
        if (mode == 2) {
          one = toGridLLworld(conv, firstType, p.x, p.y, x, y);
        } else if (mode == 3) {
          one = toLLLLworld(conv, firstType, p.x, p.y, x, y);
        } else {
          double lo = p.x, la = p.y;
          if (!firstRaw)
            one = toLLLLworld(conv, firstType, p.x, p.y, lo, la);
          else
            one = toLLLLworld(conv, p_latlong_wgs84, p.x, p.y, lo, la);
          x = lo;
          y = la;
          if (one && T) one = toGridLLworld(*T, T->projType(), lo, la, x, y);
        }
        if (!one) {
          ok = false;
          break;
        }
        p = {x, y};
      }
      if (!ok) break;
    }
    if (!ok) {
      if (failed++ == 0) firstFailed = objectNameLLworld(*ob, i);
      continue;
    }
    ob->updateBounds();
  }
  if (failed > 0) {
    why = std::to_string(failed) + (failed == 1 ? " object does" : " objects do") +
          " not convert into the target system, the first being " + firstFailed +
          "; nothing was written";
    return false;
  }
  g.updateBounds();
  const TLLsystem now = mode == 2 ? first : mode == 3 ? TLLsystem{p_latlong_wgs84, 4326} : second;
  g.projectionDef = projString(now.projType, ownEpsgCode(now));
  return true;
}

bool writeConvertedDrawing(TgobArray& g, const std::string& filename, std::string& why) {
  why.clear();
  const int32_t type = osFileTypes().getFileType(filename);
  if (type != file_dra && type != file_shp && type != file_kml && type != file_gpx) {
    why = osText().wd("utility", "could not write") + " " + filename + ": " +
          "this type of file cannot be written here";
    return false;
  }
  // the one vector writer, with the choices of every other save of a
  // drawing; the drawing is in WGS 84 longitude/latitude by now for every
  // type but the drawing file
  TvectorWrite c = vectorWriteOfEpsg(4326);
  c.ftype = type;
  return writeVectorFile(g, c, filename, getLL2(), why);
}

} // namespace korvane
