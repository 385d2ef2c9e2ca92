// The go-to dialog: construction and layout of each entry mode, painting,
// the refills between X/Y, grid reference and latitude/longitude, and the
// object search (field list, key building, result rows and the chosen row).
#include "project/ui/r_goto.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "coords/r_LL.h"
#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_log.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "foundation/r_units.h"
#include "graphics/r_Font.h"
#include "graphics/r_view.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "layers/r_layers_stack.h"
#include "platform/vcl/application.h"
#include "storage/r_dbase.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_pickers.h"

namespace korvane {

namespace {

void gotoLog(const std::string& line) {
  korvane::log(line);
}

// A number with no decimals, as the dialog shows coordinates and scales.
std::string gotoNoDecimals(double v) {
  std::string s = fixedText(v, 0);
  if (s == "-0") s = "0";
  return s;
}

// A layer whose objects the search over layers visits: a drawing, shapefile
// GPX or CSV layer holding exactly one file.
bool gotoSearchableLayer(Tlayer& layer) {
  return (layer.ftype == file_dra || layer.ftype == file_shp || layer.ftype == file_gpx ||
          layer.ftype == file_csv) &&
         layer.count() == 1;
}

} // namespace

TgazDlg::TgazDlg(int32_t x, int32_t y, int32_t option_, Tview* view) {
  build(x, y, option_, view);
}

TgazDlg::TgazDlg(Tcontrol* button, int32_t option_, Tview* view) {
  TPoint p{0, 0};
  if (button) p = button->ClientToScreen({button->Width(), 0});
  build(p.x, p.y, option_, view);
}

TgazDlg::~TgazDlg() {
  if (timer) timer->SetEnabled(false);
  freeRecords();
}

TlatLong2& TgazDlg::conv() {
  return ll ? *ll : getLL2();
}

namespace {
// The longitude and latitude the dialog shows of a grid position: without the
// OSTN15 grid the datum shift's few metres are near enough to show where a
// position lies (the boxes stayed at 55 N, 0 E).
bool gotoShownLL(TlatLong2& c, double x, double y, double& lo, double& la) {
  TacceptWithoutOstn accept(c);
  return c.getLL(x, y, lo, la);
}
} // namespace

void TgazDlg::build(int32_t x, int32_t y, int32_t option_, Tview* view) {
  gotoLog("TgazDlg.create a");
  SetBorderStyle(TBorderStyle::bsNone);
  option = option_;
  isUK = conv().projType() == p_UKgrid;
  const auto click = [this](void* s) { doClick(s); };

  okBut = new Tbutton(this);
  okBut->setCaption("OK");
  okBut->onClick = click;
  cancelBut = new Tbutton(this);
  cancelBut->setCaption(osText().wd("general", "Cancel"));
  cancelBut->onClick = click;
  DefaultButton = okBut;

  const auto newEdit = [&]() {
    Tedit* e = new Tedit(this);
    e->onChange = click;
    return e;
  };
  const auto newCheck = [&](const std::string& caption) {
    TcheckBox* c = new TcheckBox(this);
    c->setcaption(caption);
    c->onClick = click;
    return c;
  };
  const auto newList = [&]() {
    TlistBox* l = new TlistBox(this);
    l->onClick = [this](Tcontrol& c) { doClick(&c); };
    return l;
  };

  switch (option) {
  case nav_newloc:
    edit = newEdit();
    break;
  case nav_coord: {
    xedit = newEdit();
    yedit = newEdit();
    double cxw = view ? view->centrex : 0, cyw = view ? view->centrey : 0;
    xedit->setText(gotoNoDecimals(cxw));
    yedit->setText(gotoNoDecimals(cyw));
    double lo = 0, la = 0;
    if (gotoShownLL(conv(), cxw, cyw, lo, la)) {
      long_ = lo;
      lat = la;
    } else {
      long_ = 0;
      lat = 55;
    }
    if (isUK) {
      NGedit = newEdit();
      if (units) NGedit->setText(units->CoordStr(cxw, cyw, u_os6, true));
    }
    latEdit = new TPickLatLong(this);
    latEdit->fNS = true;
    longEdit = new TPickLatLong(this);
    longEdit->fNS = false;
    latEdit->setangle(lat);
    longEdit->setangle(long_);
    latEdit->onChange = click;
    longEdit->onChange = click;
    latEdit->onResult = [this](void*) { pickerClosed(latEdit); };
    longEdit->onResult = [this](void*) { pickerClosed(longEdit); };
    markerBox = newCheck(osText().wd("general", "Place marker on go to"));
    break;
  }
  case nav_object:
    listBox = newList();
    listBox->SetMultiSelect(true);
    filterEdit = newEdit();
    listBox2 = newList();
    selBox = newCheck(osText().wd("general", "Select object or objects on go to"));
    markerBox = newCheck(osText().wd("general", "Place marker or markers on go to"));
    break;
  case nav_dracolumn:
    colBox = new TcomboBox(this);
    // A row picked from the list is the combo box's click.
    colBox->onClick = [this](void*) { doClick(colBox); };
    resultid = col_caption;
    break;
  case nav_gaz:
    listBox = newList();
    break;
  case nav_scale:
    xedit = newEdit();
    if (view) xedit->setText(gotoNoDecimals(view->scale()));
    break;
  case nav_marker:
    listBox2 = newList();
    break;
  case nav_what3words:
    xedit = newEdit();
    markerBox = newCheck(osText().wd("general", "Place marker on go to"));
    break;
  default:
    break;
  }
  if (listBox2) {
    listBox2->onDrawItem = [this](TListBox&, int32_t index, const TRect& r, TOwnerDrawState) {
      dodrawItem(index, r);
    };
  }
  cx = x;
  cy = y;
  SetBounds(cx, cy, modeWidth(), modeHeight());
  doResize();
}

int32_t TgazDlg::modeWidth() const {
  switch (option) {
  case nav_object:
    return osScreen().gp(600);
  case nav_gaz:
  case nav_what3words:
    return osScreen().gp(450);
  default:
    return osScreen().gp(300);
  }
}

int32_t TgazDlg::modeHeight() const {
  switch (option) {
  case nav_newloc:
  case nav_dracolumn:
  case nav_scale:
    return osScreen().gp(60);
  case nav_coord:
    return osScreen().gp(isUK ? 194 : 170);
  case nav_object:
  case nav_marker:
    return osScreen().gp(428);
  case nav_delete:
    return osScreen().gp(50);
  case nav_gaz:
    return osScreen().gp(400);
  case nav_what3words:
    return osScreen().gp(80);
  default:
    return osScreen().gp(60);
  }
}

void TgazDlg::setAbove(bool value) {
  fabove = value;
  if (!value) return;
  cy -= Height() - osScreen().gp(18);
  doResize();
}

void TgazDlg::setcap(const std::string& text) {
  fcaption = text;
  if (option == nav_dracolumn) {
    doResize();
    return;
  }
  Tbitmap bm;
  bm.SetSize(1, 1);
  bm.Canvas().Font.Name = osScreen().ffontname;
  bm.Canvas().Font.SetSize(osScreen().fontsize());
  const int32_t w = bm.Canvas().TextWidth(text) + osScreen().gp(24);
  if (w > Width()) SetBounds(Left(), Top(), w, Height());
}

void TgazDlg::setList(const TStrings& list) {
  if (option != nav_gaz || !listBox) return;
  for (const std::string& line : list) {
    const size_t eq = line.find('=');
    listBox->Add(eq == std::string::npos ? line : line.substr(0, eq));
  }
}

void TgazDlg::Resize() {
  TzqForm::Resize();
  doResize();
}

void TgazDlg::doResize() {
  if (Left() != cx || Top() != cy) SetBounds(cx, cy, Width(), Height());
  const int32_t w = ClientWidth(), h = ClientHeight();
  const int32_t row = osScreen().gp(20), chk = osScreen().gp(18), m4 = osScreen().gp(4);
  int32_t label = osScreen().gp(80);
  if (option == nav_coord || option == nav_scale || option == nav_what3words)
    label = osScreen().gp(150);
  if (option == nav_dracolumn) label = osScreen().gp(120);
  const int32_t right = w - m4;
  const auto place = [&](Tcontrol* c, int32_t top, int32_t height) {
    if (c) c->SetBounds(label, top, std::max(right - label, 1), height);
  };
  int32_t top = osScreen().gp(8);
  place(edit, top, row);
  place(colBox, top, row);
  if (option == nav_coord) {
    place(xedit, osScreen().gp(8), row);
    place(yedit, osScreen().gp(36), row);
    int32_t last = osScreen().gp(36);
    if (NGedit) {
      place(NGedit, osScreen().gp(60), row);
      last = osScreen().gp(60);
    }
    place(latEdit, last + osScreen().gp(28), row);
    place(longEdit, last + osScreen().gp(52), row);
    place(markerBox, last + osScreen().gp(80), chk);
  } else if (option == nav_scale || option == nav_what3words) {
    place(xedit, top, row);
    place(markerBox, top + osScreen().gp(28), chk);
  }
  const int32_t butw = osScreen().gp(60);
  okBut->SetBounds(right - butw, h - osScreen().gp(24), butw, row);
  cancelBut->SetBounds(right - 2 * butw - osScreen().gp(2), h - osScreen().gp(24), butw, row);
  if (option == nav_object || option == nav_gaz || option == nav_marker) {
    okBut->SetVisible(false);
    cancelBut->SetBounds(right - butw, h - osScreen().gp(24), butw, row);
  }
  if (option == nav_object) {
    const int32_t bottom = h - osScreen().gp(56);
    listBox->SetBounds(m4, osScreen().gp(22), osScreen().gp(200),
                       std::max(bottom - osScreen().gp(22), row));
    const int32_t rx = osScreen().gp(200) + osScreen().gp(8);
    filterEdit->SetBounds(rx + osScreen().gp(160), osScreen().gp(8),
                          std::max(right - rx - osScreen().gp(160), 1), row);
    const int32_t listTop = osScreen().gp(8) + osScreen().gp(24);
    listBox2->SetBounds(rx, listTop, std::max(right - rx, 1), std::max(bottom - listTop, row));
    selBox->SetBounds(rx, h - osScreen().gp(52), std::max(right - rx, 1), chk);
    markerBox->SetBounds(rx, h - osScreen().gp(34), std::max(right - rx, 1), chk);
  } else if (option == nav_marker) {
    listBox2->SetBounds(m4, osScreen().gp(22), std::max(right - m4, 1),
                        std::max(h - osScreen().gp(56) - osScreen().gp(22), row));
  } else if (option == nav_gaz) {
    listBox->SetBounds(1, 1, std::max(w - 2, 1), std::max(h - osScreen().gp(28) - 1, row));
  } else if (option == nav_dracolumn && colBox->Count() == 0 && !fcaption.empty()) {
    fillColumns();
  }
}

// The column list of nav_dracolumn: "default caption" (-10), "id" (-4),
// then the columns of the file named by the caption, coded by position: a
// drawing's embedded schema, or the dBase table beside a shapefile.
void TgazDlg::fillColumns() {
  colBox->add(osText().wd("general", "default caption"), col_caption);
  colBox->add(osText().wd("general", "id"), col_id);
  const int32_t type = osFileTypes().getFileType(fcaption);
  if (type == file_dra) {
    TreadDraIni ini;
    ini.setname(fcaption);
    for (int32_t i = 0; i < ini.columns().count(); ++i) colBox->add(ini.columns().getName(i), i);
  } else if (type == file_shp && fcaption.size() >= 3) {
    TreadDbf dbf;
    dbf.setfname(fcaption.substr(0, fcaption.size() - 3) + "dbf");
    for (int32_t i = 0; i < dbf.getcols(); ++i) colBox->add(dbf.ColumnName(i), i);
  }
  colBox->SetItemIndex(0);
  resultid = colBox->getID(0);
}

void TgazDlg::Paint(Tcanvas& canvas) {
  TzqForm::Paint(canvas);
  canvas.Brush.Color = TColorRef(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  canvas.Pen.Color = 0xFF0000;
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(ClientRect());
  canvas.Brush.Style = bsSolid;
  TfontMan& fm = *fontman;
  const auto cap = [&](Tcontrol* c, const std::string& group, const std::string& term) {
    if (c) fm.CaptionL(canvas, c, osText().wd(group, term));
  };
  cap(edit, "general", "name");
  if (option == nav_scale)
    cap(xedit, "general", "new scale");
  else if (option == nav_what3words)
    cap(xedit, "general", "3 words");
  else
    cap(xedit, "general", "centre X");
  cap(yedit, "general", "centre Y");
  cap(NGedit, "general", "centre OS grid ref");
  cap(colBox, "general", "choose name field");
  cap(latEdit, "general", "latitude");
  cap(longEdit, "general", "longitude");
  if (option == nav_object) {
    fm.CaptionT(canvas, listBox, osText().wd("navigate", "choose one or more fields"));
    fm.CaptionT(canvas, listBox2, osText().wd("navigate", "choose one result"));
    fm.CaptionL(canvas, filterEdit, osText().wd("navigate", "filter"));
  }
  if (option == nav_delete) {
    const int32_t tw = canvas.TextWidth(fcaption);
    const int32_t th = canvas.TextHeight(fcaption);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(ClientWidth() / 2 - tw / 2, osScreen().gp(16) - th / 2, fcaption);
    canvas.Brush.Style = bsSolid;
  }
}

void TgazDlg::doClick(void* sender) {
  if (sender == this) {
    if (timer) timer->SetEnabled(false);
    if (option == nav_object) {
      fillFields();
    } else if (option == nav_marker) {
      filter = {col_caption};
      RefreshSearch();
    }
    return;
  }
  if (sender == listBox && listBox) {
    if (option == nav_object) {
      filter.clear();
      for (int32_t i = 0; i < listBox->Count(); ++i)
        if (listBox->Selected(i)) filter.push_back(listBox->getID(i));
      RefreshSearch();
    } else if (option == nav_gaz) {
      if (listBox->ItemIndex() < 0) return;
      resultid = listBox->ItemIndex();
      SetModalResult(mrOk);
    }
    return;
  }
  if (sender == listBox2 && listBox2) {
    getsearchresult();
    return;
  }
  if (sender == filterEdit && filterEdit) {
    RefreshSearch();
    return;
  }
  if (sender == selBox && selBox) {
    selOnGoTo = selBox->checked();
    return;
  }
  if (sender == markerBox && markerBox) {
    asMarkers = markerBox->checked();
    return;
  }
  if (sender == colBox && colBox) {
    if (colBox->ItemIndex() >= 0) resultid = colBox->getID(colBox->ItemIndex());
    return;
  }
  if (sender == okBut) {
    SetModalResult(mrOk);
    return;
  }
  if (sender == cancelBut) {
    SetModalResult(mrCancel);
    return;
  }
  if (frefilling || option != nav_coord) return;
  if (sender == xedit || sender == yedit) {
    if (isUK) refillGridRef();
    refillLatLong();
  } else if (sender == NGedit && NGedit) {
    if (isUK) refillXYFromGridRef();
    refillLatLong();
  } else if (sender == latEdit || sender == longEdit) {
    TPickLatLong* picker = static_cast<TPickLatLong*>(sender);
    if (picker->dlg && !fbeforePick.picker) {
      // The picker's Cancel restores the angle it opened with: the boxes
      // that followed its typing follow it back.
      fbeforePick.picker = picker;
      fbeforePick.angle = picker->original;
      fbeforePick.x = xedit->text();
      fbeforePick.y = yedit->text();
      fbeforePick.gridRef = NGedit ? NGedit->text() : std::string();
      fbeforePick.lat = lat;
      fbeforePick.long_ = long_;
    }
    latLongChanged();
  }
}

void TgazDlg::pickerClosed(TPickLatLong* picker) {
  if (fbeforePick.picker != picker) return;
  fbeforePick.picker = nullptr;
  if (picker->angle() != fbeforePick.angle) return;
  xedit->setText(fbeforePick.x);
  yedit->setText(fbeforePick.y);
  if (NGedit) NGedit->setText(fbeforePick.gridRef);
  lat = fbeforePick.lat;
  long_ = fbeforePick.long_;
}

void TgazDlg::refillGridRef() {
  double x = 0, y = 0;
  if (!NGedit || !units || !osNumbers().StrToDouble(xedit->text(), x) ||
      !osNumbers().StrToDouble(yedit->text(), y))
    return;
  NGedit->setText(units->CoordStr(x, y, u_os6, true));
}

void TgazDlg::refillXYFromGridRef() {
  double x = 0, y = 0;
  if (!units || !units->OrdnanceSurveyToXY(NGedit->text(), x, y)) return;
  xedit->setText(gotoNoDecimals(x));
  yedit->setText(gotoNoDecimals(y));
}

void TgazDlg::refillLatLong() {
  double x = 0, y = 0;
  if (!osNumbers().StrToDouble(xedit->text(), x) || !osNumbers().StrToDouble(yedit->text(), y))
    return;
  if (!conv().validXY(x, y)) return;
  double lo = 0, la = 0;
  if (!gotoShownLL(conv(), x, y, lo, la)) return;
  long_ = lo;
  lat = la;
  frefilling = true;
  latEdit->setangle(lat);
  longEdit->setangle(long_);
  frefilling = false;
}

void TgazDlg::latLongChanged() {
  const double la = latEdit->angle(), lo = longEdit->angle();
  // Typed the other way the same datum shift holds as for the boxes shown.
  TacceptWithoutOstn accept(conv());
  if (!conv().validLL(lo, la)) return;
  long_ = lo;
  lat = la;
  double x = 0, y = 0;
  conv().getXY(long_, lat, x, y);
  xedit->setText(gotoNoDecimals(x));
  yedit->setText(gotoNoDecimals(y));
  // The grid reference names the same place as X and Y.
  if (isUK) refillGridRef();
}

// ---- object search ----

void TgazDlg::initSearch(TgobArray* drawing, TreadDra2* reader) {
  g = drawing;
  fdra = drawing ? nullptr : reader;
  layers = nullptr;
  liveG = nullptr;
  fsearchAll = false;
  columns = g ? &g->getColumns() : (fdra ? &fdra->columns() : nullptr);
  if (!timer) timer = std::make_unique<Ttimer>();
  timer->SetInterval(20);
  timer->SetOnTimer([this](Ttimer&) { doClick(this); });
  timer->SetEnabled(true);
}

void TgazDlg::initSearch(Tlayers* stack, TgobArray* live) {
  g = nullptr;
  fdra = nullptr;
  layers = stack;
  liveG = live;
  fsearchAll = true;
  columns = nullptr;
  if (!columnList) columnList = std::make_unique<TStrings>();
  columnList->clear();
  const auto addNames = [this](Tcolumns& cols) {
    for (int32_t i = 0; i < cols.count(); ++i) {
      const std::string& n = cols.getName(i);
      bool known = false;
      for (const std::string& k : *columnList) known = known || osText().StrEqual(k, n);
      if (!known) columnList->push_back(n);
    }
  };
  if (liveG) addNames(liveG->getColumns());
  if (layers) {
    for (int32_t i = 0; i < layers->count(); ++i) {
      Tlayer* layer = layers->getLayer(i);
      if (!layer || !gotoSearchableLayer(*layer)) continue;
      TlayerFile* f = layer->getItem(0);
      if (f && f->getg()) addNames(f->getg()->getColumns());
    }
  }
  if (!timer) timer = std::make_unique<Ttimer>();
  timer->SetInterval(20);
  timer->SetOnTimer([this](Ttimer&) { doClick(this); });
  timer->SetEnabled(true);
}

void TgazDlg::fillFields() {
  listBox->Clear();
  listBox->add(osText().wd("data", "default caption"), col_caption);
  listBox->add(osText().wd("data", "id"), col_id);
  listBox->add(osText().wd("data", "style number"), col_stylenum);
  listBox->add(osText().wd("data", "object type"), col_obtype);
  const std::string data = osText().wd("data", "data") + ": ";
  if (fsearchAll) {
    if (columnList)
      for (size_t i = 0; i < columnList->size(); ++i)
        listBox->add(data + (*columnList)[i], int32_t(i));
  } else if (columns) {
    for (int32_t i = 0; i < columns->count(); ++i) listBox->add(data + columns->getName(i), i);
  }
  selBox->setchecked(selOnGoTo);
  markerBox->setchecked(asMarkers);
}

template <class F> void TgazDlg::eachObject(F&& f) {
  if (!fsearchAll) {
    if (g) {
      for (int32_t i = 0; i < g->count(); ++i)
        if (Tgob* ob = g->getItem(i)) f(*ob, g, i);
    } else if (fdra) {
      for (int32_t i = 0; i < int32_t(fdra->count()); ++i)
        if (Tgob* ob = fdra->getOb(i)) f(*ob, &fdra->gobArray(), i);
    }
    return;
  }
  int32_t pos = 0;
  const auto visit = [&](TgobArray* d) {
    for (int32_t i = 0; d && i < d->count(); ++i)
      if (Tgob* ob = d->getItem(i)) f(*ob, d, pos++);
  };
  visit(liveG);
  if (!layers) return;
  for (int32_t i = 0; i < layers->count(); ++i) {
    Tlayer* layer = layers->getLayer(i);
    if (!layer || !gotoSearchableLayer(*layer)) continue;
    TlayerFile* file = layer->getItem(0);
    if (file) visit(file->getg());
  }
}

std::string TgazDlg::keyOf(Tgob& ob, TgobArray* own) {
  std::string key;
  for (size_t i = 0; i < filter.size(); ++i) {
    if (i) key += ',';
    const int32_t code = filter[i];
    if (code == col_obtype) {
      key += ObTypeStr(ob.obType());
    } else if (code < 0) {
      key += ob.getcol(code);
    } else if (fsearchAll) {
      if (!columnList || size_t(code) >= columnList->size() || !own) continue;
      const int32_t c = own->getColumns().indexOf((*columnList)[size_t(code)]);
      if (c >= 0) key += ob.getcol(c);
    } else {
      key += ob.getcol(code);
    }
  }
  return key;
}

TsearchRec* TgazDlg::record(int32_t index) const {
  if (!listBox2 || index < 0 || index >= listBox2->Count()) return nullptr;
  return reinterpret_cast<TsearchRec*>(listBox2->Objects(index));
}

void TgazDlg::freeRecords() {
  if (!listBox2) return;
  for (int32_t i = 0; i < listBox2->Count(); ++i) delete record(i);
  listBox2->Clear();
}

void TgazDlg::RefreshSearch() {
  gotoLog("refresh search");
  freeRecords();
  if (filter.empty() || !listBox2) return;
  const std::string want = filterEdit ? filterEdit->text() : std::string();
  std::vector<std::pair<std::string, std::unique_ptr<TsearchRec>>> rows;
  const auto foldLess = [](const std::string& a, const std::string& b) {
    return osText().CompareText(a, b) < 0;
  };
  std::map<std::string, size_t, decltype(foldLess)> seen(foldLess); // key, case ignored -> row
  eachObject([&](Tgob& ob, TgobArray* own, int32_t pos) {
    const std::string key = keyOf(ob, own);
    if (!want.empty() && key.find(want) == std::string::npos) return;
    auto it = seen.find(key);
    if (it == seen.end()) {
      seen.emplace(key, rows.size());
      auto rec = std::make_unique<TsearchRec>();
      rec->indices.push_back(pos);
      rows.emplace_back(key, std::move(rec));
    } else {
      rows[it->second].second->indices.push_back(pos);
    }
  });
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return osText().CompareText(a.first, b.first) < 0;
  });
  for (auto& r : rows) listBox2->Add(r.first, reinterpret_cast<intptr_t>(r.second.release()));
}

