// Style library files (r_microStyle.h): the settings-text writer
// (saveToIni, saveToLines), the section reader (loadFromIni), the line
// reader, the CSV list (savetofile, loadfromCSV), the older "[styles]" text
// (loadfrom4), old style files (loadfrom3) and the choice by file type
// (loadfromfile, savetofile).
//
// Style library file layout: settings text, each section "[name]" on a line
// of its own, then key=value lines, then an empty line. Section "legend";
// an optional "symbols" section (code=definition lines; "filename=" for an
// external symbol file); one section per style named "0", "1", ... with the
// keys type, uid (mod 1000000000), name, notes, category, style number,
// height, gap, border, with line, with break, label, legend name, legend
// style file, legend auto update and codes ("code,value" items separated by
// one blank); a second "symbols" section with the used custom symbols; a
// "fonts" section naming used fonts (written, never read).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_checked.h"
#include "drawing/r_DataSymbols.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "graphics/r_Font.h"
#include "graphics/r_colour.h"
#include "platform/core/pl_file.h"
#include "styles/r_ZQ3.h"
#include "styles/r_microStyle.h"
#include "styles/r_microStyle_internal.h"
#include "styles/r_styleCodes.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

constexpr int32_t mfCustomSymbolCodes[5] = {4113, 5113, 8113, 18113, 19113};
constexpr int32_t mfFontCodes[3] = {1201, 7201, 8106};
constexpr int32_t mfZqStyles = 181; // ".ZQstyles"

std::string mfFixed(double v, int32_t places) {
  return fixedText(v, places);
}

// The type of a word; `otherwise` for an unknown word.
int32_t mfTypeOfWord(const std::string& w, int32_t otherwise) {
  if (w == "point") return o_point;
  if (w == "line") return o_line;
  if (w == "polygon") return o_polyGon;
  if (w == "text") return o_text;
  return otherwise;
}

// A section name that names a style: a whole number (digits only). Styles
// are written to sections "0", "1", ... without limit, so every such name
// is read back, "10000" and above included.
bool mfIsStyleSection(const std::string& name) {
  if (name.empty() || name.size() > 9) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "code,value code,value ...": quote-aware at blanks; a part that is not a
// whole number reads 0; a code above 100000 is reduced mod 100000.
Tpoints mfParseCodes(const std::string& value) {
  Tos& o = createOs();
  Tpoints out;
  std::string rest = value;
  while (!o.Trim(rest).empty()) {
    std::string item = o.Trim(o.GetnextEx(rest, ' '));
    if (item.empty()) continue;
    const size_t comma = item.find(',');
    const std::string c = comma == std::string::npos ? item : item.substr(0, comma);
    const std::string v = comma == std::string::npos ? "" : item.substr(comma + 1);
    int32_t code = o.StrToInt(o.Trim(c)), val = o.StrToInt(o.Trim(v));
    if (code > 100000) code %= 100000;
    out.push_back(TPoint{code, val});
  }
  return out;
}

// A text as one value line that reads back as itself. A line break would end
// the value and start a line of its own (a key of the style, or a section),
// so it becomes a blank. The reader trims blanks and control characters off
// a value's ends and then takes a double quote off each end, so a text that
// starts or ends with such a character, or starts and ends with a quote, is
// written inside a pair of quotes.
std::string mfValue(std::string s) {
  std::replace(s.begin(), s.end(), '\r', ' ');
  std::replace(s.begin(), s.end(), '\n', ' ');
  if (s.empty()) return s;
  const auto blank = [](char c) { return static_cast<unsigned char>(c) < 33; };
  const bool quoted = s.size() >= 2 && s.front() == '"' && s.back() == '"';
  if (quoted || blank(s.front()) || blank(s.back())) return '"' + s + '"';
  return s;
}

std::string mfCodesText(const Tpoints& codes) {
  std::string s;
  for (const TPoint& p : codes) {
    if (p.x == style_predefined) continue;
    if (!s.empty()) s += ' ';
    s += std::to_string(p.x) + "," + std::to_string(p.y);
  }
  return s;
}

// One CSV field: quoted, inner quotes doubled, when it holds a comma, a
// quote or a line break (RFC 4180).
std::string mfCsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// The fields of one CSV record (RFC 4180 quoting); blanks around unquoted
// fields trimmed.
std::vector<std::string> mfCsvSplit(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      out.push_back(wasQuoted ? cur : madeOs(osText).Trim(cur));
      cur.clear();
      wasQuoted = false;
    } else {
      cur += c;
    }
  }
  out.push_back(wasQuoted ? cur : madeOs(osText).Trim(cur));
  return out;
}

