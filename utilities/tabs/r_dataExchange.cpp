// Attribute exchange between drawings and tables, and its options panel.
#include "utilities/tabs/r_dataExchange.h"

#include <algorithm>
#include <unordered_map>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/vcl/screen.h"
#include "storage/r_dataBase.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_combo.h"
#include "utilities/tabs/r_dataPanel.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

// The link column's first row of each value.
struct TdataRowIndex {
  std::unordered_map<std::string, int32_t> first;
};

namespace {

struct TexchangeValue {
  const char* caption;
  int32_t code;
  bool link, source, exported;
};

// The drawing values offered, in the lists' order.
constexpr TexchangeValue kExchangeValues[] = {
    {"serial order", col_none, true, false, false},
    {"id", col_id, true, true, true},
    {"caption", col_caption, true, true, true},
    {"style number", col_stylenum, true, true, true},
    {"area m2", col_area, false, true, true},
    {"hectares", col_hectares, false, true, true},
    {"line length", col_length, false, true, true},
    {"seed point (X and Y)", col_seedx, false, false, true},
};

std::string exchangeCaption(const TexchangeValue& v) {
  return v.code == col_id ? std::string(v.caption) : osText().wd("data", v.caption);
}

std::string exchangeTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

} // namespace

TdataRowMatcher::TdataRowMatcher(Tdata& table, int32_t linkCode, int32_t linkCol)
    : ftable(table), fcode(linkCode), fcol(linkCol), frows(table.getRecords()) {
  if (fcode == col_none || fcol < 0 || fcol >= table.getcolumns().count()) return;
  findex = std::make_unique<TdataRowIndex>();
  TStrings cells;
  table.getRawColumn(fcol, cells);
  for (size_t r = 0; r < cells.size() && int64_t(r) < frows; ++r)
    findex->first.emplace(exchangeTrim(cells[r]), int32_t(r));
}

TdataRowMatcher::~TdataRowMatcher() = default;

int32_t TdataRowMatcher::rowOf(TgobArray& g, int32_t index) {
  if (fcode == col_none) return index < frows ? index : -1;
  if (!findex) return -1;
  Tgob* ob = g.getItem(index);
  if (!ob) return -1;
  const auto it = findex->first.find(gobValue(*ob, fcode));
  return it == findex->first.end() ? -1 : it->second;
}

bool dataExportAttributes(TgobArray& g, const TiList& codes, const std::string& target,
                          std::string& why) {
  if (codes.empty()) {
    why = "no field chosen";
    return false;
  }
  TiList list;
  for (int32_t c : codes) {
    list.push_back(c);
    if (c == col_seedx) list.push_back(col_seedy);
  }
  return dataWriteReplacing(
      target,
      [&](const std::string& tmp, std::string& w) {
        if (g.SaveAttributes(tmp, list)) return true;
        w = g.err();
        return false;
      },
      why);
}

TiList dataExistingColumns(TgobArray& g, Tdata& table, const TiList& cols) {
  TiList out;
  for (int32_t c : cols)
    if (c >= 0 && c < table.getcolumns().count() &&
        g.columns().indexOf(table.getcolumns().getName(c)) >= 0)
      out.push_back(c);
  return out;
}

int32_t dataImportColumns(TgobArray& g, Tdata& table, int32_t linkCode, int32_t linkCol,
                          const TiList& cols) {
  Tcolumns& tc = table.getcolumns();
  TiList target; // the drawing's column of each imported table column
  TiList source;
  for (int32_t c : cols) {
    if (c < 0 || c >= tc.count()) continue;
    const std::string& name = tc.getName(c);
    int32_t at = g.columns().indexOf(name);
    if (at < 0) at = g.addColumn(name, "", tc.getitem(c)->fttype);
    if (at < 0) continue;
    target.push_back(at);
    source.push_back(c);
  }
  if (target.empty()) return 0;
  TdataRowMatcher match(table, linkCode, linkCol);
  int32_t n = 0;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    const int32_t row = match.rowOf(g, i);
    if (row < 0) continue;
    for (size_t k = 0; k < target.size(); ++k)
      ob->setcol(target[k], table.getRawItem(source[k], row));
    ++n;
  }
  return n;
}

