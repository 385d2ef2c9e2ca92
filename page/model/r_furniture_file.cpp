// The page file: the "page" section, the box sections with their common
// keys, type names, file-name tokens, and reading and writing a page in a
// settings file. Operations: TpanelData::saveToList, TpanelData::loadFromList,
// pageTypeName, pageTypeFromName, Tfurniture::SaveToList, saveToIni,
// LoadFromIni, readBox, LoadFromFile.
//
// Section "page": paper width, paper height (mm, six decimals), snap grid,
// max trim, min overlap (two decimals). Sections "furniture-N", one per box
// in pre-order: parent=, id=, the common keys, type=, the type record's lines.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>

#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "graphics/r_colour.h"
#include "page/model/r_furniture.h"
#include "page/model/r_textBox.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_scaleBar.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

std::string fileFixed(double v, int places) {
  if (!std::isfinite(v)) v = 0;
  char b[400];
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, places);
  if (r.ec != std::errc()) return "0";
  std::string s(b, r.ptr);
  if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string fileInt(int64_t v) {
  return std::to_string(v);
}

std::string fileTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && uint8_t(s[a]) <= 32) ++a;
  while (b > a && uint8_t(s[b - 1]) <= 32) --b;
  return s.substr(a, b - a);
}

// Splits a line at its first '='; the key trimmed, the value as it is.
bool fileSplit(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = fileTrim(line.substr(0, eq));
  value = line.substr(eq + 1);
  return true;
}

bool fileDouble(const std::string& text, double& out) {
  const std::string t = fileTrim(text);
  double v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool fileInt32(const std::string& text, int32_t& out) {
  const std::string t = fileTrim(text);
  int64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    double d = 0; // "12.0" is read as a whole number too
    if (!fileDouble(t, d) || std::fabs(d) > 2147483647.0) return false;
    v = int64_t(std::nearbyint(d));
  }
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

const char* const kFileAnchorNames[4] = {"top left", "top right", "bottom left", "bottom right"};
const Tanchor kFileAnchorBits[4] = {anchor_tl, anchor_tr, anchor_bl, anchor_br};

// Keys read by TpanelData::loadFromList (and the box's own "parent", "id",
// "type"); any other line belongs to the type record.
bool fileCommonKey(const std::string& k) {
  static const char* const keys[] = {"parent",
                                     "id",
                                     "type",
                                     "left mm",
                                     "top mm",
                                     "width mm",
                                     "height mm",
                                     "arrow used",
                                     "arrow x mm",
                                     "arrow y mm",
                                     "arrow size mm",
                                     "arrow line mm",
                                     "arrow x",
                                     "arrow y",
                                     "arrow curve",
                                     "arrow head",
                                     "margin mm",
                                     "top margin",
                                     "left margin",
                                     "bottom margin",
                                     "right margin",
                                     "line width",
                                     "line colour",
                                     "panel colour",
                                     "panel opacity",
                                     "edges",
                                     "fixed width",
                                     "centred horizontally",
                                     "centred vertically",
                                     "filename",
                                     "uid",
                                     "real size",
                                     "anchor",
                                     "opacity",
                                     "border width",
                                     "border colour"};
  for (const char* key : keys)
    if (k == key) return true;
  return false;
}

// The folder file names of the page are stored against: that of the
// settings file, with its final '/'; empty for one made from text.
std::string pageRootDir(const TZQini& ini) {
  const std::string& name = ini.source().empty() ? ini.filename() : ini.source();
  return name.empty() ? std::string() : osFiles().ExtractFilePath(name);
}

} // namespace

std::string pageTypeName(int32_t type) {
  switch (type) {
  case t_blank:
    return "blank";
  case t_map:
    return "map";
  case t_rtf:
    return "rtf";
  case t_north:
    return "north";
  case t_scale:
    return "scale bar";
  case t_text:
    return "text";
  case t_emf:
    return "image";
  case t_legend:
    return "legend";
  case t_image:
    return "image";
  case t_doc:
    return "word";
  default:
    return "";
  }
}

