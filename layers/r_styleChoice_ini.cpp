// Style choice in text form. Defines: TstyleChoice::loadfromStr (the
// script's one-line "styles" text), loadFromIni and SaveToIni (a layer's
// settings group), and the label-line and one-style readers they share.
//
// Keys of the settings group (only values differing from the defaults are
// written): styles, style option, label option, label visible, with blue
// dots, show vertices, show boundaries, border field, label drop in, label
// drop out, include in legend, label background, default arrow, default
// arrow width, circle dia, circle as metres, os gap, allow duplicates,
// x offset, y offset, label codes. Read only: style choice, label (form 3),
// label style (form 4).

#include "drawing/r_Data.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "layers/r_styleChoice.h"
#include "layers/r_styleChoice_internal.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"

namespace korvane {

namespace {

bool sciStarts(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Trimmed and stripped of double quotes.
std::string sciClean(const std::string& s) {
  std::string t = osText().Trim(s);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  return osText().Trim(t);
}

// A uid text: a whole number from 0 to 4294967295, else 0 (the type's default).
uint32_t sciUid(const std::string& text) {
  int64_t v = 0;
  if (!scInt(text, v) || v < 0 || v > 4294967295LL) return 0;
  return uint32_t(v);
}

const char* const sciKeys[] = {
    "styles",         "style option",        "label option",      "label visible",
    "with blue dots", "show vertices",       "show boundaries",   "border field",
    "label drop in",  "label drop out",      "include in legend", "label background",
    "default arrow",  "default arrow width", "circle dia",        "circle as metres",
    "os gap",         "allow duplicates",    "x offset",          "y offset",
    "label codes"};

} // namespace

// "one style:p:l:pt:t"; firstNumberOnly (older project forms): the first
// number modulo 10000 in every type's block. A uid that is not a whole
// number reads as 0. rememberAll: all four names are remembered, else only
// the polygon's.
void TstyleChoice::readOneStyle(const std::string& text, bool firstNumberOnly, bool rememberAll) {
  option = style_one;
  std::string rest = scAfterColon(text);
  uint32_t uids[4] = {0, 0, 0, 0};
  for (uint32_t& u : uids) {
    if (rest.empty()) break;
    u = sciUid(osText().GetnextEx(rest, ':'));
  }
  if (firstNumberOnly) {
    const uint32_t n = uids[0] % 10000;
    for (uint32_t i = 0; i < 4; ++i) uids[i] = n + i * 1000000000u;
  } else {
    for (uint32_t i = 1; i < 4; ++i)
      if (uids[i] == 0) uids[i] = i * 1000000000u;
  }
  onePoly = uids[0];
  oneLine = uids[1];
  onePoint = uids[2];
  oneText = uids[3];
  TmicroStyle* ms = getms();
  auto resolve = [&](uint32_t uid, std::string& name) -> TmicroLibraryItem* {
    if (!ms) return nullptr;
    const int32_t at = ms->library().find(uid);
    if (at < 0) return nullptr;
    name = ms->library().getItem(at)->name;
    return ms->library().getItem(at);
  };
  std::string ignored;
  mliPoly = resolve(onePoly, onePolyName);
  mliLine = resolve(oneLine, rememberAll ? oneLineName : ignored);
  mliPoint = resolve(onePoint, rememberAll ? onePointName : ignored);
  mliText = resolve(oneText, rememberAll ? oneTextName : ignored);
}

// Label lines from "a|data:col|external data:col" (optionally after
// "multiple:"): data columns from `columns`, external ones from the data
// link's open table (dropped without one); a missing column gives 99 or 999.
void TstyleChoice::parseLabels(const std::string& text, Tcolumns* columns) {
  std::string rest = text;
  if (sciStarts(rest, "multiple:")) rest = rest.substr(rest.find(':') + 1);
  while (!rest.empty()) {
    const std::string item = osText().GetnextEx(rest, '|');
    const size_t colon = item.find(':');
    if (colon == std::string::npos) {
      labelOptions.push_back({item, captionChoiceCode(item)});
      continue;
    }
    const std::string prefix = osText().Trim(item.substr(0, colon));
    const std::string name = osText().Trim(item.substr(colon + 1));
    if (prefix == "data") {
      const int32_t index = columns ? columns->indexOf(name) : -1;
      labelOptions.push_back({osText().wd("data", "data") + ": " + name, index + 100});
    } else if (dataLink && dataLink->data) {
      const int32_t index = dataLink->data->getcolumns().indexOf(name);
      labelOptions.push_back({osText().wd("data", "external data") + ": " + name, index + 1000});
    }
  }
}

void TstyleChoice::loadfromStr(const std::string& text) {
  field.clear();
  fieldid = -2;
  option = style_default;
  setFile("");
  onePolyName.clear();
  oneLineName.clear();
  onePointName.clear();
  oneTextName.clear();
  labelOptions.clear();
  std::string rest = text;
  while (!rest.empty()) {
    std::string item = osText().GetnextEx(rest, ';', false);
    const size_t eq = item.find('=');
    const std::string key = sciClean(eq == std::string::npos ? item : item.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : sciClean(item.substr(eq + 1));
    if (key == "file") {
      setFile(value);
      if (value == "default" || !osFiles().FileExists(value)) setFile("");
    } else if (key == "option") {
      if (sciStarts(value, "one style")) {
        readOneStyle(value, false, true);
      } else if (sciStarts(value, "number by data")) {
        option = style_datanum;
        field = scAfterColon(value);
      } else if (sciStarts(value, "name by data")) {
        option = style_dataname;
        field = scAfterColon(value);
      }
    } else if (key == "label") {
      parseLabels(value, getcols());
    }
  }
  if (!field.empty() && option != style_one) {
    if (field == "zqcaption") {
      fieldid = -10;
    } else if (field == "zqid") {
      fieldid = -4;
    } else if (field == "zqstylenum") {
      fieldid = -2;
    } else {
      Tcolumns* cols = getcols();
      fieldid = cols ? cols->indexOf(field) : -1;
    }
  }
}

void TstyleChoice::loadFromIni(const std::string& group, TZQini& ini, Tcolumns* columns) {
  const bool live = group == "live" || (layer && layer->isLiveLayer());
  fcolumns = columns;
  field.clear();
  fieldid = -2;
  const std::string file = ini.readFilename(group, "styles", "");
  setFile(file);
  onePolyName.clear();
  if (file == "default" || (!file.empty() && !osFiles().FileExists(file))) setFile("");
  option = style_stylenumber;
  labelBackground = labelBack_style;
  labelArrow = -1;
  labelArrowWidth = 0.4;

  std::string text;
  if (projectVersion == version3) {
    text = ini.readString(group, "style choice", "default");
    int64_t n = 0;
    if (scInt(text, n)) {
      // The uids of the first style of that number of each type; a type
      // without one takes its default.
      TmicroStyle* ms = getms();
      text = "one style";
      const int32_t types[4] = {o_polyGon, o_line, o_point, o_text};
      for (int32_t i = 0; i < 4; ++i) {
        uint32_t uid = uint32_t(i) * 1000000000u;
        if (ms) {
          const int32_t at = ms->library().findFromStyleNumber(types[i], int32_t(n % 10000));
          if (at >= 0) uid = ms->library().getItem(at)->uid;
        }
        text += ":" + std::to_string(uid);
      }
    }
  } else {
    text = ini.readString(group, "style option", "default");
  }
  if (sciStarts(text, "one style")) {
    readOneStyle(text, projectVersion == version3 || projectVersion == version4, false);
    field.clear();
  } else if (sciStarts(text, "number by data")) {
    option = style_datanum;
    field = scAfterColon(text);
  } else if (sciStarts(text, "name by data")) {
    option = style_dataname;
    field = scAfterColon(text);
  }
  if (!field.empty() && option != style_one) {
    if (field == "zqcaption") {
      fieldid = -10;
    } else if (field == "zqid") {
      fieldid = -4;
    } else if (field == "zqstylenum") {
      option = style_stylenumber;
    } else if (sciStarts(field, "external:")) {
      if (dataLink && dataLink->data) {
        const int32_t index = dataLink->data->getcolumns().indexOf(scAfterColon(field));
        fieldid = index >= 0 ? index + 1000 : -2;
      }
    } else {
      fieldid = columns ? columns->indexOf(field) : -1;
    }
  }

  labelOptions.clear();
  bool readLabel = true;
  std::string label;
  if (projectVersion == version3) {
    label = ini.readString(group, "label", "");
    if (label == "Display label") label = "default caption";
    if (label == "No label") label.clear();
  } else if (projectVersion == version4) {
    std::string style = ini.readString(group, "label style", "");
    if (osText().GetnextEx(style, ',') == "circle") {
      labelOptions.push_back({"id", lb_zq3id});
      labelBackground = labelBack_split;
      readLabel = false;
    } else {
      label = ini.readString(group, "label option", "default caption");
      if (label == "area") label = "area in hectares";
    }
  } else {
    label = ini.readString(group, "label option", live ? "default caption" : "none");
  }
  if (readLabel) {
    // Data columns come from the given schema.
    Tcolumns* keep = fcolumns;
    fcolumns = columns;
    TstyleLayer* keepLayer = layer;
    layer = nullptr;
    parseLabels(label, columns);
    layer = keepLayer;
    fcolumns = keep;
  }

  labelDropIn = ini.readFloatUK(group, "label drop in", 0);
  labelDropOut = ini.readFloatUK(group, "label drop out", 10000000);
  labelOffsetX = ini.readFloatUK(group, "x offset", 0);
  labelOffsetY = ini.readFloatUK(group, "y offset", 0);
  labelCircleDia = ini.readFloatUK(group, "circle dia", 10);
  auto yes = [&](const char* key, const char* def) {
    return ini.readString(group, key, def) == "yes";
  };
  labelCircleAsMetres = yes("circle as metres", "no");
  labelOSgap = yes("os gap", "no");
  labelDuplicates = yes("allow duplicates", "no");
  labelVisible = yes("label visible", "yes");
  withBlueDots = yes("with blue dots", "yes");
  showVertices = yes("show vertices", "no");
  showBoundaries = ini.readString(group, "show boundaries", "yes") != "no";
  borderField = ini.readString(group, "border field", "");
  inLegend = yes("include in legend", group == "live" ? "yes" : "no");
  if (labelBackground == labelBack_style) {
    const std::string back = ini.readString(group, "label background", "style");
    labelBackground = back == "circle"         ? labelBack_circle
                      : back == "split circle" ? labelBack_split
                      : back == "defined"      ? labelBack_defined
                                               : labelBack_style;
  }
  labelArrow = ini.readInteger(group, "default arrow", -1);
  labelArrowWidth = ini.readFloatUK(group, "default arrow width", 0.4);
  labelCodes.clear();
  std::string codes = ini.readString(group, "label codes", "");
  while (!codes.empty()) {
    std::string pair = osText().GetnextEx(codes, ' ');
    if (osText().Trim(pair).empty()) continue;
    const size_t comma = pair.find(',');
    int64_t c = 0, v = 0;
    if (!scInt(pair.substr(0, comma), c)) c = 0;
    if (comma == std::string::npos || !scInt(pair.substr(comma + 1), v)) v = 0;
    labelCodes.push_back({int32_t(c), int32_t(v)});
  }
}

void TstyleChoice::SaveToIni(const std::string& group, TZQini& ini) {
  // Stale keys of an earlier save would read back as set.
  for (const char* key : sciKeys) ini.EraseValue(group, key);
  const bool live = layer && layer->isLiveLayer();
  if (!fstylefile.empty()) ini.writeFilename(group, "styles", fstylefile);
  if (option == style_datanum || option == style_dataname) {
    Tcolumns* cols = getcols();
    if (fieldid == -2) {
      field = "zqstylenum";
    } else if (fieldid == -4) {
      field = "zqid";
    } else if (fieldid >= 0 && fieldid <= 999 && cols && fieldid < cols->getcount()) {
      field = cols->getName(fieldid);
    } else if (fieldid >= 1000 && fieldid <= 9999 && dataLink && dataLink->data &&
               fieldid - 1000 < dataLink->data->getcolumns().getcount()) {
      field = "external:" + dataLink->data->getcolumns().getName(fieldid - 1000);
    } else {
      field = "zqcaption";
    }
  }
  if (option == style_one)
    ini.writestring(group, "style option",
                    "one style:" + std::to_string(onePoly) + ":" + std::to_string(oneLine) + ":" +
                        std::to_string(onePoint) + ":" + std::to_string(oneText));
  else if (option == style_datanum)
    ini.writestring(group, "style option", "number by data:" + field);
  else if (option == style_dataname)
    ini.writestring(group, "style option", "name by data:" + field);
  if (!labelOptions.empty()) {
    std::string text;
    for (const TidItem& line : labelOptions) {
      if (!text.empty()) text += "|";
      if (line.id >= 100 && line.id <= 999)
        text += "data:" + scAfterColon(line.text);
      else if (line.id >= 1000 && line.id <= 9999)
        text += "external data:" + scAfterColon(line.text);
      else
        text += captionChoiceName(int32_t(line.id));
    }
    if (labelOptions.size() > 1) text = "multiple:" + text;
    ini.writestring(group, "label option", text);
  }
  if (!labelVisible) ini.writestring(group, "label visible", "no");
  if (live && !withBlueDots) ini.writestring(group, "with blue dots", "no");
  if (showVertices) ini.writestring(group, "show vertices", "yes");
  if (!showBoundaries) ini.writestring(group, "show boundaries", "no");
  if (!borderField.empty()) ini.writestring(group, "border field", borderField);
  if (labelDropIn > 0) ini.writeFloatUK(group, "label drop in", labelDropIn);
  if (labelDropOut != 10000000) ini.writeFloatUK(group, "label drop out", labelDropOut);
  if (inLegend) ini.writestring(group, "include in legend", "yes");
  if (labelBackground == labelBack_circle) ini.writestring(group, "label background", "circle");
  if (labelBackground == labelBack_split)
    ini.writestring(group, "label background", "split circle");
  if (labelBackground == labelBack_defined) ini.writestring(group, "label background", "defined");
  if (labelArrow != -1) ini.writeInteger(group, "default arrow", labelArrow);
  if (labelArrowWidth != 0.4) ini.writeFloatUK(group, "default arrow width", labelArrowWidth);
  if (labelCircleDia != 10) ini.writeFloatUK(group, "circle dia", labelCircleDia);
  if (labelCircleAsMetres) ini.writestring(group, "circle as metres", "yes");
  if (labelOSgap) ini.writestring(group, "os gap", "yes");
  if (labelDuplicates) ini.writestring(group, "allow duplicates", "yes");
  if (labelOffsetX != 0) ini.writeFloatUK(group, "x offset", labelOffsetX);
  if (labelOffsetY != 0) ini.writeFloatUK(group, "y offset", labelOffsetY);
  if (!labelCodes.empty()) {
    std::string text;
    for (const TPoint& p : labelCodes) {
      if (!text.empty()) text += " ";
      text += std::to_string(p.x) + "," + std::to_string(p.y);
    }
    ini.writestring(group, "label codes", text);
  }
}

} // namespace korvane
