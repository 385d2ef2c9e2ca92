// The "Selected objects" data page (TselDataPage) and the "Criteria"
// section (TgobSelectPage2): evaluation, command rows, criteria files.
#include <algorithm>
#include <unordered_set>

#include "drawing/r_Data.h"
#include "drawing/r_DataFilter.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/r_layer.h"
#include "layers/r_layerFile.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/application.h"
#include "selection/ui/r_selCriteria.h"
#include "selection/ui/r_selPage.h"
#include "tables/ui/r_dataEntry.h"
#include "tables/ui/r_multiDataEntry.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

// ---------------------------------------------------------------------------
// TselDataPage

TselDataPage::TselDataPage(Tcontrol* owner) : TZQcontrol(owner), fg(std::make_unique<TgobArray>()) {
  fg->owned = false;
  dataEntry = new TmultiDataEntry(this);
  dataEntry->activeColour = osBlend().FadeColour(255, 0xFFFFFF, 50);
  dataEntry->onChanged = [this](void*) {
    TdataField* f = dataEntry->de ? dataEntry->de->changedField : nullptr;
    edited(f ? f->columnCode : -99);
  };
  dataEntry->onRecord = [this](void*) {
    if (onRefreshMap) onRefreshMap();
  };
  dataEntry->onSizeChanged = [this](void*) {
    if (onSizeChange) onSizeChange();
  };
  dataEntry->onAction = [this](void*) {
    if (onAction) onAction(dataEntry->action, dataEntry->recordNum());
  };
  dataEntry->SetVisible(false);
  startTimer = [this](uint32_t ms) {
    timer = std::make_unique<Ttimer>();
    timer->SetInterval(ms);
    timer->SetOnTimer([this](Ttimer&) { doTimer(); });
    timer->SetEnabled(true);
  };
  stopTimer = [this] { timer.reset(); };
}

TselDataPage::~TselDataPage() {
  timer.reset();
}

void TselDataPage::setlay(Tlayer* layer, bool live, TgobArray* liveG) {
  if (stopTimer) stopTimer();
  forgetObjects();
  flay = layer;
  isLive = live;
  originalg = nullptr;
  styleField = -99;
  if (live) {
    originalg = liveG;
  } else if (layer && layer->fileCount() > 0 && layer->getItem(0)) {
    originalg = layer->getItem(0)->getg();
  }
  if (originalg && originalg->getColumns().count() > 0)
    fg->inheritColumns(*originalg);
  else if (layer && layer->getcols())
    fg->getColumns().assign(*layer->getcols());
  dataEntry->isLive = live;
  dataEntry->setFname(live || !layer || !layer->getItem(0) ? "" : layer->getItem(0)->filename());
  if (layer && layer->styleChoice) {
    const int32_t opt = layer->styleChoice->option;
    if (opt == 2 || opt == 3) styleField = layer->styleChoice->fieldid;
    if (opt == 4) styleField = col_stylenum;
  }
  if (dataEntry->de) dataEntry->de->fieldid = styleField;
  Resize();
}

void TselDataPage::forgetObjects() {
  dataEntry->setG(nullptr);
  dataEntry->setRecords(0);
  dataEntry->SetVisible(false);
}

void TselDataPage::update() {
  const int32_t n = fg ? fg->count() : 0;
  if (n > 0) {
    dataEntry->setG(fg.get());
    Resize();
    dataEntry->SetVisible(true);
  } else {
    // The objects shown before lose the mark, those still in the layer's
    // drawing only: the others may have been freed with a delete.
    if (originalg && !shownBefore.empty()) {
      std::unordered_set<Tgob*> alive(originalg->a.begin(), originalg->a.end());
      for (Tgob* ob : shownBefore)
        if (ob && alive.count(ob)) ob->state = gob_normal;
    }
    forgetObjects();
    Invalidate();
  }
  shownBefore.assign(fg->a.begin(), fg->a.end());
  log("update " + subCaption(n));
  if (si) {
    si->setSubCaption(subCaption(n));
    si->Invalidate();
  }
  if (onRefreshMap) onRefreshMap();
}

