// Gazetteer manager panels: the scale list, TgazPage (setname, load, the
// control reactions, layout, painting) and Tgazpanel (the side menu and its
// seven commands).
#include "project/ui/r_gazPanel.h"

#include <algorithm>
#include <cmath>

#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "platform/gdi/canvas.h"
#include "project/r_gaz.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_hint.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

constexpr int32_t kGazPageScale = 10000;

// A number written with '.'; 0 when the text is not one.
double gpNumber(const std::string& s) {
  double d = 0;
  return osNumbers().StrToDoubleUK(osText().Trim(s), d) ? d : 0;
}

std::string gpWhole(double v) {
  return std::to_string(int64_t(std::llround(v)));
}

const std::vector<int32_t>& gpFileTypes() {
  static const std::vector<int32_t> t = {file_dra, file_shp, file_csv, file_gaz};
  return t;
}

} // namespace

std::vector<int64_t> gazScaleList() {
  // The cycle's factors and the step count of the walk from 1 to 1e10; each
  // value is formed as factor x 10^decade so that no rounding builds up.
  static const double cycle[14] = {1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 7.5, 8, 9};
  std::vector<int64_t> out;
  double decade = 1;
  for (int32_t i = 0; i < 141; ++i) {
    if (i > 0 && i % 14 == 0) decade *= 10;
    const double v = cycle[i % 14] * decade;
    if (v == std::floor(v)) out.push_back(int64_t(v));
  }
  return out;
}

// ===========================================================================
// TgazPage

TgazPage::TgazPage(Tcontrol* owner) : TZQcontrol(owner) {
  listBox = new TlistBox(this);
  listBox->onClick = [this](Tcontrol&) { doClick(listBox); };
  nameedit = new TeditPlus(this);
  nameedit->withCharPick = false;
  nameedit->onChange = [this](void*) { doClick(nameedit); };
  itemedit = new TeditPlus(this);
  itemedit->withCharPick = false;
  itemedit->onChange = [this](void*) { doClick(itemedit); };
  auto button = [this](const std::string& caption) {
    auto* b = new Tbutton(this);
    b->setCaption(osText().wd("utility", caption));
    b->onClick = [this](void* sender) { doClick(sender); };
    return b;
  };
  addbut = button("Add entry");
  delbut = button("Delete entry");
  sortBut = button("Sort");
  xedit = new Tedit(this);
  xedit->onChange = [this](void*) { doClick(xedit); };
  yedit = new Tedit(this);
  yedit->onChange = [this](void*) { doClick(yedit); };
  scaleBox = new TcomboBox(this);
  scaleBox->setEditable(true);
  scaleBox->onClick = [this](void*) { doClick(scaleBox); };
  scaleBox->onFinishEdit = [this](void*) { doClick(scaleBox); };
  onClick = [this](Tcontrol&) { doClick(this); };
  onMouseMove = [this](Tcontrol&, TShiftState, int32_t mx, int32_t my) { doMouseMove(mx, my); };
  onResize = [this](Tcontrol&) { doResize(); };
  load(nullptr, false);
  SetVisible(false);
}

TgazPage::~TgazPage() = default;

void TgazPage::markChanged() {
  if (sysGaz) sysGaz->setchanged(true);
}

void TgazPage::setname(const std::string& text) {
  fname = text;
  current = sysGaz && !text.empty() ? sysGaz->indexOf(text) : -1;
  if (current < 0) {
    load(nullptr, false);
  } else {
    fquiet = true;
    nameedit->setText(sysGaz->getname(current));
    nameedit->setStatus(edit_normal);
    fquiet = false;
    st = &sysGaz->getgaz(current);
  }
  SetVisible(current >= 0);
}

void TgazPage::load(TStrings* list, bool keepSelection) {
  st = list;
  name.clear();
  x = y = 0;
  scale = kGazPageScale;
  fquiet = true;
  itemedit->setText("");
  xedit->setText("0");
  yedit->setText("0");
  scaleBox->setselid(kGazPageScale);
  fquiet = false;
  itemedit->setEnabled(false);
  xedit->setEnabled(false);
  yedit->setEnabled(false);
  scaleBox->setEnabled(false);
  index = -1;
  delbut->setEnabled(false);
  const int32_t sel = listBox->ItemIndex();
  const std::string remembered = sel >= 0 ? listBox->Strings(sel) : std::string();
  listBox->Clear();
  if (st)
    for (const std::string& l : *st) listBox->Add(l);
  if (keepSelection && sel >= 0)
    for (int32_t i = 0; i < listBox->Count(); ++i)
      if (osText().StrEqual(listBox->Strings(i), remembered)) {
        listBox->SetItemIndex(i);
        break;
      }
  sortBut->setEnabled(listBox->Count() > 1);
  Invalidate();
}

