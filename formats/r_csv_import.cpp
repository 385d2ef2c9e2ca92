// CSV import of points and texts (TGobCsv): loading with the column guesses,
// the number rule and coordinate notations, and the import.
#include <algorithm>
#include <cmath>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_progress.h"
#include "formats/r_csv.h"
#include "formats/r_csv_internal.h"
#include "formats/r_gpxWords.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

constexpr size_t kCsvMaxLookups = 1000; // three-word addresses looked up per import

// Justification words of the text placement columns; -1 for another word.
int32_t csvImportHjust(const std::string& w) {
  if (w == "left") return 0;
  if (w == "right") return 2;
  if (w == "centre") return 6;
  if (w == "stretch") return 32;
  return -1;
}

int32_t csvImportVjust(const std::string& w) {
  if (w == "top") return 0;
  if (w == "centre") return 6;
  if (w == "bottom") return 8;
  return -1;
}

// A field of the line, or empty past its end.
const std::string& csvImportField(const std::vector<std::string>& f, int32_t col) {
  static const std::string empty;
  return col >= 0 && size_t(col) < f.size() ? f[size_t(col)] : empty;
}

// A record is blank when it is one empty field (an empty line).
bool csvImportBlank(const std::vector<std::string>& f) {
  return f.empty() || (f.size() == 1 && f[0].empty());
}

} // namespace

TGobCsv::TGobCsv(TgobArray* target) : TzqObject("csv import"), g(target) {}

TGobCsv::~TGobCsv() = default;

bool TGobCsv::strToDouble(const std::string& text, double& value) {
  return csvtext::numberRule(text, value);
}

double TGobCsv::strToDouble(const std::string& text) {
  double v = 0;
  return csvtext::numberRule(text, v) ? v : 0;
}

int32_t TGobCsv::fieldIndex(const std::string& name) const {
  if (name.empty()) return -1;
  const std::string want = asciiLower(name);
  for (size_t i = 0; i < fields.size(); i++)
    if (asciiLower(fields[i]) == want) return int32_t(i);
  return -1;
}

namespace {

// The columns that place an object rather than becoming attributes: x, y,
// their hemispheres, z, caption, style and the four of a text.
constexpr int32_t kPlaceColumnsGC = 11;

std::string tooManyColumnsGC(const std::string& name, size_t columns) {
  return name + " has " + std::to_string(columns) + " columns; a drawing holds at most " +
         std::to_string(Tcolumns::maxColumns) + " attribute columns";
}

} // namespace

bool TGobCsv::setFilename(const std::string& name) {
  setproc("setFilename");
  ProcGuard guard(*this);
  ffilename = name;
  fplaces.clear();
  xfield.clear();
  yField.clear();
  ffirstLineIsHeader = true;
  fields.clear();
  valid = false;
  std::string why, first;
  if (!scanFile(why, &first)) {
    seterr(why);
    return guard.fail();
  }
  if (frecords == 0) return true;

  size_t pos = 0;
  csvtext::nextRecord(first, pos, fields, true);
  // Past the columns a drawing holds and the ones that place an object, no
  // choice of columns can be imported whole.
  if (fields.size() > size_t(Tcolumns::maxColumns + kPlaceColumnsGC)) {
    seterr(tooManyColumnsGC(name, fields.size()));
    fields.clear();
    return guard.fail();
  }
  for (const std::string& field : fields) {
    if (!ffirstLineIsHeader) break;
    if (field.empty()) continue;
    const std::string n = asciiLower(field);
    if (madeOs(osNumbers).IsNumeric(n)) {
      setFirstLineIsHeader(false);
      break;
    }
    const char last = n.back();
    if (n == "x" || n == "long" || n == "easting")
      xfield = n;
    else if (xfield.empty() && last == 'x')
      xfield = n;
    if (n == "y" || n == "lat" || n == "northing")
      yField = n;
    else if (yField.empty() && last == 'y')
      yField = n;
    if (n == "z" || n == "altitude" || n == "height")
      zField = n;
    else if (zField.empty() && last == 'z')
      zField = n;
    if (n == "caption")
      captionField = n;
    else if (captionField.empty() && (n == "name" || n == "id"))
      captionField = n;
    if (n == "style number")
      styleNumField = n;
    else if (styleNumField.empty() && (n == "style" || n == "stylenum" || n == "feature"))
      styleNumField = n;
  }
  valid = !xfield.empty() && !yField.empty();
  return true;
}

