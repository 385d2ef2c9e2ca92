// Tgpx, GpxBounds and TgpxWrite: GPX reading through the streaming XML
// tokenizer and GPX 1.0 writing.
#include "formats/r_gpx.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "coords/r_LL.h"
#include "formats/r_gpxWords.h"
#include "formats/r_readNotes.h"
#include "formats/r_xmlLite.h"
#include "formats/r_xml_internal.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

// No time or height: the value that leaves the element out.
constexpr double gpxNone = std::numeric_limits<double>::quiet_NaN();

// Adds a point to a part unless it equals the part's last point.
void gpxAddPoint(Txyvalues& part, double x, double y) {
  if (!part.empty() && part.back().x == x && part.back().y == y) return;
  part.push_back(xyrec{x, y});
}

} // namespace

Tgpx::Tgpx() = default;
Tgpx::~Tgpx() = default;

bool Tgpx::open(const std::string& filename) {
  setproc("open");
  ProcGuard guard(*this);
  xml = std::make_unique<TxmlLite>();
  obcnt = skipped = leftOut = flattened = 0;
  obType = 0;
  features.clear();
  warnings.clear();
  if (!xml->setname(filename)) {
    seterr(xml->err());
    xml.reset();
    return guard.fail();
  }
  return true;
}

// The "lat" and "lon" of the current tag as a point of the current part;
// false (counted) when either is missing or not a number.
bool Tgpx::readPoint(bool addToPart) {
  double lat = 0, lon = 0;
  if (!xml->getAttDouble("lat", lat) || !xml->getAttDouble("lon", lon) || !std::isfinite(lat) ||
      !std::isfinite(lon) || std::fabs(lat) > 90 || std::fabs(lon) > 360) {
    ++skipped;
    return false;
  }
  if (addToPart) {
    if (xy.empty()) xy.emplace_back();
    gpxAddPoint(xy.back(), lon, lat);
  }
  return true;
}

bool Tgpx::getnext() {
  if (!xml) return false;
  for (;;) {
    const int32_t r = nextItem();
    if (r >= 0) return r == 1;
  }
}

// One item: 1 read, 0 none left, -1 passed over (no usable point).
int32_t Tgpx::nextItem() {
  std::string s;
  // Up to the next item.
  int32_t kind = 0;
  bool selfClosing = false;
  while (xml->readNext(s)) {
    const int32_t t = xml->xmlType();
    if (t != xml_Start && t != xml_complete) continue;
    const std::string& n = xml->tag();
    if (n == "wpt")
      kind = o_point;
    else if (n == "rte" || n == "trk")
      kind = o_line;
    else
      continue;
    selfClosing = t == xml_complete;
    break;
  }
  if (!kind) return 0;
  const std::string item = xml->tag();
  obType = kind;
  obName.clear();
  obDesc.clear();
  obFeature.clear();
  xy.assign(1, Txyvalues());
  zAny = false;
  obZ = 0;
  if (item == "wpt") {
    if (!readPoint(true)) obType = 0;
    if (!selfClosing) readItemText("wpt", false);
  } else if (!selfClosing) {
    readItemText(item, item == "rte");
  }
  // empty parts (a segment without usable points) go
  erase_if(xy, [](const Txyvalues& p) { return p.empty(); });
  if (obType == 0 || xy.empty()) {
    // no position (counted as skipped), or a route or track without points
    if (obType == o_line) ++leftOut;
    return -1;
  }
  // one elevation for all the points is the object's height
  if (zAny && zLo == zHi)
    obZ = zLo;
  else if (zAny)
    ++flattened;
  if (obName.empty()) obName = obDesc;
  if (obName.empty()) obName = std::to_string(obcnt + 1);
  if (onItem) onItem(this);
  ++obcnt;
  return 1;
}

