// The Databases section: its menu, table commands and column picker.
#include "utilities/tabs/r_dataPanel.h"

#include <algorithm>
#include <filesystem>

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "platform/core/pl_save.h"
#include "platform/vcl/screen.h"
#include "storage/r_File.h"
#include "storage/r_dataBase.h"
#include "storage/r_tableFilter.h"
#include "tables/ui/r_dataPage.h"
#include "tables/ui/r_dataTable.h"
#include "ui/controls/r_edit_ask.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/controls/r_wait2.h"
#include "ui/frame/r_baseForm.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "foundation/r_delayed.h"
#include "graphics/r_view.h"
#include "utilities/tabs/r_dataExchange.h"
#include "view/r_scrollStrip.h"
#include "view/r_viewPanel.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

std::string dataPanelTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// The picker's answer: "file|sheet" or "file[sheet]" name a sheet.
void dataPanelSplit(const std::string& result, std::string& file, std::string& sheet) {
  file = result;
  sheet.clear();
  const size_t bar = result.find('|');
  if (bar != std::string::npos) {
    file = dataPanelTrim(result.substr(0, bar));
    sheet = dataPanelTrim(result.substr(bar + 1));
  } else if (result.size() > 2 && result.back() == ']' && result.find('[') != std::string::npos) {
    const size_t lb = result.rfind('[');
    file = result.substr(0, lb);
    sheet = result.substr(lb + 1, result.size() - lb - 2);
  }
}

void dataPanelStatus(const std::string& text) {
  if (baseform) baseform->setStatus(text);
}

const char* dataPanelHelpKey(int32_t kind) {
  switch (kind) {
  case file_dra:
    return "editdra";
  case file_dbf:
    return "editdbf";
  case file_csv:
    return "editcsv";
  case file_xlsx:
    return "editxls";
  default:
    return "";
  }
}

} // namespace

bool dataWriteReplacing(const std::string& target,
                        const std::function<bool(const std::string& tmp, std::string& why)>& write,
                        std::string& why) {
  platform::TsaveFile save;
  if (!save.begin(target, why, true)) {
    why = "cannot write " + target + ": " + why;
    return false;
  }
  // The temporary file and the files a writer puts beside it (a table's
  // ".cpg", a drawing's index) share a unique stem: the temporary's name
  // less the target's extension.
  const fs::path tmp(save.path()), real(save.target());
  const std::string ext = real.extension().string();
  const std::string tmpName = tmp.filename().string();
  const std::string tmpStem = tmpName.substr(0, tmpName.size() - ext.size());
  const std::string realName = real.filename().string();
  const std::string realStem = realName.substr(0, realName.size() - ext.size());
  auto companions = [&] {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(tmp.parent_path(), ec)) {
      const std::string name = e.path().filename().string();
      if (name != tmpName && name.size() > tmpStem.size() && name.starts_with(tmpStem))
        found.push_back(e.path());
    }
    return found;
  };
  auto removeAll = [&] {
    std::error_code ec;
    for (const fs::path& c : companions()) fs::remove(c, ec);
    save.cancel();
  };
  if (!write(tmp.string(), why)) {
    removeAll();
    if (why.empty()) why = "cannot write " + target;
    return false;
  }
  std::error_code ec;
  const uintmax_t size = fs::file_size(tmp, ec);
  if (ec || size == 0) {
    removeAll();
    why = "nothing was written to " + target;
    return false;
  }
  // The companions take the target's stem; a dBase table written without a
  // ".cpg" loses the old table's, which would name another code page for it.
  std::vector<std::string> moved;
  for (const fs::path& c : companions()) {
    const std::string to = realStem + c.filename().string().substr(tmpStem.size());
    fs::rename(c, real.parent_path() / to, ec);
    if (ec) {
      const std::string cause = ec.message();
      removeAll();
      why = "cannot write " + (real.parent_path() / to).string() + ": " + cause;
      return false;
    }
    moved.push_back(to);
  }
  if (!save.commit(why)) {
    why = "cannot write " + target + ": " + why;
    return false;
  }
  if (ext == ".dbf" || ext == ".DBF")
    for (const char* cpg : {".cpg", ".CPG"})
      if (std::find(moved.begin(), moved.end(), realStem + cpg) == moved.end())
        fs::remove(real.parent_path() / (realStem + cpg), ec);
  return true;
}

