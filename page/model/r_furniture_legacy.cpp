// Page layouts of the two previous versions: version 4 page templates and
// project sections ("furniture n"), version 3 project sections ("Map-box n"),
// and version 4 legend boxes turned into legend files.
// Operations: Tfurniture::LoadFromV4, LoadFromV3, version4legend, freeDocUid.
//
// The files are outside input: box sections are taken from the sections the
// file holds (never by counting up to its "boxes"), a "parent" index is
// followed only when it names an earlier box, and the legend files an import
// deletes are only those that carry its marker naming the same project.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/r_checked.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_rtf.h"
#include "page/model/r_scaleBar.h"
#include "page/model/r_textBox.h"
#include "styles/r_microStyle.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

// The marker section every legend file of the version 4 import carries.
constexpr const char* kLegacyMark = "version 4 import";

// The number after `prefix` when `name` is `prefix` and a whole positive
// number; 0 otherwise.
int32_t legacyNumber(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string rest = name.substr(prefix.size());
  if (rest.size() > 9 || rest.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::atoi(rest.c_str());
}

// The sections named `prefix` n with 1 <= n <= limit, numbers ascending.
std::vector<std::pair<int32_t, const TiniSection*>>
legacySections(const TZQini& ini, const std::string& prefix, int32_t limit) {
  std::vector<std::pair<int32_t, const TiniSection*>> out;
  for (const TiniSection& s : ini.sections()) {
    const int32_t n = legacyNumber(s.name, prefix);
    if (n >= 1 && n <= limit) out.push_back({n, &s});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::string legacyValue(const TStrings& lines, const std::string& key, bool& found) {
  found = false;
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq);
    while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
    while (!k.empty() && (k.front() == ' ' || k.front() == '\t')) k.erase(0, 1);
    if (k == key) {
      found = true;
      return line.substr(eq + 1);
    }
  }
  return std::string();
}

std::string legacyValue(const TStrings& lines, const std::string& key) {
  bool found = false;
  return legacyValue(lines, key, found);
}

bool legacyFileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && fs::is_regular_file(name, ec);
}

// The box type of a section's "type" in the version 4 (v3 false) or version
// 3 form; 0 when the type is unknown.
int32_t legacyType(const std::string& type, bool v3) {
  if (type == "map") return t_map;
  if (type == "legend") return t_legend;
  if (type == (v3 ? "title" : "text")) return t_text;
  if (type == "scale bar") return t_scale;
  if (type == "rtf") return t_rtf;
  if (type == "north") return t_north;
  if (v3 ? type == "bmp" : (type == "image" || type == "emf")) return t_image;
  if (v3 && type == "emf") return t_emf;
  if (type == (v3 ? "doc" : "word")) return t_doc;
  return 0;
}

bool legacyNeedsFile(int32_t type) {
  return type == t_rtf || type == t_image || type == t_emf || type == t_doc;
}

double legacyNum(const std::string& text, double def) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  return end != text.c_str() && std::isfinite(v) ? v : def;
}

// The same as a whole number (its fraction dropped); def for one no integer
// holds.
int32_t legacyInt(const std::string& text, int32_t def) {
  int32_t v = def;
  return truncToInt32(legacyNum(text, def), v) ? v : def;
}

} // namespace

int32_t Tfurniture::freeDocUid() const {
  std::set<int32_t> used;
  for (Tpageitem* b : preorder(root.get(), true)) used.insert(b->uid);
  const std::string cache = osFiles().configdir() + "cache/";
  for (int32_t n = 1; n < 2147483647; ++n) {
    if (used.count(n)) continue;
    if (legacyFileExists(cache + std::to_string(n) + ".emf")) continue;
    return n;
  }
  return 0;
}

