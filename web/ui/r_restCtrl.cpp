// The XYZ tile-service editor.
#include "web/ui/r_restCtrl.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/gdi/canvas.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_pick_buttons.h"
#include "web/r_wmtsList.h"

namespace korvane {

namespace {

bSet restCtrlTypes() {
  bSet s;
  s.set(file_wmts);
  return s;
}

} // namespace

TrestCtrl::TrestCtrl(Tcontrol* owner) : TwebEditFrame(owner) {
  SetParent(owner);
  withBackground = true;
  colour = appState().dlgColour;
  xdivide = osScreen().gp(250);
  onMessage = [](const std::string& text) { errmsg(text); };
  std::string why;
  if (!ensureWmtsList(why)) log("WMTS.ini: " + why);
  const auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [this, b](void*) { doClick(b); };
    return b;
  };
  newBut = button(osText().wd("utility", "New service"));
  delBut = button(osText().wd("utility", "Delete service"));
  nameEdit = new Tedit(this);
  nameEdit->onChange = [this](void*) { doClick(nameEdit); };
  urlEdit = new Tedit(this);
  urlEdit->onChange = [this](void*) { doClick(urlEdit); };
  levelBox = new TcomboBox(this);
  levelBox->onClick = [this](void*) { doClick(levelBox); };
  listBox = new TlistBox(this);
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };
  importBut = new r_pick::TopenFileButton(this, "wmts", file_wmts, restCtrlTypes());
  importBut->setCaption("Import services");
  importBut->onResult = [this](void*) { doClick(importBut); };
  exportBut = new r_pick::TsaveFileButton(this, "wmts", file_wmts, restCtrlTypes());
  exportBut->setCaption("Export services");
  exportBut->onResult = [this](void*) { doClick(exportBut); };
}

TrestCtrl::~TrestCtrl() {
  if (!stored && loaded) {
    std::string why;
    if (!wmtsSaveServices(wmtsListFile(), rows, why)) log("WMTS.ini not written: " + why);
  }
}

std::string TrestCtrl::rowText(int32_t i) const {
  if (i < 0 || i >= int32_t(rows.size())) return {};
  const TwmtsService& s = rows[size_t(i)];
  return s.name + "=" + s.url + "|" + std::to_string(s.level);
}

bool TrestCtrl::saveAs(const std::string& file, std::string& why) {
  if (file.empty()) {
    why = "no file name";
    return false;
  }
  return wmtsSaveServices(file, rows, why);
}

int32_t TrestCtrl::load(const std::string& file, int32_t* refused) {
  const size_t before = rows.size();
  std::string why;
  if (!wmtsLoadServices(file, rows, why, refused)) {
    seterr(why);
    return -1;
  }
  loaded = true;
  refill(listBox->ItemIndex());
  return int32_t(rows.size() - before);
}

bool TrestCtrl::store() {
  if (!loaded) return true;
  std::string why;
  if (!wmtsSaveServices(wmtsListFile(), rows, why)) {
    seterr("WMTS.ini not written: " + why);
    if (onMessage)
      onMessage(osText().wd("utility", "The list of services was not saved") + ": " + why);
    return false;
  }
  stored = true;
  return true;
}

void TrestCtrl::refill(int32_t select) {
  filling = true;
  listBox->Clear();
  for (int32_t i = 0; i < int32_t(rows.size()); ++i) listBox->Add(rowText(i));
  listBox->SetItemIndex(select < int32_t(rows.size()) ? select : -1);
  filling = false;
  enableBoxes();
  Invalidate();
}

void TrestCtrl::enableBoxes() {
  const bool sel = listBox->ItemIndex() >= 0;
  nameEdit->setEnabled(sel);
  urlEdit->setEnabled(sel);
  delBut->setEnabled(sel);
}

void TrestCtrl::selectRow(int32_t i) {
  if (i < 0 || i >= int32_t(rows.size())) return;
  filling = true;
  listBox->SetItemIndex(i);
  const TwmtsService& s = rows[size_t(i)];
  nameEdit->setText(s.name);
  urlEdit->setText(s.url);
  levelBox->setselid(s.level);
  nameEdit->setValid(true);
  urlEdit->setValid(true);
  filling = false;
  enableBoxes();
  Invalidate();
}

void TrestCtrl::boxesChanged() {
  const int32_t i = listBox->ItemIndex();
  if (filling || i < 0 || i >= int32_t(rows.size())) return;
  const std::string name = nameEdit->text(), url = urlEdit->text();
  bool nameOk = wmtsNameValid(name);
  for (int32_t k = 0; nameOk && k < int32_t(rows.size()); ++k)
    if (k != i && wmtsSameName(rows[size_t(k)].name, name)) nameOk = false;
  const bool urlOk = wmtsUrlValid(url);
  nameEdit->setValid(nameOk);
  urlEdit->setValid(urlOk);
  TwmtsService& s = rows[size_t(i)];
  if (nameOk) s.name = name;
  if (urlOk) s.url = url;
  const int32_t level = levelBox->getselId();
  if (level >= 8 && level <= 20) s.level = level;
  listBox->SetString(i, rowText(i));
  listBox->Invalidate();
}