void TgazDlg::getsearchresult() {
  gotoRec.reset();
  if (!results) {
    if (!ownResults) {
      ownResults = std::make_unique<TgobArray>();
    }
    results = ownResults.get();
  }
  results->clearObjects();
  TsearchRec* rec = record(listBox2->ItemIndex());
  if (!rec) return;
  if (selBox && !fsearchAll && (selBox->checked() || markerBox->checked())) {
    gotoRec = std::make_unique<TsearchRec>();
    gotoRec->indices = rec->indices;
    gotoRec->asSelect = selBox->checked();
  }
  if (gotoRec && markerBox) gotoRec->asMarkers = markerBox->checked();
  bool first = true;
  const auto take = [&](Tgob& ob) {
    results->add(&ob);
    if (first) {
      x1 = ob.x1;
      y1 = ob.y1;
      x2 = ob.x2;
      y2 = ob.y2;
      first = false;
    } else {
      x1 = std::min(x1, ob.x1);
      y1 = std::min(y1, ob.y1);
      x2 = std::max(x2, ob.x2);
      y2 = std::max(y2, ob.y2);
    }
  };
  if (!fsearchAll) {
    for (int32_t p : rec->indices) {
      Tgob* ob = nullptr;
      if (g)
        ob = p >= 0 && p < g->count() ? g->getItem(p) : nullptr;
      else if (fdra)
        ob = p >= 0 && p < int32_t(fdra->count()) ? fdra->getOb(p) : nullptr;
      if (ob) take(*ob);
    }
  } else {
    std::vector<int32_t> want = rec->indices;
    std::sort(want.begin(), want.end());
    eachObject([&](Tgob& ob, TgobArray*, int32_t pos) {
      if (std::binary_search(want.begin(), want.end(), pos)) take(ob);
    });
  }
  if (results->count() > 0) {
    results->updateBounds();
    SetModalResult(mrOk);
  } else {
    SetModalResult(mrCancel);
  }
}

