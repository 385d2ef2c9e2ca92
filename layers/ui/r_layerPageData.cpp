#include "layers/ui/r_layerPageData.h"

#include <algorithm>
#include <array>

#include "drawing/r_Data.h"
#include "foundation/r_fileTypes.h"
#include "graphics/r_Font.h"
#include "layers/r_clickAction.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "platform/gdi/canvas.h"
#include "storage/r_dataBase.h"
#include "storage/r_dataLinks.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_filebtn.h"

namespace korvane {

std::function<std::unique_ptr<TlayerTableView>(Tcontrol* owner)> makeLayerTableView;
std::function<bool(Tcontrol* beside, std::string& file)> pickDatabase;
std::function<void(TStrings& tokens)> addQueryTokens;

// ===========================================================================
// Data table page

TdataTablePage::TdataTablePage(Tcontrol* owner, Tbutton* updateBut, Tbutton* updateExt)
    : TZQcontrol(owner), upDateBut(updateBut), updateExtBut(updateExt) {
  withBackground = true;
  colour = appState().dlgColour;
  optBut = new Tbutton(this);
  optBut->option = but_setup;
  optBut->SetHint(osText().wd("general", "options"));
  optBut->SetShowHint(true);
  optBut->onClick = [this](void* sender) { doClick(sender); };
  if (makeLayerTableView) view = makeLayerTableView(this);
  if (view) {
    view->onDataChanged = [this] { dataChanged(); };
    view->onLinkedDataChanged = [this] { linkedDataChanged(); };
  }
  onResize = [this](Tcontrol&) { layout(); };
}

TdataTablePage::~TdataTablePage() = default;

void TdataTablePage::setLayer(Tlayer* layer) {
  flayer = layer;
  if (flayer && view) view->show(*flayer);
  Invalidate();
}

void TdataTablePage::dataChanged() {
  if (upDateBut) upDateBut->setEnabled(true);
  if (flayer && flayer->getItem(0)) flayer->getItem(0)->changed = true;
  if (onChange) onChange(this);
}

void TdataTablePage::linkedDataChanged() {
  if (updateExtBut) updateExtBut->setEnabled(true);
  if (flayer && flayer->dataLink && flayer->dataLink->data)
    flayer->dataLink->data->setchanged(true);
}

void TdataTablePage::doClick(void* sender) {
  if (!flayer) return;
  if (sender == upDateBut && upDateBut) {
    if (TlayerFile* f = flayer->getItem(0)) {
      if (!f->updatefile()) {
        // The edits are not in the file: the user is told, and the button
        // stays for another try.
        const std::string why = f->err().empty() ? "the layer's file was not updated" : f->err();
        seterr(why);
        errmsg(why);
        return;
      }
    }
    upDateBut->setEnabled(false);
  } else if (sender == updateExtBut && updateExtBut) {
    if (flayer->dataLink && flayer->dataLink->data &&
        !flayer->dataLink->data->updateOriginal(flayer->dataLink->data->filename())) {
      const std::string why = flayer->dataLink->data->err().empty()
                                  ? "the linked table was not updated"
                                  : flayer->dataLink->data->err();
      seterr(why);
      errmsg(why);
      return;
    }
    updateExtBut->setEnabled(false);
  } else if (sender == optBut) {
    if (view && view->options(optBut)) {
      Tlayer* l = flayer;
      setLayer(l);
    }
  }
}

void TdataTablePage::layout() {
  optBut->setBounds(osScreen().gp(2), osScreen().gp(2), osScreen().gp(20), osScreen().gp(18));
  if (view && view->control())
    view->control()->SetBounds(0, osScreen().gp(22), ClientWidth(),
                               ClientHeight() - osScreen().gp(22));
  for (Tbutton* b : {upDateBut, updateExtBut})
    if (b) b->onClick = [this](void* sender) { doClick(sender); };
}

std::string TdataTablePage::title() const {
  if (!flayer) return "";
  if (flayer->fIsLive) return osText().wd("layers", "live layer attributes");
  return flayer->getItem(0) ? flayer->getItem(0)->filename() : "";
}

void TdataTablePage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  const int32_t band = osScreen().gp(21);
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(TRect{0, 0, ClientWidth(), band});
  canvas.Pen.Color = clGray;
  canvas.MoveTo(0, band);
  canvas.LineTo(ClientWidth(), band);
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlue;
  canvas.Brush.Style = bsClear;
  const std::string t = title();
  canvas.TextOut(osScreen().gp(28), (band - canvas.TextHeight("Ay")) / 2, t);
  // The table view comes with the attribute tables: until then the page
  // says so.
  if (!view) {
    canvas.Font.Color = clGray;
    canvas.TextOut(osScreen().gp(8), band + osScreen().gp(8),
                   notAvailableYet(osText().wd("data", "The attribute table")));
  }
}

