// The command record and the script interpreter: clear, value, Load (block,
// text, file), Valid, ValidScript/RunScript, the parameter and add-object
// readers, the parameter check and the keyword table both ways.
#include "project/r_macro.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "geometry/r_util.h"
#include "graphics/r_colour.h"
#include "project/r_fkeys.h"
#include "platform/core/text_case.h"

namespace korvane {

TmacroRec* macrorec = nullptr;

namespace {

struct TmacroKeyword {
  int32_t command;
  const char* keyword;
  bool named; // macroName gives the keyword for this number
};

// Keyword table: the keywords of the command language, lower case.
constexpr TmacroKeyword kMacroKeywords[] = {
    {1, "goto", true},
    {3, "zoom relative", true},
    {4, "pan right", true},
    {5, "pan up", true},
    {11, "redraw", true},
    {12, "refresh", true},
    {20, "add marker", true},
    {21, "amend marker", true},
    {22, "delete marker", true},
    {24, "save markers", true},
    {25, "show markers", true},
    {26, "hide markers", true},
    {27, "markers to line", true},
    {28, "markers to polygon", true},
    {29, "load markers", true},
    {40, "move layer up", true},
    {41, "move layer down", true},
    {42, "hide layer", true},
    {43, "show layer", true},
    {44, "remove layer", true},
    {45, "add layer", true},
    {46, "modify layer", true},
    {47, "move layer to live layer", true},
    {48, "append layer to live layer", true},
    {50, "load live layer", true},
    {51, "save live layer", true},
    {52, "clear live layer", true},
    {53, "add object", true},
    {54, "modify object", true},
    {55, "delete object", true},
    {60, "tool", true},
    {61, "select", true},
    {62, "load project", true},
    {63, "save project", true},
    {100, "save screen", true},
    {101, "print", true},
    {102, "load template", true},
    {109, "gps", false},
    {110, "track", false},
    {111, "zoom", true},
    {112, "restore", false},
    {113, "goto id", false},
    {114, "goto location", false},
    {115, "clear results", false},
    {116, "add vertex", false},
    {117, "reenter map", false},
    {118, "media", false},
    {120, "action script", false},
    {121, "layer set up", false},
    {122, "edit styles", false},
    {123, "edit database", false},
    {124, "web site", false},
    {125, "launch program", false},
    {126, "bring to front", false},
    {136, "rename layer", false},
    {138, "toggle layer", false},
    {140, "goto map", false},
    {141, "delete map", false},
    {142, "new map", false},
    {143, "rename map", false},
    {149, "show note", false},
    {155, "add location", false},
    {156, "delete location", false},
    {163, "draw to bitmap", false},
    {180, "new project", false},
    {183, "rename project", false},
    {190, "open styles", false},
    {191, "close styles", false},
    {192, "edit style", false},
    {199, "exit", true},
    {280, "import attributes", true},
    {281, "export attributes", true},
    {282, "inherit attributes", true},
    {283, "add attribute", true},
    {284, "delete attribute", true},
    {285, "set attribute", true},
    {286, "modify style", true},
    {290, "convert file", true},
    {291, "get calibration", true},
};

std::string macroNoQuotes(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
  return s;
}

// The name of a line (text before its first '='; empty without '='), lower case.
std::string macroLineName(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : asciiLower(line.substr(0, eq));
}

// Frees the process-wide command record and function-key table at exit when
// their owner left them assigned.
struct TmacroGlobalsFinal {
  ~TmacroGlobalsFinal() {
    delete macrorec;
    macrorec = nullptr;
    delete fkeys;
    fkeys = nullptr;
  }
} macroGlobalsFinal;

} // namespace

void TmacroRec::clear() {
  ob = nullptr;
  command = -1;
  files.clear();
  opacity = 100;
  colour = 0;
  obType = 0;
  spatialQuery = 0;
  width = 0;
  x = y = 0;
  mp = 0;
  scale = 0;
  lat = lng = 0;
  minscale = 0;
  rotation = 0;
  factor = 1.0;
  dropin = 0;
  dropout = 1e9;
  radius = 0;
  ppmm = 0;
  name.clear();
  dir.clear();
  oldname.clear();
  layername.clear();
  filename.clear();
  datastr.clear();
  maskfile.clear();
  styleStr.clear();
  intfield.clear();
  extfield.clear();
  criteria.clear();
  target.clear();
  options.clear();
  maskInside = maskOutside = 100;
  maskInsideGrey = maskOutsideGrey = false;
  onlySelected = false;
  withFurniture = true;
  visible = true;
  donotredraw = false;
  append = false;
  tool = -1;
  xy.clear();
}

Tmacro::Tmacro() {
  clear();
}

void Tmacro::clear() {
  commandStr.clear();
  mr.clear();
  raw.clear();
  validx = validy = validmp = validscale = false;
  validminscale = true;
  validrotation = validfactor = validtool = validname = validdir = validpan = false;
}

std::string Tmacro::value(const std::string& key) const {
  for (const std::string& line : raw) {
    const size_t eq = line.find('=');
    const std::string name = osText().Trim(line.substr(0, eq));
    if (osText().StrEqual(name, key))
      return eq == std::string::npos ? "" : osText().Trim(line.substr(eq + 1));
  }
  return "";
}

int32_t Tmacro::getMacroCommand(const std::string& keyword) {
  for (const TmacroKeyword& k : kMacroKeywords)
    if (keyword == k.keyword) return k.command;
  return -1;
}

std::string Tmacro::macroName(int32_t command) {
  for (const TmacroKeyword& k : kMacroKeywords)
    if (k.command == command) return k.named ? k.keyword : "";
  return "";
}

// Appends the blank-separated points "x,y" of val to the last part of xy;
// a point equal to the part's last point is not added again.
void Tmacro::readPoints(const std::string& val, bool hole) {
  if (hole) {
    if (mr.xy.empty()) return;
    mr.xy.emplace_back();
  } else {
    mr.xy.assign(1, Txyvalues());
  }
  Txyvalues& part = mr.xy.back();
  size_t i = 0;
  while (i < val.size()) {
    while (i < val.size() && val[i] == ' ') ++i;
    size_t j = val.find(' ', i);
    if (j == std::string::npos) j = val.size();
    if (j > i) {
      const std::string pt = val.substr(i, j - i);
      const size_t comma = pt.find(',');
      const double px = osNumbers().StrToDoubleUK(pt.substr(0, comma));
      const double py =
          comma == std::string::npos ? 0 : osNumbers().StrToDoubleUK(pt.substr(comma + 1));
      getUtil().add(part, px, py);
    }
    i = j;
  }
}

void Tmacro::readParam(const std::string& key, const std::string& val, const std::string& line) {
  auto num = [&](double& field, bool* flag) {
    const bool ok = osNumbers().StrToDoubleUK(val, field);
    if (!ok) field = 0;
    if (flag) *flag = ok;
    return ok;
  };
  if (key == "goto") {
    std::string rest = val;
    const std::string fx = osText().getnext(rest);
    const std::string fy = osText().getnext(rest);
    validx = osNumbers().StrToDouble(fx, mr.x);
    if (!validx) mr.x = 0;
    validy = osNumbers().StrToDouble(fy, mr.y);
    if (!validy) mr.y = 0;
  }
  if (key == "goto map") mr.name = val;
  if (key == "x") num(mr.x, &validx);
  if (key == "y") num(mr.y, &validy);
  if (key == "long") num(mr.lng, &validx);
  if (key == "lat") num(mr.lat, &validy);
  if (key == "mp") num(mr.mp, &validmp);
  if (key == "metres per pixel") validmp = num(mr.mp, nullptr) && mr.mp > 0;
  if (key == "scale") validscale = num(mr.scale, nullptr) && mr.scale > 0;
  if (key == "min scale") validminscale = num(mr.minscale, nullptr) && mr.minscale >= 0;
  if (key == "margin") num(mr.minscale, nullptr);
  if (key == "drop in") num(mr.dropin, nullptr);
  if (key == "drop out") num(mr.dropout, nullptr);
  if (key == "rotation") num(mr.rotation, &validrotation);
  if (key == "factor") validfactor = num(mr.factor, nullptr) && mr.factor > 0;
  if (key == "dpi") mr.ppmm = osNumbers().StrToDoubleUK(val) / 25.4;
  if (key == "pan") num(mr.pan, &validpan);
  if (key == "width") mr.width = osNumbers().StrToInt(val);
  if (key == "height") mr.height = osNumbers().StrToInt(val);
  if (key == "filename" || key == "source") mr.filename = val;
  if (key == "target" || key == "printer" || key == "new name") mr.target = val;
  if (key == "criteria") mr.criteria = val;
  if (key.rfind("file ", 0) == 0) mr.files.push_back(val);
  if (key == "name" || key == "table" || key == "caption") {
    mr.name = val;
    validname = !val.empty();
  }
  if (key == "old name") mr.oldname = val;
  if (key == "layer") mr.layername = val;
  if (key == "data" || key == "external data" || key == "attributes") mr.datastr = val;
  if (key == "internal link") mr.intfield = val;
  if (key == "external link") mr.extfield = val;
  if (key == "hidden") mr.visible = val != "yes";
  if (key == "append") mr.append = val == "yes";
  if (key == "directory") {
    mr.dir = val;
    osFiles().appendBackslash(mr.dir);
    validdir = osFiles().DirectoryExists(mr.dir);
  }
  if (key == "tool") {
    mr.tool = osText().toolcode(val);
    validtool = true;
  }
  if (key == "opacity") mr.opacity = osNumbers().StrToInt(val);
  if (key == "mask inside") mr.maskInside = osNumbers().StrToInt(val);
  if (key == "mask outside") mr.maskOutside = osNumbers().StrToInt(val);
  if (key == "mask file" && osFiles().FileExists(val)) mr.maskfile = val;
  if (key == "mask inside grey") mr.maskInsideGrey = val == "yes";
  if (key == "mask outside grey") mr.maskOutsideGrey = val == "yes";
  if (key == "only selected") mr.onlySelected = val == "yes";
  if (key == "with furniture") mr.withFurniture = val == "yes";
  if (key == "colour") mr.colour = colourFromName(val);
  if (key == "styles") mr.styleStr = val;
  if (key == "radius" || key == "range") num(mr.radius, nullptr);
  if (key == "spatial query") {
    static constexpr std::array<const char*, 5> kQueries{"inside", "on line", "rectangle", "circle",
                                                         "inrange"};
    for (size_t i = 0; i < kQueries.size(); ++i)
      if (val == kQueries[i]) mr.spatialQuery = int32_t(i) + 1;
  }
  if (key == "xy") readPoints(val, false);
  if (key == "hole") readPoints(val, true);
  raw.push_back(line);
}

void Tmacro::readObjectParam(const std::string& key, const std::string& val,
                             const std::string& line) {
  raw.push_back(line);
  if (key == "object type") {
    if (val == "polygon")
      mr.obType = macro_obPolygon;
    else if (val == "line")
      mr.obType = macro_obLine;
    else if (val == "point")
      mr.obType = macro_obPoint;
  } else if (key == "criteria") {
    mr.criteria = val;
  } else if (key == "xy" || key == "hole") {
    readPoints(val, key == "hole");
  } else {
    mr.files.push_back(line);
  }
}

bool Tmacro::check() {
  const int32_t c = mr.command;
  switch (c) {
  case 1:
    mr.gotomode = validx && validy        ? 1
                  : !mr.name.empty()      ? 2
                  : !mr.datastr.empty()   ? 3
                  : !mr.criteria.empty()  ? 4
                  : !mr.layername.empty() ? 6
                                          : 0;
    return mr.gotomode > 0 || mr.scale > 0;
  case 3:
    return validfactor;
  case 4:
  case 5:
    return validpan;
  // Redraw, refresh, save project and new project need no parameter.
  case 11:
  case 12:
  case 63:
  case 180:
    return true;
  case 20:
    return validx && validy && !mr.name.empty();
  case 21:
    return !mr.name.empty();
  case 22:
  case 25:
  case 26:
  case 27:
  case 28:
  case 52:
  case 53:
  case 54:
  case 55:
  case 101:
  case 199:
    return true;
  case 192: {
    // "edit style" edits only an existing older style file that reads as settings.
    const std::string& f = mr.filename;
    const size_t dot = f.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : f.substr(dot + 1);
    asciiLowerInPlace(ext);
    if (ext != "zqstyles") return false;
    if (!osFiles().FileExists(f)) return false;
    TZQini ini(f, true);
    return ini.valid;
  }
  case 24:
  case 51:
  case 100:
    return osFiles().ValidFilename(mr.filename, false);
  case 29:
  case 50:
  case 102:
    return osFiles().FileExists(mr.filename);
  case 40:
  case 41:
  case 42:
  case 43:
  case 44:
  case 46:
  case 47:
  case 48:
    return !mr.layername.empty();
  case 45: {
    // A GeoPackage's table is named after its file: "roads.gpkg[roads]".
    std::string file = mr.filename;
    const size_t open = file.rfind('[');
    if (!file.empty() && file.back() == ']' && open != std::string::npos &&
        !osFiles().FileExists(file))
      file = osText().Trim(file.substr(0, open));
    return osFiles().FileExists(file) || (validdir && !mr.files.empty());
  }
  case 61:
    return !mr.criteria.empty();
  case 62: {
    std::string f = value("filename");
    if (f.empty()) f = value("source");
    return osFiles().FileExists(f) && osFileTypes().getFileType(f) == file_geo;
  }
  case 286:
    return !mr.styleStr.empty();
  case 290:
    return osFiles().FileExists(value("source")) && !value("target").empty();
  default:
    return false;
  }
}

int32_t Tmacro::parseBlock(const TStrings& block, bool& ok) {
  ok = false;
  ferrline = 0;
  clear();
  if (block.empty()) return -1;
  commandStr = asciiLower(block[0]);
  const size_t eq0 = commandStr.find('=');
  const std::string firstKey = macroNoQuotes(osText().Trim(commandStr.substr(0, eq0)));
  commandStr = eq0 == std::string::npos ? std::string() : osText().Trim(commandStr.substr(eq0 + 1));

  if (block.size() == 1 && firstKey != "command") {
    const size_t eq = block[0].find('=');
    const std::string val = eq == std::string::npos ? "" : osText().Trim(block[0].substr(eq + 1));
    mr.command = getMacroCommand(firstKey);
    readParam(firstKey, val, block[0]);
    ok = check();
    return mr.command;
  }
  mr.command = getMacroCommand(commandStr);
  ok = mr.command >= 0;
  if (!ok) return mr.command;
  for (size_t n = 1; n < block.size(); ++n) {
    const std::string& line = block[n];
    const size_t eq = line.find('=');
    const std::string key = macroNoQuotes(osText().Trim(line.substr(0, eq)));
    const std::string val = eq == std::string::npos ? "" : osText().Trim(line.substr(eq + 1));
    ferrline = int32_t(n);
    if (mr.command == 53 || mr.command == 54)
      readObjectParam(key, val, line);
    else
      readParam(key, val, line);
  }
  ok = check();
  return mr.command;
}

int32_t Tmacro::Load(const TStrings& block) {
  bool ok = false;
  const int32_t c = parseBlock(block, ok);
  if (ok && onMacro) onMacro(&mr);
  return c;
}

bool Tmacro::Valid(const std::string& text) {
  bool ok = false;
  parseBlock(textLines(text), ok);
  return ok;
}

bool Tmacro::Valid(const TStrings& block) {
  bool ok = false;
  return parseBlock(block, ok) >= 0;
}

bool Tmacro::doScript(const TStrings& lines, bool running) {
  ferrline = -1;
  bool result = !lines.empty();
  TStrings block;
  std::vector<int32_t> at; // script index of each collected line
  auto process = [&]() {
    bool ok = false;
    parseBlock(block, ok);
    if (running && onMacro) onMacro(&mr);
    const int32_t pos = std::clamp(ferrline, 0, int32_t(at.size()) - 1);
    const int32_t failedLine = at[size_t(pos)];
    block.clear();
    at.clear();
    if (!ok) ferrline = failedLine;
    return ok;
  };
  for (size_t i = 0; i < lines.size() && result; ++i) {
    std::string name = macroLineName(lines[i]);
    const size_t cmt = name.find("//");
    if (cmt != std::string::npos) name.erase(cmt);
    if (osText().Trim(name).empty()) continue;
    if (osText().Trim(name) == "command" && !block.empty()) result = process();
    if (result) {
      block.push_back(lines[i]);
      at.push_back(int32_t(i));
    }
  }
  if (result && !block.empty()) result = process();
  if (result) ferrline = -1;
  return result;
}

bool Tmacro::RunScript(const std::string& filename) {
  if (!osFiles().FileExists(filename)) return false;
  return RunScript(textLines(osFiles().ReadTextFile(filename)));
}

int32_t Tmacro::Load(const std::string& text) {
  TStrings loading;
  return loadText(text, loading);
}

// Loads a file named by a "file=" line. A file that is already being loaded
// (named by itself, directly or through other files) is skipped, so a loop of
// files ends.
int32_t Tmacro::loadFile(const std::string& filename, TStrings& loading) {
  if (!osFiles().FileExists(filename)) return -1;
  std::error_code ec;
  std::string key = std::filesystem::weakly_canonical(filename, ec).string();
  if (ec) key = filename;
  if (std::find(loading.begin(), loading.end(), key) != loading.end()) return -1;
  loading.push_back(key);
  const int32_t c = loadText(osFiles().ReadTextFile(filename), loading);
  loading.pop_back();
  return c;
}

int32_t Tmacro::loadText(const std::string& text, TStrings& loading) {
  std::string t = text;
  std::replace(t.begin(), t.end(), '|', '\n');
  const TStrings lines = textLines(t);
  if (lines.empty()) return -1;
  auto fileOf = [](const std::string& line) {
    return osText().Trim(line.substr(line.find('=') + 1));
  };
  if (lines.size() == 1) {
    if (osText().Trim(macroLineName(lines[0])) == "file")
      return loadFile(fileOf(lines[0]), loading);
    return Load(lines);
  }
  int32_t result = -1;
  TStrings block;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string name = osText().Trim(macroLineName(lines[i]));
    if (name == "file") {
      if (!block.empty()) result = Load(block);
      block.clear();
      result = loadFile(fileOf(lines[i]), loading);
      continue;
    }
    if (name == "command" && !block.empty()) {
      result = Load(block);
      block.clear();
    }
    block.push_back(lines[i]);
    if (i + 1 == lines.size()) result = Load(block);
  }
  return result;
}

} // namespace korvane