std::string Tfurniture::version4legend(const std::string& filename, const TStrings& list,
                                       TZQini& ini) {
  setproc("version4legend");
  ProcGuard guard(*this);
  if (!projectStyles) {
    seterr("no style set to list in a legend");
    guard.fail();
    return std::string();
  }
  TmicroLibrary copy("", projectStyles->ms);
  copy.assign(*projectStyles);
  auto str = [&](const std::string& k, const std::string& def) {
    bool found = false;
    const std::string v = legacyValue(list, k, found);
    return found ? v : def;
  };
  auto setLegend = [&copy](const std::string& k, const std::string& v) {
    if (k == "title") copy.legTitle = v;
    if (k == "title font") copy.legTitleFont = v;
    if (k == "title size") copy.legTitleSize = legacyNum(v, copy.legTitleSize);
    if (k == "title bold") copy.legTitleBold = v == "yes";
    if (k == "title italic") copy.legTitleItalic = v == "yes";
    if (k == "title colour") copy.legTitleColour = legacyInt(v, copy.legTitleColour);
    if (k == "font") copy.legFont = v;
    if (k == "font size") copy.legFontSize = legacyNum(v, copy.legFontSize);
  };
  setLegend("title", str("title", ""));
  setLegend("title font", str("title font", "Arial"));
  setLegend("title size", str("title size", "4"));
  setLegend("title bold", str("title bold", "no"));
  setLegend("title italic", str("title italic", "no"));
  setLegend("title colour", str("title colour", "0"));
  setLegend("font", str("font", "Arial"));
  setLegend("font size", str("font size", "2"));
  copy.defaultLegendItemHeight = 10;
  copy.suppresslegendLabels = true;
  std::vector<int32_t> chosen;
  const int32_t predefined = legacyInt(str("predefined", "0"), 0);
  if (predefined < 1) {
    const bool all = str("option", "all").find("all") != std::string::npos;
    const bool points = str("points", "no") == "yes", lines = str("lines", "no") == "yes",
               polygons = str("polygons", "yes") == "yes", texts = str("texts", "no") == "yes";
    const std::string styles = "," + str("styles", "") + ",";
    for (int32_t i = 0; i < int32_t(copy.a.size()); ++i) {
      const TmicroLibraryItem& s = *copy.a[size_t(i)];
      const int32_t ot = s.obtype;
      if (all) {
        if ((ot == 1 && points) || (ot == 2 && lines) || (ot == 6 && polygons) ||
            (ot == 20 && texts))
          chosen.push_back(i);
      } else {
        const int32_t offset = ot == 1    ? 20000
                               : ot == 2  ? 10000
                               : ot == 6  ? 0
                               : ot == 20 ? 30000
                                          : -1;
        if (offset >= 0 &&
            styles.find("," + std::to_string(s.UserStyleNum + offset) + ",") != std::string::npos)
          chosen.push_back(i);
      }
    }
  } else if (const TiniLines* sec = ini.getSection("styles")) {
    const std::string prefix = std::to_string(predefined) + ".";
    for (const std::string& line : sec->strings()) {
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      if (line.compare(prefix.size(), 4, "item") == 0) {
        const size_t eq2 = line.find('=', eq + 1);
        if (eq2 == std::string::npos) continue;
        const std::string num = line.substr(eq2 + 1, line.find(',', eq2 + 1) - eq2 - 1);
        const int32_t at = copy.findFromStyleNumber(legacyInt(num, -1));
        if (at >= 0 && std::find(chosen.begin(), chosen.end(), at) == chosen.end())
          chosen.push_back(at);
      } else {
        setLegend(line.substr(prefix.size(), eq - prefix.size()), line.substr(eq + 1));
      }
    }
    std::sort(chosen.begin(), chosen.end());
  }
  const std::string base =
      (filename.size() > 4 ? filename.substr(0, filename.size() - 4) : filename) + "V4";
  std::string name = base + ".legend";
  for (int32_t n = 1; legacyFileExists(name) && n < 100000; ++n)
    name = base + std::to_string(n) + ".legend";
  if (!copy.savetofile(name, &chosen)) {
    seterr("the legend \"" + name + "\" could not be written: " + copy.err());
    guard.fail();
    return std::string();
  }
  // The marker: a later import of this project deletes only files that carry it.
  TZQini mark(name);
  mark.writestring(kLegacyMark, "project", filename);
  if (!mark.save()) {
    seterr("the legend \"" + name + "\" could not be marked");
    guard.fail();
    return std::string();
  }
  return name;
}