// ===========================================================================
// Data link page

namespace {

constexpr int32_t dlCaptionId = -10, dlIdId = -4, dlStyleId = -2;

Tdata* dlData(Tlayer* l) {
  return l && l->dataLink ? l->dataLink->data.get() : nullptr;
}

} // namespace

TdataLinkPage::TdataLinkPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  openBut = new Tbutton(this);
  // the arrow first: the caption sizes the button with its room
  openBut->hasrightarrow = true;
  openBut->setCaption(osText().wd("data", "Choose database"));
  openBut->onClick = [this](void* sender) { doClick(sender); };
  tableBox = new TcomboBox(this);
  tableBox->onClick = [this](void* sender) { doClick(sender); };
  intList = new TlistBox(this);
  intList->onClick = [this](Tcontrol&) { doClick(intList); };
  intList->onScroll = [this](void*) { Invalidate(); };
  extList = new TlistBox(this);
  extList->onClick = [this](Tcontrol&) { doClick(extList); };
  extList->onScroll = [this](void*) { Invalidate(); };
  serialBox = new TcheckBox(this);
  serialBox->setcaption(osText().wd("data", "data in serial order"));
  serialBox->setchecked(true);
  serialBox->onClick = [this](void* sender) { doClick(sender); };
  onResize = [this](Tcontrol&) { layout(); };
}

TdataLinkPage::~TdataLinkPage() = default;

void TdataLinkPage::fillExternal() {
  extList->Clear();
  Tdata* data = dlData(flayer);
  if (!data) return;
  TdataLinkLite& link = *flayer->dataLink;
  Tcolumns& cols = data->getcolumns();
  for (int32_t i = 0; i < cols.count(); ++i) extList->add(cols.getName(i), i);
  int32_t row = extList->IndexOf(link.externalField());
  if (row < 0 || link.externalField().empty()) {
    // The stored field is not a column of this table: its first column.
    link.setExternal(extList->Count() > 0 ? extList->Strings(0) : "");
    row = extList->Count() > 0 ? 0 : -1;
  }
  extList->SetItemIndex(row);
}

void TdataLinkPage::fillTables(const std::string& chosen) {
  tableBox->Clear();
  Tdata* data = dlData(flayer);
  const TStrings* tables = data ? data->tables() : nullptr;
  if (!tables || tables->empty()) {
    tableBox->SetEnabled(false);
    return;
  }
  for (size_t i = 0; i < tables->size(); ++i) tableBox->add((*tables)[i], int32_t(i));
  const std::string want = chosen.empty() ? data->table() : chosen;
  int32_t row = tableBox->IndexOf(want);
  if (row < 0) {
    row = 0;
    data->setTable(tableBox->Strings(0));
  }
  tableBox->SetItemIndex(row);
  tableBox->SetEnabled(!flayer->dataLink->serialOrder());
}