// The CSV records of a text: a quoted field may hold line breaks.
std::vector<std::string> mfCsvRecords(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '\n' || c == '\r')) {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (!cur.empty()) out.push_back(cur);
  while (!out.empty() && madeOs(osText).Trim(out.back()).empty()) out.pop_back();
  return out;
}

int32_t mfFontId(const std::string& name) {
  return int32_t(fontman ? fontman->fontID(name) : TfontMan::fontId(name));
}

std::string mfFontName(int32_t id) {
  return fontman ? fontman->fontnameFromId(uint32_t(id)) : std::string("Arial");
}

// A property value from its text by the code's value kind.
int32_t mfValueOfText(int32_t code, const std::string& text, bool colourFallback) {
  Tos& o = createOs();
  const int32_t kind = codeType(code);
  int32_t v = 0;
  switch (kind) {
  case kind_integer:
    if (!o.StrToInt(text, v)) v = colourFallback ? colourFromName(text) : 0;
    return v;
  case kind_boolean:
    return osText().StrEqual(text, "yes") ? 1 : 0;
  case kind_real: {
    double d = 0;
    // In hundredths; a value beyond the integer range reads as unreadable text.
    if (!o.StrToDoubleUK(text, d)) d = 0;
    return roundToInt32Or(d * 100, 0);
  }
  case kind_font:
    return mfFontId(text);
  default:
    if (kind >= 90 && kind <= 100) return EnumerationStrToCode(kind, text);
    return 0;
  }
}

std::string mfTextOfValue(int32_t code, int32_t value) {
  const int32_t kind = codeType(code);
  switch (kind) {
  case kind_integer:
    return std::to_string(value);
  case kind_boolean:
    return value == 1 ? "yes" : "no";
  case kind_real:
    return mfFixed(value / 100.0, 2);
  case kind_font:
    return mfFontName(value);
  default:
    if (kind >= 91 && kind <= 100) return codeToEnumerationStr(kind, value);
    return "";
  }
}

bool mfReadFile(const std::string& filename, std::string& text) {
  // only a regular file: a pipe named as a style file is never waited on
  std::string why;
  if (!platform::readRegularFile(filename, text, why)) return false;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return true;
}

TStrings mfSplitLines(const std::string& text) {
  TStrings out;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Saves the text by rename, so that a failed write leaves the old file.
bool mfWriteWhole(const std::string& filename, const std::string& text, std::string& err) {
  std::string why;
  if (platform::saveFileBytes(filename, text, why)) return true;
  err = "cannot write " + filename + ": " + why;
  return false;
}

} // namespace