// Reads the children of an item up to its end tag: name, desc and sym of the
// item itself (not of its points), the points of a route or of each track
// segment. A route point's name names the route only when the route has none.
void Tgpx::readItemText(const std::string& end, bool route) {
  std::string s;
  const int32_t base = xml->currentLevel(); // the item's own level
  std::string pointName;
  while (xml->readNext(s)) {
    const int32_t t = xml->xmlType();
    if (t == xml_End) {
      if (xml->currentLevel() < base) break; // the item's end tag (or its parent's)
      continue;
    }
    if (t != xml_Start && t != xml_complete) continue;
    const std::string n = xml->tag();
    if (n == "rtept" || n == "trkpt") {
      readPoint(true);
      continue;
    }
    if (n == "trkseg") {
      if (!xy.back().empty()) xy.emplace_back();
      continue;
    }
    if (t != xml_Start) continue;
    if (n == "ele") {
      // the elevation of the item's point, or of a route or track point
      if (!xml->readNext(s)) break;
      double z = 0;
      if (xml->xmlType() == xml_Content && xmlParseNumber(s, z) && std::isfinite(z)) {
        zLo = zAny ? std::min(zLo, z) : z;
        zHi = zAny ? std::max(zHi, z) : z;
        zAny = true;
      } else if (xml->xmlType() == xml_End && xml->currentLevel() < base) {
        break;
      }
      continue;
    }
    // Texts of the item itself, or a route point's name.
    const int32_t depth = xml->currentLevel() - base;
    if (n != "name" && n != "desc" && n != "sym") continue;
    if (!xml->readNext(s)) break;
    if (xml->xmlType() != xml_Content) {
      if (xml->xmlType() == xml_End && xml->currentLevel() < base) break;
      continue;
    }
    if (depth == 1) {
      if (n == "name")
        obName = s;
      else if (n == "desc")
        obDesc = s;
      else if (n == "sym" && obType == o_point)
        obFeature = s;
    } else if (route && n == "name" && pointName.empty()) {
      pointName = s;
    }
  }
  (void)end;
  if (obName.empty()) obName = pointName;
}

void Tgpx::finishRead() {
  if (skipped)
    warnings.push_back(std::to_string(skipped) +
                       " points without a numeric longitude and latitude were skipped");
  addCountedNote(warnings, leftOut, " route or track without a point was left out",
                 " routes or tracks without a point were left out");
  addCountedNote(warnings, flattened, " route or track whose elevations vary was flattened",
                 " routes or tracks whose elevations vary were flattened");
  if (xml && xml->failed()) warnings.push_back("reading stopped: " + xml->err());
  if (!warnings.empty()) {
    std::string all;
    for (const std::string& w : warnings) all += (all.empty() ? "" : "; ") + w;
    log(fileName + ": " + all);
  }
}

bool Tgpx::read(TgobArray& g, const std::string& filename) {
  setproc("read");
  ProcGuard guard(*this);
  g.clear();
  g.addColumn("feature", "", ftString);
  g.addColumn("description", "", ftString);
  fileName = filename;
  if (!open(filename)) return guard.fail();
  while (getnext()) {
    const int32_t i = g.add(obType, xy);
    if (Tgob* ob = g.getItem(i)) {
      ob->fcaption = obName;
      ob->setcol(0, obFeature);
      ob->setcol(1, obDesc);
      ob->z = obZ;
    }
    if (std::find(features.begin(), features.end(), obFeature) == features.end())
      features.push_back(obFeature);
  }
  finishRead();
  g.updateBounds();
  xml.reset();
  return true;
}

bool GpxBounds(const std::string& filename, double& x1, double& y1, double& x2, double& y2) {
  x1 = y1 = x2 = y2 = 0;
  TgobArray g;
  Tgpx r;
  if (!r.read(g, filename)) return false;
  if (g.count() == 0) return true;
  g.updateBounds();
  x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2;
  return true;
}

// ---------------------------------------------------------------------------