std::string TselDataPage::subCaption(int32_t count) {
  if (count <= 0) return osText().wd("select", "no objects selected");
  if (count == 1) return osText().wd("select", "1 object selected");
  return std::to_string(count) + " " + osText().wd("select", "objects selected");
}

int32_t TselDataPage::getNheight() {
  return dataEntry->NaturalHeight();
}

void TselDataPage::edited(int32_t column) {
  if (column == styleField && styleField != -99) {
    if (stopTimer) stopTimer();
    if (startTimer) startTimer(2000);
  }
  if (column == col_caption) {
    if (isLive ? bool(onRedrawLive) : bool(onRedrawMap)) (isLive ? onRedrawLive : onRedrawMap)();
  }
}

void TselDataPage::doTimer() {
  if (stopTimer) stopTimer();
  if (isLive ? bool(onRedrawLive) : bool(onRedrawMap)) (isLive ? onRedrawLive : onRedrawMap)();
}

void TselDataPage::Resize() {
  const int32_t room =
      Parent() ? std::max(osScreen().gp(40), Parent()->Height() - (si ? si->capHt : 16)) : Height();
  dataEntry->SetBounds(0, 0, Width(),
                       std::min(dataEntry->NaturalHeight(), std::max(room, Height())));
}

void TselDataPage::Paint(Tcanvas& c) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = 0xFFF7F7;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, 0, Width(), Height()});
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(8);
  c.Font.Style = 0;
  c.Font.Color = 0;
  c.TextOut(osScreen().gp(4), osScreen().gp(4),
            osText().wd("data", "No records") + " " + std::to_string(dataEntry->records()));
}

// ---------------------------------------------------------------------------
// TgobSelectPage2

namespace {

constexpr int32_t gsp_clear = 1, gsp_layer = 2, gsp_add = 3, gsp_range = 4, gsp_save = 5,
                  gsp_load = 6, gsp_all = 8;

} // namespace

TgobSelectPage2::TgobSelectPage2(Tcontrol* owner)
    : TZQcontrol(owner), fmanual(std::make_unique<TgobArray>()),
      filter(std::make_unique<TgobFilter>()) {
  fmanual->owned = false;
  sm = new Tsidemenu(this);
  sm->add(osText().wd("select", "clear criteria"), gsp_clear);
  sm->add(osText().wd("select", "change query layer"), gsp_layer);
  // A value row: its pop-out takes a positive distance in metres.
  Tsidemenuitem* range = sm->add(osText().wd("select", "set line query range"), gsp_range);
  range->min = 0.01;
  range->max = 1e7;
  range->decplaces = 2;
  range->units = "m";
  sm->add(osText().wd("select", "add criterion"), gsp_add);
  sm->add(osText().wd("select", "select all"), gsp_all);
  sm->add(osText().wd("select", "save criteria to file"), gsp_save);
  Tsidemenuitem* load = sm->add(osText().wd("select", "load previously saved criteria"), gsp_load);
  load->fileGroup = "criteria";
  load->fileType = file_criteria;
  sm->onClick = [this](Tcontrol*) {
    TmenuItem3* e = sm->selectedMenuItem();
    command(int32_t(sm->topId()), e ? int32_t(e->id) : int32_t(sm->id()), sm->value(),
            sm->screenx(), sm->screeny());
  };
  invertBox = new TcheckBox(this);
  invertBox->setcaption(osText().wd("select", "invert selection"));
  invertBox->setColour(appState().dlgColour);
  invertBox->onClick = [this](void*) { refreshSelection(); };
  refreshBut = new Tbutton(this);
  refreshBut->setCaption(osText().wd("select", "refresh map"));
  refreshBut->onClick = [this](void*) { refreshSelection(); };
  refreshBut->SetVisible(false);
  onPickFile = [](bool save, int32_t sx, int32_t sy, std::string& file) {
    Tpick pick;
    const bool ok = save ? pick.Save(sx, sy, "criteria", file_criteria)
                         : pick.Open(sx, sy, "criteria", file_criteria);
    if (ok) file = pick.filename();
    return ok && !file.empty();
  };
  SetBounds(0, 0, osScreen().gp(280), osScreen().gp(200));
  enableRows();
}

