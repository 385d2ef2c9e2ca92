// The pick-list dialog of a table column (see r_picklistDlg.h).
#include "tables/ui/r_picklistDlg.h"

#include "foundation/r_baseGlobals.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "storage/r_dataBase.h"
#include "tables/ui/r_dataTable.h"
#include "tables/r_pickLists.h"

namespace korvane {

TpicklistDlg::TpicklistDlg(Tdata* d, int32_t c) : data(d), col(c) {
  SetColor(appState().dlgColour);
  withClose = true;
  title = osText().wd("data", "Edit pick list");
  nameedit = new Tedit(this);
  nameedit->leftCaption = osText().wd("data", "List name");
  asYouGoBox = new TcheckBox(this);
  asYouGoBox->setcaption("Automatically add to list as you type");
  memo = new Tmemo(this);
  memo->setVerticalScroll(true);
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(300));
  nameedit->SetBounds(osScreen().gp(80), osScreen().gp(30), Width() - osScreen().gp(88),
                      osScreen().gp(20));
  asYouGoBox->SetBounds(osScreen().gp(8), osScreen().gp(54), Width() - osScreen().gp(8),
                        osScreen().gp(16));
  memo->SetBounds(osScreen().gp(8), osScreen().gp(86), Width() - osScreen().gp(16),
                  Height() - osScreen().gp(120));
}

TpicklistDlg::~TpicklistDlg() = default;

void TpicklistDlg::prepare() {
  if (fprepared || !pickListMan) return;
  fprepared = true;
  if (!listName.empty()) {
    const int32_t i = pickListMan->findOrAdd(listName);
    asYouGoBox->setchecked(pickListMan->getAuto(i));
    nameedit->setText(pickListMan->getname(i));
    memo->SetLines(*pickListMan->getitem(i));
    return;
  }
  TStrings values;
  const int32_t n = data ? data->getRecords() : 0;
  values.reserve(size_t(n));
  for (int32_t r = 0; r < n; ++r) values.push_back(data->getRawItem(col, r));
  memo->SetLines(tableUniqueValues(values));
  nameedit->setText(osText().UniqueName(pickListMan->names(), "New"));
}

bool TpicklistDlg::run(const TRect& at) {
  prepare();
  return execute(at);
}

void TpicklistDlg::SaveIt() {
  if (!pickListMan) return;
  prepare();
  TStrings lines;
  for (const std::string& l : memo->Lines())
    if (!l.empty()) lines.push_back(l);
  if (lines.empty()) return;
  const std::string name = nameedit->text();
  if (name.empty()) return;
  const int32_t i = pickListMan->findOrAdd(name);
  // The list becomes what the memo holds: lines the user removed leave it.
  const TStrings old = *pickListMan->getitem(i);
  for (const std::string& v : old) pickListMan->deleteItem(name, v);
  pickListMan->addItems(name, lines);
  pickListMan->setAuto(pickListMan->find(name), asYouGoBox->checked());
}

} // namespace korvane