void TdataLinkPage::setLayer(Tlayer* layer) {
  flayer = layer;
  if (!flayer || !flayer->dataLink) return;
  TdataLinkLite& link = *flayer->dataLink;
  Tdata* data = link.data.get();
  const bool serial = link.serialOrder();
  serialBox->setenabled(data != nullptr);
  serialBox->setchecked(serial);
  fillTables("");
  if (!data || !data->tables() || data->tables()->empty()) tableBox->SetEnabled(false);
  fillExternal();
  // A table without a stored external field takes its first column, which
  // makes the link a key link: the box and the lists show the mode it has.
  serialBox->setchecked(link.serialOrder());
  intList->SetEnabled(!link.serialOrder() && data);
  extList->SetEnabled(!link.serialOrder() && data);
  if (tableBox->Count() > 0) tableBox->SetEnabled(!link.serialOrder());

  intList->Clear();
  intList->add(osText().wd("styles", "default caption"), dlCaptionId);
  intList->add(osText().wd("styles", "id"), dlIdId);
  intList->add(osText().wd("styles", "style number"), dlStyleId);
  Tcolumns* cols = flayer->getcols();
  if (flayer->styleChoice) flayer->styleChoice->fcolumns = cols;
  if (cols)
    for (int32_t i = 0; i < cols->count(); ++i) intList->add(cols->getName(i), i);
  const std::string in = link.internalField().empty() ? "col_id" : link.internalField();
  int32_t row = -1;
  if (in == "col_caption")
    row = 0;
  else if (in == "col_id")
    row = 1;
  else if (in == "col_stylenum")
    row = 2;
  else {
    for (int32_t i = 3; i < intList->Count(); ++i)
      if (intList->Strings(i) == in) row = i;
  }
  if (row < 0) {
    link.setInternal("col_id");
    row = 1;
  }
  intList->SetItemIndex(row);
  layout();
  Invalidate();
}

void TdataLinkPage::loadDatabase(const std::string& given) {
  if (!flayer || !flayer->dataLink) return;
  std::string file = given;
  if (file.empty() && !(pickDatabase && pickDatabase(openBut, file))) return;
  if (file.empty()) return;
  std::string table;
  const size_t bracket = file.find('[');
  if (bracket != std::string::npos && file.size() > bracket + 1 && file.back() == ']')
    table = file.substr(bracket + 1, file.size() - bracket - 2);
  TdataLinkLite& link = *flayer->dataLink;
  if (TrecentFiles* recent = recentFiles()) recent->add("databases", file);
  link.setfname(file);
  fillTables(table);
  fillExternal();
  // The first column taken as the external field made the link a key link.
  serialBox->setchecked(link.serialOrder());
  if (tableBox->Count() > 0) tableBox->SetEnabled(!link.serialOrder());
  serialBox->setenabled(link.data != nullptr);
  intList->SetEnabled(!link.serialOrder() && link.data);
  extList->SetEnabled(!link.serialOrder() && link.data);
  Invalidate();
}

void TdataLinkPage::chooseDatabase() {
  if (!flayer || !flayer->dataLink) return;
  TrecentFiles* recent = recentFiles();
  const std::vector<std::string> files =
      recent ? recent->getGroup("databases") : std::vector<std::string>();
  const bool hasData = flayer->dataLink->data != nullptr;
  if (files.empty() && !hasData) {
    loadDatabase("");
    return;
  }
  TpopUpMenu3 menu(this);
  menu.add(osText().wd("data", "Browse for database"), 1);
  if (hasData) menu.add(osText().wd("data", "clear database"), 2);
  if (!files.empty()) {
    menu.add("-", 0);
    for (size_t i = 0; i < files.size(); ++i)
      menu.add(osFiles().ExtractFileName(files[i]), int64_t(i) + 3)->hint = files[i];
  }
  if (onMenuShowing) onMenuShowing(&menu);
  if (!menu.PopUpRight(openBut)) return;
  if (menu.result == 1)
    loadDatabase("");
  else if (menu.result == 2)
    clearDatabase();
  else if (menu.result >= 3 && size_t(menu.result - 3) < files.size())
    loadDatabase(files[size_t(menu.result - 3)]);
}

void TdataLinkPage::clearDatabase() {
  if (!flayer || !flayer->dataLink) return;
  flayer->dataLink->setfname("");
  extList->Clear();
  setLayer(flayer);
}