int32_t pageTypeFromName(const std::string& name) {
  static const std::pair<const char*, int32_t> names[] = {
      {"map", t_map},         {"rtf", t_rtf},     {"north", t_north},
      {"scale bar", t_scale}, {"text", t_text},   {"emf", t_emf},
      {"legend", t_legend},   {"image", t_image}, {"word", t_doc}};
  for (const auto& [n, t] : names)
    if (name == n) return t;
  return t_blank;
}

void r_furniture::TpanelData::saveToList(TStrings& list) const {
  auto put = [&](const char* key, const std::string& value) {
    list.push_back(std::string(key) + "=" + value);
  };
  put("left mm", fileFixed(leftmm, 6));
  put("top mm", fileFixed(topmm, 6));
  put("width mm", fileFixed(fwidth, 6));
  put("height mm", fileFixed(fheight, 6));
  if (arrowUsed) {
    put("arrow used", "yes");
    if (arrowxmm != 0) put("arrow x mm", fileFixed(arrowxmm, 6));
    if (arrowymm != 0) put("arrow y mm", fileFixed(arrowymm, 6));
    if (arrowSizemm != 4) put("arrow size mm", fileFixed(arrowSizemm, 6));
    if (arrowLineMM != 0.6) put("arrow line mm", fileFixed(arrowLineMM, 6));
    if (arrowx != 0) put("arrow x", fileFixed(arrowx, 6));
    if (arrowy != 0) put("arrow y", fileFixed(arrowy, 6));
    if (arrowCurve != 0) put("arrow curve", fileInt(arrowCurve));
    if (arrowType != 3) put("arrow head", fileInt(arrowType));
  }
  if (marginmm > 0) put("margin mm", fileFixed(marginmm, 6));
  if (topMargin4 > 0) put("top margin", fileFixed(topMargin4, 6));
  if (leftMargin4 > 0) put("left margin", fileFixed(leftMargin4, 6));
  if (bottomMargin4 > 0) put("bottom margin", fileFixed(bottomMargin4, 6));
  if (rightMargin4 > 0) put("right margin", fileFixed(rightMargin4, 6));
  put("line width", fileFixed(linewidth, 6));
  put("line colour", fileInt(linecolour));
  put("panel colour", fileInt(colour));
  put("panel opacity", fileInt(opacity));
  put("edges", fileInt(edges));
  if (fixedwidth) put("fixed width", "yes");
  if (centreH) put("centred horizontally", "yes");
  if (centreV) put("centred vertically", "yes");
  if (!filename.empty()) put("filename", filename);
  if (uid != 0) {
    put("uid", fileInt(uid));
    if (realsize) put("real size", "yes");
  }
  std::string anchors;
  for (int i = 0; i < 4; ++i)
    if (fanchor & kFileAnchorBits[i])
      anchors += (anchors.empty() ? "" : ",") + std::string(kFileAnchorNames[i]);
  put("anchor", anchors.empty() ? "top left" : anchors);
}