void TGobCsv::setFirstLineIsHeader(bool value) {
  ffirstLineIsHeader = value;
  if (value) return;
  for (size_t i = 0; i < fields.size(); i++) {
    // past 'Z' the names go on in character-code order; past one byte they
    // take a number so that every name stays valid UTF-8 text
    const size_t code = 65 + i;
    fields[i] = code < 128 ? std::string(1, char(code)) : "F" + std::to_string(i + 1);
  }
}

bool TGobCsv::readCoordinate(const std::string& field, double& value) const {
  switch (numFormat) {
  case nfDecimal:
    return csvtext::numberRule(field, value);
  case nfDmm:
  case nfDmmss: {
    const size_t p = field.find('.');
    const size_t need = numFormat == nfDmm ? 3 : 5;
    if (p == std::string::npos || p < need) return false;
    double d = 0, m = 0, s = 0;
    if (numFormat == nfDmm) {
      if (!csvtext::numberRule(field.substr(0, p - 2), d) ||
          !csvtext::numberRule(field.substr(p - 2), m))
        return false;
    } else if (!csvtext::numberRule(field.substr(0, p - 4), d) ||
               !csvtext::numberRule(field.substr(p - 4, 2), m) ||
               !csvtext::numberRule(field.substr(p - 2), s)) {
      return false;
    }
    value = d + m / 60 + s / 3600;
    return true;
  }
  case nfColon:
  case nfDash:
  case nfBlank: {
    const char sep = numFormat == nfColon ? ':' : numFormat == nfDash ? '-' : ' ';
    std::string rest = field;
    auto takeFront = [&rest, sep] {
      const size_t at = rest.find(sep);
      std::string front = rest.substr(0, at);
      rest = at == std::string::npos ? std::string() : rest.substr(at + 1);
      return front;
    };
    const std::string ds = takeFront(), ms = takeFront();
    double d = 0, m = 0, s = 0;
    if (!csvtext::numberRule(ds, d) || !csvtext::numberRule(ms, m) || !csvtext::numberRule(rest, s))
      return false;
    value = d + m / 60 + s / 3600;
    return true;
  }
  default:
    return false;
  }
}

bool TGobCsv::readAxis(const std::vector<std::string>& f, int32_t col, int32_t hemCol, bool isX,
                       double& v) const {
  if (col < 0 || size_t(col) >= f.size()) return false;
  if (!readCoordinate(f[size_t(col)], v) || !std::isfinite(v)) return false;
  if (hemCol >= 0 && size_t(hemCol) < f.size() && !f[size_t(hemCol)].empty()) {
    const char h = asciiLower(f[size_t(hemCol)])[0];
    if (isX ? (h == 'w' || h == 'o') : h == 's') v = -v;
  }
  return true;
}

bool TGobCsv::scanFile(std::string& why, std::string* first) {
  frecords = 0;
  fcp1252 = false;
  csvtext::TcsvFileReader in;
  if (!in.open(ffilename, false, why)) return false;
  std::string_view record;
  while (in.next(record)) {
    if (frecords == 0 && first) first->assign(record);
    frecords++;
  }
  if (in.failed()) {
    why = in.why();
    frecords = 0;
    return false;
  }
  // the first record was read as UTF-8 bytes: the structure of a record is
  // the same in both readings, its text is not
  fcp1252 = in.encoding() == csvtext::Tencoding::cp1252;
  if (first && fcp1252) *first = csvtext::cp1252ToUtf8(*first);
  return true;
}

std::string TGobCsv::wordsQuestion(int32_t addresses) {
  return "Send " + std::to_string(addresses) +
         (addresses == 1 ? " three-word address" : " three-word addresses") +
         " to the what3words service to find their positions?";
}