int32_t dataUpdateField(TgobArray& g, Tdata& table, int32_t linkCode, int32_t linkCol,
                        int32_t attrCode, int32_t field) {
  if (field < 0 || field >= table.getcolumns().count()) return 0;
  TdataRowMatcher match(table, linkCode, linkCol);
  int32_t n = 0;
  for (int32_t i = 0; i < g.count(); ++i) {
    Tgob* ob = g.getItem(i);
    if (!ob) continue;
    const int32_t row = match.rowOf(g, i);
    if (row < 0) continue;
    if (table.setrawitem(field, row, ob->getcol(attrCode))) ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------

TdataExportOptions::TdataExportOptions(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(300));
  intBox = new TcomboBox(this);
  intBox->onSelect = [this](TComboBox&) { doClick(intBox); };
  linkBox = new TcomboBox(this);
  linkBox->onSelect = [this](TComboBox&) { doClick(linkBox); };
  fieldBox = new TlistBox(this);
  fieldBox->onMouseUp2 = [this](void*) { doClick(fieldBox); };
  intFieldBox = new TlistBox(this);
  intFieldBox->onMouseUp2 = [this](void*) { doClick(intFieldBox); };
  executeBut = new Tbutton(this);
  executeBut->setCaption(osText().wd("utility", "Apply"));
  executeBut->onClick = [this](void*) { doClick(executeBut); };
  allBut = new Tbutton(this);
  allBut->setCaption(osText().wd("utility", "Select all"));
  allBut->onClick = [this](void*) { doClick(allBut); };
  noneBut = new Tbutton(this);
  noneBut->setCaption(osText().wd("utility", "De-select all"));
  noneBut->onClick = [this](void*) { doClick(noneBut); };
  ask = [this](const std::string& q) { return AreYouSure(executeBut, q); };
  report = [](const std::string& text) { yo(text); };
}

TdataExportOptions::~TdataExportOptions() = default;

void TdataExportOptions::setOption(int32_t value) {
  foption = value;
  data.reset();
  fieldBox->Clear();
  intFieldBox->Clear();
  intBox->Clear();
  linkBox->Clear();
  executeBut->setCaption(value == 3 ? osText().wd("general", "Save as")
                                    : osText().wd("utility", "Apply"));
  fieldBox->setcheckList(value != 2);
  fieldBox->SetMultiSelect(value != 2);
  intFieldBox->SetVisible(value == 2);
  const int32_t attrs = g ? g->columns().count() : 0;
  if (value == 3) {
    if (format != file_dra)
      for (const TexchangeValue& v : kExchangeValues)
        if (v.exported) fieldBox->add(exchangeCaption(v), v.code);
    for (int32_t i = 0; i < attrs; ++i) fieldBox->add(g->columns().getName(i), i);
    for (int32_t i = 0; i < fieldBox->Count(); ++i) fieldBox->SetSelected(i, true);
    intBox->Hide();
    linkBox->Hide();
    fieldBox->Show();
  } else {
    for (const TexchangeValue& v : kExchangeValues)
      if (v.link) intBox->add(exchangeCaption(v), v.code);
    for (int32_t i = 0; i < attrs; ++i) intBox->add(g->columns().getName(i), i);
    intBox->setIndex(0);
    if (value == 2) {
      for (const TexchangeValue& v : kExchangeValues)
        if (v.source) intFieldBox->add(exchangeCaption(v), v.code);
      for (int32_t i = 0; i < attrs; ++i) intFieldBox->add(g->columns().getName(i), i);
      intFieldBox->SetItemIndex(0);
    }
    data = std::make_unique<Tdata>();
    data->setname(dataFile);
    if (!tablename.empty()) data->setTable(tablename);
    Tcolumns& tc = data->getcolumns();
    for (int32_t i = 0; i < tc.count(); ++i) {
      linkBox->add(tc.getName(i), 0);
      fieldBox->add(tc.getName(i), i);
    }
    linkBox->setIndex(0);
    linkBox->setEnabled(false);
    if (value == 2 && fieldBox->Count() > 0) fieldBox->SetItemIndex(0);
    intBox->Show();
    linkBox->Show();
    fieldBox->Show();
  }
  allBut->SetVisible(value != 2);
  noneBut->SetVisible(value != 2);
  layout();
  Invalidate();
}

void TdataExportOptions::doClick(void* sender) {
  ok = true;
  if (sender == intBox) {
    linkBox->setEnabled(intBox->getselId() != col_none);
    Invalidate();
  } else if (sender == allBut || sender == noneBut) {
    for (int32_t i = 0; i < fieldBox->Count(); ++i) fieldBox->SetSelected(i, sender == allBut);
    fieldBox->Invalidate();
  } else if (sender == executeBut) {
    if (foption == 1 || foption == 2) apply();
    if (onFinish) onFinish(this);
  }
}

void TdataExportOptions::apply() {
  lastResult.clear();
  if (!g || !data) return;
  const int32_t linkCode = intBox->getselId();
  const int32_t linkCol = linkCode == col_none ? -1 : linkBox->getIndex();
  Screen().SetCursor(crHourGlass);
  if (foption == 1) {
    TiList cols;
    for (int32_t i = 0; i < fieldBox->Count(); ++i)
      if (fieldBox->Selected(i)) cols.push_back(fieldBox->getID(i));
    if (cols.empty()) {
      Screen().SetCursor(crDefault);
      return;
    }
    if (!dataExistingColumns(*g, *data, cols).empty()) {
      Screen().SetCursor(crDefault);
      ok = ask(osText().wd("utility",
                           "Where columns already exist data will be overwritten. Continue?"));
      if (!ok) return;
      Screen().SetCursor(crHourGlass);
    }
    const int32_t n = dataImportColumns(*g, *data, linkCode, linkCol, cols);
    std::string why;
    const bool written = dataWriteReplacing(
        draFile,
        [&](const std::string& tmp, std::string& w) {
          if (SaveDraFile(*g, tmp)) return true;
          w = os.err;
          return false;
        },
        why);
    Screen().SetCursor(crDefault);
    if (!written) {
      report(osText().wd("utility", "The drawing was not written") + ": " + why);
      return;
    }
    lastResult = std::to_string(n) + " " +
                 osText().wd("utility", "objects took values; written to") + " " + draFile;
  } else {
    const int32_t attr = intFieldBox->getItemId();
    const int32_t field = fieldBox->ItemIndex() >= 0 ? fieldBox->getID(fieldBox->ItemIndex()) : -1;
    if (field < 0) {
      Screen().SetCursor(crDefault);
      return;
    }
    const int32_t n = dataUpdateField(*g, *data, linkCode, linkCol, attr, field);
    const bool written = data->updateOriginal();
    Screen().SetCursor(crDefault);
    if (!written) {
      report(osText().wd("utility", "The table was not written") + ": " + data->err());
      return;
    }
    lastResult =
        std::to_string(n) + " " + osText().wd("utility", "cells written to") + " " + dataFile;
  }
  log("data exchange: " + lastResult);
}

bool TdataExportOptions::saveTo(const std::string& filename, std::string& why) {
  log("foption " + std::to_string(foption));
  TiList codes;
  for (int32_t i = 0; i < fieldBox->Count(); ++i)
    if (fieldBox->Selected(i)) codes.push_back(fieldBox->getID(i));
  if (codes.empty() || !g) {
    why.clear();
    return false;
  }
  log(std::to_string(codes.size()));
  const bool done = dataExportAttributes(*g, codes, filename, why);
  log("save ending");
  return done;
}

void TdataExportOptions::layout() {
  const int32_t W = Width();
  const int32_t half = W / 2;
  intBox->SetBounds(half, osScreen().gp(4), half - osScreen().gp(4), osScreen().gp(20));
  linkBox->SetBounds(half, osScreen().gp(28), half - osScreen().gp(4), osScreen().gp(20));
  const int32_t top = foption == 3   ? osScreen().gp(18)
                      : foption == 2 ? osScreen().gp(72)
                                     : osScreen().gp(52);
  const auto listHeight = [](TlistBox* b) {
    return std::min(osScreen().gp(200),
                    std::max(osScreen().gp(18), b->Count() * osScreen().gp(18) + osScreen().gp(4)));
  };
  int32_t bottom = top + listHeight(fieldBox);
  if (foption == 2) {
    intFieldBox->SetBounds(osScreen().gp(4), top, half - osScreen().gp(12),
                           listHeight(intFieldBox));
    bottom = std::max(bottom, top + listHeight(intFieldBox));
  }
  fieldBox->SetBounds(half, top, half - osScreen().gp(4), listHeight(fieldBox));
  const int32_t bw = osScreen().gp(90);
  allBut->SetBounds(half - bw - osScreen().gp(4), top + listHeight(fieldBox) - osScreen().gp(44),
                    bw, osScreen().gp(20));
  noneBut->SetBounds(half - bw - osScreen().gp(4), top + listHeight(fieldBox) - osScreen().gp(20),
                     bw, osScreen().gp(20));
  executeBut->SetBounds(W - osScreen().gp(84), bottom + osScreen().gp(4), osScreen().gp(80),
                        osScreen().gp(20));
  SetBounds(Left(), Top(), W, bottom + osScreen().gp(28));
}

void TdataExportOptions::Resize() {
  TZQcontrol::Resize();
}

void TdataExportOptions::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  const auto captionLeft = [&](Tcontrol* c, const std::string& text) {
    if (!c->Visible()) return;
    canvas.Font.Color = TColor(c->Enabled() ? 0 : 0xC0C0C0);
    canvas.TextOut(osScreen().gp(4), c->Top() + osScreen().gp(3), text);
  };
  if (foption == 1 || foption == 2) {
    captionLeft(intBox, osText().wd("data", "DRA link field"));
    captionLeft(linkBox, osText().wd("data", "data link field"));
  }
  canvas.Font.Color = TColor(0);
  if (foption == 1)
    canvas.TextOut(osScreen().gp(4), fieldBox->Top(), osText().wd("data", "fields to import"));
  if (foption == 2) {
    canvas.TextOut(osScreen().gp(4), intFieldBox->Top() - osScreen().gp(16),
                   osText().wd("data", "use this DRA field") + "...");
    canvas.TextOut(Width() / 2, fieldBox->Top() - osScreen().gp(16),
                   osText().wd("data", "to update this data field"));
  }
}

} // namespace korvane