// ---------------------------------------------------------------------------
void TmicroLibrary::saveToLines(TStrings& out, TcustomSymbols* symbols,
                                const std::vector<int32_t>* positions, const std::string& baseDir) {
  Tos& o = createOs();
  auto section = [&out](const std::string& name, const TStrings& lines) {
    out.push_back("[" + name + "]");
    out.insert(out.end(), lines.begin(), lines.end());
    out.push_back("");
  };
  TStrings l;
  l.push_back("column width=" + mfFixed(legColumnWidth, 2));
  l.push_back("patch width=" + mfFixed(legPatchWidth, 2));
  l.push_back("font=" + mfValue(legFont));
  l.push_back("font size=" + mfFixed(legFontSize, 2));
  if (legTitleSize != 3.5) l.push_back("title font size=" + mfFixed(legTitleSize, 2));
  if (legSpace != 0) l.push_back("vertical space=" + mfFixed(legSpace, 2));
  if (!legTitle.empty()) l.push_back("title=" + mfValue(legTitle));
  if (legTitleFont != "Arial") l.push_back("title font=" + mfValue(legTitleFont));
  if (legTitleBold) l.push_back("title bold=yes");
  if (legTitleItalic) l.push_back("title italic=yes");
  if (legTitleColour != 0) l.push_back("title colour=" + std::to_string(legTitleColour));
  if (defaultLegendItemHeight > 0)
    l.push_back("item height=" + mfFixed(defaultLegendItemHeight, 2));
  if (suppresslegendLabels) l.push_back("with labels=no");
  section("legend", l);

  l.clear();
  if (symbolsOption == symbols_file) l.push_back("filename=" + o.enToken(baseDir, symbolsFile));
  for (const auto& line : intStyleSetSymbols->list) l.push_back(line.text);
  if (!l.empty()) section("symbols", l);

  std::vector<int32_t> usedSymbols;
  std::vector<std::string> usedFonts;
  std::set<int32_t> wanted;
  if (positions) wanted.insert(positions->begin(), positions->end());
  int32_t serial = 0;
  for (int32_t i = withDefaults() ? 4 : 0; i < getcount(); ++i) {
    if (positions && !wanted.count(i)) continue;
    const TmicroLibraryItem& s = *a[size_t(i)];
    l.clear();
    const std::string tw = objectTypeWord(s.obtype);
    if (!tw.empty()) l.push_back("type=" + tw);
    l.push_back("uid=" + std::to_string(s.uid % uidBlock));
    l.push_back("name=" + mfValue(s.name));
    if (!s.notes.empty()) l.push_back("notes=" + mfValue(s.notes));
    if (!s.category.empty()) l.push_back("category=" + mfValue(s.category));
    if (s.UserStyleNum != -1) l.push_back("style number=" + std::to_string(s.UserStyleNum));
    if (s.heightmm != 12) l.push_back("height=" + mfFixed(s.heightmm, 6));
    if (s.legGap != 0) l.push_back("gap=" + mfFixed(s.legGap, 6));
    if (s.legBorder != 1) l.push_back("border=" + std::to_string(s.legBorder));
    if (s.withLine) l.push_back("with line=yes");
    if (s.withBreak) l.push_back("with break=yes");
    if (s.legLabel != "Abc") l.push_back("label=" + mfValue(s.legLabel));
    if (!s.legName.empty()) l.push_back("legend name=" + mfValue(s.legName));
    if (!s.legStylefile.empty()) {
      l.push_back("legend style file=" + mfValue(o.enToken(baseDir, s.legStylefile)));
      l.push_back(std::string("legend auto update=") + (s.legAutoUpdate ? "yes" : "no"));
    }
    l.push_back("codes=" + mfCodesText(s.codes));
    for (const TPoint& p : s.codes) {
      if (std::find(std::begin(mfCustomSymbolCodes), std::end(mfCustomSymbolCodes), p.x) !=
              std::end(mfCustomSymbolCodes) &&
          std::find(usedSymbols.begin(), usedSymbols.end(), p.y) == usedSymbols.end())
        usedSymbols.push_back(p.y);
      if (std::find(std::begin(mfFontCodes), std::end(mfFontCodes), p.x) != std::end(mfFontCodes)) {
        const std::string f = mfFontName(p.y);
        if (std::find(usedFonts.begin(), usedFonts.end(), f) == usedFonts.end())
          usedFonts.push_back(f);
      }
    }
    section(std::to_string(serial++), l);
  }

  l.clear();
  TcustomSymbols* sss = getSSS();
  for (int32_t code : usedSymbols) {
    for (TcustomSymbols* store : {sss, symbols}) {
      if (!store || !store->exists(code)) continue;
      const int32_t at = store->indexOf(store->find(code));
      if (at >= 0) l.push_back(store->list[size_t(at)].text);
      break;
    }
  }
  if (!l.empty()) section("symbols", l);
  l.clear();
  for (const std::string& f : usedFonts) l.push_back(f + "=");
  if (!l.empty()) section("fonts", l);
}