void TrestCtrl::newService() {
  std::vector<std::string> names;
  for (const TwmtsService& s : rows) names.push_back(s.name);
  TwmtsService s;
  s.name = wmtsUniqueName(names, osText().wd("utility", "unnamed"));
  rows.push_back(s);
  loaded = true;
  refill(int32_t(rows.size()) - 1);
  selectRow(int32_t(rows.size()) - 1);
}

void TrestCtrl::deleteService() {
  const int32_t i = listBox->ItemIndex();
  if (i < 0 || i >= int32_t(rows.size())) return;
  rows.erase(rows.begin() + i);
  filling = true;
  nameEdit->setText("");
  urlEdit->setText("");
  filling = false;
  refill(-1);
}

void TrestCtrl::doClick(Tcontrol* sender) {
  if (sender == importBut && !importBut->filename().empty()) {
    int32_t refused = 0;
    if (load(importBut->filename(), &refused) < 0 && onMessage)
      onMessage(err());
    else if (refused > 0 && onMessage)
      onMessage(
          std::to_string(refused) + " " +
          osText().wd("utility", "services were not imported: their address is not http or https"));
  }
  if (sender == exportBut && !exportBut->filename().empty()) {
    std::string why;
    if (!saveAs(exportBut->filename(), why) && onMessage)
      onMessage(osText().wd("utility", "The services were not exported") + ": " + why);
  }
  if (sender == this && hit > 0 && onClose) onClose(this);
  if (sender == listBox && !filling) selectRow(listBox->ItemIndex());
  if (sender == nameEdit || sender == urlEdit || sender == levelBox) boxesChanged();
  if (sender == newBut) newService();
  if (sender == delBut) deleteService();
}

void TrestCtrl::Resize() {
  TZQcontrol::Resize();
  const int32_t W = Width(), H = Height();
  newBut->setBounds(osScreen().gp(8), osScreen().gp(38));
  delBut->setBounds(osScreen().gp(8) + newBut->Width() + osScreen().gp(4), osScreen().gp(38));
  nameEdit->SetBounds(osScreen().gp(8), osScreen().gp(78), xdivide, osScreen().gp(20));
  urlEdit->SetBounds(
      osScreen().gp(8) + xdivide + osScreen().gp(8), osScreen().gp(78),
      std::max(int32_t(20), W - osScreen().gp(8) - xdivide - osScreen().gp(16) - osScreen().gp(74)),
      osScreen().gp(20));
  levelBox->SetBounds(W - osScreen().gp(74), osScreen().gp(78), osScreen().gp(70),
                      osScreen().gp(20));
  listBox->SetBounds(osScreen().gp(8), osScreen().gp(118),
                     std::max(int32_t(20), W - osScreen().gp(16)),
                     std::max(int32_t(20), H - osScreen().gp(118) - osScreen().gp(8)));
  exportBut->setBoundsR(W - osScreen().gp(4), osScreen().gp(22));
  importBut->setBoundsR(exportBut->Left() - osScreen().gp(4), osScreen().gp(22));
  closeBox =
      TRect{W - osScreen().gp(18), osScreen().gp(2), W - osScreen().gp(2), osScreen().gp(18)};
  if (listBox->Count() == 0 && rows.empty()) {
    rows.clear();
    load(wmtsListFile());
  }
  if (levelBox->Items().empty()) {
    for (int32_t l = 8; l <= 20; ++l) levelBox->add(std::to_string(l), l);
    levelBox->setselid(19);
  }
  enableBoxes();
}

void TrestCtrl::Paint(Tcanvas& canvas) {
  paintFrame(canvas, "Web Map Tile Services (RESTful XYZ protocol)");
  canvas.TextOut(nameEdit->Left(), nameEdit->Top() - osScreen().gp(16),
                 osText().wd("utility", "Name"));
  canvas.TextOut(urlEdit->Left(), urlEdit->Top() - osScreen().gp(16),
                 osText().wd("utility", "URL"));
  canvas.TextOut(levelBox->Left(), levelBox->Top() - osScreen().gp(32),
                 osText().wd("utility", "Maximum"));
  canvas.TextOut(levelBox->Left(), levelBox->Top() - osScreen().gp(16),
                 osText().wd("utility", "zoom level"));
  canvas.TextOut(listBox->Left(), listBox->Top() - osScreen().gp(16),
                 osText().wd("utility", "Your Web Map Tile Service sites"));
  canvas.Font.Color = TColor(0xFF0000);
  fontman->WordWrap(canvas, urlEdit->Left(), osScreen().gp(22), osScreen().gp(300),
                    "Remember - different web-based map services have different terms of use. It "
                    "is up to you, as the user, to ensure that you comply with the data providers "
                    "terms.",
                    true, 1.0);
}

} // namespace korvane
