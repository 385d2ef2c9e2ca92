// Gazetteer sets: clear, setchanged, addGazetteer, add, remove, indexOf,
// loadfromIni, savetoList, the find forms, exportGaz and importGaz (drawing,
// shapefile, CSV and gazetteer files), and release with a rewrite of
// originalFile.
#include "project/r_gaz.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "formats/r_shp.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"

namespace korvane {

Tgaz* sysGaz = nullptr;

namespace {

constexpr double kGazDefaultScale = 10000;
constexpr double kGazDefaultFov = 30;
constexpr const char* kGazCsvHeader = "item,x,y,scale";
constexpr const char* kGazSection = "gazetteer:";

// Splits an entry line into name (before the first '=') and value text.
void gazSplit(const std::string& line, std::string& name, std::string& value) {
  const size_t eq = line.find('=');
  name = line.substr(0, eq);
  value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// The comma-separated numbers of a value text; a field that is not a number
// reads as 0, a missing one as `missing`.
std::vector<double> gazNumbers(const std::string& value, size_t count) {
  std::vector<double> v;
  size_t i = 0;
  while (v.size() < count && i <= value.size()) {
    size_t j = value.find(',', i);
    if (j == std::string::npos) j = value.size();
    v.push_back(osNumbers().StrToDoubleUK(osText().Trim(value.substr(i, j - i))));
    i = j + 1;
  }
  return v;
}

std::string gazJoin(const TStrings& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The first field of a CSV row (RFC 4180: a quoted field may hold commas and
// doubled quotes), trimmed; `rest` receives what follows its comma.
std::string gazCsvFirst(const std::string& row, std::string& rest) {
  const std::string s = osText().Trim(row);
  std::string field;
  size_t i = 0;
  if (!s.empty() && s[0] == '"') {
    for (i = 1; i < s.size(); ++i) {
      if (s[i] != '"') {
        field += s[i];
      } else if (i + 1 < s.size() && s[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        ++i;
        break;
      }
    }
    const size_t comma = s.find(',', i);
    rest = comma == std::string::npos ? std::string() : osText().Trim(s.substr(comma + 1));
    return osText().Trim(field);
  }
  const size_t comma = s.find(',');
  rest = comma == std::string::npos ? std::string() : osText().Trim(s.substr(comma + 1));
  return osText().Trim(s.substr(0, comma));
}

std::string gazCsvQuote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

} // namespace

Tgaz::~Tgaz() {
  if (fchanged && !originalFile.empty()) {
    TStrings list;
    savetoList(list);
    osFiles().WriteTextFile(originalFile, gazJoin(list));
  }
}

void Tgaz::clear() {
  fitems.clear();
}

void Tgaz::setchanged(bool value) {
  fchanged = value;
  if (value && fini) fini->changed = true;
}

int32_t Tgaz::indexOf(const std::string& name) const {
  for (size_t i = 0; i < fitems.size(); ++i)
    if (osText().StrEqual(fitems[i].name, name)) return int32_t(i);
  return -1;
}

int32_t Tgaz::addGazetteer(const std::string& name, const TStrings* list) {
  const int32_t i = indexOf(name);
  if (i >= 0) return i;
  fitems.push_back({name, list ? *list : TStrings()});
  setchanged(true);
  return int32_t(fitems.size()) - 1;
}

void Tgaz::add(const std::string& group, const std::string& name, double x, double y,
               double scale) {
  TStrings& e = getgaz(addGazetteer(group));
  const std::string line = name + "=" + osNumbers().DoubleToStrUK(x, 2) + "," +
                           osNumbers().DoubleToStrUK(y, 2) + "," +
                           osNumbers().DoubleToStrUK(scale, 0);
  auto same = std::find_if(e.begin(), e.end(), [&](const std::string& l) {
    std::string n, v;
    gazSplit(l, n, v);
    return osText().StrEqual(n, name);
  });
  if (same != e.end())
    *same = line;
  else
    e.push_back(line);
  setchanged(true);
}

bool Tgaz::rename(int32_t index, const std::string& name) {
  if (index < 0 || index >= getCount()) return false;
  fitems[size_t(index)].name = name;
  return true;
}

bool Tgaz::remove(int32_t index) {
  if (index < 0 || index >= getCount()) return false;
  fitems.erase(fitems.begin() + index);
  return true;
}

void Tgaz::loadfromIni(const std::string& group, TZQini& ini) {
  clear();
  fini = &ini;
  if (ini.readInteger(group, "gazetteers", 0) > 0) {
    for (const TiniSection& sec : ini.sections()) {
      if (sec.name.rfind(kGazSection, 0) != 0 || !sec.lines || sec.lines->empty()) continue;
      const std::string name = sec.name.substr(10);
      if (indexOf(name) >= 0) continue;
      fitems.push_back({name, sec.lines->strings()});
    }
  }
  lastGaz = ini.readString(group, "last gazetteer", "");
  if (indexOf(lastGaz) < 0) lastGaz = fitems.empty() ? "" : fitems[0].name;
}

bool Tgaz::savetoList(TStrings& list) const {
  if (fitems.empty()) return false;
  list.push_back("[gazetteers]");
  list.push_back("gazetteers=" + std::to_string(fitems.size()));
  list.push_back("");
  for (const TgazItem& g : fitems) {
    list.push_back("[gazetteer:" + g.name + "]");
    list.insert(list.end(), g.entries.begin(), g.entries.end());
    list.push_back("");
  }
  return true;
}

bool Tgaz::find(const std::string& group, const std::string& name, double& x, double& y,
                double& scale, double& bearing, double& fov) const {
  const int32_t gi = indexOf(group);
  if (gi < 0) return false;
  for (const std::string& line : fitems[size_t(gi)].entries) {
    std::string n, v;
    gazSplit(line, n, v);
    if (!osText().StrEqual(n, name)) continue;
    const std::vector<double> f = gazNumbers(v, 5);
    x = f.size() > 0 ? f[0] : 0;
    y = f.size() > 1 ? f[1] : 0;
    scale = f.size() > 2 && f[2] > 0 ? f[2] : kGazDefaultScale;
    bearing = f.size() > 3 ? f[3] : 0;
    fov = f.size() > 4 && f[4] > 0 ? f[4] : kGazDefaultFov;
    return true;
  }
  return false;
}

bool Tgaz::find(const std::string& group, const std::string& name, double& x, double& y,
                double& scale) const {
  double bearing = 0, fov = 0;
  return find(group, name, x, y, scale, bearing, fov);
}

int32_t Tgaz::find(const std::string& group, double x, double y, double scale) const {
  const int32_t gi = indexOf(group);
  if (gi < 0) return -1;
  const std::string want = osNumbers().DoubleToStrUK(x, 2) + "," + osNumbers().DoubleToStrUK(y, 2) +
                           "," + osNumbers().DoubleToStrUK(scale, 0);
  const TStrings& e = fitems[size_t(gi)].entries;
  for (size_t i = 0; i < e.size(); ++i) {
    std::string n, v;
    gazSplit(e[i], n, v);
    if (v == want) return int32_t(i);
  }
  return -1;
}

bool Tgaz::find(double x, double y, double scale, double bearing, double fov, std::string& group,
                std::string& name) const {
  for (const TgazItem& g : fitems)
    for (const std::string& line : g.entries) {
      std::string n, v;
      gazSplit(line, n, v);
      std::vector<double> f = gazNumbers(v, 5);
      f.resize(5, 0);
      if (f[0] == x && f[1] == y && f[2] == scale && f[3] == bearing && f[4] == fov) {
        group = g.name;
        name = n;
        return true;
      }
    }
  return false;
}

bool Tgaz::find(double x, double y, double scale, std::string& group, std::string& name) const {
  for (const TgazItem& g : fitems)
    for (const std::string& line : g.entries) {
      std::string n, v;
      gazSplit(line, n, v);
      std::vector<double> f = gazNumbers(v, 3);
      f.resize(3, 0);
      if (f[0] == x && f[1] == y && (scale == 0 || f[2] == scale)) {
        group = g.name;
        name = n;
        return true;
      }
    }
  return false;
}

bool Tgaz::exportGaz(int32_t index, const std::string& filename) {
  setproc("exportGaz");
  if (index < 0 || index >= getCount() || fitems[size_t(index)].entries.empty()) {
    seterr("no gazetteer entries to export");
    return false;
  }
  const TgazItem& gz = fitems[size_t(index)];
  const int32_t type = osFileTypes().getFileType(filename);
  if (type == file_dra || type == file_shp) {
    TgobArray g;
    g.addColumn("scale", "", ftFloat);
    for (const std::string& line : gz.entries) {
      std::string n, v;
      gazSplit(line, n, v);
      const std::vector<double> f = gazNumbers(v, 2);
      // The scale column holds all after x and y: scale, then bearing and fov.
      // A shapefile's number field cannot hold that text, so it gets the
      // scale alone rather than a value that reads back as 0.
      std::string rest = v;
      for (int k = 0; k < 2; ++k) {
        const size_t c = rest.find(',');
        rest = c == std::string::npos ? std::string() : rest.substr(c + 1);
      }
      if (type == file_shp) rest = osText().Trim(rest.substr(0, rest.find(',')));
      Tgob* ob = g.getItem(g.addPoint(f.size() > 0 ? f[0] : 0, f.size() > 1 ? f[1] : 0));
      if (!ob) continue;
      ob->setcol(col_caption, n);
      ob->setcol(0, rest);
    }
    if (!SaveVectorFile(g, filename)) {
      seterr("cannot write " + filename + ": " + g.err());
      return false;
    }
    return true;
  }
  TStrings out;
  if (type == file_csv) {
    out.push_back(kGazCsvHeader);
    for (const std::string& line : gz.entries) {
      std::string n, v;
      gazSplit(line, n, v);
      out.push_back(gazCsvQuote(n) + "," + v);
    }
  } else if (type == file_gaz) {
    out = {"[gazetteers]", "gazetteers=1", "", "[gazetteer:" + gz.name + "]"};
    out.insert(out.end(), gz.entries.begin(), gz.entries.end());
  } else {
    seterr("cannot export a gazetteer to " + filename);
    return false;
  }
  osFiles().WriteTextFile(filename, gazJoin(out));
  if (!osFiles().FileExists(filename)) {
    seterr("cannot write " + filename);
    return false;
  }
  return true;
}

std::string Tgaz::uniqueName(const std::string& raw) const {
  if (indexOf(raw) < 0) return raw;
  for (int32_t n = 1;; ++n) {
    const std::string name = raw + " (" + std::to_string(n) + ")";
    if (indexOf(name) < 0) return name;
  }
}

void Tgaz::importGaz(const std::string& filename, int32_t draColumn) {
  switch (osFileTypes().getFileType(filename)) {
  case file_dra:
    importDrawing(filename, draColumn, false);
    break;
  case file_shp:
    importDrawing(filename, draColumn, true);
    break;
  case file_csv:
    importCsv(filename);
    break;
  case file_gaz:
    importGazFile(filename);
    break;
  default:
    break;
  }
}

// One entry per object: its label point and the name from draColumn, the
// scale from the "scale" column ("10000" without one).
void Tgaz::importDrawing(const std::string& filename, int32_t draColumn, bool shapefile) {
  const std::string gname = osFiles().ExtractFilePrefix(osFiles().ExtractFileName(filename));
  if (indexOf(gname) >= 0) return;
  TStrings entries;
  auto entryOf = [&](Tgob& ob, int32_t scaleCol) {
    const std::string scale = scaleCol >= 0 ? ob.getcol(scaleCol) : std::string("10000");
    entries.push_back(ob.getcol(draColumn) + "=" + osNumbers().DoubleToStrUK(ob.seedx, 4) + "," +
                      osNumbers().DoubleToStrUK(ob.seedy, 4) + "," + scale);
  };
  if (shapefile) {
    TgobArray g;
    TReadShp reader;
    reader.Read(g, filename);
    const int32_t scaleCol = g.getColumns().indexOf("scale");
    for (int32_t i = 0; i < g.getcount(); ++i) {
      Tgob* ob = g.getItem(i);
      if (!ob) continue;
      if (ob->seedx == seed_unset) g.getseed(*ob);
      entryOf(*ob, scaleCol);
    }
  } else {
    TfastDra f;
    if (f.Open(filename)) {
      const int32_t scaleCol = f.columns().indexOf("scale");
      Tgob ob;
      while (f.getNext(ob)) {
        if (ob.seedx == seed_unset) f.getseed(ob);
        entryOf(ob, scaleCol);
      }
    }
  }
  addGazetteer(gname, &entries);
}

void Tgaz::importCsv(const std::string& filename) {
  const TStrings lines = textLines(osFiles().ReadTextFile(filename));
  if (lines.size() < 2) return;
  if (lines[0] != kGazCsvHeader) {
    yo("wrong header: " + lines[0]);
    return;
  }
  TStrings entries;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string rest;
    const std::string name = gazCsvFirst(lines[i], rest);
    entries.push_back(name + "=" + rest);
  }
  addGazetteer(uniqueName(osFiles().ExtractFilePrefix(osFiles().ExtractFileName(filename))),
               &entries);
}

void Tgaz::importGazFile(const std::string& filename) {
  TZQini ini(filename, true);
  for (const TiniSection& sec : ini.sections()) {
    if (sec.name.rfind(kGazSection, 0) != 0) continue;
    const TStrings entries = sec.lines ? sec.lines->strings() : TStrings();
    addGazetteer(uniqueName(sec.name.substr(10)), &entries);
  }
}

} // namespace korvane
