// Reading exchange files for the Vector section's import, the saves it
// makes, the folder import of shapefiles, workbook sheets through a private
// folder and the exports of a drawing.
#include "utilities/vector/r_vecImport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <string_view>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "formats/r_GeoPackage.h"
#include "formats/r_csv.h"
#include "formats/r_dxf.h"
#include "formats/r_gpxWords.h"
#include "formats/r_gpx.h"
#include "formats/r_json.h"
#include "formats/r_kml.h"
#include "formats/r_mif.h"
#include "formats/r_osm.h"
#include "formats/r_shp.h"
#include "formats/r_xlsx.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "platform/shell/sh_sysinfo.h"
#include "uk/r_gml.h"
#include "utilities/vector/r_LLpanel.h"

namespace korvane {

namespace {

using uchar = unsigned char;

// A reader's cause without the program's own module and class names
// ("r_xmlLite.TxmlLite.a tag longer than ..." says "a tag longer than ...").
std::string plainVI(const std::string& cause) {
  std::string out;
  out.reserve(cause.size());
  size_t i = 0;
  while (i < cause.size()) {
    // "r_" at a word's start, a name, ".", a class name, "."
    if (cause.compare(i, 2, "r_") == 0 && (i == 0 || !std::isalnum(uchar(cause[i - 1])))) {
      size_t j = i + 2;
      while (j < cause.size() && (std::isalnum(uchar(cause[j])) || cause[j] == '_')) ++j;
      if (j < cause.size() && cause[j] == '.') {
        size_t k = j + 1;
        while (k < cause.size() && (std::isalnum(uchar(cause[k])) || cause[k] == '_')) ++k;
        if (k > j + 1 && k < cause.size() && cause[k] == '.') {
          i = k + 1;
          continue;
        }
      }
    }
    out += cause[i++];
  }
  return out;
}

std::string invalidVI(const std::string& file, const std::string& cause) {
  return "invalid file: " + file + (cause.empty() ? std::string() : " (" + cause + ")");
}

// The feature list of a reader's distinct values.
void featuresOfVI(const TStrings& values, TidStrings& out) {
  out.clear();
  for (const std::string& v : values) out.push_back({v, 0});
  // A source whose one feature has no name has nothing to choose.
  if (out.size() == 1 && out[0].text.empty()) out.clear();
}

// The style of an Ordnance Survey feature: the number of the system style
// named by its feature code ("10021"; OpenMap "code,classification"), 0 when
// none has that name. Each name is looked up once per file.
std::function<int32_t(const std::string&)> gmlFeatureStyleVI() {
  if (!systemStyles) return {};
  auto known = std::make_shared<std::unordered_map<std::string, int32_t>>();
  return [known](const std::string& name) {
    auto it = known->find(name);
    if (it != known->end()) return it->second;
    int32_t number = 0;
    if (systemStyles) {
      TmicroLibrary& lib = systemStyles->library();
      const int32_t at = lib.find(name);
      if (at >= 0) number = std::clamp(lib.getItem(at)->UserStyleNum, 0, 9999);
    }
    known->emplace(name, number);
    return number;
  };
}

bool listedTextVI(const TidStrings& list, const std::string& s) {
  for (const TidItem& it : list)
    if (it.text == s) return true;
  return false;
}

bool listedIdVI(const TidStrings& list, int64_t id) {
  for (const TidItem& it : list)
    if (it.id == id) return true;
  return false;
}

// The accepted GML products of a row, and the message for another one.
TgmlSet gmlAllowVI(int32_t row, int32_t& format, const char*& message) {
  TgmlSet s;
  switch (row) {
  case vecImport_openMap:
    format = gml_openmap;
    message = "This GML file is not an OpenMap file";
    break;
  case vecImport_vectorMapLocal:
    format = gml_local;
    message = "This GML file is not an VectorMap Local file";
    break;
  case vecImport_masterMap:
    format = gml_master;
    message = "This GML file is not an MasterMap Topography file";
    break;
  default:
    format = gml_unknown;
    message = "This GML file is not correctly formatted";
    s.bits |= 1u << gml_inspire;
    break;
  }
  s.bits |= 1u << format;
  return s;
}

// The EPSG code of a MapInfo CoordSys clause in longitude/latitude
// ("earth projection 1, 104"): WGS 84 (104) and datums that agree with it
// to a metre; 0 for a projected or non-earth clause.
int32_t epsgOfMifVI(const std::string& coordsys) {
  constexpr std::string_view head = "earth projection 1,";
  const size_t at = coordsys.find(head.data(), 0, head.size());
  if (at == std::string::npos) return 0;
  size_t i = at + head.size();
  while (i < coordsys.size() && coordsys[i] == ' ') ++i;
  int32_t datum = 0;
  while (i < coordsys.size() && coordsys[i] >= '0' && coordsys[i] <= '9' && datum < 100000)
    datum = datum * 10 + (coordsys[i++] - '0');
  switch (datum) {
  case 79:
    return 4277; // OSGB 1936
  case 115:
    return 4258; // EUREF 89 (ETRS89)
  default:
    return 4326;
  }
}

} // namespace

int32_t importTypeOfRow(int32_t row) {
  if (row >= 500) return file_gpkg;
  if (row >= 400 && row <= 499) return file_gml;
  return row;
}

bSet importPickTypes(int32_t row) {
  bSet s;
  if (row == vecImport_vectorMapLocal) {
    s.set(file_gml);
    s.set(file_vml);
  } else {
    s.set(size_t(importTypeOfRow(row)) & 255u);
  }
  return s;
}

bool importIsLatLong(int32_t ftype) {
  return ftype == file_kml || ftype == file_gpx || ftype == file_osm;
}

int32_t importEpsgOfName(const std::string& name) {
  std::string n;
  for (const char c : name) n += char(std::tolower(static_cast<unsigned char>(c)));
  if (n.size() >= 5 && n.compare(n.size() - 5, 5, "crs84") == 0) return 4326;
  if (n.find("epsg") == std::string::npos) return 0;
  // the digits at the end of the name, after ":", "/" or "#"
  size_t at = n.size();
  while (at > 0 && n[at - 1] >= '0' && n[at - 1] <= '9') --at;
  if (at == n.size() || at == 0 || n.size() - at > 9) return 0;
  const char before = n[at - 1];
  if (before != ':' && before != '/' && before != '#') return 0;
  return int32_t(std::stol(n.substr(at)));
}

bool importEpsgIsGeographic(int32_t code) {
  if (code == 4326) return true;
  if (code <= 0) return false;
  const std::string wkt = getProjMan().epsg ? getProjMan().epsg->getWKT(code) : std::string();
  return wkt.rfind("GEOGCS[", 0) == 0 || wkt.rfind("GEOGCRS[", 0) == 0;
}

bool importRead(int32_t row, const std::string& file, std::unique_ptr<TgobArray>& gp,
                TimportSource& src, std::string& why, std::string& first) {
  why.clear();
  first.clear();
  if (!gp) gp = std::make_unique<TgobArray>();
  gp->clear();
  TgobArray& g = *gp;
  src = TimportSource{};
  src.row = row;
  src.file = file;
  src.ftype = importTypeOfRow(row);
  src.isLL = importIsLatLong(src.ftype);
  bool ok = false;
  std::string cause;
  TStrings notes; // what the reader skipped or where it stopped
  switch (src.ftype) {
  case file_dra:
    ok = readDrawingFile(g, file);
    cause = g.err();
    break;
  case file_shp: {
    TReadShp r;
    ok = r.Read(g, file);
    cause = r.err();
    notes = r.warnings;
    break;
  }
  case file_dxf: {
    TReadDxf r(g);
    r.filename = file;
    ok = r.doImport();
    cause = r.err();
    notes.assign(r.problems.begin(), r.problems.end());
    TStrings names;
    for (const TdxfLayer& l : r.layers) names.push_back(l.name);
    featuresOfVI(names, src.features);
    break;
  }
  case file_mif: {
    TreadMif r;
    ok = r.read(g, file);
    cause = r.err();
    src.epsg = epsgOfMifVI(r.coordStr());
    break;
  }
  case file_kml: {
    Tkml r;
    ok = r.doImport(g, file);
    cause = r.err();
    notes = r.warnings;
    featuresOfVI(r.features, src.features);
    break;
  }
  case file_gpx: {
    Tgpx r;
    ok = r.read(g, file);
    cause = r.err();
    notes = r.warnings;
    featuresOfVI(r.features, src.features);
    break;
  }
  case file_osm: {
    Tosm r;
    ok = r.doImport(g, file);
    cause = r.err();
    notes = r.warnings;
    break;
  }
  case file_geojson: {
    Tjson r;
    ok = r.doImport(g, file);
    cause = r.err();
    notes = r.warnings;
    // without a "crs" member GeoJSON is WGS 84 longitude/latitude (RFC 7946)
    src.epsg = r.crsName.empty() ? 4326 : importEpsgOfName(r.crsName);
    break;
  }
  case file_gml: {
    int32_t want = 0;
    const char* message = "";
    const TgmlSet allow = gmlAllowVI(row, want, message);
    Tgml2 r(file, allow, gmlFeatureStyleVI());
    const bool kindOk = r.format() == want || (want == gml_unknown && r.format() == gml_inspire);
    if (!kindOk) {
      first = message;
      cause.clear();
      break;
    }
    if (!r.ok() || !r.g()) {
      cause = r.err();
      break;
    }
    std::unique_ptr<TgobArray> got;
    std::unique_ptr<TgmlFeatures> feats;
    const std::string srsName = r.srsName();
    notes = r.notes();
    r.releaseGandFeatures(got, feats);
    // The reader's drawing becomes the working one.
    if (got) gp = std::move(got);
    if (feats) src.features = *feats;
    src.gmlType = r.format();
    src.epsg = src.gmlType == gml_unknown || src.gmlType == gml_inspire ? importEpsgOfName(srsName)
                                                                        : 27700;
    ok = true;
    break;
  }
  case file_gpkg: {
    if (row == vecImport_vmlGpkg) {
      Tvml r;
      ok = r.read(g, file);
      cause = r.err();
      break;
    }
    int32_t epsg = 0;
    TStrings names;
    TiList types;
    ok = getGpkg(g, epsg, file, &names, &types, &notes);
    cause = g.err();
    src.epsg = std::max(0, epsg);
    for (size_t i = 0; i < names.size(); ++i) {
      const int32_t t = i < types.size() ? types[i] : 0;
      src.features.push_back({ObTypeStrs(t) + " - " + names[i], t});
    }
    break;
  }
  default:
    cause = "this type of file is not imported here";
  }
  if (src.isLL) src.epsg = 4326;
  // a source in a geographic system is converted to the target as the
  // longitude/latitude formats are
  if (!src.isLL && importEpsgIsGeographic(src.epsg)) src.isLL = true;
  cause = plainVI(cause);
  for (std::string& n : notes) n = plainVI(n);
  if (!ok || gp->count() == 0) {
    if (ok && cause.empty()) cause = "it holds no objects";
    // the reader's own account of what it skipped or where it stopped
    for (const std::string& n : notes)
      if (!n.empty() && cause.find(n) == std::string::npos)
        cause += (cause.empty() ? "" : "; ") + n;
    why = invalidVI(file, cause);
    gp->clear();
    return false;
  }
  src.notes = std::move(notes);
  return true;
}

bool importGpkgTables(const std::string& file, const bSet& tables, TgobArray& g,
                      TidStrings& features, std::string& why, TStrings* notes) {
  why.clear();
  g.clear();
  features.clear();
  if (notes) notes->clear();
  TreadGpKg r;
  if (!r.setname(file)) {
    why = invalidVI(file, r.err());
    return false;
  }
  // No table chosen: nothing read (an empty set would read them all).
  if (tables.none()) return true;
  if (!r.read(g, tables)) {
    why = invalidVI(file, r.err());
    return false;
  }
  for (size_t i = 0; i < r.geomTables.size(); ++i)
    if (tables.test(i)) features.push_back({r.geomTables[i]->name, r.geomTables[i]->obType});
  if (notes)
    for (const std::string& n : r.notes()) notes->push_back(plainVI(n));
  return true;
}

bool importObjectChosen(const TimportSource& src, const TidStrings& chosen, Tgob& ob) {
  switch (src.ftype) {
  case file_dxf:
  case file_kml:
  case file_gpx:
    if (src.features.empty()) return true;
    return listedTextVI(chosen, ob.getcol(0));
  case file_gml:
    if (src.features.empty() || src.gmlType == gml_unknown || src.gmlType == gml_inspire)
      return true;
    if (src.gmlType == gml_master) return listedTextVI(chosen, ob.getdata("feature"));
    {
      double v = 0;
      if (!osNumbers().StrToDouble(ob.getcol(0), v)) return false;
      return listedIdVI(chosen, int64_t(v));
    }
  default:
    return true;
  }
}

bool importExtent(const TgobArray& g, bool isLL, double& x1, double& y1, double& x2, double& y2) {
  if (g.count() == 0) return false;
  x1 = g.x1;
  y1 = g.y1;
  x2 = g.x2;
  y2 = g.y2;
  const double half = isLL ? 0.001 : 100;
  if (x2 - x1 <= 0 && y2 - y1 <= 0) {
    // One point's box, widened by `half`, or by a billionth of the
    // coordinates where they are so large that `half` would not move them.
    const double hx = std::max(half, std::max(std::abs(x1), std::abs(x2)) * 1e-9);
    const double hy = std::max(half, std::max(std::abs(y1), std::abs(y2)) * 1e-9);
    x1 -= hx;
    x2 += hx;
    y1 -= hy;
    y2 += hy;
  }
  // A box that is not finite, as read or once widened, is none: a NaN or
  // infinite bound never passes the test above.
  return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2);
}

