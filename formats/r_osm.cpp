// Tosm and TosmWrite: OpenStreetMap XML reading through the streaming XML
// tokenizer (one pass, references resolved at the end through hash maps) and
// OSM 0.6 writing.
#include "formats/r_osm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "formats/r_readNotes.h"
#include "formats/r_xmlLite.h"
#include "formats/r_xml_internal.h"
#include "foundation/r_messages.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

using OsmTags = std::vector<std::pair<std::string, std::string>>;

struct OsmNode {
  double lon = 0, lat = 0;
  bool placed = false; // has a numeric position
  std::string caption;
  OsmTags tags;
};
struct OsmWay {
  std::vector<int64_t> refs;
  std::string caption;
  OsmTags tags;
};
struct OsmRelation {
  std::vector<int64_t> outer, inner; // member way ids
  std::string caption;
  OsmTags tags;
};

bool osmId(const std::string& text, int64_t& id) {
  const char* b = text.data();
  const char* e = b + text.size();
  auto r = std::from_chars(b, e, id);
  return !text.empty() && r.ec == std::errc() && r.ptr == e;
}

// Keys that never become columns.
bool osmDroppedKey(const std::string& k) {
  return k == "name" || k == "created_by" || k == "type" || k == "source" ||
         k.find("name:") != std::string::npos;
}