TgobSelectPage2::~TgobSelectPage2() = default;

TgobArray* TgobSelectPage2::layerG() const {
  return dp ? dp->originalg : nullptr;
}

void TgobSelectPage2::clear() {
  for (TgobSelectItem* row : a) delete row;
  a.clear();
  filter->clear();
  filter->setG(nullptr);
  invertBox->setchecked(false);
  refreshBut->SetVisible(false);
  refreshBut->setEnabled(false);
  enableRows();
  layout();
}

void TgobSelectPage2::enableRows() {
  const bool any = !a.empty();
  sm->enable(gsp_clear, any);
  sm->enable(gsp_save, any);
  sm->enable(gsp_add, layerG() != nullptr);
  sm->enable(gsp_all, layerG() && layerG()->count() > 0);
  sm->enable(gsp_load, layerG() != nullptr);
  if (Tsidemenuitem* r = sm->find(gsp_range)) {
    if (r->valueD() != lineRange() || r->leftText.empty()) r->setValueD(lineRange());
    r->leftText = osNumbers().DoubleToStr(lineRange(), 2, osNumbers().decimalseparator) + "m";
  }
  if (Tsidemenuitem* r = sm->find(gsp_layer)) r->leftText = layername;
  sm->Invalidate();
}

void TgobSelectPage2::update() {
  Tsidemenuitem* row = sm->find(gsp_layer);
  if (row) {
    if (!row->menu) row->menu = std::make_unique<TmenuItem3>();
    row->menu->clear();
    row->menu->add(osText().wd("general", "live layer"), 99);
    for (const auto& q : queryLayers) row->menu->add(q.first, q.second + 100);
  }
  enableRows();
}

bool TgobSelectPage2::inverted() const {
  return invertBox->checked();
}

void TgobSelectPage2::setInverted(bool value) {
  invertBox->setchecked(value);
  refreshSelection();
}

bool TgobSelectPage2::refreshSelection() {
  lastError.clear();
  TgobArray* g = layerG();
  TgobArray result;
  result.owned = false;
  if (g) {
    int32_t conditions = 0;
    if (!evaluateCriteria(*g, fmanual->a, a, invertBox->checked(), *filter, result.a, conditions,
                          lastError)) {
      refreshBut->setEnabled(true);
      Invalidate();
      return false;
    }
    // Without criteria an uninverted selection is the manual set in picking
    // order (an inverted manual set is every other object, and an inverted
    // empty one is nothing).
    if (conditions == 0 && !invertBox->checked()) result.a = fmanual->a;
  } else {
    for (TgobSelectItem* row : a) {
      const std::string p = row->problem();
      if (!p.empty() && row->missingName.empty()) {
        lastError = p;
        refreshBut->setEnabled(true);
        Invalidate();
        return false;
      }
    }
    filter->clear();
    filter->setG(nullptr);
  }
  if (fg) {
    fg->a = result.a;
    if (fg->count() > 0) fg->updateBounds();
  }
  refreshBut->setEnabled(false);
  enableRows();
  Invalidate();
  if (onChange) onChange();
  if (onRefreshMap) onRefreshMap();
  if (onSelChange) onSelChange();
  return true;
}

bool TgobSelectPage2::picksLeftOut() const {
  if (!layerG() || fmanual->count() == 0 || invertBox->checked() || refreshBut->Enabled() || !fg ||
      fg->count() > 0)
    return false;
  for (TgobSelectItem* row : a)
    if (row->colIndex != manual_select && row->missingName.empty()) return true;
  return false;
}