bool TGobCsv::doImport() {
  setproc("doImport");
  ProcGuard guard(*this);
  resetCancel();
  noPosition = 0;
  dataLines = 0;
  report.clear();
  if (!g) return seterr("no drawing"), guard.fail();
  g->clear();
  valid = (!xfield.empty() && !yField.empty()) || !w3wField.empty();
  const size_t first = ffirstLineIsHeader ? 1 : 0;
  if (!valid || frecords <= first) return false;
  // The file is read again, a block at a time, in the encoding found when it
  // was chosen; its records then counted give the progress.
  std::string why;
  const size_t total = frecords;

  const int32_t ew = fieldIndex(EWfield), ns = fieldIndex(NSfield), xc = fieldIndex(xfield),
                yc = fieldIndex(yField), zc = fieldIndex(zField), wc = fieldIndex(w3wField),
                cc = fieldIndex(captionField), sc = fieldIndex(styleNumField),
                x2c = fieldIndex("txt_x2"), y2c = fieldIndex("txt_y2"),
                hjc = fieldIndex("txt_hjust"), vjc = fieldIndex("txt_vjust"),
                rotc = fieldIndex("txt_rot"), htc = fieldIndex("txt_ht");
  // a three-word column gives positions only through the address service
  const bool words = wc >= 0 && projType >= 0 && wordsToPosition;
  // The addresses are looked up before the objects are made: the service is
  // asked at most kCsvMaxLookups times a run, once for each address, after
  // one question, on a worker thread while this one shows progress and
  // watches for Escape.
  if (words) {
    size_t asked = 0;
    std::vector<std::string> f;
    csvtext::TcsvFileReader in;
    if (!in.open(ffilename, fcp1252, why)) return seterr(why), guard.fail();
    for (size_t n = 0; in.nextFields(f); n++) {
      if (n < first) continue;
      if (size_t(wc) < f.size() && !f[size_t(wc)].empty()) {
        asked++;
        if (asked <= kCsvMaxLookups) fplaces.try_emplace(f[size_t(wc)]);
      }
    }
    if (in.failed()) return seterr(in.why()), guard.fail();
    if (asked > kCsvMaxLookups) {
      seterr("the file has " + csvtext::groupedCount(int64_t(asked)) +
             " three-word addresses; at most " + csvtext::groupedCount(kCsvMaxLookups) +
             " are looked up in one import");
      return guard.fail();
    }
    // the addresses not asked for yet (the map's entries stay put while the
    // worker fills them)
    std::vector<std::pair<const std::string*, Tplace*>> todo;
    for (auto& [w, p] : fplaces)
      if (!p.asked) todo.emplace_back(&w, &p);
    const int32_t n = int32_t(todo.size());
    if (n > 0 && ask && !ask(wordsQuestion(n))) {
      seterr("three-word addresses were not looked up: the question was answered no");
      return guard.fail();
    }
    const auto lookup = wordsToPosition;
    const std::function<void(int32_t)> job = [&todo, &lookup](int32_t k) {
      Tplace& p = *todo[size_t(k)].second;
      p.found = lookup(*todo[size_t(k)].first, p.lng, p.lat);
      p.asked = true;
    };
    int32_t done = 0;
    if (!runWordRequests(n, job, *this, done)) {
      seterr("three-word addresses stopped by Escape after " + std::to_string(done) + " of " +
             std::to_string(n) + "; nothing was imported");
      return guard.fail();
    }
  }
  std::unique_ptr<TlatLong2> ll;
  if (words) {
    ll = std::make_unique<TlatLong2>();
    ll->setProj(projType);
    if (projType == p_epsg) ll->setEpsg(epsgcode);
  }

  std::vector<int32_t> attrs;
  for (int32_t i = 0; i < int32_t(fields.size()); i++) {
    if (i == xc || i == yc || i == ew || i == ns || i == zc || i == cc || i == sc || i == hjc ||
        i == vjc || i == rotc || i == htc)
      continue;
    if (g->columns().getcount() >= Tcolumns::maxColumns) {
      g->clear();
      return seterr(tooManyColumnsGC(ffilename, fields.size())), guard.fail();
    }
    g->addColumn(fields[size_t(i)], "", ftString);
    attrs.push_back(i);
  }
  const bool textColumns = hjc >= 0 || vjc >= 0 || rotc >= 0 || htc >= 0;

  std::vector<std::string> f;
  std::vector<bool> quoted;
  std::vector<std::string_view> views;
  csvtext::TcsvFileReader in;
  if (!in.open(ffilename, fcp1252, why)) return seterr(why), guard.fail();
  bool stopped = false;
  // the drawing's slots grow once, to the lines counted when the file was chosen
  g->a.reserve(g->a.size() + (total > first ? total - first : 0));
  for (size_t n = 0; in.nextFields(f, &quoted); n++) {
    if (n < first) continue;
    if (cancelRequestedNow()) {
      stopped = true;
      break;
    }
    // a file grown since it was chosen stays at 100
    setpercent(int32_t((std::min(n, total) * 100 + total / 2) / total));
    createOs().doPercent(this);
    if (csvImportBlank(f)) continue;
    dataLines++;
    // an unquoted field loses one pair of single quotes around it, as some
    // spreadsheets write them; double quotes went with the RFC 4180 splitting
    for (size_t i = 0; i < f.size(); i++) {
      std::string& s = f[i];
      if (!quoted[i] && s.size() >= 2 && s.front() == '\'' && s.back() == '\'')
        s = s.substr(1, s.size() - 2);
    }

    double x = 0, y = 0;
    bool have = false;
    if (wc >= 0 && words) {
      const auto at = fplaces.find(csvImportField(f, wc));
      if (at != fplaces.end() && at->second.found) {
        ll->getXY(at->second.lng, at->second.lat, x, y);
        have = std::isfinite(x) && std::isfinite(y);
      }
    } else if (xc >= 0 && yc >= 0) {
      have = readAxis(f, xc, ew, true, x) && readAxis(f, yc, ns, false, y);
    }
    if (!have) {
      noPosition++;
      continue;
    }
    Txyvalues pts{{x, y}};
    if (x2c >= 0 && y2c >= 0) {
      const double x2 = strToDouble(csvImportField(f, x2c)),
                   y2 = strToDouble(csvImportField(f, y2c));
      if (x2 != x || y2 != y) pts.push_back({x2, y2});
    }
    // a text when it has a justification word, or a rotation or height
    // other than 0: the export writes the two zeros for every other object
    bool isText = false;
    for (int32_t c : {hjc, vjc})
      if (c >= 0 && !csvImportField(f, c).empty()) isText = true;
    for (int32_t c : {rotc, htc}) {
      double v = 0;
      const std::string& s = csvImportField(f, c);
      if (c >= 0 && !s.empty() && !(madeOs(osNumbers).StrToDoubleUK(s, v) && v == 0)) isText = true;
    }
    Tgob* ob = g->getItem(g->add(isText && textColumns ? o_text : o_point, pts));
    if (!ob) continue;
    ob->uid = uint32_t(n);
    if (zc >= 0) ob->z = strToDouble(csvImportField(f, zc));
    if (cc >= 0) ob->setcol(col_caption, csvImportField(f, cc));
    if (sc >= 0) ob->styleNumber = madeOs(osNumbers).StrToInt(csvImportField(f, sc));
    if (hjc >= 0) {
      const int32_t j = csvImportHjust(asciiLower(csvImportField(f, hjc)));
      if (j >= 0) ob->setHjustify(j);
    }
    if (vjc >= 0) {
      const int32_t j = csvImportVjust(asciiLower(csvImportField(f, vjc)));
      if (j >= 0) ob->setVjustify(j);
    }
    double v = 0;
    if (rotc >= 0 && madeOs(osNumbers).StrToDoubleUK(csvImportField(f, rotc), v))
      ob->textrotation = v;
    if (htc >= 0 && madeOs(osNumbers).StrToDoubleUK(csvImportField(f, htc), v)) ob->textheight = v;
    // packed: one block per object holds its texts
    views.clear();
    for (int32_t c : attrs) views.push_back(csvImportField(f, c));
    ob->fdataList.pack(views.data(), views.size());
  }
  if (in.failed()) {
    g->updateBounds();
    return seterr(in.why()), guard.fail();
  }
  // a file without a byte-order mark that changed since it was chosen from
  // UTF-8 to Windows-1252 or back would have its texts read wrongly
  if (!stopped && (in.encoding() == csvtext::Tencoding::cp1252) != fcp1252) {
    g->clear();
    noPosition = dataLines = 0;
    return seterr(ffilename + " has changed since it was chosen: choose it again"), guard.fail();
  }
  g->updateBounds();
  if (noPosition > 0) {
    report = csvtext::groupedCount(noPosition) + " of " + csvtext::groupedCount(dataLines) +
             (dataLines == 1 ? " line has" : " lines have") + " no position";
    log("csv import: " + ffilename + ": " + report);
  }
  return true;
}

} // namespace korvane