bool importSave(TgobArray& g, const std::string& target, const TimportSource& src,
                const TidStrings* chosen, const TimportTarget& sys, TlatLong2& conv,
                std::string& why) {
  why.clear();
  // The objects written: those of the chosen features, wherever the
  // preview stands.
  std::vector<int32_t> oldStates(size_t(g.count()), 0);
  for (int32_t i = 0; i < g.count(); ++i)
    if (Tgob* ob = g.getItem(i)) {
      oldStates[size_t(i)] = ob->state;
      ob->state = !chosen || importObjectChosen(src, *chosen, *ob) ? gob_select : gob_normal;
    }
  // Longitude/latitude sources are converted in a copy of their points, so
  // the working drawing keeps its degrees for the next save.
  std::vector<TpolyXyValues> kept;
  std::vector<std::array<double, 4>> keptBox;
  const std::array<double, 4> keptAll{g.x1, g.y1, g.x2, g.y2};
  const std::string keptDef = g.projectionDef;
  bool ok = true;
  if (src.isLL) {
    kept.reserve(size_t(g.count()));
    for (int32_t i = 0; i < g.count(); ++i) {
      Tgob* ob = g.getItem(i);
      kept.push_back(ob ? ob->xy : TpolyXyValues{});
      keptBox.push_back(ob ? std::array<double, 4>{ob->x1, ob->y1, ob->x2, ob->y2}
                           : std::array<double, 4>{});
    }
    std::string cause;
    // WGS 84 and the systems that agree with it to a metre (ETRS89) convert
    // as longitude/latitude; another geographic system through its own datum
    const bool wgs = src.epsg <= 0 || src.epsg == 4326 || src.epsg == 4258;
    const TLLsystem to{sys.projType, sys.epsgcode};
    if (!(wgs ? convertDrawing(g, 2, to, TLLsystem{}, conv, cause)
              : convertDrawing(g, 5, TLLsystem{p_epsg, src.epsg}, to, conv, cause))) {
      why = osText().wd("utility", "could not write") + " " + target + ": " + cause;
      ok = false;
    }
  }
  if (ok) {
    TwriteDra w;
    if (!w.writeState(g, target, gob_select)) {
      why = osText().wd("utility", "could not write") + " " + target +
            (w.err().empty() ? std::string() : ": " + w.err());
      ok = false;
    } else {
      log("import saved " + std::to_string(w.obcnt) + " objects to " + target);
    }
  }
  if (src.isLL) {
    for (int32_t i = 0; i < g.count() && size_t(i) < kept.size(); ++i)
      if (Tgob* ob = g.getItem(i)) {
        ob->xy = std::move(kept[size_t(i)]);
        ob->x1 = keptBox[size_t(i)][0];
        ob->y1 = keptBox[size_t(i)][1];
        ob->x2 = keptBox[size_t(i)][2];
        ob->y2 = keptBox[size_t(i)][3];
      }
    g.x1 = keptAll[0];
    g.y1 = keptAll[1];
    g.x2 = keptAll[2];
    g.y2 = keptAll[3];
    g.projectionDef = keptDef;
  }
  for (int32_t i = 0; i < g.count(); ++i)
    if (Tgob* ob = g.getItem(i)) ob->state = oldStates[size_t(i)];
  return ok;
}