void TdataLinkPage::doClick(void* sender) {
  if (!flayer || !flayer->dataLink) return;
  TdataLinkLite& link = *flayer->dataLink;
  if (sender == openBut) {
    chooseDatabase();
  } else if (sender == serialBox) {
    link.setSerial(serialBox->checked());
    setLayer(flayer);
  } else if (sender == intList) {
    const int32_t row = intList->ItemIndex();
    if (row < 0) return;
    const int32_t id = intList->getID(row);
    if (id == dlCaptionId)
      link.setInternal("col_caption");
    else if (id == dlIdId)
      link.setInternal("col_id");
    else if (id == dlStyleId)
      link.setInternal("col_stylenum");
    else
      link.setInternal(intList->Strings(row));
    Invalidate();
  } else if (sender == extList) {
    if (extList->ItemIndex() >= 0) link.setExternal(extList->Strings(extList->ItemIndex()));
    Invalidate();
  } else if (sender == tableBox) {
    if (link.data && tableBox->ItemIndex() >= 0) {
      link.data->setTable(tableBox->Strings(tableBox->ItemIndex()));
      // A new table starts from its first column.
      link.setExternal("");
      fillExternal();
      if (extList->Count() > 0) {
        link.setExternal(extList->Strings(0));
        extList->SetItemIndex(0);
      }
    }
  }
}

void TdataLinkPage::layout() {
  const int32_t half = ClientWidth() / 2 - osScreen().gp(12), gap = osScreen().gp(16);
  openBut->setBounds(osScreen().gp(4), osScreen().gp(4));
  openBut->SetBounds(openBut->Left(), openBut->Top(), openBut->Width(), osScreen().gp(20));
  const int32_t row = osScreen().gp(4) + osScreen().gp(34);
  serialBox->SetBounds(osScreen().gp(4), row, half, osScreen().gp(20));
  tableBox->SetBounds(osScreen().gp(4) + half + gap, row, half, osScreen().gp(20));
  const int32_t lists = row + osScreen().gp(44);
  const int32_t h = std::max(0, ClientHeight() - osScreen().gp(4) - lists);
  intList->setbounds(osScreen().gp(4), lists, half, h);
  extList->setbounds(osScreen().gp(4) + half + gap, lists, half, h);
}

void TdataLinkPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (!flayer || !flayer->dataLink) return;
  if (fontman) {
    TfontMan& f = *fontman;
    f.CaptionT(canvas, tableBox, osText().wd("data", "tables"));
    f.CaptionT(canvas, intList, osText().wd("data", "internal link field"));
    f.CaptionT(canvas, extList, osText().wd("data", "external link field"));
  }
  const std::string& fname = flayer->dataLink->filename();
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  if (!fname.empty()) {
    canvas.Font.Color = clBlue;
    canvas.Brush.Style = bsClear;
    const int32_t left = openBut->Left() + openBut->Width() + osScreen().gp(4);
    canvas.TextOut(
        left, openBut->Top() + (openBut->Height() - canvas.TextHeight("Ay")) / 2,
        osScreen().shortenedFilename(canvas, ClientWidth() - left - osScreen().gp(4), fname));
  }
  // The connector between the two selected rows, in the gap between the lists.
  const int32_t ri = intList->ItemIndex(), re = extList->ItemIndex();
  if (ri < 0 || re < 0) return;
  const TRect a = intList->ItemRect(ri), b = extList->ItemRect(re);
  const int32_t ya = intList->Top() + (a.top + a.bottom) / 2;
  const int32_t yb = extList->Top() + (b.top + b.bottom) / 2;
  auto within = [](const TlistBox* l, int32_t y) {
    return y >= l->Top() && y <= l->Top() + l->Height();
  };
  if (!within(intList, ya) || !within(extList, yb)) return;
  const int32_t x1 = intList->Left() + intList->Width(), x2 = extList->Left();
  const int32_t xm = (x1 + x2) / 2;
  canvas.Pen.Width = 2;
  canvas.Pen.Color = intList->Enabled() ? clNavy : clGray;
  canvas.MoveTo(x1, ya);
  canvas.LineTo(xm, ya);
  canvas.LineTo(xm, yb);
  canvas.LineTo(x2, yb);
  canvas.Pen.Width = 1;
}

// ===========================================================================
// Click page

namespace {

bSet ckTypes(std::initializer_list<int32_t> codes) {
  bSet s;
  for (int32_t c : codes) s.set(size_t(c));
  return s;
}

} // namespace