bool Tfurniture::LoadFromV4(const std::string& filename) {
  setproc("LoadFromV4");
  ProcGuard guard(*this);
  // The legend files an earlier import of this project wrote (and marked).
  {
    std::error_code ec;
    const fs::path folder = fs::path(filename).parent_path();
    const std::string stem =
        (filename.size() > 4 ? filename.substr(0, filename.size() - 4) : filename) + "V4";
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
      const fs::path& p = it->path();
      std::string ext = p.extension().string();
      asciiLowerInPlace(ext);
      if (ext != ".legend" || p.string().find(stem) == std::string::npos) continue;
      TZQini f(p.string(), true);
      if (f.readString(kLegacyMark, "project", "") == filename) stale.push_back(p);
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
  }
  root->clear();
  mapBox.reset();
  fselected = root.get();
  if (!legacyFileExists(filename)) {
    seterr("the page layout \"" + filename + "\" does not exist");
    return guard.fail();
  }
  TZQini ini(filename, true);
  const double defW = paperHeightMM ? paperHeightMM() : 297.0;
  const double defH = paperWidthMM ? paperWidthMM() : 210.0;
  loading = true;
  // One box section of the version 4 form, appended to the paper.
  auto readSection = [&](const TiniSection& s) {
    const TStrings& lines = s.lines->strings();
    int32_t type = legacyType(legacyValue(lines, "type"), false);
    if (type == 0) return;
    bool hasFile = false;
    const std::string rawFile = legacyValue(lines, "filename", hasFile);
    const std::string file = hasFile ? ini.detoken(rawFile) : std::string();
    if (legacyNeedsFile(type) && !legacyFileExists(file)) return;
    if (type == t_image && osFileTypes().getFileType(file) == file_emf) type = t_emf;
    bool hasData = false;
    legacyValue(lines, "data", hasData);
    if (type == t_text && hasData) type = t_rtf;
    root->add(type);
    Tpageitem* box = root->a.back().get();
    box->groupName = s.name;
    box->onDetoken = onDetoken;
    box->loadFromList(lines);
    bool hasOpacity = false;
    legacyValue(lines, "opacity", hasOpacity);
    if (!hasOpacity) box->opacity = 0;
    if (hasFile) box->filename = file;
    switch (type) {
    case t_map:
      if (box->mapData) box->mapData->loadFromList(lines);
      box->fanchor = 15;
      break;
    case t_rtf:
      if (hasData) box->marginmm = 0;
      if (box->rtfData) box->rtfData->loadfromList(lines, false);
      break;
    case t_north:
      if (box->northData) box->northData->loadFromList(lines);
      break;
    case t_scale:
      if (box->scaleData) box->scaleData->loadFromList(lines);
      break;
    case t_text:
      if (box->textData) box->textData->loadFromList(lines);
      break;
    case t_legend:
      box->filename = version4legend(filename, lines, ini);
      break;
    case t_image:
      if (box->rtfData) box->rtfData->loadfromList(lines, true);
      break;
    case t_doc:
      box->uid = freeDocUid();
      break;
    default:
      break;
    }
    // "parent": an index into the paper's boxes as they stand; only an
    // earlier box (never this one, the last) is followed.
    bool hasParent = false;
    const std::string parent = legacyValue(lines, "parent", hasParent);
    if (hasParent) {
      const double idx = legacyNum(parent, -1);
      const int32_t others = root->getCount() - 1;
      if (idx >= 0 && idx < others && idx == std::floor(idx)) root->getItem(int32_t(idx))->add(box);
    }
  };
  bool ok = false;
  if (osFileTypes().getFileType(filename) == file_ZQpage) {
    root->fwidth = ini.readFloat("Page", "paper width", defW);
    root->fheight = ini.readFloat("Page", "paper height", defH);
    for (const TiniSection& s : ini.sections()) {
      if (s.name.rfind("furniture", 0) != 0) continue;
      if (root->getCount() >= kMaxPageBoxes) break;
      readSection(s);
      ok = true;
    }
  } else if (ini.sectionExists("version 4 project")) {
    const int32_t boxes = ini.readInteger("map 1", "boxes", 0);
    if (boxes > 0) {
      root->fwidth = ini.readFloat("version 4 project", "paper width", defW);
      root->fheight = ini.readFloat("version 4 project", "paper height", defH);
      for (const auto& [n, s] : legacySections(ini, "furniture ", boxes)) {
        if (root->getCount() >= kMaxPageBoxes) break;
        readSection(*s);
      }
      ok = root->getCount() > 0;
      std::vector<Tpageitem*> top;
      for (auto& c : root->a) top.push_back(c.get());
      for (Tpageitem* b : top) checkParent(b);
    }
  } else if (ini.sectionExists("Project")) {
    loading = false;
    return LoadFromV3(filename);
  } else {
    seterr("\"" + filename + "\" holds no page layout of an older version");
  }
  if (!(root->fwidth > 0) || !(root->fheight > 0)) {
    root->fwidth = defW;
    root->fheight = defH;
  }
  renumber();
  loading = false;
  if (!ok) {
    if (err().empty()) seterr("\"" + filename + "\" holds no boxes");
    return guard.fail();
  }
  return true;
}