int32_t dataUserFieldCount(const std::string& file) {
  TgobArray g;
  if (!ReadDra(g, file)) return -1;
  return g.columns().count();
}

bool dataRemoveUserAttributes(const std::string& file, std::string& why) {
  TgobArray g;
  if (!ReadDra(g, file)) {
    why = "cannot read " + file + (os.err.empty() ? "" : ": " + os.err);
    return false;
  }
  for (int32_t i = 0; i < g.count(); ++i)
    if (Tgob* ob = g.getItem(i)) ob->getDataList().clear();
  g.columns().clear();
  if (!SaveDraFile(g, file)) {
    why = "cannot write " + file + (os.err.empty() ? "" : ": " + os.err);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

TcolumnDlg::TcolumnDlg(Tcolumns& columns) {
  SetColor(appState().dlgColour);
  title = osText().wd("data", "Tick columns to keep");
  withClose = true;
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(400));
  listBox = new TlistBox(this);
  listBox->setcheckList(true);
  for (int32_t i = 0; i < columns.count(); ++i) {
    const int32_t k = listBox->add(columns.getName(i), columns.getitem(i)->fttype);
    listBox->SetSelected(k, true);
  }
  listBox->SetBounds(osScreen().gp(4), osScreen().gp(24), Width() - osScreen().gp(8),
                     Height() - osScreen().gp(52));
  listBox->onMouseUp2 = [this](void*) { doClick(); };
  allBut = new Tbutton(this);
  allBut->setCaption(osText().wd("data", "De-select all"));
  allBut->SetBounds(osScreen().gp(4), Height() - osScreen().gp(24), osScreen().gp(90),
                    osScreen().gp(20));
  allBut->onClick = [this](void*) {
    bool any = false;
    for (int32_t i = 0; i < listBox->Count(); ++i) any = any || listBox->Selected(i);
    for (int32_t i = 0; i < listBox->Count(); ++i) listBox->SetSelected(i, !any);
    doClick();
  };
  okbut = new Tbutton(this);
  okbut->setCaption("OK");
  okbut->SetBounds(Width() - osScreen().gp(64), Height() - osScreen().gp(24), osScreen().gp(60),
                   osScreen().gp(20));
  okbut->onClick = [this](void*) { SetModalResult(TModalResult(1)); };
  DefaultButton = okbut;
}

std::vector<int32_t> TcolumnDlg::columnsToBeDeleted() const {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < listBox->Count(); ++i)
    if (!listBox->Selected(i)) out.push_back(i);
  return out;
}

void TcolumnDlg::doClick() {
  bool any = false;
  for (int32_t i = 0; i < listBox->Count(); ++i) any = any || listBox->Selected(i);
  allBut->setCaption(osText().wd("data", any ? "De-select all" : "Select all"));
  listBox->Invalidate();
}

// ---------------------------------------------------------------------------