bool TmicroLibrary::saveToIni(TZQini* ini, const std::string& filename, TcustomSymbols* symbols,
                              const std::vector<int32_t>* positions) {
  setproc("saveToIni");
  ProcGuard guard(*this);
  Tos& o = createOs();
  TStrings lines;
  if (ini) {
    saveToLines(lines, symbols, positions, ini->dir());
    ini->autoUpdate = false;
    TZQini parsed(lines);
    for (const auto& sec : parsed.sections()) ini->WriteSection(sec.name, &sec.lines->strings());
    if (!ini->filename().empty() && !ini->save()) {
      // the settings file's own cause ("cannot write ...: No space left on
      // device"), without its class prefix
      std::string why = ini->err();
      const std::string prefix = "r_base.TZQini.";
      if (why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());
      seterr(why.empty() ? "cannot write " + ini->filename() : why);
      return guard.fail();
    }
    return true;
  }
  if (!o.ValidFilename(filename, false)) {
    seterr("invalid path: " + filename);
    return guard.fail();
  }
  saveToLines(lines, symbols, positions, o.ExtractFilePath(filename));
  std::string text;
  for (const std::string& s : lines) text += s + "\r\n";
  std::string e;
  if (!mfWriteWhole(filename, text, e)) {
    seterr(e);
    return guard.fail();
  }
  return true;
}

bool TmicroLibrary::savetofile(const std::string& filename, const std::vector<int32_t>* positions) {
  setproc("savetofile");
  ProcGuard guard(*this);
  Tos& o = createOs();
  const int32_t type = o.getFileType(filename);
  if (type == file_ini || type == file_styles || type == file_legend)
    return guard.result(saveToIni(nullptr, filename, nullptr, positions));
  if (type != file_csv) {
    seterr("not a style file type: " + filename);
    return guard.fail();
  }
  std::set<int32_t> wanted;
  if (positions) wanted.insert(positions->begin(), positions->end());
  std::vector<const TmicroLibraryItem*> rows;
  std::set<int32_t> codeSet;
  for (int32_t i = withDefaults() ? 4 : 0; i < getcount(); ++i) {
    if (positions && !wanted.count(i)) continue;
    rows.push_back(a[size_t(i)].get());
    for (const TPoint& p : a[size_t(i)]->codes)
      if (p.x >= 100) codeSet.insert(p.x);
  }
  std::vector<std::pair<std::string, int32_t>> cols;
  for (int32_t c : codeSet) {
    const std::string n = codeToStr(c);
    if (n.empty()) log("code not recognised " + std::to_string(c));
    cols.emplace_back(n, c);
  }
  std::stable_sort(cols.begin(), cols.end(), [](const auto& x, const auto& y) {
    return osText().CompareText(x.first, y.first) < 0;
  });
  std::string text = "name,type,number";
  for (const auto& c : cols) text += ",\"" + c.first + "\"";
  text += "\r\n";
  for (const TmicroLibraryItem* s : rows) {
    text += mfCsvField(s->name) + "," + objectTypeWord(s->obtype) + "," +
            std::to_string(s->UserStyleNum % 10000);
    for (const auto& c : cols) {
      text += ",";
      const int32_t at = [&] {
        for (size_t k = 0; k < s->codes.size(); ++k)
          if (s->codes[k].x == c.second) return int32_t(k);
        return -1;
      }();
      if (at >= 0) text += mfCsvField(mfTextOfValue(c.second, s->codes[size_t(at)].y));
    }
    text += "\r\n";
  }
  std::string e;
  if (!mfWriteWhole(filename, text, e)) {
    seterr(e);
    return guard.fail();
  }
  return true;
}

// ---------------------------------------------------------------------------
void TmicroLibrary::eliminateDuplicatesAfterLoad() {
  TmicroNum num;
  num.setLib(this);
  if (fDuplicates) num.eliminateDuplicates(0);
}