bool importShapeFolder(const std::string& sourceDir, const std::string& targetDir,
                       const std::function<bool(const TStrings& existing)>& askReplace,
                       TfolderImport& result, std::string& why) {
  namespace fs = std::filesystem;
  why.clear();
  result = TfolderImport{};
  TStrings names;
  if (!osFiles().ShortFileList(sourceDir, "shp", names)) {
    why = osText().wd("utility", "cannot list the folder") + " " + sourceDir;
    return false;
  }
  std::sort(names.begin(), names.end());
  const std::string dst =
      targetDir.empty() || targetDir.back() == '/' ? targetDir : targetDir + "/";
  const std::string src =
      sourceDir.empty() || sourceDir.back() == '/' ? sourceDir : sourceDir + "/";
  auto targetOf = [&](const std::string& n) { return dst + n.substr(0, n.size() - 3) + "dra"; };
  for (const std::string& n : names) {
    std::error_code ec;
    if (fs::exists(targetOf(n), ec)) result.existing.push_back(targetOf(n));
  }
  if (!result.existing.empty() && askReplace && !askReplace(result.existing)) return false;
  for (const std::string& n : names) {
    TgobArray g;
    TReadShp r;
    if (!r.Read(g, src + n)) {
      result.failed.push_back(n + ": " + (r.err().empty() ? "cannot be read" : r.err()));
      continue;
    }
    TwriteDra w;
    if (!w.write(g, targetOf(n))) {
      result.failed.push_back(n + ": " + osText().wd("utility", "could not write") + " " +
                              targetOf(n) + (w.err().empty() ? std::string() : ": " + w.err()));
      continue;
    }
    result.written.push_back(targetOf(n));
  }
  return true;
}