void TgazPage::refresh() {
  fquiet = true;
  itemedit->setText(name);
  xedit->setText(gpWhole(x));
  yedit->setText(gpWhole(y));
  scaleBox->setselid(scale);
  if (scaleBox->getselId() != scale) scaleBox->settext(std::to_string(scale));
  fquiet = false;
  const bool on = index >= 0;
  itemedit->setEnabled(on);
  xedit->setEnabled(on);
  yedit->setEnabled(on);
  scaleBox->setEnabled(on);
  delbut->setEnabled(on);
  sortBut->setEnabled(listBox->Count() > 1);
  Invalidate();
}

void TgazPage::writeBack() {
  if (!st || index < 0 || index >= int32_t(st->size())) return;
  const std::string line = name + "=" + gpWhole(x) + "," + gpWhole(y) + "," + std::to_string(scale);
  (*st)[size_t(index)] = line;
  listBox->SetString(index, line);
}

void TgazPage::doClick(void* sender) {
  if (fname.empty() || fquiet) return;
  if (sender == this) {
    if (onClose && hit == 1) {
      setname("");
      onClose(this);
    }
    return;
  }
  if (sender == listBox) {
    const int32_t row = listBox->ItemIndex();
    if (!st || row < 0 || row >= int32_t(st->size())) return;
    index = row;
    const std::string& l = (*st)[size_t(row)];
    const size_t eq = l.find('=');
    name = eq == std::string::npos ? l : l.substr(0, eq);
    std::string rest = eq == std::string::npos ? "" : l.substr(eq + 1);
    x = gpNumber(osText().GetnextEx(rest, ','));
    y = gpNumber(osText().GetnextEx(rest, ','));
    const int64_t s = std::llround(gpNumber(osText().GetnextEx(rest, ',')));
    scale = s > 0 && s <= INT32_MAX ? int32_t(s) : kGazPageScale;
    refresh();
  } else if (sender == addbut) {
    if (!st) return;
    name = osText().wd("general", "new");
    x = y = 0;
    scale = kGazPageScale;
    st->push_back(name + "=0,0,10000");
    index = listBox->Add(st->back());
    listBox->SetItemIndex(index);
    markChanged();
    refresh();
  } else if (sender == delbut) {
    if (!st || index < 0 || index >= int32_t(st->size())) return;
    st->erase(st->begin() + index);
    listBox->Delete(index);
    name.clear();
    x = y = 0;
    scale = kGazPageScale;
    index = -1;
    markChanged();
    refresh();
  } else if (sender == nameedit) {
    if (!sysGaz || current < 0 || current >= sysGaz->getCount()) return;
    const std::string typed = nameedit->text();
    const int32_t other = sysGaz->indexOf(typed);
    if (other < 0) {
      sysGaz->rename(current, typed);
      fname = typed;
      nameedit->setStatus(edit_normal);
      markChanged();
    } else {
      nameedit->setStatus(other == current ? edit_normal : edit_illegal);
    }
  } else if (sender == itemedit) {
    name = itemedit->text();
    markChanged();
    writeBack();
  } else if (sender == xedit || sender == yedit) {
    const double v = gpNumber(static_cast<Tedit*>(sender)->text());
    (sender == xedit ? x : y) = v;
    markChanged();
    writeBack();
  } else if (sender == scaleBox) {
    std::string t = scaleBox->gettext();
    const size_t colon = t.find(':');
    if (colon != std::string::npos) t = t.substr(colon + 1);
    const double v = gpNumber(t);
    if (v >= 1 && v <= INT32_MAX && v == std::floor(v)) {
      scale = int32_t(v);
      markChanged();
      writeBack();
    }
  } else if (sender == sortBut) {
    if (!st) return;
    std::stable_sort(st->begin(), st->end(), [](const std::string& a, const std::string& b) {
      return osText().CompareText(a, b) < 0;
    });
    load(st, false);
  }
}