bool TmicroLibrary::loadfromfile(const std::string& filename) {
  setproc("loadfromfile");
  ProcGuard guard(*this);
  Tos& o = createOs();
  clear();
  if (!o.FileExists(filename)) {
    seterr("file not found: " + filename);
    return guard.fail();
  }
  bool ok = true;
  switch (o.getFileType(filename)) {
  case file_geo:
    if (geoVersion(filename) == 4) {
      ok = true;
      loadfrom4Symbols(filename);
      break;
    }
    [[fallthrough]];
  case file_ini:
  case file_styles:
  case file_legend: {
    std::string text;
    ok = mfReadFile(filename, text);
    if (!ok)
      seterr("cannot read " + filename);
    else
      readLines(mfSplitLines(text), o.ExtractFilePath(filename));
    break;
  }
  case mfZqStyles:
    loadfrom4Symbols(filename);
    break;
  case file_stl:
    ok = loadfrom3(filename);
    break;
  case file_csv:
    ok = loadfromCSV(filename);
    break;
  default:
    break;
  }
  if (!ok) {
    // A reader that stopped part-way leaves what clear left.
    const std::string cause = err();
    clear();
    seterr(cause);
    return guard.fail();
  }
  eliminateDuplicatesAfterLoad();
  fname = filename;
  changed = false;
  return true;
}

void TmicroLibrary::readLines(const TStrings& lines, const std::string& baseDir) {
  Tos& o = createOs();
  // The own symbols: the lines of the first "symbols" section.
  {
    TStrings sym;
    bool in = false, done = false;
    for (const std::string& raw : lines) {
      const std::string line = o.Trim(raw);
      if (!line.empty() && line[0] == '[') {
        if (in) done = true;
        in = !done && line == "[symbols]";
        continue;
      }
      if (in && !line.empty() && line.compare(0, 9, "filename=") != 0) sym.push_back(line);
    }
    TZQini ini;
    ini.WriteSection("symbols", &sym);
    intStyleSetSymbols->loadfromini(ini);
    if (intStyleSetSymbols->getcount() > 0 && symbolsOption == symbols_system)
      symbolsOption = symbols_internal;
  }
  std::string sectionName;
  TmicroLibraryItem* s = nullptr;
  for (const std::string& raw : lines) {
    const std::string line = o.Trim(raw);
    if (line.empty()) continue;
    if (line[0] == '[') {
      sectionName = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
      s = nullptr;
      if (mfIsStyleSection(sectionName)) {
        s = getItem(add());
        s->UserStyleNum = 0;
      }
      continue;
    }
    std::string rest = line;
    const std::string key = o.Trim(o.GetnextEx(rest, '='));
    std::string value = o.Trim(rest);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (sectionName == "legend") {
      if (key == "column width")
        legColumnWidth = o.StrToDoubleUK(value);
      else if (key == "patch width")
        legPatchWidth = o.StrToDoubleUK(value);
      else if (key == "font")
        legFont = value;
      else if (key == "font size")
        legFontSize = o.StrToDoubleUK(value);
      else if (key == "title font size" || key == "title size")
        legTitleSize = o.StrToDoubleUK(value);
      else if (key == "vertical space")
        legSpace = o.StrToDoubleUK(value);
      else if (key == "title")
        legTitle = value;
      else if (key == "title font")
        legTitleFont = value;
      else if (key == "title bold")
        legTitleBold = value == "yes";
      else if (key == "title italic")
        legTitleItalic = value == "yes";
      else if (key == "title colour")
        legTitleColour = o.StrToInt(value);
      else if (key == "item height")
        defaultLegendItemHeight = o.StrToDoubleUK(value);
      else if (key == "with labels")
        suppresslegendLabels = value == "no";
      continue;
    }
    if (!s) continue;
    if (key == "type")
      s->obtype = mfTypeOfWord(value, s->obtype);
    else if (key == "uid")
      s->uid = o.StrToCardinal(value) % uidBlock + uidBlockStart(s->obtype);
    else if (key == "name")
      s->name = value;
    else if (key == "notes")
      s->notes = value;
    else if (key == "category")
      s->category = value;
    else if (key == "label")
      s->legLabel = value;
    else if (key == "legend name")
      s->legName = value;
    else if (key == "height")
      s->heightmm = o.StrToDoubleUK(value);
    else if (key == "gap")
      s->legGap = o.StrToDoubleUK(value);
    else if (key == "border")
      s->legBorder = o.StrToInt(value);
    else if (key == "with line")
      s->withLine = value == "yes";
    else if (key == "with break")
      s->withBreak = value == "yes";
    else if (key == "legend auto update")
      s->legAutoUpdate = value == "yes";
    else if (key == "legend style file")
      s->legStylefile = o.detoken(baseDir, value);
    else if (key == "style number")
      s->UserStyleNum = o.StrToInt(value) % 10000;
    else if (key == "codes")
      s->codes = mfParseCodes(value);
  }
}