void r_furniture::TpanelData::loadFromList(const TStrings& list) {
  clear();
  std::string key, value;
  // The older names "opacity" and "border width" stand for the panel
  // opacity and line width only in sections that lack the current names.
  bool hasOpacity = false, hasWidth = false;
  for (const std::string& line : list)
    if (fileSplit(line, key, value)) {
      hasOpacity = hasOpacity || key == "panel opacity";
      hasWidth = hasWidth || key == "line width";
    }
  // The older (version 3) form keeps the first group of keys and names the
  // panel, border and margin its own way.
  static const char* const kV3Keys[] = {"left mm",
                                        "top mm",
                                        "width mm",
                                        "height mm",
                                        "arrow x",
                                        "arrow y",
                                        "arrow x mm",
                                        "arrow y mm",
                                        "arrow size mm",
                                        "arrow line mm",
                                        "arrow curve",
                                        "arrow head",
                                        "arrow used",
                                        "fixed width",
                                        "centred horizontally",
                                        "centred vertically",
                                        "filename"};
  const bool v3 = version == 3;
  for (const std::string& line : list) {
    if (!fileSplit(line, key, value)) continue;
    const bool yes = fileTrim(value) == "yes";
    auto num = [&](double& field) { fileDouble(value, field); };
    if (v3) {
      const std::string v = fileTrim(value);
      if (key == "colour") {
        colour = colourFromName(v);
        continue;
      }
      if (key == "border colour") {
        linecolour = colourFromName(v);
        continue;
      }
      if (key == "border style") {
        if (v == "none") linewidth = 0;
        if (v == "narrow line") linewidth = 0.1;
        if (v == "thick line") linewidth = 0.6;
        continue;
      }
      if (key == "border width mm") {
        num(marginmm);
        continue;
      }
      bool first = false;
      for (const char* k : kV3Keys) first = first || key == k;
      if (!first) continue;
    }
    auto colourOf = [&](int32_t& field) {
      int32_t v = 0;
      if (fileInt32(value, v))
        field = v;
      else
        field = colourFromName(fileTrim(value));
    };
    if (key == "left mm")
      num(leftmm);
    else if (key == "top mm")
      num(topmm);
    else if (key == "width mm")
      num(fwidth);
    else if (key == "height mm")
      num(fheight);
    else if (key == "arrow used")
      arrowUsed = yes;
    else if (key == "arrow x mm")
      num(arrowxmm);
    else if (key == "arrow y mm")
      num(arrowymm);
    else if (key == "arrow size mm")
      num(arrowSizemm);
    else if (key == "arrow line mm")
      num(arrowLineMM);
    else if (key == "arrow x")
      num(arrowx);
    else if (key == "arrow y")
      num(arrowy);
    else if (key == "arrow curve") {
      if (fileInt32(value, arrowCurve)) arrowCurve = std::clamp(arrowCurve, -199, 199);
    } else if (key == "arrow head") {
      if (fileInt32(value, arrowType)) arrowType = std::clamp(arrowType, 0, 7);
    } else if (key == "margin mm")
      num(marginmm);
    else if (key == "top margin")
      num(topMargin4);
    else if (key == "left margin")
      num(leftMargin4);
    else if (key == "bottom margin")
      num(bottomMargin4);
    else if (key == "right margin")
      num(rightMargin4);
    else if (key == "line width" || (key == "border width" && !hasWidth))
      num(linewidth);
    else if (key == "line colour" || key == "border colour")
      colourOf(linecolour);
    else if (key == "panel colour")
      colourOf(colour);
    else if (key == "panel opacity" || (key == "opacity" && !hasOpacity)) {
      if (fileInt32(value, opacity)) opacity = std::clamp(opacity, 0, 100);
    } else if (key == "edges") {
      int32_t v = 0;
      if (fileInt32(value, v)) edges = uint8_t(v & 30);
    } else if (key == "fixed width")
      fixedwidth = yes;
    else if (key == "centred horizontally")
      centreH = yes;
    else if (key == "centred vertically")
      centreV = yes;
    else if (key == "filename")
      filename = value;
    else if (key == "uid")
      fileInt32(value, uid);
    else if (key == "real size")
      realsize = yes;
    else if (key == "anchor") {
      Tanchor set = 0;
      size_t from = 0;
      while (from <= value.size()) {
        size_t comma = value.find(',', from);
        if (comma == std::string::npos) comma = value.size();
        const std::string name = fileTrim(value.substr(from, comma - from));
        for (int i = 0; i < 4; ++i)
          if (name == kFileAnchorNames[i]) set |= kFileAnchorBits[i];
        from = comma + 1;
      }
      fanchor = set == 0 ? Tanchor(anchor_tl) : set;
    }
  }
}

