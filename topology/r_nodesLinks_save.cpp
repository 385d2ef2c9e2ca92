// Writing the network out as drawing objects: SaveAsLines, SavePolys (level 0
// outline and named level groups), SaveExternalPolys, and the level names.
#include <algorithm>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "geometry/r_Geom.h"
#include "topology/r_nodesLinks.h"
#include "topology/r_topology_internal.h"

namespace korvane {

namespace {

// Stitches the lines into rings and adds them to g as polygons with holes;
// returns the slots of the new objects.
TiList addRingsSV(TgobArray& g, TpolyXyValues& lines) {
  TiList added;
  if (lines.empty()) return added;
  TlineMan& lm = getLineman();
  lm.StitchLines(lines);
  TpolyPolyXYvalues polys;
  lm.ParentPolys(lines, polys, false);
  for (const TpolyXyValues& p : polys) added.push_back(g.add(o_polyGon, p));
  return added;
}

} // namespace

// The first `level` fields of levelNames[id] joined by "|"; fields are trimmed
// and lose their double quotes, missing ones are empty. Empty for an id
// outside the list.
std::string TlinksLite::levelName(int32_t id, int32_t level) const {
  if (id < 0 || id >= int32_t(levelNames.size())) return "";
  Tos& o = createOs();
  std::string rest = levelNames[size_t(id)];
  std::string name;
  for (int32_t k = 0; k < level; k++) {
    if (k > 0) name += "|";
    name += o.Trim(o.GetnextEx(rest, '|'));
  }
  return name;
}

void TlinksLite::SaveAsLines(TgobArray& g, int32_t level) {
  g.clear();
  for (auto& l : links) {
    if (l->level > level) continue;
    const int32_t k = g.add(o_line, l->xy);
    Tgob* ob = g.a[size_t(k)];
    ob->styleNumber = 10001 + l->level;
    ob->fcaption = std::to_string(l->rightIndex) + "|" + std::to_string(l->leftIndex);
  }
}

void TlinksLite::SavePolys(TgobArray& g, int32_t level) {
  topo::guarded(*this, "SavePolys", [&] { savePolys(g, level); });
}

void TlinksLite::savePolys(TgobArray& g, int32_t level) {
  g.clear();
  if (level == 0) {
    TpolyXyValues lines;
    for (auto& l : links)
      if (l->level == 0) lines.push_back(l->xy);
    addRingsSV(g, lines);
    return;
  }
  if (levelNames.empty()) return;
  if (level >= 2)
    for (int32_t k = 1; k <= level; k++) g.getColumns().Add(ftString, "level " + std::to_string(k));
  Tos& o = createOs();
  // Group names in entry order, one per name ignoring letter case.
  std::vector<std::string> groups, folded;
  std::vector<std::string> names(levelNames.size());
  for (size_t i = 0; i < levelNames.size(); i++) {
    names[i] = levelName(int32_t(i), level);
    const std::string f = osText().FoldCase(names[i]);
    if (std::find(folded.begin(), folded.end(), f) == folded.end()) {
      folded.push_back(f);
      groups.push_back(names[i]);
    }
  }
  auto nameOf = [&](int32_t id) -> std::string {
    return id >= 0 && size_t(id) < names.size() ? names[size_t(id)] : std::string();
  };
  for (const std::string& n : groups) {
    TpolyXyValues lines;
    for (auto& l : links)
      if (l->level <= level && (nameOf(l->rightid) == n || nameOf(l->leftid) == n))
        lines.push_back(l->xy);
    std::string caption = n;
    std::erase(caption, '|');
    std::vector<std::string> fields;
    if (level >= 2) {
      std::string rest = n;
      for (int32_t k = 0; k < level; k++) fields.push_back(o.Trim(o.GetnextEx(rest, '|')));
    }
    for (int32_t k : addRingsSV(g, lines)) {
      Tgob* ob = g.a[size_t(k)];
      ob->fcaption = caption;
      for (size_t c = 0; c < fields.size(); c++) ob->setcol(int32_t(c), fields[c]);
    }
  }
}

void TlinksLite::SaveExternalPolys(TgobArray& g) {
  topo::guarded(*this, "SaveExternalPolys", [&] {
    fmaxLevel = 0;
    for (auto& l : links) l->level = -1;
    makepolys(-1);
    for (auto& l : links) l->level = 0;
    g.copy(*outer);
  });
}

} // namespace korvane
