// TlayerReport: rows per style name and object type (add, doProcess,
// process, refresh, clear, getObType) and the CSV text (saveAs).
#include "layers/r_layerReport.h"

#include <fstream>

#include "drawing/r_Data.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_text.h"
#include "layers/r_layerFile.h"
#include "layers/r_styleChoice.h"
#include "styles/r_microStyle.h"
#include "platform/core/pl_save.h"

namespace korvane {

namespace {

// A CSV field: quoted, any quote inside doubled (RFC 4180).
std::string reportQuoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + '"';
}

} // namespace

void TlegendItemRec::clear() {
  obType = 0;
  cnt = 0;
  area = 0;
  linelength = 0;
  qr = nullptr;
  ms = nullptr;
}

TlayerReport::TlayerReport() = default;

TlayerReport::~TlayerReport() {
  clear();
}

void TlayerReport::clear() {
  polys.clear();
  lines.clear();
  points.clear();
  textObs.clear();
  a.clear();
}

int32_t TlayerReport::getObType() const {
  const std::pair<const TreportList*, int32_t> kinds[] = {
      {&polys, o_polyGon}, {&lines, o_line}, {&points, o_point}, {&textObs, o_text}};
  int32_t found = 0;
  for (const auto& [list, type] : kinds)
    if (!list->empty()) found = found ? 999 : type;
  return found;
}

int32_t TlayerReport::add(const std::string& name, int32_t obType) {
  auto row = std::make_unique<TlegendItemRec>();
  row->name = name;
  row->obType = obType;
  TlegendItemRec* r = row.get();
  a.push_back(std::move(row));
  switch (obType) {
  case o_polyGon:
    polys.emplace_back(name, r);
    break;
  case o_line:
    lines.emplace_back(name, r);
    break;
  case o_point:
    points.emplace_back(name, r);
    break;
  case o_text:
    textObs.emplace_back(name, r);
    break;
  default:
    break;
  }
  return int32_t(a.size()) - 1;
}

void TlayerReport::doProcess(TgobArray& g, TstyleChoice& choice) {
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    TmicroLibraryItem* mli = nullptr;
    std::string name = choice.styleName(*ob, mli);
    if (name.empty()) name = osText().wd("general", "unnamed");
    TlegendItemRec* row = nullptr;
    for (const auto& r : a)
      if (r->name == name && r->obType == ob->obType()) {
        row = r.get();
        break;
      }
    if (!row) {
      row = a[size_t(add(name, ob->obType()))].get();
      row->mli = mli;
    }
    ++row->cnt;
    if (ob->obType() == o_polyGon)
      row->area += ob->getarea();
    else if (ob->obType() == o_line)
      row->linelength += ob->getlength();
  }
}

void TlayerReport::process(TstyleLayer* layer, TstyleChoice* choice) {
  if (!layer) return;
  clear();
  fLastLayer = layer;
  fLastChoice = choice;
  if (layer->fileCount() == 0 || !choice) return;
  fms = choice->getms();
  for (int32_t i = 0; i < layer->fileCount(); ++i) {
    TlayerFile* f = layer->file(i);
    if (TgobArray* g = f ? f->getg() : nullptr) doProcess(*g, *choice);
  }
  if (onUpdate) onUpdate(this);
}

void TlayerReport::process(TgobArray& g, TstyleChoice& choice) {
  clear();
  fms = choice.getms();
  doProcess(g, choice);
  if (onUpdate) onUpdate(this);
}

void TlayerReport::refresh() {
  log("refresh");
  process(fLastLayer, fLastChoice);
  TlayerFile* first = fLastLayer && fLastLayer->fileCount() > 0 ? fLastLayer->file(0) : nullptr;
  log("objects " + std::to_string(first ? first->count() : 0));
}

bool TlayerReport::saveAs(const std::string& filename) {
  setproc("saveAs");
  std::string text = "type,name,style_number,notes,count,hectares,length\r\n";
  for (const auto& r : a) {
    text += ObTypeStr(r->obType) + "," + reportQuoted(r->name) + ",";
    text += std::to_string(r->mli ? r->mli->UserStyleNum : 0) + ",";
    text += reportQuoted(r->mli ? r->mli->notes : std::string()) + ",";
    text += std::to_string(r->cnt) + "," + osNumbers().DoubleToStrUK(r->area / 10000.0, 3) + ",";
    text += osNumbers().DoubleToStrUK(r->linelength, 6) + "\r\n";
  }
  std::string why;
  if (!platform::saveFileBytes(filename, text, why)) {
    seterr("cannot write " + filename + ": " + why);
    return false;
  }
  return true;
}

} // namespace korvane