void Tfurniture::SaveToList(Tpageitem* p, const std::string& dir, TStrings& list) {
  if (!p) p = root.get();
  const size_t first = list.size();
  list.push_back("[page]");
  list.push_back("paper width=" + fileFixed(p->fwidth, 6));
  list.push_back("paper height=" + fileFixed(p->fheight, 6));
  list.push_back("snap grid=" + fileFixed(snapGrid, 2));
  list.push_back("max trim=" + fileFixed(trimMM, 2));
  list.push_back("min overlap=" + fileFixed(overlapMM, 2));
  list.push_back("");
  p->id = 0;
  const std::vector<Tpageitem*> boxes = preorder(p);
  int32_t n = 0;
  for (Tpageitem* b : boxes) b->id = ++n;
  for (Tpageitem* b : boxes) {
    list.push_back("[furniture-" + fileInt(b->id) + "]");
    list.push_back("parent=" + fileInt(b->parent ? b->parent->id : 0));
    list.push_back("id=" + fileInt(b->id));
    // A rich-text box writes its file name after its own keys.
    std::string rtfName;
    if (b->rtfData && b->ftype == t_rtf) rtfName.swap(b->filename);
    b->saveToList(list);
    if (b->rtfData && b->ftype == t_rtf) rtfName.swap(b->filename);
    list.push_back("type=" + pageTypeName(b->ftype));
    if (b->textData) b->textData->saveToList(list);
    if (b->rtfData) {
      b->rtfData->SaveToList(list, b->ftype == t_image);
      // A file missing now keeps its name.
      if (b->ftype == t_rtf && b->rtfData->fname.empty() && !b->filename.empty())
        list.push_back("filename=" + b->filename);
    }
    if (b->mapData) b->mapData->saveToList(list);
    if (b->scaleData) b->scaleData->saveToList(list);
    if (b->northData) b->northData->saveToList(list);
    for (const std::string& line : b->recordLines) list.push_back(line);
    list.push_back("");
  }
  if (dir.empty()) return;
  for (size_t i = first; i < list.size(); ++i) {
    std::string key, value;
    if (!fileSplit(list[i], key, value) || key.rfind("filename", 0) != 0) continue;
    if (value.find('<') != std::string::npos) continue;
    list[i] = list[i].substr(0, list[i].find('=')) + "=" + osFiles().enToken(dir, value);
  }
}

bool Tfurniture::saveToIni(TZQini& ini) {
  setproc("saveToIni");
  ProcGuard guard(*this);
  const std::string rootDir = pageRootDir(ini);
  const auto& secs = ini.sections();
  for (int32_t i = int32_t(secs.size()) - 1; i >= 0; --i) {
    const std::string& name = secs[size_t(i)].name;
    if (name == "page" || name.rfind("furniture-", 0) == 0) ini.EraseSection(i);
  }
  TStrings list;
  SaveToList(root.get(), rootDir, list);
  std::string section;
  TStrings lines;
  bool ok = true;
  auto flush = [&]() {
    if (!section.empty() && !lines.empty() && !ini.WriteSection(section, &lines)) {
      seterr("the page section " + section + " could not be written: " + ini.err());
      ok = false;
    }
    lines.clear();
  };
  for (const std::string& line : list) {
    if (!line.empty() && line[0] == '[') {
      flush();
      section = line.substr(1, line.size() >= 2 ? line.size() - 2 : 0);
      continue;
    }
    if (!line.empty()) lines.push_back(line);
  }
  flush();
  return guard.result(ok);
}

void Tfurniture::readBox(Tpageitem* box, const std::string& section, const TStrings& given,
                         const std::string& rootDir) {
  TStrings lines = given;
  std::string key, value, type = "blank";
  for (std::string& line : lines) {
    if (!fileSplit(line, key, value)) continue;
    if (key.rfind("filename", 0) == 0 && value.find('<') != std::string::npos)
      line = line.substr(0, line.find('=')) + "=" + osFiles().detoken(rootDir, value);
    if (key == "type") type = fileTrim(value);
  }
  box->groupName = section;
  box->onDetoken = onDetoken;
  box->setType(pageTypeFromName(type));
  // A file that is missing now (an unmounted drive) keeps its name, so that
  // saving the page does not lose it; the box then shows the no-fill hatch.
  box->loadFromList(lines);
  if (box->textData || box->rtfData) {
    if (box->textData) box->textData->loadFromList(lines);
    if (box->rtfData) box->rtfData->loadfromList(lines, box->ftype == t_image);
    return;
  }
  if (box->mapData || box->scaleData || box->northData) {
    if (box->mapData) {
      box->mapData->loadFromList(lines);
      // An older map box section names its panel colour "colour".
      bool hasPanel = false, hasOld = false;
      std::string old;
      for (const std::string& line : lines)
        if (fileSplit(line, key, value)) {
          hasPanel = hasPanel || key == "panel colour";
          if (key == "colour") {
            hasOld = true;
            old = value;
          }
        }
      if (hasOld && !hasPanel) {
        int32_t v = 0;
        box->colour = fileInt32(old, v) ? v : colourFromName(fileTrim(old));
      }
    }
    if (box->scaleData) box->scaleData->loadFromList(lines);
    if (box->northData) box->northData->loadFromList(lines);
    return;
  }
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (!fileSplit(line, key, value) || !fileCommonKey(key)) box->recordLines.push_back(line);
  }
}

