// Style choice. Defines: TstyleChoice (style files and engines, the drawer's
// style and caption requests, style names, applyStyles, assign),
// captionChoiceName and captionChoiceCode. The one-line text and the
// settings group are read and written in r_styleChoice_ini.cpp.

#include "layers/r_styleChoice.h"

#include <charconv>
#include <cmath>
#include <typeinfo>

#include "drawing/r_Data.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "geometry/r_Geom.h"
#include "layers/r_layerFile.h"
#include "layers/r_styleChoice_internal.h"
#include "layers/r_vecDraw.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "styles/r_microSymbols.h"
#include "styles/r_styleCodes.h"
#include "styles/r_textMan.h"

namespace korvane {

TmicroStyle* systemStyles = nullptr;

namespace {

struct ScName {
  int32_t code;
  const char* name;
};
constexpr ScName scNames[] = {{lb_none, "none"},
                              {lb_default, "default caption"},
                              {lb_id, "numeric ID"},
                              {lb_area, "area"},
                              {lb_length, "line length"},
                              {lb_default_area, "default caption + area"},
                              {lb_id_area, "numeric id + area"},
                              {lb_stylenumber, "style number"},
                              {lb_stylename, "style name"},
                              {lb_coordinate, "coordinate"},
                              {lb_OS10, "Ordnance Survey grid ref (10-figure)"},
                              {lb_OS8, "Ordnance Survey grid ref (8-figure)"},
                              {lb_OS6, "Ordnance Survey grid ref (6-figure)"},
                              {lb_OS, "Ordnance Survey field number"},
                              {lb_type, "object type"},
                              {lb_z, "z"},
                              {lb_zq3id, "Korvane 3 object ID"},
                              {lb_internaldata, "data"},
                              {lb_externaldata, "external data"},
                              {lb_multiple, "multiple"},
                              {lb_hectares, "area in hectares"},
                              {lb_acres, "area in acres"}};

bool scStarts(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

} // namespace

// ---- shared with r_styleChoice_ini.cpp ----

std::string scFixed(double v, int32_t decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed,
                         std::max(0, std::min(decimals, 12)));
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

bool scInt(const std::string& text, int64_t& value) {
  const std::string t = osText().Trim(text);
  if (t.empty()) return false;
  const char* b = t.data();
  if (*b == '+') ++b;
  auto r = std::from_chars(b, t.data() + t.size(), value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

std::string scAfterColon(const std::string& text) {
  const size_t at = text.find(':');
  return at == std::string::npos ? std::string() : osText().Trim(text.substr(at + 1));
}

std::string captionChoiceName(int32_t code) {
  for (const ScName& n : scNames)
    if (n.code == code) return n.name;
  return "";
}

int32_t captionChoiceCode(const std::string& name) {
  int32_t r = -1;
  for (const ScName& n : scNames)
    if (n.code != lb_internaldata && n.code != lb_externaldata && n.code != lb_multiple &&
        n.code != lb_zq3id && name == n.name)
      r = n.code;
  if (name == "No label") r = lb_none;
  if (name == "id" || name == "Korvane 3 object ID") r = lb_zq3id;
  if (scStarts(name, "data")) r = lb_internaldata;
  if (scStarts(name, "external data")) r = lb_externaldata;
  if (scStarts(name, "multiple")) r = lb_multiple;
  return r < 0 ? lb_default : r;
}

TstyleChoice::TstyleChoice() : TzqObject("") {}

TstyleChoice::~TstyleChoice() = default;

void TstyleChoice::setFile(const std::string& filename) {
  fstylefile = filename;
  externalStyles.reset();
  if (!filename.empty() && osFiles().FileExists(filename)) {
    externalStyles = std::make_unique<TmicroStyle>(filename);
    externalStyles->readOnly = true;
  }
}

TmicroStyle* TstyleChoice::getms() {
  if (externalStyles) return externalStyles.get();
  if (layer)
    if (TmicroStyle* p = layer->projectMs()) return p;
  return systemStyles;
}

TmicroLibraryItem* TstyleChoice::OneStyle(int32_t obType) {
  TmicroStyle* ms = getms();
  if (!ms) return nullptr;
  TmicroLibrary& lib = ms->library();
  uint32_t uid = 0;
  switch (obType) {
  case o_point:
    uid = onePoint;
    break;
  case o_line:
    uid = oneLine;
    break;
  case o_polyGon:
    uid = onePoly;
    break;
  case o_text:
    uid = oneText;
    break;
  default:
    break;
  }
  const int32_t at = lib.find(uid);
  return at >= 0 ? lib.getItem(at) : lib.defaultStyle(obType);
}

// One-style lookup: the uid, else the remembered name of the type (the uid
// follows it), else the type's default.
TmicroLibraryItem* TstyleChoice::lookupOne(int32_t type, uint32_t& uid, const std::string& name) {
  TmicroStyle* ms = getms();
  if (!ms) return nullptr;
  TmicroLibrary& lib = ms->library();
  int32_t at = lib.find(uid);
  if (at >= 0) return lib.getItem(at);
  if (!name.empty()) {
    at = lib.find(name, type);
    if (at >= 0) {
      uid = lib.getItem(at)->uid;
      return lib.getItem(at);
    }
  }
  return lib.defaultStyle(type);
}

Tcolumns* TstyleChoice::getcols() {
  if (layer && layer->fileCount() > 0)
    if (TlayerFile* f = layer->file(0))
      if (TgobArray* g = f->getg()) return &g->getColumns();
  return fcolumns;
}

void TstyleChoice::prepare() {
  if (!layer || layer->fileCount() < 1) return;
  TlayerFile* first = layer->file(0);
  if (!first || first->count() < 1) return;
  TmicroStyle* ms = getms();
  if (ms && ms->fsymbols) ms->fsymbols->StyleSetSymbols = ms->library().getSSS();
  if (dataLink) dataLink->StartRedraw();
  if (option == style_one) {
    mliPoly = lookupOne(o_polyGon, onePoly, onePolyName);
    mliLine = lookupOne(o_line, oneLine, oneLineName);
    mliPoint = lookupOne(o_point, onePoint, onePointName);
    mliText = lookupOne(o_text, oneText, oneTextName);
  } else {
    mliPoly = mliLine = mliPoint = mliText = nullptr;
  }
  const int32_t panel = getPolyLabelStyle();
  if (option == style_one && (panel == back_circle || panel == back_splitcircle)) {
    // A circle label carries one content.
    if (labelOptions.size() > 1) labelOptions.resize(1);
    if (!labelOptions.empty() && labelOptions[0].text == "none") labelOptions.clear();
    if (labelOptions.empty()) labelOptions.push_back({"id", lb_zq3id});
  }
  if ((labelBackground == labelBack_circle || labelBackground == labelBack_split) &&
      makeGroupLabels) {
    if (!grouplabels) grouplabels = makeGroupLabels();
    if (grouplabels) {
      grouplabels->labelOptions = &labelOptions;
      grouplabels->asMetres = labelCircleAsMetres;
      grouplabels->allowDuplicates = labelDuplicates;
      grouplabels->fontMM = labelCircleDia / 4;
      grouplabels->labelType = labelBackground;
      grouplabels->arrowType = labelArrow;
      grouplabels->ownerText = [this](Tgob& ob, int32_t column) {
        return groupLabelText(ob, column);
      };
      grouplabels->setg(first->getg());
    }
  } else {
    grouplabels.reset();
  }
  // Data label lines follow their columns by name.
  Tcolumns* cols = getcols();
  for (size_t i = labelOptions.size(); i-- > 0;) {
    TidItem& line = labelOptions[i];
    if (line.id < 100) continue;
    const std::string name = scAfterColon(line.text);
    int32_t index = -1;
    if (line.id < 1000) {
      if (cols) index = cols->indexOf(name);
      if (index >= 0) index += 100;
    } else if (dataLink && dataLink->data) {
      index = dataLink->data->getcolumns().indexOf(name);
      if (index >= 0) index += 1000;
    }
    if (index < 0)
      labelOptions.erase(labelOptions.begin() + int64_t(i));
    else
      line.id = index;
  }
}

std::string TstyleChoice::groupLabelText(Tgob& ob, int32_t column) {
  if (column == -16) return styleName(ob);
  return column >= 0 ? fieldValue(ob, column + 1000) : std::string();
}

std::string TstyleChoice::fieldValue(Tgob& ob, int32_t id) {
  if (id == -2) return std::to_string(ob.styleNumber % 10000);
  if (id == -10) return ob.getcaption();
  if (id == -4) return ob.getid();
  if (id >= 0 && id <= 999) {
    if (size_t(id) >= ob.fdataList.size() || ob.isnull(id)) return "";
    return std::string(ob.fdataList.at(size_t(id)));
  }
  if (id >= 1000 && id <= 9999 && dataLink && dataLink->data)
    return dataLink->getValue(&ob, id - 1000);
  return "";
}

// The style of options 2 and 3; strictNumber: under option 2 a value that is
// not a whole number finds nothing (else it counts as 0).
TmicroLibraryItem* TstyleChoice::findByField(Tgob& ob, bool strictNumber) {
  TmicroStyle* ms = getms();
  if (!ms) return nullptr;
  const std::string value = fieldValue(ob, fieldid);
  if (value.empty()) return nullptr;
  TmicroLibrary& lib = ms->library();
  int32_t at = -1;
  if (option == style_datanum) {
    int64_t n = 0;
    if (!scInt(value, n)) {
      if (strictNumber) return nullptr;
      n = 0;
    }
    at = lib.findFromStyleNumber(ob.obType(), int32_t(n % 10000));
  } else {
    at = lib.find(value, ob.obType());
  }
  return at >= 0 ? lib.getItem(at) : nullptr;
}

// The library's answer; within one run of the drawer's asks, from an index
// made at the run's first ask (the styles do not change within a run).
int32_t TstyleChoice::findFromStyleNumber(const TvecDraw& d, TmicroLibrary& lib, int32_t type,
                                          int32_t number) {
  if (d.styleRun % 2 == 0) return lib.findFromStyleNumber(type, number);
  if (!numberIndex || numberIndexLib != &lib || numberIndexRun != d.styleRun) {
    if (!numberIndex) numberIndex = std::make_unique<TstyleNumberIndex>();
    numberIndex->make(lib);
    numberIndexLib = &lib;
    numberIndexRun = d.styleRun;
  }
  return numberIndex->find(type, number);
}

void TstyleChoice::doWantStyle(TzqObject* sender) {
  if (!sender) {
    prepare();
    return;
  }
  // Asked once per object drawn: the drawer itself without the cast's search.
  TvecDraw* d = typeid(*sender) == typeid(TvecDraw) ? static_cast<TvecDraw*>(sender)
                                                    : dynamic_cast<TvecDraw*>(sender);
  if (!d || !d->pendingGob) return;
  Tgob& ob = *d->pendingGob;
  d->groupLabels = grouplabels && grouplabels->found ? grouplabels.get() : nullptr;
  TmicroStyle* ms = getms();
  if (ms && ms->textMan) ms->textMan->projectVersion = projectVersion;
  if (option == style_internal || option == style_default) option = style_stylenumber;
  switch (option) {
  case style_one: {
    TmicroLibraryItem* item = nullptr;
    switch (ob.obType()) {
    case o_point:
      item = mliPoint;
      break;
    case o_line:
      item = mliLine;
      break;
    case o_polyGon:
      item = mliPoly;
      break;
    case o_text:
      item = mliText;
      break;
    default:
      return; // no answer: pendingStyles keeps its value
    }
    d->pendingStyles = item ? &item->codes : nullptr;
    break;
  }
  case style_datanum:
  case style_dataname:
    mli = findByField(ob, false);
    d->pendingStyles = mli ? &mli->codes : nullptr;
    break;
  default: {
    mli = nullptr;
    if (ms) {
      TmicroLibrary& lib = ms->library();
      const int32_t at = findFromStyleNumber(*d, lib, ob.obType(), ob.styleNumber);
      mli = at >= 0 ? lib.getItem(at) : lib.defaultStyle(ob.obType());
    }
    d->pendingStyles = mli ? &mli->codes : nullptr;
    break;
  }
  }
}

std::string TstyleChoice::styleName(Tgob& ob) {
  TmicroLibraryItem* item = nullptr;
  return styleName(ob, item);
}

std::string TstyleChoice::styleName(Tgob& ob, TmicroLibraryItem*& item) {
  std::string text;
  item = nullptr;
  if (option == style_internal || option == style_default) option = style_stylenumber;
  TmicroStyle* ms = getms();
  if (!ms) return text;
  TmicroLibrary& lib = ms->library();
  const int32_t type = ob.obType();
  if (option == style_one) {
    item = oneStyleItem(type);
    if (item) text = item->name;
  } else if (option == style_datanum || option == style_dataname) {
    const std::string value = fieldValue(ob, fieldid);
    if (option == style_datanum) {
      int64_t n = 0;
      if (scInt(value, n) && n > -99999999) {
        const int32_t at = lib.findFromStyleNumber(type, int32_t(n % 10000));
        if (at >= 0) text = lib.getItem(at)->name;
      }
    } else {
      text = value;
    }
    if (!text.empty()) {
      const int32_t at = lib.find(text, type);
      if (at >= 0) item = lib.getItem(at);
    }
  } else {
    const int32_t at = lib.findFromStyleNumber(type, ob.styleNumber);
    if (at >= 0) {
      item = lib.getItem(at);
      text = item->name;
    }
  }
  if (!item) {
    item = lib.defaultStyle(type);
    if (item) text = item->name;
  }
  return text;
}

void TstyleChoice::doNeedStylename(TzqObject* sender) {
  if (Tgob* ob = dynamic_cast<Tgob*>(sender)) ob->lastStyleName = styleName(*ob);
}

bool TstyleChoice::isDefaultCaption() const {
  return labelOptions.size() == 1 && labelOptions[0].id == lb_default;
}

int32_t TstyleChoice::getPolyLabelStyle() const {
  return mliPoly ? mliPoly->getvalue(caption_panel_type) : 0;
}

// The caption text of one label code for an object.
std::string TstyleChoice::caption(Tgob& ob, int32_t code, const std::string& text) {
  TgobArray* g = ob.g;
  const int32_t areaDec = g ? g->areaDecPlaces : 2, haDec = g ? g->HaDecPlaces : 2,
                linDec = g ? g->linearDecPlaces : 2;
  auto seed = [&](double& x, double& y) {
    if (ob.seedx == seed_unset) {
      double sx = 0, sy = 0;
      if ((ob.obType() == o_point || ob.obType() == o_text) && !ob.xy.empty() &&
          !ob.xy[0].empty()) {
        sx = ob.xy[0][0].x;
        sy = ob.xy[0][0].y;
      } else if ((ob.obType() == o_line || ob.obType() == o_multiline) && !ob.xy.empty()) {
        getLineman().LinePercentPoint(sx, sy, ob.xy[0], 50);
      } else if (ob.obType() == o_polyGon) {
        getLineman().seedPoint(sx, sy, ob.xy);
      }
      ob.seedx = sx;
      ob.seedy = sy;
    }
    x = ob.seedx;
    y = ob.seedy;
  };
  double x = 0, y = 0;
  switch (code) {
  case lb_default:
    return ob.getcaption();
  case lb_area:
    return scFixed(ob.getarea(), areaDec) + "m²";
  case lb_length:
    return units ? units->LengthStrEx(ob.getlength(), linDec, true)
                 : scFixed(ob.getlength(), linDec);
  case lb_stylenumber:
    return std::to_string(ob.styleNumber);
  case lb_stylename:
    return styleName(ob);
  case lb_coordinate: {
    seed(x, y);
    const double scale = layer ? layer->viewScale() : 0;
    const int32_t dec = scale <= 1250 ? 2 : 0;
    return scFixed(x, dec) + "m, " + scFixed(y, dec) + "m";
  }
  case lb_OS10:
  case lb_OS8:
  case lb_OS6:
  case lb_OS: {
    seed(x, y);
    if (!units) return "";
    int32_t format = 80;
    if (code != lb_OS) format = (labelOSgap ? 87 : 83) - (code - lb_OS10);
    return units->OrdnanceSurveyStr(x, y, format);
  }
  case lb_zq3id:
    return ob.getid();
  case lb_hectares:
    return scFixed(ob.getarea() / 10000, haDec) + " ha";
  case lb_acres:
    return scFixed(ob.getarea() / 4046.86, haDec) + " acres";
  default:
    break;
  }
  if (code >= 100 && code <= 999) return fieldValue(ob, code - 100);
  if (code >= 1000 && code <= 9999) return fieldValue(ob, code);
  (void)text;
  return "";
}

void TstyleChoice::doWantCaptions(TzqObject* sender) {
  TvecDraw* d = dynamic_cast<TvecDraw*>(sender);
  if (!d) return;
  if (!d->pendingGob) {
    const double s = d->pendingScale;
    if (labelOptions.empty() || labelDropIn > s || s >= labelDropOut) d->pendingScale = 0;
    return;
  }
  Tgob& ob = *d->pendingGob;
  if (labelOptions.empty() || !labelVisible) {
    fLabelActive = false;
    return;
  }
  fLabelActive = true;
  for (const TidItem& line : labelOptions) {
    std::string text = caption(ob, int32_t(line.id), line.text);
    if (ob.obType() == o_polyGon) {
      if (labelBackground == labelBack_circle) text = "[circle]" + text;
      if (labelBackground == labelBack_split) text = "[split]" + text;
    }
    while (!text.empty()) d->pendingCaptions.push_back(osText().GetnextEx(text, '|'));
  }
  d->pendingOffsetX = labelOffsetX;
  d->pendingOffsetY = labelOffsetY;
  d->circleDia = labelCircleDia;
  if (labelBackground == labelBack_defined) d->pendingStyles = &labelCodes;
}

TmicroLibraryItem* TstyleChoice::oneStyleItem(int32_t type) const {
  switch (type) {
  case o_point:
    return mliPoint;
  case o_line:
    return mliLine;
  case o_polyGon:
    return mliPoly;
  case o_text:
    return mliText;
  default:
    return nullptr;
  }
}

void TstyleChoice::applyStyles(TgobArray& g) {
  if (option == style_internal || option == style_default) return;
  for (int32_t i = 0; i < g.getcount(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    TmicroLibraryItem* item = nullptr;
    if (option == style_one) {
      item = oneStyleItem(ob->obType());
    } else if (option == style_datanum || option == style_dataname) {
      item = findByField(*ob, true);
    }
    if (item) ob->microstyle = item->codes;
  }
}

void TstyleChoice::assign(TstyleChoice& source, bool releaseData, bool copyColumns) {
  field = source.field;
  fieldid = source.fieldid;
  onePoly = source.onePoly;
  oneLine = source.oneLine;
  onePoint = source.onePoint;
  oneText = source.oneText;
  option = source.option;
  inLegend = source.inLegend;
  labelOptions = source.labelOptions;
  labelCodes = source.labelCodes;
  if (copyColumns && fcolumns && source.fcolumns) fcolumns->assign(*source.fcolumns);
  if (source.dataLink) {
    if (!dataLink) {
      fownLink = std::make_unique<TdataLinkLite>();
      dataLink = fownLink.get();
      dataLink->onNeedStyleName = [this](TzqObject* s) { doNeedStylename(s); };
    }
    dataLink->assign(*source.dataLink, releaseData);
  }
  labelCircleDia = source.labelCircleDia;
  labelCircleAsMetres = source.labelCircleAsMetres;
  labelOSgap = source.labelOSgap;
  labelDuplicates = source.labelDuplicates;
  labelDropIn = source.labelDropIn;
  labelDropOut = source.labelDropOut;
  labelOffsetX = source.labelOffsetX;
  labelOffsetY = source.labelOffsetY;
  labelVisible = source.labelVisible;
  labelBackground = source.labelBackground;
  labelArrow = source.labelArrow;
  labelArrowWidth = source.labelArrowWidth;
}

} // namespace korvane