void TgazDlg::dodrawItem(int32_t index, const TRect& rect) {
  Tcanvas* cp = listBox2 ? listBox2->Canvas() : nullptr;
  if (!cp || index < 0 || index >= listBox2->Count()) return;
  Tcanvas& c = *cp;
  c.Brush.Style = bsSolid;
  c.FillRect(rect);
  c.Pen.Color = 14474460;
  c.Pen.Style = psDot;
  c.Pen.Width = 1;
  c.MoveTo(rect.left, rect.bottom - 1);
  c.LineTo(rect.right, rect.bottom - 1);
  c.Pen.Style = psSolid;
  const std::string& text = listBox2->Strings(index);
  const int32_t th = c.TextHeight(text);
  const int32_t ty = (rect.top + rect.bottom) / 2 - th / 2;
  c.Brush.Style = bsClear;
  c.TextOut(rect.left + 4, ty, text);
  const TsearchRec* rec = record(index);
  if (rec && rec->indices.size() > 1) {
    const std::string n = std::to_string(rec->indices.size()) + " objects";
    c.Font.Color = 0x0000FF;
    c.TextOut(rect.right - 4 - c.TextWidth(n), ty, n);
  }
  c.Font.Color = 0;
  c.Brush.Style = bsSolid;
}

} // namespace korvane