TdataPanel::TdataPanel(Tcontrol* owner) : Tsidemenu(owner) {
  Tsidemenuitem* edit = add(osText().wd("utility", "Edit data table"), dp_edit);
  edit->helpString = "utilities-data|edit";
  edit->menu->topid = dp_edit;
  Tsidemenuitem* close = add(osText().wd("utility", "Close table"), dp_close);
  close->bold = true;
  close->setEnabled(false);
  add(osText().wd("utility", "Clear filters"), dp_clear)->setEnabled(false);
  add(osText().wd("utility", "Update file"), dp_update)->setEnabled(false);
  Tsidemenuitem* exp = add(osText().wd("utility", "Export as"), dp_export);
  exp->helpString = "utilities-data|export";
  exp->menu->topid = dp_export;
  exp->setEnabled(false);
  Tsidemenuitem* del = add(osText().wd("utility", "Delete columns"), dp_deleteColumns);
  del->setEnabled(false);
  del->endOfGroup = true;
  struct {
    int32_t id;
    const char* caption;
    const char* help;
  } const attRows[] = {
      {dp_exportAtt, "Export DRA attributes", "utilities-data|attributes"},
      {dp_importAtt, "Import attributes to a DRA file", "utilities-data|importattributes"},
      {dp_updateField, "Update external data field from a DRA attribute", "utilities-data|update"},
  };
  for (const auto& r : attRows) {
    Tsidemenuitem* item = add(osText().wd("utility", r.caption), r.id);
    item->helpString = r.help;
    item->menu->topid = r.id;
    const std::string arrow = r.id == dp_importAtt ? "<-" : "->";
    for (int32_t k : {file_dbf, file_csv, r.id == dp_exportAtt ? file_dra : file_xlsx}) {
      if (r.id == dp_updateField && k == file_xlsx) continue;
      item->menu->add(arrow + osFileTypes().fileDescription(k), k)->topid = r.id;
    }
  }
  add(osText().wd("utility", "Remove user-defined attributes from a DRA file"), dp_removeAtt);
  vp = new TviewPanel(this);
  vp->Hide();
  vp->onDraw = [this](void* v) { doDraw(static_cast<Tview*>(v)); };
  ask = [this](const std::string& q) { return AreYouSure(fx, fy, q); };
  report = [](const std::string& text) { yo(text); };
  onClick = [this](Tcontrol* s) { doClick(s); };
  RefreshMenu();
  SetBounds(Left(), Top(), Width(), naturalHeight());
}

TdataPanel::~TdataPanel() {
  fdelays.reset();
  if (preview && preview->viewPanel() == vp) preview->setPP(nullptr);
  if (sidePage && sidePage->popOut() && sidePage->popOut()->win() == optPanel) {
    sidePage->popOut()->onClose = nullptr;
    sidePage->popOut()->setwin(nullptr);
  }
  delete optPanel;
  optPanel = nullptr;
  log("data panel destroy");
  delete dataPage;
  dataPage = nullptr;
  log("data panel - dataPage destroyed");
  g.reset();
}

void TdataPanel::doDraw(Tview* view) {
  if (!g || !view || !view->canvas) return;
  Tcanvas& c = *view->canvas;
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(0x00FFFF);
  c.Pen.Color = TColor(0);
  for (int32_t i = 0; i < g->count(); ++i) {
    Tgob* ob = g->getItem(i);
    if (!ob) continue;
    if (ob->x2 < view->leftx() || ob->x1 > view->rightx() || ob->y2 < view->bottomy() ||
        ob->y1 > view->topy())
      continue;
    vp->drawgob(*ob, true);
  }
}

void TdataPanel::closePopOut() {
  if (preview) {
    if (preview->viewPanel() == vp) preview->setPP(nullptr);
    preview->Hide();
  }
  if (sidePage && sidePage->popOut()) {
    TsidePopOut* out = sidePage->popOut();
    if (out->win() == optPanel) out->setwin(nullptr);
    out->onClose = nullptr;
    out->Hide();
  }
  delete optPanel;
  optPanel = nullptr;
  clearSel();
  RefreshMenu();
  g.reset();
  log("data panel: options closed");
}

void TdataPanel::finishOptions() {
  if (optPanel && optPanel->option() == 3 && optPanel->ok) {
    Tpick p;
    const int32_t kind = optPanel->format;
    if (kind != file_dra && optPanel->sourceName.size() > 3)
      p.setFilename(optPanel->sourceName.substr(0, optPanel->sourceName.size() - 3) +
                    osFileTypes().getEXT(kind));
    if (p.Save(fx, fy, "dra", kind) && !p.filename().empty()) {
      const std::string target = p.filename();
      std::string why;
      if (fs::exists(target) && fs::exists(optPanel->draFile) &&
          fs::equivalent(target, optPanel->draFile)) {
        report(osText().wd("utility", "The drawing cannot be exported over itself"));
      } else if (optPanel->saveTo(target, why)) {
        log("data panel exported attributes to " + target);
        dataPanelStatus(osText().wd("utility", "attributes written to") + " " + target);
      } else if (!why.empty()) {
        report(osText().wd("utility", "The export failed") + ": " + why);
      }
    }
  } else if (optPanel && !optPanel->lastResult.empty()) {
    dataPanelStatus(optPanel->lastResult);
  }
  // Freed after its own click has returned.
  if (!fdelays) fdelays = std::make_unique<TdelayedOwner>();
  fdelays->delay(50, [this](TzqObject*) { closePopOut(); });
}