std::vector<std::string> TgobSelectPage2::countLines() {
  std::vector<std::string> lines;
  TgobArray* g = layerG();
  if (!g) return lines;
  const int32_t total = g->count();
  int32_t usable = 0;
  for (TgobSelectItem* row : a)
    if (row->colIndex != manual_select && row->missingName.empty()) ++usable;
  const int32_t manual = fmanual->count();
  const int32_t m = usable == 0 && invertBox->checked() ? total - manual : manual;
  if (manual > 0)
    lines.push_back(std::to_string(m) + " " +
                    osText().wd("select", m == 1 ? "manually selected object from a total of"
                                                 : "manually selected objects from a total of") +
                    " " + std::to_string(total));
  if (picksLeftOut()) {
    // Objects picked on the map that the criteria then leave out: said so,
    // or a click seems to select nothing.
    lines.push_back(osText().wd("select", manual == 1
                                              ? "the object picked does not meet the criteria"
                                              : "none of the objects picked meets the criteria"));
  } else if (!a.empty()) {
    const int32_t n = fg ? fg->count() : 0;
    std::string s =
        std::to_string(n) + " " +
        osText().wd("select", n == 1 ? "object selected from" : "objects selected from");
    if (manual == 0 || invertBox->checked())
      s += " " + osText().wd("select", "a total of") + " " + std::to_string(total);
    else
      s += " " + osText().wd("select", "the sub-set of") + " " + std::to_string(m);
    lines.push_back(s);
  }
  std::string why = lastError;
  for (TgobSelectItem* row : a)
    if (why.empty()) why = row->problem();
  if (!why.empty()) lines.push_back(why);
  return lines;
}

int32_t TgobSelectPage2::getNheight() {
  int32_t h = sm->naturalHeight();
  if (fmanual->count() > 0 || !a.empty())
    h += osScreen().gp(52);
  else
    h += osScreen().gp(28);
  for (TgobSelectItem* row : a) h += row->Height() - 1;
  return h + osScreen().gp(8);
}

void TgobSelectPage2::layout() {
  const int32_t top = sm->naturalHeight();
  sm->SetBounds(0, 0, Width(), top);
  const int32_t boxTop = top + osScreen().gp(4);
  invertBox->SetBounds(osScreen().gp(4), boxTop,
                       std::max(osScreen().gp(40), Width() - osScreen().gp(90)), osScreen().gp(16));
  refreshBut->SetBounds(Width() - osScreen().gp(80) - osScreen().gp(4), boxTop - osScreen().gp(2),
                        osScreen().gp(80), osScreen().gp(18));
  int32_t y = boxTop + osScreen().gp(48);
  for (TgobSelectItem* row : a) {
    row->SetBounds(1, y, Width() - 2, row->Height());
    y += row->Height() - 1;
  }
  Invalidate();
}

void TgobSelectPage2::Paint(Tcanvas& c) {
  const int32_t top = sm->naturalHeight();
  const int32_t boxTop = top + osScreen().gp(4);
  c.Brush.Style = bsSolid;
  c.Brush.Color = appState().dlgColour;
  c.Pen.Style = psClear;
  c.FillRect(TRect{0, top, Width(), boxTop + osScreen().gp(48)});
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(8);
  c.Font.Style = 0;
  c.Font.Color = 0xFF0000;
  int32_t y = boxTop + osScreen().gp(20);
  for (const std::string& line : countLines()) {
    c.TextOut(osScreen().gp(8), y, line);
    y += osScreen().gp(16);
  }
}

void TgobSelectPage2::bindRow(TgobSelectItem* row) {
  row->onDelete = [this](TgobSelectItem* r) {
    // The row's own button reports: it is freed once its click is over.
    Application().CallLater(0, [this, r] { dodelete(r); });
  };
  row->onChangeAtt = [this](TgobSelectItem*) {
    layout();
    refreshBut->SetVisible(true);
    refreshBut->setEnabled(true);
    enableRows();
  };
  row->onChange = [this](TgobSelectItem* r) {
    refreshBut->setEnabled(true);
    r->Invalidate();
    Invalidate();
  };
  // Return or Tab in a value box runs what waits, as "refresh map" does.
  row->onApply = [this](TgobSelectItem*) {
    if (refreshBut->Enabled()) refreshSelection();
  };
  row->onSizechange = [this](TgobSelectItem*) {
    layout();
    if (onSizeChange) onSizeChange();
  };
}