bool Tfurniture::LoadFromIni(Tpageitem* p, TZQini& ini) {
  setproc("LoadFromIni");
  ProcGuard guard(*this);
  if (!p) p = root.get();
  const auto& secs = ini.sections();
  size_t boxes = 0;
  for (const auto& s : secs)
    if (s.name.rfind("furniture", 0) == 0) ++boxes;
  if (boxes > size_t(kMaxPageBoxes)) {
    seterr("the page holds " + std::to_string(boxes) + " boxes, more than the " +
           std::to_string(kMaxPageBoxes) + " a page may hold");
    return guard.fail();
  }
  loading = true;
  snapGrid = 0;
  const std::string rootDir = pageRootDir(ini);
  p->clear();
  p->id = 0;
  p->fwidth = paperHeightMM ? paperHeightMM() : 297.0;
  p->fheight = paperWidthMM ? paperWidthMM() : 210.0;
  p->leftmm = p->topmm = 0;
  if (fselected != root.get()) fselected = root.get();
  // Boxes read so far by the number their section gave; a parent must have
  // been read before its children, and a box naming any other parent goes
  // on the paper.
  std::map<int32_t, Tpageitem*> byId;
  lastOrphans = 0;
  for (const auto& s : secs) {
    const TStrings& lines = s.lines->strings();
    std::string key, value;
    if (s.name == "page") {
      double v = 0;
      auto val = [&](const char* k, double def) {
        double out = def;
        for (const std::string& line : lines)
          if (fileSplit(line, key, value) && key == k && fileDouble(value, v)) out = v;
        return out;
      };
      // A page edge is a finite 1 mm to 5,080 mm (the largest page a PDF
      // carries); any other size keeps the default paper's.
      auto edge = [](double v, double def) {
        return std::isfinite(v) && v >= 1 && v <= 5080 ? v : def;
      };
      p->setwidth(edge(val("paper width", p->fwidth), p->fwidth));
      p->setheight(edge(val("paper height", p->fheight), p->fheight));
      snapGrid = std::max(0.0, val("snap grid", 0));
      trimMM = val("max trim", 5);
      overlapMM = val("min overlap", 10);
      continue;
    }
    if (s.name.rfind("furniture", 0) != 0) continue;
    int32_t parentId = 0, id = 0;
    for (const std::string& line : lines)
      if (fileSplit(line, key, value)) {
        if (key == "parent") fileInt32(value, parentId);
        if (key == "id") fileInt32(value, id);
      }
    Tpageitem* parent = p;
    if (parentId != 0) {
      auto it = byId.find(parentId);
      if (it != byId.end()) {
        parent = it->second;
      } else {
        ++lastOrphans;
      }
    }
    Tpageitem* box = parent->getItem(parent->add());
    box->id = id;
    byId.emplace(id, box);
    readBox(box, s.name, lines, rootDir);
  }
  loading = false;
  renumber();
  if (lastOrphans > 0)
    log("LoadFromIni: " + std::to_string(lastOrphans) +
        " box(es) named a parent that no earlier box has and went on the paper");
  return true;
}

bool Tfurniture::LoadFromFile(Tpageitem* p, const std::string& filename) {
  setproc("LoadFromFile");
  ProcGuard guard(*this);
  if (!osFiles().FileExists(filename)) {
    seterr("the page file " + filename + " does not exist");
    return guard.fail();
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(filename, ec)) {
    seterr("the page file " + filename + " is not a file");
    return guard.fail();
  }
  TZQini ini(filename, true);
  if (!ini.valid) {
    seterr("the page file " + filename + " cannot be read" +
           (ini.err().empty() ? std::string() : ": " + ini.err()));
    return guard.fail();
  }
  fname = filename;
  bool hasPage = false;
  for (const auto& s : ini.sections()) {
    if (asciiLower(s.name) == "page") hasPage = true;
  }
  if (!hasPage) {
    seterr("the page file " + filename + " has no page section");
    return guard.fail();
  }
  return guard.result(LoadFromIni(p, ini));
}

} // namespace korvane