void TdataPanel::doAttributeCommand(int32_t top, int32_t id) {
  if (!closeTable()) return;
  Tpick p;
  if (!p.Open(fx, fy, "dra", file_dra) || p.filename().empty()) return;
  const std::string file = p.filename();
  std::string dataFile, sheet;
  if (top != dp_exportAtt) {
    Tpick t;
    if (!t.Open(fx, fy, osFileTypes().getEXT(id), id) || t.filename().empty()) return;
    dataPanelSplit(t.filename(), dataFile, sheet);
    if (id == file_xlsx && sheet.empty()) return;
    if (osFiles().FileInUse(dataFile)) {
      report(osText().wd("utility", "File in use elsewhere"));
      return;
    }
  }
  if (optPanel) closePopOut();
  g = std::make_unique<TgobArray>();
  if (!ReadDra(*g, file)) {
    report(osText().wd("utility", "cannot read") + " " + file);
    g.reset();
    return;
  }
  vp->initView(*g);
  if (preview && sidePage) {
    if (preview->viewPanel() != vp) preview->setPP(vp);
    vp->Show();
    preview->first = true;
    preview->Show();
    preview->BringToFront();
    preview->updateView(nullptr);
    vp->redraw();
    vp->refresh();
  }
  dataPanelStatus(file);
  TsidePopOut* out = sidePage ? sidePage->popOut() : nullptr;
  optPanel = new TdataExportOptions(out ? static_cast<Tcontrol*>(out) : this);
  optPanel->Hide();
  optPanel->sidePopOut = out;
  optPanel->ask = ask;
  optPanel->report = report;
  optPanel->onFinish = [this](void*) { finishOptions(); };
  optPanel->g = g.get();
  optPanel->draFile = file;
  optPanel->sourceName = file;
  optPanel->dataFile = dataFile;
  optPanel->tablename = sheet;
  std::string caption;
  if (top == dp_exportAtt) {
    optPanel->format = id;
    optPanel->setOption(3);
    caption = osText().wd("utility", "Export attributes");
  } else {
    optPanel->setOption(top == dp_importAtt ? 1 : 2);
    caption =
        osText().wd("utility", top == dp_importAtt ? "Import attributes" : "Update data table");
  }
  log("data panel options " + std::to_string(optPanel->option()) + " for " + file);
  if (!out) return;
  out->caption = caption;
  out->setwin(optPanel);
  out->onClose = [this](Tcontrol*) { closePopOut(); };
  out->show(fx, fy);
  out->BringToFront();
}

void TdataPanel::setDataPage(TdataPage* page) {
  dataPage = page;
  if (!dataPage || !dataPage->table) return;
  TdataTable* t = dataPage->table;
  t->onDataChanged = [this](void*) { doDataChanged(); };
  t->onUpdateButtons = [this](void*) { doFilter(); };
  t->report = [this](const std::string& text) { report(text); };
}

TdataTable* TdataPanel::table() const {
  return dataPage ? dataPage->table : nullptr;
}

bool TdataPanel::hasEdits() const {
  TdataTable* t = table();
  return ftype != 0 && ftype != file_xlsx && t && t->data() && t->data()->changed();
}