TgpxWrite::TgpxWrite(const std::string& filename) : fname(filename) {
  head.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  head.push_back("<gpx");
  head.push_back(" version=\"1.0\"");
  head.push_back(" creator=\"Korvane Elvar - " + xmlEscape(xmlVendorSite) + "\"");
  head.push_back(" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
  head.push_back(" xmlns=\"http://www.topografix.com/GPX/1/0\"");
  head.push_back(" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 "
                 "http://www.topografix.com/GPX/1/0/gpx.xsd\">");
  head.push_back("<time>" + dtstr(xmlNowUtc()) + "</time>");
}

TgpxWrite::~TgpxWrite() = default;

std::string TgpxWrite::num(double v) const {
  return xmlNumber(v, decplace);
}

std::string TgpxWrite::dtstr(double dt) {
  return xmlDateTime(dt);
}

void TgpxWrite::grow(double lon, double lat) {
  minx = std::min(minx, lon), maxx = std::max(maxx, lon);
  miny = std::min(miny, lat), maxy = std::max(maxy, lat);
}

void TgpxWrite::writeWayPt(double lon, double lat, double z, const std::string& name, double time,
                           const std::string& feature, const std::string& desc,
                           const std::string& words) {
  grow(lon, lat);
  list.push_back("<wpt lat=\"" + num(lat) + "\" lon=\"" + num(lon) + "\">");
  if (std::isfinite(z)) list.push_back(" <ele>" + num(z) + "</ele>");
  if (std::isfinite(time)) list.push_back(" <time>" + dtstr(time) + "</time>");
  if (!name.empty()) list.push_back(" <name>" + xmlEscape(name) + "</name>");
  if (!words.empty()) list.push_back(" <cmt>" + xmlEscape(words) + "</cmt>");
  list.push_back(" <desc>" + xmlCdata(desc) + "</desc>");
  list.push_back(" <sym>" + xmlEscape(feature) + "</sym>");
  list.push_back(" <type>" + xmlCdata(feature) + "</type>");
  list.push_back("</wpt>");
  ++written;
}

void TgpxWrite::writeRoute(const Txyzvalues& xyz, const std::string& name,
                           const TStrings* wayPtNames, double time, const std::string& feature,
                           const std::string& desc, const std::string& words) {
  ++routecnt;
  list.push_back("<rte>");
  if (!name.empty()) list.push_back(" <name>" + xmlEscape(name) + "</name>");
  if (!words.empty()) list.push_back(" <cmt>" + xmlEscape(words) + "</cmt>");
  if (!desc.empty()) list.push_back(" <desc>" + xmlCdata(desc) + "</desc>");
  list.push_back(" <number>" + std::to_string(routecnt) + "</number>");
  for (size_t i = 0; i < xyz.size(); ++i) {
    const xyzrec& p = xyz[i];
    grow(p.x, p.y);
    list.push_back("<rtept lat=\"" + num(p.y) + "\" lon=\"" + num(p.x) + "\">");
    if (std::isfinite(p.z)) list.push_back(" <ele>" + num(p.z) + "</ele>");
    if (std::isfinite(time)) list.push_back(" <time>" + dtstr(time) + "</time>");
    const std::string& pn = (wayPtNames && i < wayPtNames->size()) ? (*wayPtNames)[i] : name;
    list.push_back(" <name>" + xmlEscape(pn) + "</name>");
    if (!feature.empty()) {
      list.push_back(" <sym>" + xmlEscape(feature) + "</sym>");
      list.push_back(" <type>" + xmlCdata(feature) + "</type>");
    }
    list.push_back("</rtept>");
  }
  list.push_back("</rte>");
  ++written;
}

void TgpxWrite::writeRoute(const Txyvalues& xy, const std::string& name, const TStrings* wayPtNames,
                           double time, const std::string& feature, const std::string& desc,
                           const std::string& words) {
  Txyzvalues xyz;
  xyz.reserve(xy.size());
  for (const xyrec& p : xy) xyz.push_back(xyzrec{p.x, p.y, gpxNone});
  writeRoute(xyz, name, wayPtNames, time, feature, desc, words);
}

void TgpxWrite::writeTrack(const TpolyXyValues& parts, const std::string& name,
                           const std::string& feature, const std::string& desc,
                           const std::string& words) {
  list.push_back("<trk>");
  if (!name.empty()) list.push_back(" <name>" + xmlEscape(name) + "</name>");
  if (!words.empty()) list.push_back(" <cmt>" + xmlEscape(words) + "</cmt>");
  if (!desc.empty()) list.push_back(" <desc>" + xmlCdata(desc) + "</desc>");
  for (const Txyvalues& part : parts) {
    if (part.empty()) continue;
    list.push_back(" <trkseg>");
    for (const xyrec& p : part) {
      grow(p.x, p.y);
      const std::string at = "  <trkpt lat=\"" + num(p.y) + "\" lon=\"" + num(p.x) + "\"";
      if (feature.empty()) {
        list.push_back(at + "/>");
        continue;
      }
      // as on a route, the feature rides on every point
      list.push_back(at + ">");
      list.push_back("   <sym>" + xmlEscape(feature) + "</sym>");
      list.push_back("   <type>" + xmlCdata(feature) + "</type>");
      list.push_back("  </trkpt>");
    }
    list.push_back(" </trkseg>");
  }
  list.push_back("</trk>");
  ++written;
}

void TgpxWrite::write(TgobArray& g, int32_t featurecol, int32_t descCol, int32_t zcol) {
  if (g.count() == 0) return;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || ob->xy[0].empty()) continue;
    const int32_t type = ob->obType();
    if (type != o_point && type != o_line && type != o_polyGon) continue;
    TpolyXyValues parts = ob->xy; // a copy: the drawing keeps its own coordinates
    erase_if(parts, [](const Txyvalues& p) { return p.empty(); });
    if (type == o_point) parts.resize(1);
    bool ok = true;
    for (Txyvalues& p : parts) ok = ok && (!LL || xmlToLongLat(*LL, p));
    if (!ok) {
      ++unconverted;
      continue;
    }
    // a height only where the column holds one
    double z = gpxNone;
    xmlParseNumber(gobValue(*ob, zcol), z);
    const std::string feature = gobValue(*ob, featurecol);
    const std::string desc = gobValue(*ob, descCol);
    const std::string w = words ? words->wordsOf(i) : std::string();
    if (type == o_point) {
      writeWayPt(parts[0][0].x, parts[0][0].y, z, ob->caption(), gpxNone, feature, desc, w);
    } else if (type == o_line && parts.size() == 1) {
      writeRoute(parts[0], ob->caption(), nullptr, gpxNone, feature, desc, w);
    } else {
      // a ring ends on its first point
      if (type == o_polyGon)
        for (Txyvalues& p : parts)
          if (p.front().x != p.back().x || p.front().y != p.back().y) p.push_back(p.front());
      writeTrack(parts, ob->caption(), feature, desc, w);
    }
  }
}

bool TgpxWrite::save() {
  setproc("save");
  ProcGuard guard(*this);
  if (fsaved) return true;
  fsaved = true;
  std::string text;
  for (const std::string& l : head) text += l + "\r\n";
  // Nothing written: no bounds, rather than a box turned inside out.
  if (minx <= maxx)
    text += "<bounds minlat=\"" + num(miny) + "\" minlon=\"" + num(minx) + "\" maxlat=\"" +
            num(maxy) + "\" maxlon=\"" + num(maxx) + "\"/>\r\n";
  for (const std::string& l : list) text += l + "\r\n";
  text += "</gpx>\r\n";
  std::string why;
  if (!platform::saveFileBytes(fname, text, why)) {
    seterr("cannot write " + fname + ": " + why);
    return guard.fail();
  }
  return true;
}

} // namespace korvane
