// The pick-list section of the Resources tab (see r_pickListPanel.h).
#include "tables/ui/r_pickListPanel.h"

#include <algorithm>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_collate.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/core/pl_file.h"
#include "platform/core/pl_save.h"
#include "platform/vcl/clipboard.h"
#include "tables/r_pickLists.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

enum : int32_t { pl_create = 1, pl_edit = 2, pl_delete = 3, pl_export = 4, pl_import = 5 };

// Valid UTF-8 is kept; any other byte stands for its Latin-1 letter.
std::string pickPanelUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k)
      ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && len == 2 && c < 0xC2) ok = false;
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
      ++i;
    }
  }
  return out;
}

} // namespace

std::string pickListExportText(const std::string& name, const TStrings& values) {
  std::string s = "[" + name + "]\r\n";
  for (const std::string& v : values) {
    if (!v.empty() && (v[0] == '[' || v[0] == '\\')) s += '\\';
    s += v;
    s += "\r\n";
  }
  return s;
}

std::vector<std::pair<std::string, TStrings>> pickListImportGroups(const std::string& raw) {
  const std::string text = pickPanelUtf8(raw);
  std::vector<std::pair<std::string, TStrings>> groups;
  groups.emplace_back(std::string(), TStrings{});
  size_t i = 0;
  const size_t n = text.size();
  bool any = false;
  while (i < n) {
    size_t e = text.find_first_of("\r\n", i);
    if (e == std::string::npos) e = n;
    const std::string_view line(text.data() + i, e - i);
    any = true;
    if (!line.empty() && line[0] == '[') {
      // The line less its first and last characters (the last may take
      // several bytes).
      size_t last = line.size();
      if (last > 1) {
        --last;
        while (last > 1 && (static_cast<unsigned char>(line[last]) & 0xC0) == 0x80) --last;
      }
      const std::string name = last > 1 ? std::string(line.substr(1, last - 1)) : std::string();
      // Groups without values take no memory beyond their slot.
      if (groups.back().second.empty())
        groups.back().first = name;
      else
        groups.emplace_back(name, TStrings{});
    } else if (!line.empty() && line[0] == '\\') {
      groups.back().second.emplace_back(line.substr(1));
    } else {
      groups.back().second.emplace_back(line);
    }
    if (e < n && text[e] == '\r' && e + 1 < n && text[e + 1] == '\n')
      i = e + 2;
    else
      i = e + 1;
  }
  if (!any) groups.clear();
  return groups;
}

int32_t pickListStoreGroups(const std::vector<std::pair<std::string, TStrings>>& groups) {
  if (!pickListMan) return -1;
  std::string first;
  for (const auto& [rawName, values] : groups) {
    if (values.empty()) continue;
    const std::string base = rawName.empty() ? osText().wd("general", "unnamed") : rawName;
    TStrings names = pickListMan->names();
    // Letter case aside, as the manager compares names.
    for (std::string& s : names) s = osText().FoldCase(s);
    std::string name = base;
    for (int32_t k = 1;
         std::find(names.begin(), names.end(), osText().FoldCase(name)) != names.end(); ++k)
      name = base + " (" + std::to_string(k) + ")";
    pickListMan->findOrAdd(name);
    pickListMan->addItems(name, values);
    if (first.empty()) first = name;
  }
  return first.empty() ? -1 : pickListMan->find(first);
}

// ---------------------------------------------------------------------------