void TmicroLibrary::loadFromIni(TZQini& ini) {
  Tos& o = createOs();
  clear();
  {
    TZQini sym;
    TStrings lines;
    const char* name = ini.sectionExists("symbols") ? "symbols" : "custom symbols";
    ini.ReadSectionWithValues(name, lines);
    lines.erase(
        std::remove_if(lines.begin(), lines.end(),
                       [](const std::string& l) { return l.compare(0, 9, "filename=") == 0; }),
        lines.end());
    sym.WriteSection("symbols", &lines);
    intStyleSetSymbols->loadfromini(sym);
    if (intStyleSetSymbols->getcount() > 0 && symbolsOption == symbols_system)
      symbolsOption = symbols_internal;
  }
  // Each section is read through a settings object of its own: looking a
  // section up by name in a file of many thousand styles would cost a pass
  // over all sections for every key.
  for (const auto& sec : ini.sections()) {
    if (sec.name != "legend" && !mfIsStyleSection(sec.name)) continue;
    TZQini one;
    one.WriteSection(sec.name, &sec.lines->strings());
    TZQini& in = one;
    const std::string& n = sec.name;
    if (n == "legend") {
      legColumnWidth = in.readFloat(n, "column width", 70);
      legPatchWidth = in.readFloat(n, "patch width", 20);
      legFont = in.readString(n, "font", "Arial");
      legFontSize = in.readFloat(n, "font size", 2.5);
      legTitleSize = in.readFloat(n, "title font size", 3.5);
      legSpace = in.readFloat(n, "vertical space", 0);
      legTitle = in.readString(n, "title", "");
      legTitleFont = in.readString(n, "title font", "Arial");
      legTitleBold = in.readString(n, "title bold", "no") == "yes";
      legTitleItalic = in.readString(n, "title italic", "no") == "yes";
      legTitleColour = in.readInteger(n, "title colour", 0);
      defaultLegendItemHeight = in.readFloat(n, "item height", 0);
      suppresslegendLabels = in.readString(n, "with labels", "yes") == "no";
      continue;
    }
    if (!mfIsStyleSection(n)) continue;
    TmicroLibraryItem* s = getItem(add());
    s->obtype = mfTypeOfWord(in.readString(n, "type", "polygon"), 0);
    uint32_t uid =
        in.readCardinal(n, "uid", ms_internal::drawUid(0)) % uidBlock + uidBlockStart(s->obtype);
    s->uid = 0; // the new style itself must not count as the uid's holder
    checkUid(uid, s->obtype);
    s->uid = uid;
    s->name = in.readString(n, "name", "");
    s->notes = in.readString(n, "notes", "");
    s->category = in.readString(n, "category", "");
    s->heightmm = in.readFloat(n, "height", 12);
    s->legGap = in.readFloat(n, "gap", 0);
    s->legBorder = in.readInteger(n, "border", 1);
    s->withLine = in.readString(n, "with line", "no") == "yes";
    s->withBreak = in.readString(n, "with break", "no") == "yes";
    s->legLabel = in.readString(n, "label", "Abc");
    s->legName = in.readString(n, "legend name", "");
    s->legStylefile = in.readString(n, "legend style file", "");
    if (!s->legStylefile.empty()) s->legStylefile = o.detoken(ini.dir(), s->legStylefile);
    s->legAutoUpdate = in.readString(n, "legend auto update", "no") == "yes";
    s->UserStyleNum = in.readInteger(n, "style number", 0);
    s->codes = mfParseCodes(in.readString(n, "codes", ""));
  }
  eliminateDuplicatesAfterLoad();
}