bool Tfurniture::LoadFromV3(const std::string& filename) {
  setproc("LoadFromV3");
  ProcGuard guard(*this);
  mapBox.reset();
  if (!legacyFileExists(filename)) {
    seterr("the project \"" + filename + "\" does not exist");
    return guard.fail();
  }
  TZQini ini(filename, true);
  if (!ini.sectionExists("Project")) {
    seterr("\"" + filename + "\" is no version 3 project");
    return guard.fail();
  }
  const int32_t boxes = ini.readInteger("Map", "boxes", 0);
  if (boxes <= 0) {
    seterr("\"" + filename + "\" holds no boxes");
    return guard.fail();
  }
  const double defW = paperHeightMM ? paperHeightMM() : 297.0;
  const double defH = paperWidthMM ? paperWidthMM() : 210.0;
  root->fwidth = ini.readFloat("Project", "paper width", defW);
  root->fheight = ini.readFloat("Project", "paper height", defH);
  if (!(root->fwidth > 0) || !(root->fheight > 0)) {
    root->fwidth = defW;
    root->fheight = defH;
  }
  loading = true;
  for (const auto& [n, s] : legacySections(ini, "Map-box ", boxes)) {
    if (root->getCount() >= kMaxPageBoxes) break;
    const TStrings& lines = s->lines->strings();
    const int32_t type = legacyType(legacyValue(lines, "type"), true);
    if (type == 0) continue;
    const std::string file = ini.readFilename(s->name, "filename", "");
    if (legacyNeedsFile(type) && !legacyFileExists(file)) continue;
    root->add(type);
    Tpageitem* box = root->a.back().get();
    box->groupName = s->name;
    box->onDetoken = onDetoken;
    box->version = 3;
    box->loadFromList(lines);
    if (!file.empty()) box->filename = file;
    switch (type) {
    case t_map:
      if (box->mapData) {
        box->mapData->version = 3;
        box->mapData->loadFromList(lines);
      }
      break;
    case t_rtf:
      if (box->rtfData) box->rtfData->loadfromList(lines, false);
      break;
    case t_north:
      if (box->northData) {
        box->northData->version = 3;
        box->northData->loadFromList(lines);
      }
      break;
    case t_scale:
      if (box->scaleData) {
        box->scaleData->version = 3;
        box->scaleData->loadFromList(lines);
      }
      break;
    case t_text:
      if (box->textData) {
        box->textData->version = 3;
        box->textData->item = box;
        box->textData->loadFromList(lines);
      }
      break;
    case t_image:
      if (box->rtfData) box->rtfData->loadfromList(lines, true);
      break;
    case t_doc:
      box->uid = freeDocUid();
      break;
    default:
      break;
    }
  }
  renumber();
  loading = false;
  return root->getCount() > 0;
}

} // namespace korvane