TpickListPanel::TpickListPanel(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  if (!pickListMan) pickListMan = new TpickListMan();
  askFile = [this](bool save, std::string& file) {
    Tpick p;
    bSet text;
    text.set(file_txt);
    const bool ok = save ? p.Save(sidemenu, "picklist", text) : p.Open(sidemenu, "picklist", text);
    if (!ok || p.filename().empty()) return false;
    file = p.filename();
    // A name typed without an extension is a text file.
    const size_t slash = file.find_last_of('/');
    if (save && file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
      file += ".txt";
    return true;
  };
  ask = [](const std::string& q) { return confirm(q); };
  sidemenu = new Tsidemenu(this);
  sidemenu->add(osText().wd("utility", "Create new pick list"), pl_create);
  Tsidemenuitem* edit = sidemenu->add(osText().wd("utility", "Edit a pick list"), pl_edit);
  edit->menu->topid = pl_edit;
  edit->onPopulate = [](Tcontrol* c) {
    auto* row = static_cast<Tsidemenuitem*>(c);
    row->menu->clear();
    for (int32_t i = 0; pickListMan && i < pickListMan->count(); ++i)
      row->menu->add(pickListMan->getname(i), 100 + i);
  };
  sidemenu->add(osText().wd("utility", "Delete this pick list"), pl_delete);
  sidemenu->add(osText().wd("utility", "Export this pick list to a text file"), pl_export);
  sidemenu->add(osText().wd("utility", "Import a pick list from a text file"), pl_import);
  sidemenu->onClick = [this](Tcontrol*) {
    const int32_t top = int32_t(sidemenu->topId()), id = int32_t(sidemenu->id());
    doChoice(top ? top : id, id);
  };
  updateRows();
  SetBounds(Left(), Top(), Width(), sidemenu->naturalHeight());
}

TpickListPanel::~TpickListPanel() = default;

void TpickListPanel::updateRows() {
  const bool open = pickListMan && pickListMan->current >= 0;
  sidemenu->enable(pl_delete, open);
  sidemenu->enable(pl_export, open);
  sidemenu->enable(pl_edit, pickListMan && pickListMan->count() > 0);
}

bool TpickListPanel::exportTo(const std::string& file) {
  if (!pickListMan || pickListMan->current < 0) return false;
  const int32_t i = pickListMan->current;
  const std::string text = pickListExportText(pickListMan->getname(i), *pickListMan->getitem(i));
  std::string why;
  if (!platform::saveFileBytes(file, text, why)) {
    seterr("pick list not written: " + file + ": " + why);
    return false;
  }
  return true;
}

int32_t TpickListPanel::importFrom(const std::string& file) {
  std::string text, why;
  if (!platform::readRegularFile(file, text, why)) {
    seterr("pick list file not read: " + file + ": " + why);
    return -1;
  }
  return pickListStoreGroups(pickListImportGroups(text));
}

void TpickListPanel::doChoice(int32_t row, int32_t id) {
  if (!pickListMan) return;
  switch (row) {
  case pl_create:
    pickListMan->current = pickListMan->NewList();
    break;
  case pl_edit:
    if (id >= 100 && id - 100 < pickListMan->count()) pickListMan->current = id - 100;
    break;
  case pl_delete: {
    const int32_t i = pickListMan->current;
    if (i < 0) break;
    const std::string q = osText().wd("utility", "Delete the pick list") + " \"" +
                          pickListMan->getname(i) + "\" (" +
                          std::to_string(pickListMan->getitem(i)->size()) + " " +
                          osText().wd("utility", "values") + ")?";
    if (!ask(q)) break;
    pickListMan->del(i);
    break;
  }
  case pl_export: {
    std::string file;
    if (pickListMan->current < 0 || !askFile(true, file)) break;
    if (!exportTo(file)) errmsg(err());
    break;
  }
  case pl_import: {
    std::string file;
    if (!askFile(false, file)) break;
    const int32_t i = importFrom(file);
    if (i >= 0) pickListMan->current = i;
    break;
  }
  default:
    break;
  }
  if (picklistPage) picklistPage->loadcurrent();
  updateRows();
  sidemenu->clearSel();
}

void TpickListPanel::Resize() {
  TZQcontrol::Resize();
  if (si) sidemenu->sidebar = si->sidebar;
  sidemenu->SetBounds(0, 0, Width(), sidemenu->naturalHeight());
}

void TpickListPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------

TpicklistPage::TpicklistPage(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  listEdit = new Tedit(this);
  listEdit->onChange = [this](void*) { titleChanged(); };
  itemEdit = new Tedit(this);
  itemEdit->SetEnabled(false);
  itemEdit->onChange = [this](void*) { valueChanged(); };
  listBox = new TlistBox(this);
  listBox->onSelChange = [this](TListBox&) { listClicked(); };
  auto button = [this](const std::string& caption, const std::function<void()>& act) {
    Tbutton* b = new Tbutton(this);
    b->setCaption(caption);
    b->onClick = [act](void*) { act(); };
    return b;
  };
  addbut = button(osText().wd("utility", "Add item"), [this] { addItem(); });
  delBut = button(osText().wd("utility", "Delete item"), [this] { deleteItem(); });
  upBut = button("\xE2\x96\xB2", [this] { moveItem(-1); });
  upBut->SetHint(osText().wd("styles", "Move item up"));
  downBut = button("\xE2\x96\xBC", [this] { moveItem(1); });
  downBut->SetHint(osText().wd("styles", "Move item down"));
  pasteBut = button(osText().wd("utility", "Paste"), [this] { paste(); });
  sortBut = button(osText().wd("utility", "Sort list"), [this] { sortList(); });
  SetVisible(false);
}

TpicklistPage::~TpicklistPage() = default;

std::string TpicklistPage::currentName() const {
  return pickListMan && pickListMan->current >= 0 ? pickListMan->getname(pickListMan->current)
                                                  : std::string();
}

void TpicklistPage::loadcurrent() {
  const bool open =
      pickListMan && pickListMan->current >= 0 && pickListMan->current < pickListMan->count();
  SetVisible(open);
  if (!open) return;
  floading = true;
  const int32_t i = pickListMan->current;
  listEdit->setText(pickListMan->getname(i));
  listBox->Clear();
  for (const std::string& v : *pickListMan->getitem(i)) listBox->Add(v);
  listBox->SetItemIndex(listBox->Count() > 0 ? 0 : -1);
  itemEdit->SetEnabled(true);
  floading = false;
  listClicked();
  Invalidate();
}

void TpicklistPage::titleChanged() {
  if (floading || !pickListMan) return;
  const std::string t = listEdit->text();
  if (t.empty()) return;
  if (pickListMan->current < 0) pickListMan->current = pickListMan->findOrAdd(t);
  const int32_t i = pickListMan->current;
  if (pickListMan->getname(i) == t) return;
  // The list keeps being the one renamed, wherever the sorting puts it.
  const TStrings* values = pickListMan->getitem(i);
  if (!pickListMan->setname(i, t)) return;
  for (int32_t k = 0; k < pickListMan->count(); ++k)
    if (pickListMan->getitem(k) == values) pickListMan->current = k;
}

void TpicklistPage::valueChanged() {
  if (floading || !pickListMan || pickListMan->current < 0) return;
  const std::string t = itemEdit->text();
  const std::string name = currentName();
  TStrings& values = *pickListMan->getitem(pickListMan->current);
  const int32_t ci = pickListMan->currentItem;
  if (ci < 0 || ci >= int32_t(values.size())) {
    pickListMan->addItem(name, t);
    pickListMan->currentItem = int32_t(values.size()) - 1;
    floading = true;
    listBox->Add(t);
    listBox->SetItemIndex(listBox->Count() - 1);
    floading = false;
    updateButtons();
    return;
  }
  values[size_t(ci)] = t;
  pickListMan->valuesEdited();
  listBox->SetString(ci, t);
}

void TpicklistPage::listClicked() {
  if (!pickListMan) return;
  pickListMan->currentItem = listBox->ItemIndex();
  floading = true;
  itemEdit->setText(listBox->ItemIndex() >= 0 ? listBox->Strings(listBox->ItemIndex()) : "");
  floading = false;
  updateButtons();
}

void TpicklistPage::addItem() {
  if (!pickListMan || pickListMan->current < 0) return;
  const std::string v = osText().wd("general", "new");
  pickListMan->addItem(currentName(), v);
  const TStrings& values = *pickListMan->getitem(pickListMan->current);
  pickListMan->currentItem = int32_t(values.size()) - 1;
  floading = true;
  if (listBox->IndexOf(v) < 0) listBox->Add(v);
  listBox->SetItemIndex(listBox->IndexOf(v));
  itemEdit->setText(v);
  floading = false;
  pickListMan->currentItem = listBox->ItemIndex();
  itemEdit->SetFocus();
  itemEdit->SelectAll();
  updateButtons();
}

void TpicklistPage::deleteItem() {
  if (!pickListMan || pickListMan->current < 0) return;
  const int32_t at = listBox->ItemIndex();
  if (at < 0) return;
  pickListMan->deleteItem(currentName(), listBox->Strings(at));
  listBox->Delete(at);
  listBox->SetItemIndex(std::min(at, listBox->Count() - 1));
  listClicked();
}

void TpicklistPage::paste() {
  if (!pickListMan || pickListMan->current < 0) return;
  const std::string text = Clipboard().AsText();
  TStrings lines;
  size_t i = 0;
  while (i <= text.size()) {
    size_t e = text.find_first_of("\r\n", i);
    if (e == std::string::npos) e = text.size();
    if (e > i) lines.push_back(text.substr(i, e - i));
    i = e + 1;
  }
  pickListMan->insertItems(currentName(), lines, pickListMan->currentItem);
  loadcurrent();
}

void TpicklistPage::sortList() {
  if (!pickListMan || pickListMan->current < 0) return;
  TStrings& values = *pickListMan->getitem(pickListMan->current);
  localeSortTexts(values);
  pickListMan->valuesEdited();
  loadcurrent();
}

void TpicklistPage::moveItem(int32_t by) {
  if (!pickListMan || pickListMan->current < 0) return;
  TStrings& values = *pickListMan->getitem(pickListMan->current);
  const int32_t a = listBox->ItemIndex(), b = a + by;
  if (a < 0 || b < 0 || b >= int32_t(values.size())) return;
  std::swap(values[size_t(a)], values[size_t(b)]);
  pickListMan->valuesEdited();
  const std::string sa = listBox->Strings(a), sb = listBox->Strings(b);
  listBox->SetString(a, sb);
  listBox->SetString(b, sa);
  listBox->SetItemIndex(b);
  listClicked();
}

void TpicklistPage::updateButtons() {
  const int32_t i = listBox->ItemIndex(), n = listBox->Count();
  delBut->setEnabled(i >= 0);
  upBut->setEnabled(i > 0);
  downBut->setEnabled(i >= 0 && i < n - 1);
  pasteBut->setEnabled(!Clipboard().AsText().empty());
  Invalidate();
}

void TpicklistPage::Resize() {
  TZQcontrol::Resize();
  const int32_t col = osScreen().gp(350), h = osScreen().gp(20);
  const int32_t top = osScreen().gp(16);
  listEdit->SetBounds(osScreen().gp(4), top, col - osScreen().gp(4), h);
  itemEdit->SetBounds(osScreen().gp(4), top + 40, col - osScreen().gp(4), h);
  listBox->SetBounds(0, top + 64, col, std::max(1, Height() - top - 64));
  const int32_t bx = col + osScreen().gp(4), bw = osScreen().gp(90);
  addbut->SetBounds(bx, top + 40, bw, h);
  delBut->SetBounds(bx, top + 40 + osScreen().gp(24), bw, h);
  const int32_t half = bw / 2 - 2;
  downBut->SetBounds(bx, top + 40 + osScreen().gp(48), half, h);
  upBut->SetBounds(bx + bw - half, top + 40 + osScreen().gp(48), half, h);
  sortBut->SetBounds(bx, top + 40 + osScreen().gp(72), bw, h);
  pasteBut->SetBounds(bx, top + 40 + osScreen().gp(96), bw, h);
}

void TpicklistPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Brush.Style = bsClear;
  canvas.TextOut(osScreen().gp(4), osScreen().gp(2), osText().wd("utility", "Pick list title"));
  canvas.TextOut(osScreen().gp(4), osScreen().gp(16) + 26, osText().wd("utility", "Item value"));
}

} // namespace korvane