// Even-odd test of a point against a ring.
bool osmInside(const Txyvalues& ring, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const xyrec& a = ring[i];
    const xyrec& b = ring[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Joins ways (node id sequences) end to end into closed rings; a chain that
// does not close is counted in `open`.
std::vector<std::vector<int64_t>> osmJoin(std::vector<std::vector<int64_t>> seqs, int32_t& open) {
  std::vector<std::vector<int64_t>> rings;
  std::vector<bool> used(seqs.size(), false);
  for (size_t i = 0; i < seqs.size(); ++i) {
    if (used[i] || seqs[i].size() < 2) continue;
    used[i] = true;
    std::vector<int64_t> ring = seqs[i];
    for (;;) {
      if (ring.size() >= 4 && ring.front() == ring.back()) {
        rings.push_back(std::move(ring));
        break;
      }
      bool grown = false;
      for (size_t j = 0; j < seqs.size() && !grown; ++j) {
        if (used[j] || seqs[j].size() < 2) continue;
        const std::vector<int64_t>& s = seqs[j];
        if (s.front() == ring.back()) {
          ring.insert(ring.end(), s.begin() + 1, s.end());
          grown = true;
        } else if (s.back() == ring.back()) {
          ring.insert(ring.end(), s.rbegin() + 1, s.rend());
          grown = true;
        }
        if (grown) used[j] = true;
      }
      if (!grown) {
        ++open;
        break;
      }
    }
  }
  return rings;
}

} // namespace

Tosm::Tosm() = default;
Tosm::~Tosm() = default;

bool Tosm::doImport(TgobArray& g, const std::string& filename) {
  setproc("doImport");
  ProcGuard guard(*this);
  g.clear();
  features.clear();
  warnings.clear();
  skipped = openRings = 0;
  waysPartial = waysMissing = waysShort = relationsOther = relationsEmpty = 0;
  TxmlLite xml;
  if (!xml.setname(filename)) {
    seterr(xml.err());
    return guard.fail();
  }
  std::unordered_map<int64_t, OsmNode> nodes;
  std::unordered_map<int64_t, OsmWay> ways;
  std::vector<OsmRelation> relations;
  // the elements in file order: 1 node, 2 way, 3 relation, with the id or index
  std::vector<std::pair<int32_t, int64_t>> order;
  std::unordered_map<std::string, bool> keys;

  int32_t current = 0;     // kind of the element open; 0 none
  bool badElement = false; // the open element had a malformed id: its tags go nowhere
  std::string* caption = nullptr;
  OsmTags* tags = nullptr;
  OsmWay* way = nullptr;
  OsmRelation* rel = nullptr;
  std::string s, v;
  while (xml.readNext(s)) {
    const int32_t t = xml.xmlType();
    if (t == xml_End) {
      const std::string& n = xml.tag();
      if (n == "node" || n == "way" || n == "relation") {
        current = 0, badElement = false;
        caption = nullptr, tags = nullptr, way = nullptr, rel = nullptr;
      }
      continue;
    }
    if (t != xml_Start && t != xml_complete) continue;
    const std::string& n = xml.tag();
    const bool closes = t == xml_complete;
    if (n == "node" || n == "way" || n == "relation") {
      int64_t id = 0;
      current = n == "node" ? 1 : n == "way" ? 2 : 3;
      caption = nullptr, tags = nullptr, way = nullptr, rel = nullptr;
      badElement = current != 3 && !(xml.hasAtt("id", v) && osmId(v, id));
      if (badElement) {
        ++skipped;
      } else if (current == 1) {
        OsmNode& nd = nodes[id];
        nd = OsmNode();
        nd.placed = xml.getAttDouble("lon", nd.lon) && xml.getAttDouble("lat", nd.lat) &&
                    std::fabs(nd.lon) <= 180 && std::fabs(nd.lat) <= 90;
        if (!nd.placed) ++skipped;
        order.push_back({1, id});
        caption = &nd.caption, tags = &nd.tags;
      } else if (current == 2) {
        OsmWay& w = ways[id];
        w = OsmWay();
        order.push_back({2, id});
        way = &w, caption = &w.caption, tags = &w.tags;
      } else {
        relations.emplace_back();
        rel = &relations.back();
        order.push_back({3, int64_t(relations.size() - 1)});
        caption = &rel->caption, tags = &rel->tags;
      }
      if (closes) current = 0, caption = nullptr, tags = nullptr, way = nullptr, rel = nullptr;
    } else if (n == "nd" && way) {
      int64_t ref = 0;
      if (xml.hasAtt("ref", v) && osmId(v, ref))
        way->refs.push_back(ref);
      else
        ++skipped;
    } else if (n == "member" && rel) {
      int64_t ref = 0;
      if (xml.getAttValue("type") != "way") continue;
      if (!(xml.hasAtt("ref", v) && osmId(v, ref))) {
        ++skipped;
        continue;
      }
      const std::string role = xml.getAttValue("role");
      if (role == "outer")
        rel->outer.push_back(ref);
      else if (role == "inner")
        rel->inner.push_back(ref);
    } else if (n == "tag" && tags) {
      const std::string k = xml.getAttValue("k");
      const std::string val = xml.getAttValue("v");
      if (k == "name")
        *caption = val;
      else if (!k.empty() && !osmDroppedKey(k)) {
        tags->push_back({k, val});
        if (keys.emplace(k, true).second) features.push_back(k);
      }
    }
  }
  (void)badElement;
  for (const std::string& k : features) g.addColumn(k, "", ftString);
  std::unordered_map<std::string, int32_t> column;
  for (size_t i = 0; i < features.size(); ++i) column[features[i]] = int32_t(i);
  auto finish = [&](int32_t slot, const std::string& cap, const OsmTags& tg) {
    if (Tgob* ob = g.getItem(slot)) {
      ob->fcaption = cap;
      for (const auto& [k, val] : tg) ob->setcol(column[k], val);
    }
  };
  bool missed = false; // the last pointsOf met a node not in the file
  auto pointsOf = [&](const std::vector<int64_t>& refs) {
    Txyvalues part;
    missed = false;
    for (int64_t r : refs) {
      auto it = nodes.find(r);
      if (it == nodes.end() || !it->second.placed) { // not in the file
        missed = true;
        continue;
      }
      const xyrec p{it->second.lon, it->second.lat};
      if (!part.empty() && part.back().x == p.x && part.back().y == p.y) continue;
      part.push_back(p);
    }
    return part;
  };
  // the ways that relations use as rings
  std::unordered_map<int64_t, bool> member;
  for (const OsmRelation& r : relations) {
    for (int64_t id : r.outer) member[id] = true;
    for (int64_t id : r.inner) member[id] = true;
  }
  for (const auto& [kind, key] : order) {
    if (kind == 1) {
      const OsmNode& nd = nodes[key];
      if (!nd.placed || (nd.caption.empty() && nd.tags.empty())) continue;
      finish(g.addPoint(nd.lon, nd.lat), nd.caption, nd.tags);
    } else if (kind == 2) {
      const OsmWay& w = ways[key];
      // a ring of a relation with no tags of its own is only part of that polygon
      if (w.caption.empty() && w.tags.empty() && member.count(key)) continue;
      Txyvalues part = pointsOf(w.refs);
      if (part.size() < 2) {
        ++(missed ? waysMissing : waysShort);
        continue;
      }
      if (missed) ++waysPartial;
      finish(g.add(o_line, part), w.caption, w.tags);
    } else {
      const OsmRelation& r = relations[size_t(key)];
      if (r.outer.empty() && r.inner.empty()) {
        ++relationsOther; // a route, a site, ...: no rings to draw
        continue;
      }
      auto seqsOf = [&](const std::vector<int64_t>& ids) {
        std::vector<std::vector<int64_t>> seqs;
        for (int64_t id : ids)
          if (auto it = ways.find(id); it != ways.end()) seqs.push_back(it->second.refs);
        return seqs;
      };
      std::vector<Txyvalues> outers, inners;
      for (const auto& ring : osmJoin(seqsOf(r.outer), openRings))
        if (Txyvalues p = pointsOf(ring); p.size() >= 4) outers.push_back(std::move(p));
      for (const auto& ring : osmJoin(seqsOf(r.inner), openRings))
        if (Txyvalues p = pointsOf(ring); p.size() >= 4) inners.push_back(std::move(p));
      std::vector<TpolyXyValues> polys;
      for (Txyvalues& o : outers) polys.push_back({std::move(o)});
      for (Txyvalues& in : inners) {
        for (TpolyXyValues& poly : polys) {
          bool inside = false;
          for (const xyrec& p : in)
            if (osmInside(poly[0], p.x, p.y)) {
              inside = true;
              break;
            }
          if (inside) {
            poly.push_back(std::move(in));
            break;
          }
        }
      }
      if (polys.empty()) ++relationsEmpty;
      for (const TpolyXyValues& poly : polys) finish(g.add(o_polyGon, poly), r.caption, r.tags);
    }
  }
  if (skipped)
    warnings.push_back(std::to_string(skipped) +
                       " elements or references with a malformed id or position were skipped");
  if (openRings)
    warnings.push_back(std::to_string(openRings) +
                       " relation rings do not close and were left out");
  addCountedNote(warnings, waysPartial,
                 " way with nodes missing from the file was drawn without them",
                 " ways with nodes missing from the file were drawn without them");
  addCountedNote(warnings, waysMissing, " way whose nodes are missing from the file was left out",
                 " ways whose nodes are missing from the file were left out");
  addCountedNote(warnings, waysShort, " way of a single node was left out",
                 " ways of a single node were left out");
  addCountedNote(warnings, relationsOther,
                 " relation without outer or inner member ways (a route, a site) was left out",
                 " relations without outer or inner member ways (routes, sites) were left out");
  addCountedNote(warnings, relationsEmpty,
                 " multipolygon relation without a whole ring was left out",
                 " multipolygon relations without a whole ring were left out");
  if (xml.failed()) warnings.push_back("reading stopped: " + xml.err());
  for (const std::string& w : warnings) log(filename + ": " + w);
  g.updateBounds();
  return true;
}

// ---------------------------------------------------------------------------

TosmWrite::TosmWrite(const std::string& filename) : fname(filename) {}
TosmWrite::~TosmWrite() = default;

void TosmWrite::checkXY(double x, double y) {
  if (!anyNode) {
    x1 = x2 = x, y1 = y2 = y;
    anyNode = true;
    return;
  }
  x1 = std::min(x1, x), x2 = std::max(x2, x);
  y1 = std::min(y1, y), y2 = std::max(y2, y);
}

void TosmWrite::tagLines(TStrings& to, const TStrings* tags, const char* indent) {
  if (!tags) return;
  for (const std::string& t : *tags) {
    const size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    to.push_back(std::string(indent) + "<tag k=\"" + xmlEscape(t.substr(0, eq)) + "\" v=\"" +
                 xmlEscape(t.substr(eq + 1)) + "\"/>");
  }
}

void TosmWrite::writePoint(double lon, double lat, const TStrings* tags) {
  checkXY(lon, lat);
  const std::string head = "  <node id=\"" + std::to_string(nodes--) +
                           "\" visible=\"true\" lat=\"" + xmlNumber(lat, 7) + "\" lon=\"" +
                           xmlNumber(lon, 7) + "\"";
  if (!tags || tags->empty()) {
    nodeLines.push_back(head + "/>");
    return;
  }
  nodeLines.push_back(head + ">");
  tagLines(nodeLines, tags, "    ");
  nodeLines.push_back("  </node>");
}

// One way of the points; a ring's last point reuses its first node.
int64_t TosmWrite::wayOf(const Txyvalues& xy, const TStrings* tags) {
  const bool closed = xy.size() >= 3 && xy.front().x == xy.back().x && xy.front().y == xy.back().y;
  std::vector<int64_t> ids;
  const size_t n = closed ? xy.size() - 1 : xy.size();
  for (size_t i = 0; i < n; ++i) {
    ids.push_back(nodes);
    writePoint(xy[i].x, xy[i].y, nullptr);
  }
  if (closed) ids.push_back(ids.front());
  const int64_t id = ways--;
  wayLines.push_back("  <way id=\"" + std::to_string(id) + "\" visible=\"true\">");
  for (int64_t r : ids) wayLines.push_back("    <nd ref=\"" + std::to_string(r) + "\"/>");
  tagLines(wayLines, tags, "    ");
  wayLines.push_back("  </way>");
  return id;
}

void TosmWrite::writeLine(const Txyvalues& xy, const TStrings* tags) {
  if (!xy.empty()) wayOf(xy, tags);
}

void TosmWrite::writePolygon(const TpolyXyValues& parts, const TStrings* tags) {
  if (parts.empty()) return;
  if (parts.size() == 1) {
    Txyvalues ring = parts[0];
    if (!ring.empty() && (ring.front().x != ring.back().x || ring.front().y != ring.back().y))
      ring.push_back(ring.front());
    wayOf(ring, tags);
    return;
  }
  std::vector<int64_t> ids;
  std::vector<bool> inner;
  for (size_t j = 0; j < parts.size(); ++j) {
    Txyvalues ring = parts[j];
    if (!ring.empty() && (ring.front().x != ring.back().x || ring.front().y != ring.back().y))
      ring.push_back(ring.front());
    // A ring inside an odd number of the others is a hole; the rest are
    // outer rings, so that the islands of a multipart polygon stay islands.
    int32_t around = 0;
    if (!ring.empty())
      for (size_t k = 0; k < parts.size(); ++k)
        if (k != j && parts[k].size() >= 3 && osmInside(parts[k], ring[0].x, ring[0].y)) ++around;
    inner.push_back(around % 2 == 1);
    ids.push_back(wayOf(ring, nullptr));
  }
  relationLines.push_back("  <relation id=\"" + std::to_string(relations--) +
                          "\" visible=\"true\">");
  relationLines.push_back("    <tag k=\"type\" v=\"multipolygon\"/>");
  for (size_t j = 0; j < ids.size(); ++j)
    relationLines.push_back("    <member type=\"way\" ref=\"" + std::to_string(ids[j]) +
                            "\" role=\"" + (inner[j] ? "inner" : "outer") + "\"/>");
  tagLines(relationLines, tags, "    ");
  relationLines.push_back("  </relation>");
}

void TosmWrite::write(TgobArray& g) {
  Tcolumns& cols = g.getColumns();
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob || ob->xy.empty() || ob->xy[0].empty()) continue;
    const int32_t type = ob->obType();
    if (type != o_point && type != o_line && type != o_polyGon) continue;
    TpolyXyValues parts = ob->xy; // a copy: the drawing keeps its own coordinates
    if (LL) {
      bool ok = true;
      for (Txyvalues& p : parts) ok = ok && xmlToLongLat(*LL, p);
      if (!ok) {
        ++unconverted;
        continue;
      }
    }
    TStrings tags;
    // The name tag is the caption, else the "name" column, which the
    // reader turns into the caption again.
    std::string name = ob->caption();
    for (int32_t c = 0; c < cols.getcount() && name.empty(); ++c)
      if (cols.getName(c) == "name") name = gobValue(*ob, c);
    if (!name.empty()) tags.push_back("name=" + name);
    for (int32_t c = 0; c < cols.getcount(); ++c) {
      const std::string val = gobValue(*ob, c);
      if (!val.empty() && !cols.getName(c).empty() && cols.getName(c) != "name")
        tags.push_back(cols.getName(c) + "=" + val);
    }
    if (type == o_point)
      writePoint(parts[0][0].x, parts[0][0].y, &tags);
    else if (type == o_line)
      for (const Txyvalues& part : parts) writeLine(part, &tags);
    else
      writePolygon(parts, &tags);
  }
}

bool TosmWrite::save() {
  setproc("save");
  ProcGuard guard(*this);
  if (fsaved) return true;
  fsaved = true;
  TStrings all;
  all.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  all.push_back("<osm version=\"0.6\" generator=\"Korvane\">");
  if (anyNode)
    all.push_back("  <bounds minlat=\"" + xmlNumber(y1, 7) + "\" minlon=\"" + xmlNumber(x1, 7) +
                  "\" maxlat=\"" + xmlNumber(y2, 7) + "\" maxlon=\"" + xmlNumber(x2, 7) + "\"/>");
  all.insert(all.end(), nodeLines.begin(), nodeLines.end());
  all.insert(all.end(), wayLines.begin(), wayLines.end());
  all.insert(all.end(), relationLines.begin(), relationLines.end());
  all.push_back("</osm>");
  std::string why;
  if (!platform::saveFileBytes(fname, xmlJoinLines(all), why)) {
    seterr("cannot write " + fname + ": " + why);
    return guard.fail();
  }
  return true;
}

} // namespace korvane