TgobSelectItem* TgobSelectPage2::addCriterion() {
  if (!layerG()) return nullptr;
  auto* row = new TgobSelectItem(this);
  row->SetBounds(1, 0, Width() - 2, row->Height());
  a.push_back(row);
  row->setG(layerG());
  bindRow(row);
  layout();
  refreshBut->SetVisible(true);
  refreshBut->setEnabled(true);
  enableRows();
  if (onSizeChange) onSizeChange();
  return row;
}

void TgobSelectPage2::dodelete(TgobSelectItem* row) {
  auto it = std::find(a.begin(), a.end(), row);
  if (it == a.end()) return;
  a.erase(it);
  delete row;
  layout();
  refreshSelection();
  if (onSizeChange) onSizeChange();
}

double TgobSelectPage2::lineRange() const {
  return ini ? ini->readFloatUK("options", "select buffer range", 25) : 25;
}

bool TgobSelectPage2::setLineRange(double metres) {
  if (!(metres > 0) || metres > 1e7) return false;
  if (ini) {
    ini->writeFloatUK("options", "select buffer range", metres);
    if (ini->changed) ini->save();
  }
  enableRows();
  return true;
}

void TgobSelectPage2::selectAll() {
  TgobArray* g = layerG();
  if (!g || g->count() == 0) return;
  fmanual->a.clear();
  for (Tgob* ob : g->a)
    if (ob) fmanual->a.push_back(ob);
  refreshSelection();
}

bool TgobSelectPage2::saveFile(const std::string& filename) {
  std::string error;
  if (saveCriteriaFile(filename, a, invertBox->checked(), error)) {
    if (pickRecent.add) pickRecent.add("criteria", filename);
    update();
    return true;
  }
  lastError = error;
  if (onMessage) onMessage(error);
  return false;
}

bool TgobSelectPage2::loadFile(const std::string& filename) {
  if (!layerG()) return false;
  TZQini ini(filename, true);
  TcriteriaFile file;
  std::string error;
  if (!readCriteriaFile(ini, file, error)) {
    // The criteria the user had stay as they were.
    lastError = filename + ": " + error;
    if (onMessage) onMessage(lastError);
    Invalidate();
    return false;
  }
  clear();
  for (const std::string& section : file.sections) {
    auto* row = new TgobSelectItem(this);
    row->SetBounds(1, 0, Width() - 2, row->Height());
    a.push_back(row);
    row->setG(layerG());
    row->loadfromini(ini, section, file.dotDecimals);
    bindRow(row);
  }
  invertBox->setchecked(file.invert);
  if (pickRecent.add) pickRecent.add("criteria", filename);
  refreshBut->SetVisible(!a.empty());
  enableRows();
  layout();
  refreshSelection();
  if (onSizeChange) onSizeChange();
  return true;
}

void TgobSelectPage2::command(int32_t id, int32_t entry, const std::string& value, int32_t sx,
                              int32_t sy) {
  sm->clearSel();
  switch (id) {
  case gsp_clear:
    clear();
    refreshSelection();
    if (onSizeChange) onSizeChange();
    return;
  case gsp_layer: {
    if (entry == id || entry <= 0) return;
    std::string name = osText().wd("general", "live layer");
    for (const auto& q : queryLayers)
      if (q.second + 100 == entry) name = q.first;
    clear();
    refreshSelection();
    layername = name;
    if (onChangeLayer) onChangeLayer(name);
    return;
  }
  case gsp_range:
    // The row's pop-out closed with a distance (a plain click keeps it).
    if (Tsidemenuitem* row = sm->find(gsp_range)) setLineRange(row->valueD());
    return;
  case gsp_add:
    addCriterion();
    return;
  case gsp_all:
    selectAll();
    if (ap && selpage) selpage->selectActionPage();
    return;
  case gsp_save: {
    std::string file;
    if (onPickFile && onPickFile(true, sx, sy, file)) saveFile(file);
    return;
  }
  case gsp_load: {
    std::string file = entry == 1 ? value : std::string();
    if (file.empty() && !(onPickFile && onPickFile(false, sx, sy, file))) return;
    loadFile(file);
    return;
  }
  default:
    return;
  }
}

} // namespace korvane