void TgazPage::doResize() {
  if (scaleBox->Items().empty()) {
    for (int64_t v : gazScaleList())
      if (v <= INT32_MAX) scaleBox->add("1:" + std::to_string(v), int32_t(v));
    fquiet = true;
    scaleBox->setselid(scale);
    fquiet = false;
  }
  const int32_t lab = osScreen().gp(100), h = osScreen().gp(20);
  nameedit->SetBounds(lab, osScreen().gp(4), osScreen().gp(250), h);
  itemedit->SetBounds(lab, osScreen().gp(28), osScreen().gp(250), h);
  xedit->SetBounds(lab, osScreen().gp(52), osScreen().gp(120), h);
  yedit->SetBounds(lab, osScreen().gp(76), osScreen().gp(120), h);
  scaleBox->SetBounds(lab, osScreen().gp(100), osScreen().gp(120), h);
  const int32_t listTop = osScreen().gp(124);
  listBox->SetBounds(0, listTop, osScreen().gp(350), std::max(0, ClientHeight() - listTop));
  const int32_t bx = osScreen().gp(350) + osScreen().gp(4);
  const int32_t bw = std::max(delbut->Width(), osScreen().gp(80));
  addbut->SetBounds(bx, listTop, bw, h);
  delbut->SetBounds(bx, osScreen().gp(148), bw, h);
  sortBut->SetBounds(bx, osScreen().gp(172), bw, h);
}

void TgazPage::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  osCanvas().NullFill(canvas, TRect{0, 0, ClientWidth(), ClientHeight()});
  if (fname.empty()) {
    closeBox = TRect{};
    return;
  }
  const TRect sb = sortBut->BoundsRect();
  canvas.Pen.Color = clBlack;
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = bsSolid;
  canvas.Rectangle(-1, -1, sb.right + 4, sb.bottom + 4);
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = clBlack;
  const struct {
    Tcontrol* c;
    const char* label;
  } labels[] = {{nameedit, "gazetteer name"},
                {itemedit, "item name"},
                {xedit, "X ordinate"},
                {yedit, "Y ordinate"},
                {scaleBox, "scale"}};
  for (const auto& l : labels)
    canvas.TextOut(osScreen().gp(4), l.c->Top() + osScreen().gp(3),
                   osText().wd("utility", l.label));
  if (onClose) {
    closeBox = osCanvas().drawCloseCross(canvas, TRect{sb.right - 12, 0, sb.right + 4, 16});
  } else {
    closeBox = TRect{};
  }
}

void TgazPage::doMouseMove(int32_t mx, int32_t my) {
  if (!onClose || fname.empty()) return;
  hit = mx >= closeBox.left && mx < closeBox.right && my >= closeBox.top && my < closeBox.bottom
            ? 1
            : 0;
  sethand(hit == 1);
}

// ===========================================================================
// Tgazpanel

Tgazpanel::Tgazpanel(Tcontrol* owner) : TZQcontrol(owner) {
  sidemenu = new Tsidemenu(this);
  const char* rows[] = {
      "create new system gazetteer",    "edit gazetteer",   "delete this gazetteer",
      "import a gazetteer from a file", "export gazetteer", "import set of gazetteers",
      "export all system gazetteers"};
  for (int32_t i = 0; i < 7; ++i) sidemenu->add(osText().wd("utility", rows[i]), i + 1);
  if (Tsidemenuitem* r = sidemenu->find(gaz_edit))
    r->onPopulate = [this](Tcontrol*) { doPopulate(); };
  sidemenu->enable(gaz_delete, false);
  sidemenu->enable(gaz_export, false);
  sidemenu->onClick = [this](Tcontrol*) {
    const int64_t id = sidemenu->id();
    command(id, sidemenu->screenx(), sidemenu->screeny());
  };
  SetHeight(sidemenu->naturalHeight());
  onResize = [this](Tcontrol&) { doResize(); };
}

Tgazpanel::~Tgazpanel() = default;

void Tgazpanel::message(const std::string& text) {
  if (onMessage)
    onMessage(text);
  else
    yo(text);
}

void Tgazpanel::doResize() {
  sidemenu->SetBounds(0, 0, ClientWidth(), sidemenu->naturalHeight());
  if (gazPage) gazPage->SetVisible(!gazPage->fname.empty());
}

