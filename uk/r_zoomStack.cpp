// TzoomStack: reading the ZoomStack layers through their spatial index,
// drawing them by scale band, and extracts (see r_zoomStack.h).
//
// Every statement is built from the fixed layer names and the names the file
// itself gives (its primary key, its geometry column and the index table
// named after both), each quoted; every number is bound.
#include "uk/r_zoomStack.h"

#include <algorithm>
#include <cmath>

#include "drawing/r_Data.h"
#include "formats/r_GeoPackage.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "graphics/r_Font.h"
#include "graphics/r_bitmapRaw.h"
#include "graphics/r_view.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "storage/r_sqlite.h"

namespace korvane {

const char* const zoomStackLayers[16] = {
    "land",         "foreshore",          "woodland",        "greenspace",     "contours",
    "surfacewater", "waterlines",         "roads_local",     "roads_regional", "roads_national",
    "urban_areas",  "district_buildings", "local_buildings", "names",          "ornament",
    "settlement"};

namespace {

constexpr int32_t zsRgb(int32_t r, int32_t g, int32_t b) {
  return r | (g << 8) | (b << 16);
}

const char* zsConstName(const std::string& name) {
  for (const char* n : zoomStackLayers)
    if (name == n) return n;
  return nullptr;
}

// "file:" URI of a path, opened read-only: SQLite never creates it.
std::string zsReadOnlyUri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string u = "file:";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      u += char(c);
    } else {
      u += '%';
      u += hex[c >> 4];
      u += hex[c & 15];
    }
  }
  return u + "?mode=ro";
}

int32_t zsPx(double v, int32_t least) {
  const double r = std::round(v);
  return !(r >= least) ? least : r > 1e6 ? 1000000 : int32_t(r);
}

int32_t zsColumn(TgobArray& g, const std::string& name) {
  Tcolumns& c = g.columns();
  for (int32_t i = 0; i < c.count(); i++)
    if (c.getName(i) == name) return i;
  return g.addColumn(name, "", ftString);
}

} // namespace

bool isZoomStackLayer(const std::string& name) {
  return zsConstName(name) != nullptr;
}