TsheetCsv::~TsheetCsv() {
  clear();
}

void TsheetCsv::clear() {
  if (!fdir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(fdir, ec);
  }
  fdir.clear();
  fcsv.clear();
}

bool TsheetCsv::make(const std::string& xlsx, const std::string& sheet, std::string& why) {
  clear();
  why.clear();
  TxlsxRead r(xlsx);
  if (r.sheets().empty() || !r.setSheet(sheet.empty() ? r.sheets().front() : sheet)) {
    why = invalidVI(xlsx, r.err());
    return false;
  }
  const std::string base = osFiles().tempdir().empty() ? std::string("/tmp/") : osFiles().tempdir();
  fdir = platform::makePrivateFolder(base + "korvane-sheet-");
  if (fdir.empty()) {
    why = osText().wd("utility", "cannot make a private folder in") + " " + base;
    return false;
  }
  fcsv = fdir + "/excel.csv";
  if (!r.saveToCsv(fcsv)) {
    why = invalidVI(xlsx, r.err());
    clear();
    return false;
  }
  return true;
}

bool exportDrawing(TgobArray& g, const TexportChoice& c, const std::string& target, TlatLong2& conv,
                   std::string& why) {
  return writeVectorFile(g, c, target, conv, why);
}

} // namespace korvane