void Tgazpanel::doPopulate() {
  Tsidemenuitem* row = sidemenu->find(gaz_edit);
  if (!row) return;
  row->menu->clear();
  TmenuItem3* p =
      row->menu->add(osText().wd("navigate", "current projects gazetteer"), gaz_projectRow);
  const int32_t n = sysGaz ? sysGaz->getCount() : 0;
  p->endOfGroup = n > 0;
  for (int32_t i = 0; i < n; ++i) {
    TmenuItem3* mi = row->menu->add(sysGaz->getname(i), gaz_firstRow + i);
    mi->hint = sysGaz->getname(i);
  }
  const bool shown = gazPage && !gazPage->fname.empty();
  sidemenu->enable(gaz_exportAll, n > 0);
  sidemenu->enable(gaz_export, shown);
  sidemenu->enable(gaz_delete, shown && gazPage->current >= 0);
  if (gazPage) gazPage->SetVisible(shown);
}

void Tgazpanel::open(int32_t n) {
  if (!gazPage) return;
  if (n < 0) {
    gazPage->setname(osText().wd("navigate", "project gazetteer"));
    gazPage->load(projectGaz, false);
    gazPage->nameedit->setEnabled(false);
  } else {
    if (!sysGaz || n >= sysGaz->getCount()) return;
    gazPage->setname(sysGaz->getname(n));
    gazPage->load(&sysGaz->getgaz(n), false);
    gazPage->nameedit->setEnabled(true);
  }
  gazPage->SetVisible(true);
  if (sysGaz) sysGaz->setchanged(true);
  sidemenu->enable(gaz_delete, n >= 0);
  sidemenu->enable(gaz_export, true);
}

void Tgazpanel::command(int64_t id, int32_t sx, int32_t sy) {
  setproc("command");
  std::string file;
  if (id == gaz_create) {
    if (sysGaz) {
      TStrings names;
      for (int32_t i = 0; i < sysGaz->getCount(); ++i) names.push_back(sysGaz->getname(i));
      open(sysGaz->addGazetteer(osText().UniqueName(names, osText().wd("general", "new"))));
    }
  } else if (id == gaz_projectRow) {
    open(-1);
  } else if (id >= gaz_firstRow && sysGaz && id < gaz_firstRow + sysGaz->getCount()) {
    open(int32_t(id - gaz_firstRow));
  } else if (id == gaz_delete) {
    if (sysGaz && gazPage && gazPage->current >= 0 && gazPage->current < sysGaz->getCount()) {
      sysGaz->remove(gazPage->current);
      sysGaz->setchanged(true);
      gazPage->setname("");
      sidemenu->enable(gaz_delete, false);
      sidemenu->enable(gaz_export, false);
    }
  } else if (id == gaz_import) {
    if (sysGaz && onPick && onPick(sx, sy, "gazetteers", gpFileTypes(), false, file)) {
      int32_t column = 0;
      const int32_t t = osFileTypes().getFileType(file);
      bool go = true;
      if (t == file_dra || t == file_shp)
        go = onChooseColumn && onChooseColumn(file, sx, sy, column);
      if (go) {
        sysGaz->importGaz(file, column);
        open(sysGaz->getCount() - 1);
      }
    }
  } else if (id == gaz_export) {
    if (onPick && onPick(sx, sy, "gazetteers", gpFileTypes(), true, file)) {
      const int32_t cur = gazPage ? gazPage->current : -1;
      if (!sysGaz || cur < 0 || !sysGaz->exportGaz(cur, file))
        message(osText().wd("utility", "export failed"));
      else
        done();
    }
  } else if (id == gaz_importSet) {
    if (sysGaz && onPick && onPick(sx, sy, "gazetteers", {file_gaz}, false, file)) {
      const int32_t before = sysGaz->getCount();
      sysGaz->importGaz(file, 0);
      if (sysGaz->getCount() > before) open(before);
    }
  } else if (id == gaz_exportAll) {
    if (!sysGaz || sysGaz->getCount() == 0) {
      message(osText().wd("utility", "export failed: no gazetteers found"));
    } else if (onPick && onPick(sx, sy, "gazetteers", {file_gaz}, true, file)) {
      TStrings lines;
      sysGaz->savetoList(lines);
      std::string text;
      for (const std::string& l : lines) text += l + "\r\n";
      osFiles().WriteTextFile(file, text);
      if (osFiles().FileExists(file))
        done();
      else
        message(osText().wd("utility", "export failed"));
    }
  }
  sidemenu->clearSel();
  setproc("");
}

void Tgazpanel::doClose(void*) {
  if (gazPage) gazPage->name.clear();
  sidemenu->enable(gaz_delete, false);
  sidemenu->enable(gaz_export, false);
}

} // namespace korvane
