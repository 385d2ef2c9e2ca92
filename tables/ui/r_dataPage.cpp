// The data page, data control and table chooser (see r_dataPage.h).
#include "tables/ui/r_dataPage.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/vcl/screen.h"
#include "storage/r_File.h"
#include "storage/r_tableFilter.h"
#include "tables/ui/r_dataTable.h"
#include "tables/ui/r_grid.h"
#include "tables/ui/r_pickListPanel.h"
#include "tables/ui/r_strTable.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

namespace {

std::string dataPageTrim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

} // namespace

TdataPage::TdataPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  table = new TdataTable(this);
  table->withMenu = false;
}

TdataPage::~TdataPage() {
  log("TdataPage destroying A");
  delete table;
  table = nullptr;
  log("TdataPage destroying B");
}

void TdataPage::doCommand(int32_t id) {
  if (id == 21 && table) {
    table->filter()->clearFilterAndSelectAll();
    TZQgrid* g = table->strTable()->g;
    for (auto& c : g->g) c->filtered = false;
    table->strTable()->setRows(int32_t(table->filter()->fList.size()));
    g->ffiltered = false;
    g->doRedraw();
  }
  if (table && table->onUpdateButtons) table->onUpdateButtons(table);
}

void TdataPage::Resize() {
  TZQcontrol::Resize();
  if (table) table->SetBounds(0, 0, Width(), Height());
}

// ---------------------------------------------------------------------------

TdataControl::TdataControl(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  bSet kinds;
  for (int32_t k : {file_dra, file_dbf, file_csv, file_xlsx}) kinds.set(k);
  dataBut = new r_edit::TopenFileButton(this, "database", 0, kinds);
  dataBut->setCaption(osText().wd("data", "Choose database"));
  dataBut->asData = true;
  dataBut->onResult = [this](void*) { open(dataBut->filename()); };
  clearBut = new Tbutton(this);
  clearBut->setCaption(osText().wd("data", "Clear filters"));
  clearBut->setEnabled(false);
  clearBut->onClick = [this](void*) {
    if (dataPage) dataPage->doCommand(21);
  };
  askSheet = [](const std::string& workbook, std::string& sheet) {
    TChooseTable c(workbook);
    if (!c.run()) return false;
    sheet = c.tablename;
    return true;
  };
  SetBounds(Left(), Top(), Width(), osScreen().gp(100));
}

TdataControl::~TdataControl() = default;

void TdataControl::open(const std::string& result) {
  if (!table || result.empty()) return;
  std::string file = result, tab;
  const size_t bar = result.find('|');
  if (bar != std::string::npos) {
    file = dataPageTrim(result.substr(0, bar));
    tab = dataPageTrim(result.substr(bar + 1));
  } else if (result.size() > 2 && result.back() == ']' && result.find('[') != std::string::npos) {
    // The picker names a database's table after the file in brackets.
    const size_t lb = result.rfind('[');
    file = result.substr(0, lb);
    tab = result.substr(lb + 1, result.size() - lb - 2);
  }
  fname = file;
  const int32_t kind = osFileTypes().getFileType(file);
  // ".db" files read under either SQLite code.
  if (kind == file_xlsx || kind == file_sqlite || kind == file_db) {
    if (tab.empty() && kind == file_xlsx && !askSheet(file, tab)) return;
    if (tab.empty()) return;
    if (!table->setname(file + "|" + tab)) return;
    if (recent) recent->add("database", file + "|" + tab);
  } else {
    if (!table->setname(file)) return;
    if (recent) recent->add("database", file);
  }
  updateButtons();
}

void TdataControl::updateButtons() {
  clearBut->setEnabled(table && table->filter() && table->filter()->filtered());
}

void TdataControl::layout() {
  const int32_t w = std::max(osScreen().gp(120), std::max(dataBut->Width(), clearBut->Width()));
  dataBut->SetBounds(osScreen().gp(4), osScreen().gp(4), w, osScreen().gp(20));
  clearBut->SetBounds(osScreen().gp(4), osScreen().gp(28), w, osScreen().gp(20));
  if (table) table->onUpdateButtons = [this](void*) { updateButtons(); };
}

void TdataControl::Resize() {
  TZQcontrol::Resize();
  layout();
}

// ---------------------------------------------------------------------------

TChooseTable::TChooseTable(const std::string& workbook) : fname(workbook) {
  SetColor(appState().dlgColour);
  title = osText().wd("data", "Choose table");
  listBox = new TlistBox(this);
  std::vector<std::string> sheets;
  if (getSheets) getSheets(workbook, sheets);
  for (const std::string& s : sheets) listBox->Add(s);
  const int32_t h = std::max(1, listBox->Count()) * osScreen().gp(18);
  SetBounds(Left(), Top(), osScreen().gp(400), osScreen().gp(50) + h);
  listBox->SetBounds(osScreen().gp(8), osScreen().gp(44),
                     Width() - osScreen().gp(16) - osScreen().gp(60), h);
  listBox->onSelChange = [this](TListBox&) {
    if (listBox->ItemIndex() < 0) return;
    tablename = listBox->Strings(listBox->ItemIndex());
    SetModalResult(TModalResult(1));
  };
}

bool TChooseTable::run() {
  return execute(Screen().Width() / 2 - Width() / 2, Screen().Height() / 3) == 1 &&
         !tablename.empty();
}

void TChooseTable::Paint(Tcanvas& canvas) {
  TmodalControl::Paint(canvas);
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  canvas.TextOut(osScreen().gp(8), osScreen().gp(8), fname);
}

} // namespace korvane