void TdataPanel::RefreshMenu() {
  if (Tsidemenuitem* edit = row(dp_edit)) {
    edit->menu->clear();
    const struct {
      int32_t kind;
      const char* help;
    } kinds[] = {{file_dra, "utilities-data|editdra"},
                 {file_dbf, "utilities-data|editdbf"},
                 {file_csv, "utilities-data|editcsv"},
                 {file_xlsx, "utilities-data|editxls"}};
    TmenuItem3* last = nullptr;
    for (const auto& k : kinds) {
      last = edit->menu->add(osFileTypes().fileDescription(k.kind), 100 + k.kind);
      last->hint = k.help;
      last->topid = dp_edit;
    }
    const TStrings& entries = createRecent().getGroup("database");
    if (!entries.empty() && last) last->endOfGroup = true;
    for (const std::string& e : entries) {
      TmenuItem3* r = edit->menu->add(e, 100);
      r->hint = e;
      r->topid = dp_edit;
    }
  }
  TdataTable* t = table();
  const bool filtered = ftype > 0 && t && t->filter() && t->filter()->filtered();
  if (Tsidemenuitem* exp = row(dp_export)) {
    exp->menu->clear();
    if (ftype == file_dra)
      exp->menu->add("->  " + osFileTypes().fileDescription(file_dra), file_dra)->topid = dp_export;
    exp->menu->add("->  " + osFileTypes().fileDescription(file_dbf), file_dbf)->topid = dp_export;
    exp->menu->add("->  " + osFileTypes().fileDescription(file_csv), file_csv)->topid = dp_export;
    exp->setCaption(osText().wd("utility", filtered ? "Export selected records as" : "Export as"));
    exp->setEnabled(ftype != 0);
  }
  if (ftype == 0) {
    if (Tsidemenuitem* r = row(dp_clear)) r->setEnabled(false);
    if (Tsidemenuitem* r = row(dp_update)) {
      r->setEnabled(false);
      r->bold = false;
      r->fontColour = 0;
    }
  }
  if (Tsidemenuitem* r = row(dp_close)) r->setEnabled(ftype > 0);
  if (Tsidemenuitem* r = row(dp_deleteColumns)) {
    const bool kindOk = ftype == file_dra || ftype == file_dbf || ftype == file_csv;
    r->setEnabled(kindOk && t && t->data() && t->data()->getcolumns().count() > 0);
  }
  Invalidate();
  log("data panel menu: table kind " + std::to_string(ftype));
}

void TdataPanel::markChanged() {
  if (ftype == file_xlsx || ftype == 0) return;
  if (Tsidemenuitem* r = row(dp_update)) {
    r->bold = true;
    r->fontColour = 0x0000FF;
    r->setEnabled(true);
    r->Invalidate();
  }
}

void TdataPanel::doDataChanged() {
  markChanged();
}

void TdataPanel::doFilter() {
  TdataTable* t = table();
  const bool filtered = t && t->filter() && t->filter()->filtered();
  if (Tsidemenuitem* r = row(dp_clear)) r->setEnabled(filtered);
  if (Tsidemenuitem* r = row(dp_export))
    r->setCaption(osText().wd("utility", filtered ? "Export selected records as" : "Export as"));
  Invalidate();
}

// Unwritten edits: written back, discarded, or the command cancelled (false).
bool TdataPanel::settleEdits() {
  TdataTable* t = table();
  if (!hasEdits()) {
    // A workbook's edits are never written back.
    if (t && t->data() && ftype == file_xlsx) t->data()->setchanged(false);
    return true;
  }
  const std::string file = t->filename();
  if (ask(osText().wd("utility", "The table has edits that are not written. Write them to") + " " +
          file + "?")) {
    if (!t->writeBack()) return false;
    log("data panel: edits written to " + file);
    return true;
  }
  if (!ask(osText().wd("utility", "Discard the edits of") + " " + file + "?")) return false;
  t->data()->setchanged(false);
  log("data panel: edits discarded");
  return true;
}

bool TdataPanel::closeTable() {
  if (!settleEdits()) return false;
  ftype = 0;
  if (dataPage) dataPage->Hide();
  if (preview) preview->Hide();
  RefreshMenu();
  return true;
}