TclickPage::TclickPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  openBut = new TopenFileButton(this, "click", 17, ckTypes({17}));
  openBut->setCaption(osText().wd("general", "Choose file"));
  openBut->withclear = true;
  openBut->onResult = [this](void* sender) { doClick(sender); };
  auto box = [this](const std::string& caption) {
    auto* b = new TcheckBox(this);
    b->setcaption(osText().wd("data", caption));
    b->asRadio = true;
    b->onClick = [this](void* sender) { doClick(sender); };
    return b;
  };
  attBox = box("display attribute data");
  attBox->setchecked(true);
  docBox = box("display document");
  webBox = box("display web page");
  exeBox = box("execute program");
  projBox = box("open project");
  multiBox = new TcheckBox(this);
  multiBox->setcaption(osText().wd("data", "Allow selecting more than one object"));
  multiBox->onClick = [this](void*) {
    if (flayer && flayer->clickChoice) flayer->clickChoice->allowMultiple = multiBox->checked();
  };
  auto edit = [this]() {
    auto* e = new Tedit(this);
    e->onChange = [this](void* sender) { doClick(sender); };
    e->Hide();
    return e;
  };
  docEdit = edit();
  webEdit = edit();
  exeEdit = edit();
  projEdit = edit();
  tokenBox = new TlistBox(this);
  tokenBox->SetColor(TColorRef(appState().dlgColour));
  tokenBox->hideFocusRect = true;
  tokenBox->onClick = [this](Tcontrol&) { doClick(tokenBox); };
  onResize = [this](Tcontrol&) {
    if (flayer) layout();
  };
}

TclickPage::~TclickPage() = default;

Tedit* TclickPage::editOf(int32_t action) const {
  switch (action) {
  case click_document:
    return docEdit;
  case click_web:
    return webEdit;
  case click_exe:
    return exeEdit;
  case click_project:
    return projEdit;
  default:
    return nullptr;
  }
}

void TclickPage::setLayer(Tlayer* layer) {
  flayer = layer;
  updateButtons();
}

namespace {

// The action check boxes of a click page with their actions, in the order
// they are laid out.
struct TclickPageBox {
  TcheckBox* box;
  int32_t action;
};
std::array<TclickPageBox, 5> clickPageBoxes(const TclickPage& p) {
  return {{{p.attBox, click_attributes},
           {p.docBox, click_document},
           {p.webBox, click_web},
           {p.projBox, click_project},
           {p.exeBox, click_exe}}};
}

} // namespace

void TclickPage::updateButtons() {
  if (!flayer || !flayer->clickChoice) return;
  TclickChoice& cc = *flayer->clickChoice;
  const int32_t action = cc.option;
  multiBox->setchecked(cc.allowMultiple);
  const auto boxes = clickPageBoxes(*this);
  for (const auto& b : boxes) {
    b.box->setenabled(action != click_links);
    b.box->setchecked(b.action == action);
  }
  ed = editOf(action);
  if (ed) ed->setText(cc.commandLine);
  updateEdit();

  tokenBox->Clear();
  if (ed) {
    TStrings tokens;
    if (action == click_document || action == click_exe) {
      tokens.push_back("<root>");
      tokens.push_back("<root parent>");
    }
    for (const char* t : {"<zq_id>", "<zq_caption>", "<zq_stylenum>"}) tokens.push_back(t);
    if (Tcolumns* cols = flayer->getcols())
      for (int32_t i = 0; i < cols->count(); ++i) tokens.push_back("<" + cols->getName(i) + ">");
    if (flayer->dataLink && flayer->dataLink->data) {
      Tcolumns& dc = flayer->dataLink->data->getcolumns();
      for (int32_t i = 0; i < dc.count(); ++i) tokens.push_back("<data:" + dc.getName(i) + ">");
    }
    if (addQueryTokens) addQueryTokens(tokens);
    for (size_t i = 0; i < tokens.size(); ++i) tokenBox->add(tokens[i], int32_t(i));
  }
  layout();
  Invalidate();
}

void TclickPage::updateEdit() {
  if (!flayer || !flayer->clickChoice) return;
  TclickChoice& cc = *flayer->clickChoice;
  const int32_t action = cc.option;
  openBut->SetVisible(action == click_document || action == click_exe || action == click_project);
  if (action == click_document) {
    openBut->setFilter(ckTypes({5, 32, 33, 160}));
    openBut->defaultext = 160;
  } else if (action == click_exe) {
    openBut->setFilter(ckTypes({47}));
    openBut->defaultext = 47;
  } else if (action == click_project) {
    openBut->setFilter(ckTypes({17}));
    openBut->defaultext = 17;
  }
  Tedit* e = editOf(action);
  if (!e) return;
  const std::string text = e->text();
  const bool valid = cc.checkFormat(text);
  e->setValid(valid);
  if (valid) cc.commandLine = text;
}