struct TzoomStack::Tcols {
  bool ok = false;
  int32_t obType = 0; // of gpkg_geometry_columns; 0 when the blob says
  std::string key, geom, rtree, type, cap1, cap2;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

TzoomStack::TzoomStack(const std::string& filename) : TzqObject("zoomStack") {
  g1 = std::make_unique<TgobArray>();
  g2 = std::make_unique<TgobArray>();
  g3 = std::make_unique<TgobArray>();
  zsColumn(*g1, "feature");
  zsColumn(*g2, "feature");
  zsColumn(*g2, "name");
  zsColumn(*g3, "feature");
  db = std::make_unique<TliteDB>();
  db1 = std::make_unique<TliteDB>();
  temp = std::make_unique<Tbm24>();
  landcolour = zsRgb(230, 255, 230);
  waterColour = zsRgb(220, 230, 255);
  foreshoreColour = zsRgb(250, 255, 190);
  waterLineColour = zsRgb(120, 170, 230);
  fvalid = openGpkg(*db, filename, true) && openGpkg(*db1, filename, false);
  extrasFile = osFiles().ExtractFilePath(filename) + "ZoomstackExtras.gpkg";
  fextrasPresent = osFiles().FileExists(extrasFile);
}

TzoomStack::~TzoomStack() = default;

bool TzoomStack::openGpkg(TliteDB& d, const std::string& filename, bool logMissing) {
  d.suppressErrorMessages = true;
  if (filename.empty() || !osFiles().FileExists(filename)) {
    if (logMissing) log("ZoomStack: no file " + filename);
    return false;
  }
  d.setfile(zsReadOnlyUri(filename));
  if (!d.valid()) {
    if (logMissing) log("ZoomStack: cannot open " + filename);
    return false;
  }
  if (!d.tableExists("gpkg_contents") || !d.tableExists("gpkg_geometry_columns")) {
    if (logMissing) log("ZoomStack: not a GeoPackage (no gpkg_contents): " + filename);
    d.setfile("");
    return false;
  }
  return true;
}

bool TzoomStack::openExtras() {
  if (db2 && db3) return db2->valid() && db3->valid();
  db2 = std::make_unique<TliteDB>();
  db3 = std::make_unique<TliteDB>();
  return openGpkg(*db2, extrasFile, true) && openGpkg(*db3, extrasFile, false);
}

bool TzoomStack::layerInfo(TliteDB& d, const std::string& layer, Tcols& c) {
  c = Tcols{};
  if (!d.valid()) return false;
  sqlite3_stmt* st = d.start("SELECT \"min_x\", \"min_y\", \"max_x\", \"max_y\" FROM "
                             "\"gpkg_contents\" WHERE \"table_name\" = ?",
                             {TsqlParam::Text(layer)});
  bool found = st && d.getnext(st);
  if (found) {
    c.x1 = d.getdouble(st, 0), c.y1 = d.getdouble(st, 1);
    c.x2 = d.getdouble(st, 2), c.y2 = d.getdouble(st, 3);
  }
  d.finish(st);
  if (!found) return false;
  st = d.start("SELECT \"column_name\", \"geometry_type_name\" FROM \"gpkg_geometry_columns\" "
               "WHERE \"table_name\" = ?",
               {TsqlParam::Text(layer)});
  found = st && d.getnext(st);
  if (found) {
    c.geom = d.getstr(st, 0);
    std::string t = d.getstr(st, 1);
    for (char& ch : t) ch = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    c.obType = geomType(t);
  }
  d.finish(st);
  if (!found || c.geom.empty()) return false;
  c.key = d.getPrimaryCol(layer);
  if (c.key.empty()) return false;
  c.rtree = "rtree_" + layer + "_" + c.geom;
  if (!d.tableExists(c.rtree)) return false;
  const TnameCodes& names = d.columnNames(layer);
  for (const TnameCode& n : names)
    if (n.s == "type") c.type = n.s;
  if (names.size() > 3) c.cap1 = names[3].s;
  if (names.size() > 4) c.cap2 = names[4].s;
  c.ok = true;
  return true;
}

bool TzoomStack::extent(double& x1, double& y1, double& x2, double& y2) {
  if (!fvalid) return false;
  bool any = false;
  for (const char* name : zoomStackLayers) {
    Tcols c;
    if (!layerInfo(*db, name, c)) continue;
    // An extent left NULL in the contents table says nothing.
    sqlite3_stmt* st = db->start("SELECT 1 FROM \"gpkg_contents\" WHERE \"table_name\" = ? AND "
                                 "\"min_x\" IS NOT NULL AND \"min_y\" IS NOT NULL AND "
                                 "\"max_x\" IS NOT NULL AND \"max_y\" IS NOT NULL",
                                 {TsqlParam::Text(name)});
    const bool stated = st && db->getnext(st);
    db->finish(st);
    if (!stated || !(c.x1 <= c.x2 && c.y1 <= c.y2)) continue;
    if (!any) {
      x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
      any = true;
    } else {
      x1 = std::min(x1, c.x1), y1 = std::min(y1, c.y1);
      x2 = std::max(x2, c.x2), y2 = std::max(y2, c.y2);
    }
  }
  return any;
}

bool TzoomStack::doWantText(double scale, const std::string& feature) const {
  if (!wantText) return false;
  if (feature == "Country" || feature == "Capital" || feature == "City") return true;
  if (feature == "Town") return scale <= 25000;
  if (scale < 25000) {
    if (feature == "Landform" || feature == "Woodland" || feature == "Water") return scale <= 10000;
    return true;
  }
  return false;
}

bool TzoomStack::doWantRoad(double scale, const std::string& feature) const {
  if (feature == "Restricted" && scale > 25000) return false;
  if ((feature == "Minor" || feature == "Local") && scale > 50000) return false;
  return true;
}

void TzoomStack::readLayer(bool extras, const std::string& layer, TgobArray& g, double x1,
                           double y1, double x2, double y2, bool forDraw, double scale) {
  const char* name = zsConstName(layer);
  if (!name) return;
  TliteDB& d = extras ? *db2 : *db;
  if (!d.valid()) return;
  Tcols c;
  if (!layerInfo(d, name, c)) return;
  if (!(c.x1 <= x2 && x1 <= c.x2 && c.y1 <= y2 && y1 <= c.y2)) return;
  const std::string ln = name;
  const std::string prefix = ln == "surfacewater" || ln == "waterlines" ? "w"
                             : ln == "contours"                         ? "z"
                                                                        : "";
  const std::string def = ln == "foreshore"    ? "sand"
                          : ln == "woodland"   ? "wood"
                          : ln == "ornament"   ? "rocks"
                          : ln == "settlement" ? "settlement"
                                               : "";
  const bool isRoad = ln.rfind("roads_", 0) == 0;
  const bool isNames = ln == "names";
  const auto col = [](const std::string& n) {
    return n.empty() ? std::string("NULL") : "t." + TsqlBase::qn(n);
  };
  const std::string sql =
      "SELECT r.\"id\", r.\"minx\", r.\"maxx\", r.\"miny\", r.\"maxy\", t." + TsqlBase::qn(c.geom) +
      ", " + col(c.type) + ", " + col(c.cap1) + ", " + col(c.cap2) + " FROM " +
      TsqlBase::qn(c.rtree) + " AS r JOIN " + TsqlBase::qn(ln) + " AS t ON t." +
      TsqlBase::qn(c.key) +
      " = r.\"id\" WHERE r.\"minx\" < ? AND r.\"miny\" < ? AND r.\"maxx\" > ? AND r.\"maxy\" > ?";
  sqlite3_stmt* st = d.start(
      sql, {TsqlParam::Real(x2), TsqlParam::Real(y2), TsqlParam::Real(x1), TsqlParam::Real(y1)});
  statements++;
  if (!st) return;
  const int32_t fcol = zsColumn(g, "feature");
  const int32_t ncol = isRoad ? zsColumn(g, "name") : -1;
  TpolyXyValues parts;
  TpolyPolyXYvalues members;
  while (d.getnext(st)) {
    const uint8_t* p = nullptr;
    int32_t n = 0;
    if (!d.getBlob(st, 5, p, n) || !p || n <= 0) continue;
    const std::string type = c.type.empty() ? def : d.getstr(st, 6);
    const std::string feature = prefix + type;
    if (forDraw) {
      if (isRoad && !doWantRoad(scale, type)) continue;
      if (prefix == "z" && scale > 50000 && feature != "zIndex") continue;
    }
    int32_t t = c.obType != 0 ? c.obType : getGPKGobType(p, size_t(n));
    int32_t single = t;
    if (t == o_multipoint) single = o_point;
    if (t == o_multiline) single = o_line;
    if (t == o_multipolygon) single = o_polyGon;
    if (single != o_point && single != o_line && single != o_polyGon) continue;
    members.clear();
    if (single != t) {
      if (!decodeMultiGeom(t, members, p, size_t(n))) continue;
    } else {
      parts.clear();
      if (!decodeGeom(t, parts, p, size_t(n)) || parts.empty()) continue;
      members.push_back(std::move(parts));
      parts = {};
    }
    std::string caption;
    if (isNames || isRoad) {
      caption = d.getstr(st, 7);
      if (caption.empty() && isRoad) caption = d.getstr(st, 8);
    }
    const int32_t obType = single == o_point && isNames ? int32_t(o_text) : single;
    for (TpolyXyValues& m : members) {
      if (m.empty()) continue;
      const int32_t slot = g.add();
      Tgob* ob = g.getItem(slot);
      if (!ob) continue;
      ob->setType(obType);
      ob->xy = std::move(m);
      ob->updateBounds(false);
      ob->fid = ln;
      ob->setcol(fcol, feature);
      if (isRoad)
        ob->setcol(ncol, caption);
      else if (isNames)
        ob->fcaption = caption;
    }
  }
  d.finish(st);
}

void TzoomStack::loadLayers(TgobArray& a1, TgobArray& a2, TgobArray& a3, double x1, double y1,
                            double x2, double y2, bool forDraw, double scale, bool withExtras) {
  const auto rd = [&](const char* layer, TgobArray& g) {
    readLayer(false, layer, g, x1, y1, x2, y2, forDraw, scale);
  };
  if (justWater) {
    for (const char* l : {"land", "foreshore", "surfacewater", "waterlines"}) rd(l, a1);
    return;
  }
  for (const char* l : {"land", "foreshore", "woodland", "greenspace"}) rd(l, a1);
  if (withExtras && db2 && db2->valid()) {
    if (scale <= 25000 && wantRocks)
      readLayer(true, "ornament", a1, x1, y1, x2, y2, forDraw, scale);
    if (scale <= 50000) readLayer(true, "settlement", a1, x1, y1, x2, y2, forDraw, scale);
  }
  if (wantContours) rd("contours", a1);
  rd("surfacewater", a1);
  rd("waterlines", a1);
  for (const char* l : {"roads_local", "roads_regional", "roads_national"}) rd(l, a2);
  rd(scale > 250000 ? "urban_areas" : scale > 50000 ? "district_buildings" : "local_buildings", a3);
  rd("names", a3);
}

void TzoomStack::Draw(Tview& view) {
  setproc("Draw");
  ProcGuard guard(*this);
  Tcanvas* cv = view.canvas;
  if (!cv || !cv->Handle() || view.mp() <= 0) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  view.bounds(x1, y1, x2, y2);
  const double scale = view.scale();
  if (!boxLoaded || x1 != lastx1 || y1 != lasty1 || x2 != lastx2 || y2 != lasty2) {
    const bool extras = fextrasPresent && wantExtras && openExtras();
    g1->clearObjects();
    g2->clearObjects();
    g3->clearObjects();
    if (fvalid) loadLayers(*g1, *g2, *g3, x1, y1, x2, y2, true, scale, extras);
    lastx1 = x1, lasty1 = y1, lastx2 = x2, lasty2 = y2;
    boxLoaded = true;
  }
  Tdc* dc = cv->Handle();
  const int32_t saved = dc->SaveDC();
  const TRect box = view.box;
  cv->Brush.Style = bsSolid;
  cv->Brush.Color = TColor(justWater ? waterColour : zsRgb(210, 240, 255));
  cv->FillRect(box);
  dc->IntersectClipRect(box.left, box.top, box.right, box.bottom);

  const double ppmm = view.ppmm() * (view.magnify > 0 ? view.magnify : 1);
  const double mp = view.mp();
  Tpoints pts;
  TiList counts;
  const auto feat = [](Tgob& ob) { return ob.getcol(0); };
  // g1: land, water, contours and extras in load order.
  bool contoursStarted = false, contoursDone = false;
  Tbm24* bm = view.bm24();
  const auto fadeContours = [&] {
    if (!bm || temp->width() != bm->width() || temp->height() != bm->height()) return;
    const int32_t top = std::max(box.top, 0), bottom = std::min(box.bottom, bm->height());
    const int32_t left = std::max(box.left, 0), right = std::min(box.right, bm->width());
    for (int32_t r = top; r < bottom; r++) {
      uint8_t* v = bm->rowPt(r) + 3 * left;
      const uint8_t* c = temp->rowPt(r) + 3 * left;
      for (int32_t i = 0; i < 3 * (right - left); i++)
        v[i] = uint8_t(int32_t(std::lround(v[i] + 0.7 * (int32_t(c[i]) - int32_t(v[i])))) & 255);
    }
  };
  for (int32_t i = 0; i < g1->count(); i++) {
    Tgob* ob = g1->getItem(i);
    if (!ob) continue;
    const std::string f = feat(*ob);
    const bool contour = !f.empty() && f[0] == 'z';
    if (contoursStarted && !contoursDone && !contour) {
      // The fade covers the contours only: water drawn after them stays full.
      fadeContours();
      contoursDone = true;
    }
    if (ob->obType() == o_line) {
      if (!view.screenXY(ob->xy, pts, counts)) continue;
      if (contour) {
        if (!contoursStarted && bm) {
          temp->setsize(bm->width(), bm->height());
          for (int32_t r = 0; r < bm->height(); r++)
            std::copy(bm->rowPt(r), bm->rowPt(r) + 3 * bm->width(), temp->rowPt(r));
        }
        contoursStarted = true;
        cv->Pen.Color = TColor(zsRgb(200, 0, 0));
        cv->Pen.Width = f == "zIndex" && scale <= 50000 ? zsPx(0.3 * ppmm, 2) : zsPx(0.1 * ppmm, 1);
      } else {
        cv->Pen.Color = TColor(justWater ? waterColour : waterLineColour);
        cv->Pen.Width = zsPx(0.3 * ppmm, 1);
      }
      cv->Pen.Style = psSolid;
      osCanvas().polyline(*cv, pts, counts);
      continue;
    }
    if (ob->obType() != o_polyGon) continue;
    if (!view.screenXY(ob->xy, pts, counts)) continue;
    int32_t fill = zsRgb(200, 255, 200), opacity = 100;
    int32_t outline = -1, width = 1;
    if (f.empty() || f == "land")
      fill = landcolour;
    else if (f == "rocks")
      fill = zsRgb(128, 128, 128);
    else if (f == "settlement") {
      fill = zsRgb(250, 220, 160);
      outline = zsRgb(255, 160, 100);
      width = zsPx(0.2 * ppmm, 1);
    } else if (f == "sand")
      fill = foreshoreColour;
    else if (f == "Regional" || f == "Local")
      fill = zsRgb(180, 220, 190);
    else if (f == "wRegional" || f == "wLocal")
      fill = justWater ? waterColour : zsRgb(220, 230, 255);
    else {
      opacity = 40;
      outline = zsRgb(100, 180, 100);
      width = zsPx(0.1 / mp, 1);
    }
    cv->Brush.Style = bsSolid;
    cv->Brush.Color = TColor(fill);
    cv->Pen.Style = outline < 0 ? psClear : psSolid;
    cv->Pen.Color = TColor(outline < 0 ? fill : outline);
    cv->Pen.Width = width;
    osCanvas().polygon(*cv, pts, counts, opacity);
  }
  if (contoursStarted && !contoursDone) fadeContours();

  // Roads: casing, then infill.
  for (int32_t pass = 0; pass < 2; pass++) {
    for (int32_t i = 0; i < g2->count(); i++) {
      Tgob* ob = g2->getItem(i);
      if (!ob || ob->obType() != o_line) continue;
      if (!view.screenXY(ob->xy, pts, counts)) continue;
      const std::string f = feat(*ob);
      int32_t casing = 0, infill = zsRgb(180, 140, 40);
      double metres = 10;
      if (f == "Restricted") {
        casing = zsRgb(128, 128, 128), infill = zsRgb(220, 220, 220), metres = 5;
      } else if (f == "Local" || f == "Minor") {
        casing = 0, infill = zsRgb(255, 255, 255), metres = 7;
      }
      const int32_t w = zsPx(metres / mp, 1);
      cv->Pen.Style = psSolid;
      if (pass == 0) {
        cv->Pen.Color = TColor(casing);
        cv->Pen.Width = w + zsPx(0.1 * ppmm, 2) + zsPx(0.1 * ppmm, 1);
      } else {
        cv->Pen.Color = TColor(infill);
        cv->Pen.Width = w;
      }
      osCanvas().polyline(*cv, pts, counts);
    }
  }

  // Buildings and names.
  cv->Pen.Color = TColor(0);
  cv->Pen.Style = psSolid;
  cv->Pen.Width = zsPx(0.2 * ppmm, 1);
  const uint32_t align = dc->SetTextAlign(TA_CENTER);
  for (int32_t i = 0; i < g3->count(); i++) {
    Tgob* ob = g3->getItem(i);
    if (!ob) continue;
    if (ob->obType() == o_polyGon) {
      if (!view.screenXY(ob->xy, pts, counts)) continue;
      cv->Brush.Style = bsSolid;
      cv->Brush.Color = TColor(zsRgb(192, 192, 192));
      osCanvas().polygon(*cv, pts, counts, 100);
    } else if (ob->obType() == o_text) {
      if (!wantText || !doWantText(scale, feat(*ob))) continue;
      int32_t px = 0, py = 0;
      if (!view.screenXY(ob->xy, px, py)) continue;
      cv->Brush.Style = bsClear;
      cv->Font.Color = TColor(0);
      if (TfontMan* fm = fontman.get())
        fm->VCentredText(*cv, px, py, ob->caption(), zsRgb(255, 255, 255));
    }
  }
  dc->SetTextAlign(align);
  dc->RestoreDC(saved);
}

bool TzoomStack::MakeExtract(Tview* view, TgobArray& g, const std::string& theme, double x1,
                             double y1, double x2, double y2) {
  setproc("MakeExtract");
  ProcGuard guard(*this);
  g.clearObjects();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (!theme.empty()) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= theme.size()) {
      size_t comma = theme.find(',', start);
      if (comma == std::string::npos) comma = theme.size();
      std::string n = theme.substr(start, comma - start);
      while (!n.empty() && n.front() == ' ') n.erase(n.begin());
      while (!n.empty() && n.back() == ' ') n.pop_back();
      if (!isZoomStackLayer(n)) {
        seterr("not a ZoomStack layer: \"" + n + "\"");
        return guard.fail();
      }
      names.push_back(n);
      start = comma + 1;
    }
    if (!fvalid) return true;
    bool extras = false;
    for (const std::string& n : names)
      if (n == "ornament" || n == "settlement") extras = true;
    if (extras && fextrasPresent) openExtras();
    for (const std::string& n : names) {
      const bool ex = n == "ornament" || n == "settlement";
      if (ex && !(db2 && db2->valid())) continue;
      readLayer(ex, n, g, x1, y1, x2, y2, false, 0);
    }
    return true;
  }
  if (!fvalid) return true;
  const double scale = view ? view->scale() : 0;
  bool extras = false;
  if (view) extras = fextrasPresent && wantExtras && openExtras();
  TgobArray* one = &g;
  loadLayers(*one, *one, *one, x1, y1, x2, y2, false, view ? scale : 0, extras);
  return true;
}

} // namespace korvane