bool TdataPanel::openTable(int32_t kind, const std::string& file, const std::string& sheet) {
  TdataTable* t = table();
  if (!t) return false;
  if (osFiles().FileInUse(file)) {
    report(osText().wd("utility", "File in use elsewhere"));
    return false;
  }
  if (!settleEdits()) return false;
  log("data panel opening " + file);
  wait(osText().wd("general", "loading"));
  bool ok;
  if (kind == file_xlsx) {
    ok = t->setname(file + "|" + sheet);
    if (ok) dataPanelStatus(file + " - " + sheet);
  } else {
    ok = t->setname(file);
    log("after set filename");
    if (ok) dataPanelStatus(file);
  }
  wait("");
  if (!ok) return false;
  ftype = kind;
  log("data panel opened " + file + (sheet.empty() ? "" : "|" + sheet) + " rows " +
      std::to_string(t->data() ? t->data()->getRecords() : 0));
  return true;
}

void TdataPanel::afterOpen() {
  log("before refreshmenu");
  RefreshMenu();
  log("after refreshmenu");
  if (dataPage) {
    dataPage->Show();
    dataPage->BringToFront();
  }
  const std::string key = dataPanelHelpKey(ftype);
  if (sidebar && !key.empty()) {
    openHelpIni();
    sidebar->setPopUpInfoText(helpIni ? helpIni->readString("utilities-data", key, "") : "");
  }
  if (Tsidemenuitem* r = row(dp_clear)) r->setEnabled(false);
  if (Tsidemenuitem* r = row(dp_update)) {
    r->setEnabled(false);
    r->bold = false;
    r->fontColour = 0;
  }
}

void TdataPanel::openRecent(const std::string& value) {
  std::string file, sheet;
  dataPanelSplit(value, file, sheet);
  const int32_t kind = osFileTypes().getFileType(file);
  if (kind == file_xlsx && sheet.empty()) {
    // The workbook's sheets in a pop-up menu at the panel's top-right corner.
    std::vector<std::string> sheets;
    if (getSheets) getSheets(file, sheets);
    TpopUpMenu3 pm(this);
    pm.add(osText().wd("utility", "Choose table"), -1);
    for (size_t i = 0; i < sheets.size(); ++i) pm.add(sheets[i], int64_t(i) + 1);
    const TPoint p = ClientToScreen(TPoint{Width(), 0});
    if (pm.PopUp(p.x, p.y) && pm.result >= 1 && pm.result <= int32_t(sheets.size()))
      sheet = sheets[size_t(pm.result - 1)];
    if (sheet.empty()) return;
  }
  if (!fs::exists(file)) {
    report(file + " " + osText().wd("general", "not found"));
    return;
  }
  if (openTable(kind, file, sheet)) afterOpen();
}

void TdataPanel::openKind(int32_t kind) {
  Tpick p;
  if (!p.Open(fx, fy, "database", kind) || p.filename().empty()) return;
  std::string file, sheet;
  dataPanelSplit(p.filename(), file, sheet);
  if (kind == file_xlsx && sheet.empty()) return;
  if (!openTable(kind, file, sheet)) return;
  createRecent().add("database", kind == file_xlsx ? file + "|" + sheet : file);
  afterOpen();
}

void TdataPanel::doExport(int32_t kind) {
  TdataTable* t = table();
  if (!t || !t->data()) return;
  Tpick p;
  if (!p.Save(fx, fy, "database", kind) || p.filename().empty()) return;
  const std::string target = p.filename();
  if (fs::exists(target) && fs::equivalent(target, t->filename())) {
    report(osText().wd("utility", "The table cannot be exported over itself"));
    return;
  }
  TiList rows;
  if (t->filter() && t->filter()->filtered())
    rows.assign(t->filter()->fList.begin(), t->filter()->fList.end());
  Screen().SetCursor(crHourGlass);
  std::string why;
  const bool ok = dataWriteReplacing(
      target,
      [&](const std::string& tmp, std::string& w) {
        if (t->data()->saveAs(tmp, rows)) return true;
        w = t->data()->err();
        return false;
      },
      why);
  Screen().SetCursor(crDefault);
  if (!ok) {
    report(osText().wd("utility", "The export failed") + ": " + why);
    return;
  }
  const int32_t n = rows.empty() ? t->data()->getRecords() : int32_t(rows.size());
  log("data panel exported " + std::to_string(n) + " rows to " + target);
  dataPanelStatus(std::to_string(n) + " " + osText().wd("utility", "records written to") + " " +
                  target);
}