// ---------------------------------------------------------------------------
bool TmicroLibrary::loadfromCSV(const std::string& filename) {
  setproc("loadfromCSV");
  ProcGuard guard(*this);
  Tos& o = createOs();
  if (o.FileInUse(filename)) {
    seterr("The file is in use elsewhere");
    return guard.fail();
  }
  std::string text;
  if (!mfReadFile(filename, text)) {
    seterr("cannot read " + filename);
    return guard.fail();
  }
  const std::vector<std::string> recs = mfCsvRecords(text);
  if (recs.empty()) {
    seterr("no data found");
    return guard.fail();
  }
  const std::vector<std::string> head = mfCsvSplit(recs[0]);
  const bool current = head.size() >= 2 && head[0] == "name" && head[1] == "type";
  std::vector<int32_t> codes(head.size(), 0);
  size_t nameCol = 0;
  if (current) {
    for (size_t c = 2; c < head.size(); ++c) {
      codes[c] = strToCode(head[c]);
      if (codes[c] == 0) {
        seterr(head[c] + " not recognised");
        return guard.fail();
      }
    }
  } else {
    if (head.size() < 2 || head[0] != "id" || head[1] != "type") {
      seterr("incorrect format");
      return guard.fail();
    }
    for (size_t c = 2; c < head.size(); ++c) {
      codes[c] = strToCode(head[c]);
      if (codes[c] == 20012) nameCol = c;
    }
  }
  for (size_t r = 1; r < recs.size(); ++r) {
    std::vector<std::string> f = mfCsvSplit(recs[r]);
    f.resize(head.size());
    const int32_t type = EnumerationStrToCode(kind_objecttype, f[1]);
    if (type == o_symbol || f[1] == "symbol") continue;
    TmicroLibraryItem* s = getItem(add(type));
    if (current)
      s->name = f[0];
    else {
      if (nameCol > 0) s->name = f[nameCol];
      s->UserStyleNum = int32_t(o.StrToCardinal(f[0]) % 10000);
    }
    for (size_t c = 2; c < head.size(); ++c) {
      if (f[c].empty()) continue;
      const int32_t code = codes[c];
      if (code == 20007 && current) {
        s->UserStyleNum = o.StrToInt(f[c]) % 10000;
      } else if (code >= 1 && code <= 98999 && code != 20012) {
        s->codes.push_back(TPoint{code, mfValueOfText(code, f[c], true)});
      } else if (code == 99000) {
        int32_t n = 0;
        if (o.StrToInt(f[c], n))
          for (int32_t k = withDefaults() ? 4 : 0; k < getcount(); ++k)
            if (a[size_t(k)]->UserStyleNum == n) {
              s->codes = a[size_t(k)]->codes;
              break;
            }
      } else if (code == 99004) {
        if (f[c] != "none") s->notes = f[c];
      }
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// A form-4 file's custom symbols belong to the set read from it: they go
// into the set's own store (which clear() has emptied), and a set that drew
// with the program-wide symbols draws with its own from then on. The user's
// program-wide store is never touched by a load.
void TmicroLibrary::loadfrom4Symbols(const std::string& filename) {
  const int32_t was = symbolsOption;
  symbolsOption = symbols_internal; // no symbol is skipped as already held elsewhere
  TcustomSymbols store;
  loadfrom4(filename, &store, false);
  symbolsOption = was;
  if (store.getcount() == 0) return;
  intStyleSetSymbols->append(store);
  if (symbolsOption == symbols_system) symbolsOption = symbols_internal;
}

bool TmicroLibrary::loadfrom4(const std::string& filename, TcustomSymbols* store, bool standalone) {
  Tos& o = createOs();
  if (store) store->clear();
  std::string text;
  if (!mfReadFile(filename, text)) return false;
  std::vector<std::pair<int32_t, TmicroLibraryItem*>> met;
  TmicroLibraryItem* s = nullptr;
  TsymbolElements* sym = nullptr;
  bool skipSymbol = false;
  int32_t prevN = -1;
  bool inStyles = false;
  for (const std::string& raw : mfSplitLines(text)) {
    const std::string line = o.Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      inStyles = osText().StrEqual(line, "[styles]");
      continue;
    }
    if (!inStyles) continue;
    std::string rest = line;
    std::string key = o.Trim(o.GetnextEx(rest, '=', false));
    const std::string value = o.Trim(rest);
    const size_t dot = key.find('.');
    if (dot == std::string::npos) continue;
    int32_t n = 0;
    if (!o.StrToInt(key.substr(0, dot), n) || n < 0) continue;
    key = key.substr(dot + 1);
    const int32_t kind = n / 10000;
    if (n != prevN) {
      prevN = n;
      s = nullptr;
      sym = nullptr;
      skipSymbol = false;
      if (kind <= 3 && !justSymbols) {
        static const int32_t types[4] = {o_polyGon, o_line, o_point, o_text};
        s = getItem(add(types[kind]));
        s->uid = uidBlockStart(types[kind]) + uint32_t(n % 10000);
        s->UserStyleNum = n % 10000;
        met.emplace_back(n, s);
      }
    }
    if (kind == 4) {
      if (!store) continue;
      if (key == "id") {
        const int32_t code = o.StrToInt(value);
        TcustomSymbols* sss = getSSS();
        skipSymbol = !standalone && sss && sss->exists(code);
        sym = skipSymbol ? nullptr : store->FindOrAdd(code);
      } else if (sym && !skipSymbol) {
        if (key == "name")
          sym->name = value;
        else if (key == "count")
          sym->setcount(std::clamp(o.StrToInt(value), 0, 10000));
        else if (key.compare(0, 8, "element.") == 0) {
          std::string er = key.substr(8);
          const int32_t i = o.StrToInt(o.GetnextEx(er, '.'));
          if (i >= 0 && i < sym->getcount()) {
            TelementRec* e = sym->getitem(i);
            if (er == "metafile") {
              e->obType = 71;
              e->setProperty("radius", "100");
              e->setProperty("metafile", value);
            } else {
              e->setProperty(er, value);
            }
          }
        }
      }
      continue;
    }
    if (!s) continue;
    if (key == "based on") {
      if (value == "none") continue;
      int32_t b = 0;
      if (!o.StrToInt(value, b)) continue;
      for (const auto& [num, item] : met)
        if (num == b && item != s) {
          s->assign(*item);
          s->UserStyleNum = n % 10000;
          break;
        }
      continue;
    }
    const int32_t code = strToCode(key);
    if (code == 801) {
      const int32_t v = value == "vertical axis follows line"     ? 1
                        : value == "horizontal axis follows line" ? 2
                                                                  : 0;
      s->codes.push_back(TPoint{18111, v});
    } else if (code == 1502) {
      if (osText().StrEqual(value, "no label")) s->codes.push_back(TPoint{1220, 1});
    } else if (code == 20004) {
      if (value == "yes") s->codes.push_back(TPoint{20004, 1});
    } else if (code == 20012) {
      s->name = value;
    } else if (code >= 1 && code <= 19999) {
      if (key.find("colour") != std::string::npos) {
        s->codes.push_back(TPoint{code, colourFromName(value)});
      } else {
        int32_t v = mfValueOfText(code, value, false);
        if (codeType(code) == kind_linetype && v == 25) {
          s->codes.push_back(TPoint{code, 19});
          s->codes.push_back(TPoint{10012, 1});
        } else {
          s->codes.push_back(TPoint{code, v});
        }
      }
    }
  }
  if (store && store->getcount() > 0) store->update();
  if (!justSymbols) eliminateDuplicatesAfterLoad();
  return justSymbols ? (store && store->getcount() > 0) : false;
}

bool TmicroLibrary::loadfrom3(const std::string& filename) {
  setproc("loadfrom3");
  ProcGuard guard(*this);
  Tos& o = createOs();
  const std::string tmp = o.tempfilename("styles");
  if (tmp.empty()) {
    seterr("no temporary file");
    return guard.fail();
  }
  Tstl stl;
  bool ok = stl.setSource(filename) && stl.save(tmp);
  if (!ok) seterr("cannot convert " + filename + ": " + stl.err());
  if (ok) loadfrom4Symbols(tmp);
  std::error_code ec;
  std::filesystem::remove(tmp, ec);
  return guard.result(ok);
}

} // namespace korvane