void TclickPage::doClick(void* sender) {
  if (!flayer || !flayer->clickChoice) return;
  TclickChoice& cc = *flayer->clickChoice;
  const auto boxes = clickPageBoxes(*this);
  for (const auto& b : boxes)
    if (sender == b.box) {
      cc.option = b.action;
      updateButtons();
      return;
    }
  if (sender == openBut) {
    Tedit* e = editOf(cc.option);
    if (e && (cc.option == click_document || cc.option == click_exe || cc.option == click_project))
      e->setText(openBut->filename());
    updateEdit();
  } else if (sender == docEdit || sender == webEdit || sender == exeEdit || sender == projEdit) {
    updateEdit();
  } else if (sender == tokenBox) {
    const int32_t row = tokenBox->ItemIndex();
    if (row >= 0 && ed) {
      ed->SetSelText(tokenBox->Strings(row));
      updateEdit();
    }
    tokenBox->SetItemIndex(-1);
  }
}

void TclickPage::layout() {
  if (!flayer || !flayer->clickChoice) return;
  const int32_t action = flayer->clickChoice->option;
  const int32_t left = osScreen().gp(4), w = ClientWidth() - osScreen().gp(8);
  multiBox->Hide();
  for (Tedit* e : {docEdit, webEdit, exeEdit, projEdit}) e->Hide();
  int32_t y = osScreen().gp(4);
  const auto order = clickPageBoxes(*this);
  int32_t afterLast = 0;
  for (const auto& b : order) {
    b.box->SetBounds(left, y, w / 2, osScreen().gp(16));
    int32_t step = osScreen().gp(22);
    if (b.action == action) {
      Tedit* e = editOf(action);
      if (action == click_web) {
        e->SetBounds(left, y + osScreen().gp(34), w, osScreen().gp(20));
        e->Show();
        step = osScreen().gp(70);
      } else if (e) {
        openBut->setBounds(left, y + osScreen().gp(24));
        openBut->SetBounds(openBut->Left(), openBut->Top(), openBut->Width(), osScreen().gp(20));
        e->SetBounds(left, y + osScreen().gp(58), w, osScreen().gp(20));
        e->Show();
        step = osScreen().gp(94);
      }
    }
    afterLast = y + step;
    y += step;
  }
  const bool tokens = editOf(action) != nullptr;
  tokenBox->SetVisible(tokens);
  if (tokens) {
    const int32_t top = afterLast;
    const int32_t rowH = std::max(1, tokenBox->ItemHeight());
    const int32_t avail = ClientHeight() - osScreen().gp(2) - top - osScreen().gp(8);
    const int32_t h = std::max(0, avail / rowH) * rowH + osScreen().gp(8);
    tokenBox->setbounds(ClientWidth() / 2, top, ClientWidth() / 2 - osScreen().gp(4), h);
  }
}

void TclickPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  if (!flayer || !flayer->clickChoice) return;
  if (fontman) {
    TfontMan& f = *fontman;
    if (docEdit->Visible()) f.CaptionT(canvas, docEdit, osText().wd("data", "document path"));
    if (webEdit->Visible()) f.CaptionT(canvas, webEdit, osText().wd("data", "URL"));
    if (projEdit->Visible()) f.CaptionT(canvas, projEdit, osText().wd("data", "project path"));
    if (exeEdit->Visible()) f.CaptionT(canvas, exeEdit, osText().wd("data", "command line"));
    if (tokenBox->Visible()) f.CaptionLT(canvas, tokenBox, osText().wd("data", "available tokens"));
  }
  if (flayer->clickChoice->option == click_links) {
    canvas.Font.Name = osScreen().ffontname;
    canvas.Font.SetSize(osScreen().fontsize());
    canvas.Font.Color = clRed;
    canvas.Brush.Style = bsClear;
    canvas.TextOut(exeBox->Left(), exeBox->Top() + exeBox->Height() + osScreen().gp(20),
                   osText().wd("data", "layer uses version 4 legacy links"));
  }
}

} // namespace korvane