void TdataPanel::doDeleteColumns() {
  TdataTable* t = table();
  if (!t || !t->data()) return;
  TcolumnDlg dlg(t->data()->getcolumns());
  if (dlg.execute(fx, fy) != TModalResult(1)) return;
  const std::vector<int32_t> cols = dlg.columnsToBeDeleted();
  if (cols.empty()) return;
  Screen().SetCursor(crHourGlass);
  const TiList list(cols.begin(), cols.end());
  const bool ok = t->data()->DeleteColumns(list);
  t->refreshColumns();
  Screen().SetCursor(crDefault);
  if (!ok) {
    report(osText().wd("utility", "The columns could not be deleted") + ": " + t->data()->err());
    return;
  }
  t->data()->setchanged(true);
  markChanged();
  log("data panel deleted " + std::to_string(cols.size()) + " columns");
  RefreshMenu();
}

void TdataPanel::doRemoveAttributes() {
  Tpick p;
  if (!p.Open(fx, fy, "database", file_dra) || p.filename().empty()) return;
  const std::string file = p.filename();
  const int32_t fields = dataUserFieldCount(file);
  if (fields < 0) {
    report(osText().wd("utility", "cannot read") + " " + file);
    return;
  }
  if (!ask(osText().wd("utility", "Remove all") + " " + std::to_string(fields) + " " +
           osText().wd("utility", "user-defined fields from") + " " + file + "?"))
    return;
  std::string why;
  if (!dataRemoveUserAttributes(file, why)) {
    report(why);
    return;
  }
  log("data panel removed " + std::to_string(fields) + " user fields from " + file);
  dataPanelStatus(std::to_string(fields) + " " +
                  osText().wd("utility", "user-defined fields removed from") + " " + file);
}

void TdataPanel::doClick(Tcontrol*) {
  int32_t top = int32_t(ftopid), id = int32_t(fid);
  std::string value = fvalue;
  if (fsel) {
    id = int32_t(fsel->id);
    if (fsel->topid) top = int32_t(fsel->topid);
    value = fsel->hint;
  }
  if (top == 0) top = id;
  clearSel();
  log("data panel row " + std::to_string(top) + " " + std::to_string(id));
  if (top == dp_close) {
    closeTable();
    return;
  }
  if (optPanel && top != dp_exportAtt && top != dp_importAtt && top != dp_updateField)
    closePopOut();
  if (preview) {
    preview->setPP(nullptr);
    preview->Hide();
  }
  switch (top) {
  case dp_edit:
    if (id == 100)
      openRecent(value);
    else if (id > 100 && id <= 300)
      openKind(id - 100);
    break;
  case dp_clear:
    if (dataPage) dataPage->doCommand(21);
    if (Tsidemenuitem* r = row(dp_clear)) r->setEnabled(false);
    break;
  case dp_update: {
    TdataTable* t = table();
    if (!t || ftype == file_xlsx) break;
    if (!t->writeBack()) break;
    if (Tsidemenuitem* r = row(dp_update)) {
      r->bold = false;
      r->fontColour = 0;
      r->setEnabled(false);
    }
    log("data panel updated " + t->filename());
    dataPanelStatus(osText().wd("utility", "written to") + " " + t->filename());
    break;
  }
  case dp_export:
    if (id == file_dra || id == file_dbf || id == file_csv) doExport(id);
    break;
  case dp_deleteColumns:
    doDeleteColumns();
    break;
  case dp_removeAtt:
    doRemoveAttributes();
    break;
  case dp_exportAtt:
  case dp_importAtt:
  case dp_updateField:
    if (id != top) doAttributeCommand(top, id);
    break;
  default:
    break;
  }
  Invalidate();
}

} // namespace korvane
