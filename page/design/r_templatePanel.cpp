// The page design panel.
// Operations: TlegendBoxPage; TtemplatePanel construction, setTp, zoomto,
// updatemenu, doEnter, doLeave, doClick, doConvert, doCoord, doChangeSize,
// doForceTab, changedWork, doResize, Paint. The menu's commands are in
// r_pageMenu.cpp, the property area in r_pageTabs.cpp.
#include "page/design/r_templatePanel.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cmath>
#include <cstdio>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_delayed.h"
#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "page/design/r_arrowPage.h"
#include "page/design/r_collarPage.h"
#include "page/design/r_gridPage.h"
#include "page/design/r_pageEdits.h"
#include "page/design/r_panelPage.h"
#include "page/design/r_papers.h"
#include "page/design/r_textPages.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "platform/gdi/canvas.h"
#include "project/r_project.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "ui/frame/r_sidePanel.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {} // namespace

// ---------------------------------------------------------------------------
// TlegendBoxPage

TlegendBoxPage::TlegendBoxPage(Tcontrol* owner) : TZQcontrol(owner) {
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(50));
  button = new TZQbutton(this);
  button->setCaption(osText().wd("page", "Go to legend file editor"));
  button->SetBounds(osScreen().gp(8), osScreen().gp(22), osScreen().gp(200), osScreen().gp(22));
  button->onClick = [this](void*) { doGoTo(); };
}

TlegendBoxPage::~TlegendBoxPage() = default;

void TlegendBoxPage::setBox(Tpageitem* value) {
  box = value;
  // The editor is reached only where the program binds it.
  button->setEnabled(box != nullptr && bool(onGoToLegend));
  Invalidate();
}

void TlegendBoxPage::doGoTo() {
  if (!box || !onGoToLegend) return;
  key = box->filename;
  log("page edit legend " + key);
  onGoToLegend(this);
}

void TlegendBoxPage::reenter() {
  if (!box || key.empty() || key == box->filename) return;
  box->filename = key;
  log("page legend file " + key);
  if (onChange) onChange(this);
}

void TlegendBoxPage::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Handle.reset();
  canvas.FillRect(ClientRect());
  canvas.Font.Name = osScreen().fontname();
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.Brush.Style = bsClear;
  const std::string name = box && !box->filename.empty() ? osFiles().ExtractFileName(box->filename)
                                                         : osText().wd("page", "no legend file");
  canvas.TextOut(osScreen().gp(8), osScreen().gp(4),
                 osText().wd("page", "Legend file") + ": " + name);
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

// ---------------------------------------------------------------------------
// TtemplatePanel

namespace {

struct TtabDef {
  const char* caption;
  int32_t id;
};

constexpr TtabDef kPanelTabs[] = {
    {"North point", ptab_north}, {"Scale bar", ptab_scale}, {"Image", ptab_image},
    {"Document", ptab_doc},      {"Map", ptab_map},         {"Collar", ptab_collar},
    {"Grid", ptab_grid},         {"Edge text", ptab_edge},  {"Text", ptab_text},
    {"Text", ptab_rtf},          {"Legend", ptab_legend},   {"Arrow", ptab_arrow},
    {"Panel", ptab_panel}};

struct TsnapDef {
  const char* caption;
  int32_t id;
};

constexpr TsnapDef kSnaps[] = {{"0.25 mm", 25}, {"0.5 mm", 50},  {"1 mm", 100}, {"1.25 mm", 125},
                               {"2 mm", 200},   {"2.5 mm", 250}, {"5 mm", 500}, {"10 mm", 1000}};

} // namespace

TtemplatePanel::TtemplatePanel(Tcontrol* owner, bool template_) : TZQcontrol(owner) {
  asTemplate = template_;
  aspage = !template_;
  fsizeTyped = std::make_unique<TtypedValue>();
  fdelays = std::make_unique<TdelayedOwner>();
  SetBounds(0, 0, osScreen().gp(300), osScreen().gp(580));
  sidemenu = new Tsidemenu(this);
  auto row = [this](const char* caption, int32_t id, const char* help) {
    Tsidemenuitem* r = sidemenu->add(osText().wd("page", caption), id);
    r->helpString = help;
    return r;
  };
  auto newSub = [](Tsidemenuitem* r) {
    r->menu->add(osText().wd("page", "Page with default map collar"), 20);
    r->menu->add(osText().wd("page", "Page with default map box"), 21);
    r->menu->add(osText().wd("page", "Blank page"), 22);
  };
  if (asTemplate) {
    newSub(row("New template", pm_new, ""));
    openSmi = row("Open template file", pm_open, "page-design|open");
    row("Save template", pm_save, "page-design|savetemplate");
    row("Save template as", pm_saveAs, "");
    row("Edit system default template", pm_editDefault, "");
    row("Save template as system default", pm_saveDefault, "");
  } else {
    newSub(row("New page design", pm_new, ""));
    openSmi = row("Import template file", pm_open, "page-design|import");
    row("Save project", pm_save, "page-design|save");
    row("Save as template", pm_saveAs, "");
  }
  zoomsmi = row("Zoom", pm_zoom, "page-design|zoom");
  Tsidemenuitem* add = row("Add new box", pm_add, "");
  add->startOfGroup = true;
  {
    struct TaddDef {
      const char* caption;
      int32_t type;
      const char* help;
    };
    constexpr TaddDef kAdd[] = {{"north point", t_north, "page-design|north"},
                                {"scale bar", t_scale, "page-design|scale"},
                                {"image", t_image, "page-design|image"},
                                {"text", t_rtf, "page-design|richtext"},
                                {"document", t_doc, "page-design|doc"},
                                {"legend", t_legend, "page-design|legend"},
                                {"map", t_map, "page-design|map"},
                                {"plain panel", t_blank, "page-design|plain"},
                                {"template", t_template, "page-design|template"}};
    for (const TaddDef& d : kAdd) {
      TmenuItem3* mi = add->menu->add(osText().wd("page", d.caption), d.type);
      mi->hint = d.help;
      if (d.type == t_blank) mi->endOfGroup = true;
    }
  }
  for (int32_t id : {pm_select, pm_retype, pm_order}) {
    const char* caption = id == pm_select   ? "Select box"
                          : id == pm_retype ? "Change the type of the current box"
                                            : "Change the order of the current box";
    Tsidemenuitem* r = row(caption, id, "");
    r->onPopulate = [this](Tcontrol* s) { doPopulate(static_cast<Tsidemenuitem*>(s)); };
    if (id == pm_select) r->onMenuOver = [this](Tcontrol*, TmenuItem3* item) { doBoxmenu(item); };
  }
  row("Delete the current box", pm_delete, "page-design|delete");
  sidemenu->onClick = [this](Tcontrol*) { doClick(sidemenu); };
  updatemenu();
  refreshFileList();

  paperBox = new TcomboBox(this);
  paperBox->onClick = [this](void*) { doClick(paperBox); };
  widedit = new Tedit(this);
  heiedit = new Tedit(this);
  for (Tedit* e : {widedit, heiedit}) {
    e->numeric = edit_realPositive;
    e->setEnabled(false);
    e->onChange = [this](void* s) {
      auto* ed = static_cast<Tedit*>(s);
      fsizeTyped->typed(ed, 1000, [this, ed] { doSizeTyped(ed); });
    };
  }
  snapBox = new TcomboBox(this);
  snapBox->onClick = [this](void*) { doClick(snapBox); };

  tabs = new Ttabs(this);
  tabs->SetVisible(false);
  Ttab** slots[] = {&northT, &scaleT, &imageT, &docT, &mapT,   &collarT, &gridT,
                    &edgeT,  &textT,  &rtfT,   &legT, &arrowT, &panelT};
  for (size_t i = 0; i < std::size(kPanelTabs); ++i) {
    Ttab* t = tabs->add(osText().wd("print", kPanelTabs[i].caption), kPanelTabs[i].id);
    t->onNeedPage = [this](void* s) { needPage(static_cast<Ttab*>(s)); };
    *slots[i] = t;
  }
  panelPage = new TpanelPage(this);
  panelPage->onChange = [this](void* s) { doClick(s); };
  panelT->setPage(panelPage);
  tabs->onTab = [this](void* t) { selectTab(static_cast<Ttab*>(t)); };
  pagePapers();
  onFailure = [](const std::string& what, const std::string& why) { pageReportFailure(what, why); };
  onResize = [this](Tcontrol&) { doResize(); };
}

// The canvas and the page model may go before or after the panel: their
// events to it check that it is still alive (falive) instead.
TtemplatePanel::~TtemplatePanel() {
  *falive = false;
  fdelays.reset();
  fsizeTyped.reset();
}

void TtemplatePanel::setTp(TtemplatePage* page) {
  tp = page;
  tv = page ? page->tv : nullptr;
  if (!tv) return;
  std::weak_ptr<bool> live = falive;
  auto alive = [live] {
    auto a = live.lock();
    return a && *a;
  };
  tv->onCoord = [this, alive](void*) {
    if (alive()) doCoord();
  };
  tv->onChanged = [this, alive](void*) {
    if (alive()) doChangeSize();
  };
  tv->onForceArrow = [this, alive](Tpageitem* box) {
    if (alive()) doForceTab(box);
  };
  tv->onTypeText = [this, alive](Tpageitem* box, const std::string& text) {
    if (alive()) typeIntoBox(box, text);
  };
  tv->arrowT = arrowT;
  if (tv->f)
    tv->f->onSelChange = [this, alive](Tfurniture* f) {
      if (alive()) doClick(f);
    };
  sidemenu->enable(pm_saveAs, tv->f && tv->f->root && tv->f->root->getCount() > 0);
}

void TtemplatePanel::zoomto(Tpageitem* box) {
  if (!tv || !tv->f || !tv->f->root) return;
  Tview& v = *tv->view;
  Tpageitem* b = box ? box : tv->f->root.get();
  const bool page = b == tv->f->root.get();
  const int32_t w = std::max(1, v.width()), h = std::max(1, v.height());
  const double bw = page ? b->fwidth : b->fwidth + 40, bh = page ? b->fheight : b->fheight + 40;
  const double scale = std::max(bw / 1000 / w, bh / 1000 / h) * v.ppmm() * (page ? 1050 : 1000);
  if (!std::isfinite(scale) || scale <= 0) return;
  v.setscale(scale);
  tv->f->magnify = 1 / v.scale();
  v.centrex = (b->getx() + b->fwidth / 2) / 1000;
  v.centrey = (b->gety() - b->fheight / 2) / 1000;
  if (tp) tp->updatescroll();
  log(std::string("zoom to ") + (tv->supressredraw ? "yes" : "no"));
  if (!tv->supressredraw) tv->redraw(true);
  tv->Invalidate();
  showZoom();
}

void TtemplatePanel::showZoom() {
  if (!tv) return;
  zoomPercent = int32_t(std::nearbyint(100 / tv->view->scale()));
  log("page zoom " + std::to_string(zoomPercent) + "%");
  if (zoomsmi)
    zoomsmi->setCaption(osText().wd("general", "Zoom") + ": " + std::to_string(zoomPercent) + "%");
  Invalidate();
}
void TtemplatePanel::updatemenu() {
  Tfurniture* f = tv ? tv->f : nullptr;
  Tpageitem* s = f ? f->selected() : nullptr;
  const bool isBox = s && f && s != f->root.get();
  menuCaption = isBox ? pageTypeName(s->ftype) : osText().wd("page", "page");
  if (isBox && menuCaption.empty()) menuCaption = osText().wd("page", "panel");
  if (Tsidemenuitem* r = sidemenu->find(pm_save)) {
    if (asTemplate)
      r->setEnabled(!fname.empty());
    else
      r->setCaption(osText().wd("page", !fproject || !fproject->fname.empty() ? "Save project"
                                                                              : "Save project as"));
  }
  for (int32_t id : {pm_delete, pm_retype, pm_order}) sidemenu->enable(id, isBox);
  sidemenu->enable(pm_saveAs, f && f->root && f->root->getCount() > 0);
  if (zoomsmi) {
    // An open quick menu shows rows of the old list: it closes first.
    if (zoomsmi->qm) closeQuickMenu(zoomsmi->qm);
    zoomsmi->menu->clear();
    zoomsmi->menu->add(osText().wd("general", "Zoom to extent"), 1);
    if (isBox) zoomsmi->menu->add(osText().wd("general", "Zoom to selected item"), 2);
    for (int32_t pc : {25, 50, 75, 100, 150, 200, 300, 400})
      zoomsmi->menu->add(std::to_string(pc) + "%", pc);
  }
  sidemenu->Invalidate();
  Invalidate();
}

void TtemplatePanel::doEnter() {
  flushPages();
  if (panelPage) panelPage->doEnter(tv);
}

void TtemplatePanel::doLeave() {
  status.clear();
  if (si) si->setStatus(status);
  if (panelPage && tv && tv->f) {
    Tpageitem* s = tv->f->selected();
    panelPage->forgetFreed(tv->f);
    panelPage->doLeave(s && s != tv->f->root.get() ? s : nullptr);
  }
}

void TtemplatePanel::changedWork() {
  if (aspage) setChanged();
}

void TtemplatePanel::doClick(void* sender) {
  setproc("doclick");
  if (!sender) {
    log("sender = nil");
    setproc("");
    return;
  }
  Tfurniture* f = tv ? tv->f : nullptr;
  if (sender == sidemenu) {
    const int64_t rowId = sidemenu->topId(), id = sidemenu->id();
    const std::string value = sidemenu->value();
    sidemenu->clearSel();
    command(rowId, id, value);
  } else if (sender == paperBox) {
    doPaper();
  } else if (sender == snapBox) {
    doSnap();
  } else if (f && sender == f) {
    // A box a page read placed where the shown one was freed has the same
    // address but no change event yet: it is shown anew.
    Tpageitem* sel = f->selected();
    if (sel != fp || (sel && !sel->onChangeBox)) setP(sel);
  } else if (sender == this) {
    if (f && f->root) {
      zoomto(f->root.get());
      // The box shown stays with the tab the user chose.
      Tpageitem* s = f->selected() ? f->selected() : f->root.get();
      if (s != fp) setP(s);
    }
  } else if (tv) {
    // A property page changed its box.
    log("classname: " + std::string(static_cast<Tcontrol*>(sender)->ClassName()));
    tv->redraw(true);
    tv->Invalidate();
    changedWork();
    updatemenu();
  }
  setproc("");
}

void TtemplatePanel::doChangeSize() {
  if (panelPage && fp && tv && tv->f && fp != tv->f->root.get()) panelPage->setP(fp);
  // A box moved or resized on the canvas is an edit of the page.
  changedWork();
  updatemenu();
}

void TtemplatePanel::doForceTab(Tpageitem* box) {
  if (!box || !tv || !tv->f) return;
  if (box != fp) {
    tv->f->setsel(box);
    setP(box);
  }
  if (arrowT && arrowT->enabled) tabs->setSel(arrowT);
}

void TtemplatePanel::doConvert(void* sender) {
  auto* box = static_cast<Tpageitem*>(sender);
  if (box && tv && pageHoldsBox(tv->f, box)) setP(box);
  updatemenu();
}

void TtemplatePanel::doCoord() {
  if (!tv || !tv->f || !tv->f->root) return;
  const double x = tv->view->worldx * 1000, y = tv->view->worldy * 1000;
  const double W = tv->f->root->fwidth, H = tv->f->root->fheight;
  std::string text;
  if (x >= 0 && y >= 0 && x <= W && y <= H)
    text = pageFixed(x, 1) + "mm" + ", " + pageFixed(y, 1) + "mm";
  if (text == status) return;
  status = text;
  if (si) si->setStatus(status);
}

void TtemplatePanel::doResize() {
  const int32_t W = Width();
  if (W <= 0) return;
  if (si) sidemenu->sidebar = si->sidebar;
  sidemenu->SetBounds(0, 0, W, sidemenu->naturalHeight());
  propertyTop = sidemenu->Height() + osScreen().gp(16);
  tabs->SetBounds(0, propertyTop, W, std::max(0, Height() - propertyTop));
  paperBox->SetBounds(osScreen().gp(4), propertyTop + osScreen().gp(30),
                      std::max(0, W - osScreen().gp(8)), osScreen().gp(20));
  const int32_t ex = W - osScreen().gp(60) - osScreen().gp(80);
  widedit->SetBounds(ex, paperBox->Top() + osScreen().gp(28), osScreen().gp(60), osScreen().gp(20));
  heiedit->SetBounds(ex, widedit->Top() + osScreen().gp(24), osScreen().gp(60), osScreen().gp(20));
  snapBox->SetBounds(ex, heiedit->Top() + osScreen().gp(24), std::max(0, W - ex - osScreen().gp(4)),
                     osScreen().gp(20));
  if (!laidOut) {
    laidOut = true;
    Tpapers& papers = pagePapers();
    for (int32_t i = 0; i < papers.count(); ++i) paperBox->add(papers.names[size_t(i)], i);
    paperBox->setIndex(0);
    snapBox->add(osText().wd("style", "no snapping"), 0);
    for (const TsnapDef& d : kSnaps) snapBox->add(d.caption, d.id);
    snapBox->setIndex(0);
  }
  fdelays->delay(100, [this](TzqObject*) { doClick(this); });
}

bool TtemplatePanel::layoutPending() const {
  return fdelays && fdelays->pending() > 0;
}

void TtemplatePanel::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Handle.reset();
  canvas.FillRect(ClientRect());
  canvas.Font.Name = osScreen().fontname();
  canvas.Brush.Style = bsClear;
  const bool page = !fp || (tv && tv->f && fp == tv->f->root.get());
  {
    canvas.Font.SetSize(7);
    canvas.Font.Style = fsBold;
    canvas.Font.Color = TColor(0xFF0000);
    std::string kind;
    if (!page) switch (fp->ftype) {
      case t_blank:
        kind = "plain panel";
        break;
      case t_map:
        kind = "map box";
        break;
      case t_rtf:
      case t_text:
        kind = "text";
        break;
      case t_north:
        kind = "north point";
        break;
      case t_scale:
        kind = "scale bar";
        break;
      case t_emf:
      case t_image:
        kind = "image";
        break;
      case t_legend:
        kind = "legend";
        break;
      case t_doc:
        kind = "word document";
        break;
      default:
        break;
      }
    std::string caption = page ? osText().wd("page", "page size and orientation")
                               : osText().wd("page", "current box");
    asciiUpperInPlace(caption);
    if (!page) caption += ": " + osText().wd("page", kind);
    canvas.TextOut(osScreen().gp(4), propertyTop - osScreen().gp(12), caption);
    canvas.Font.Style = 0;
  }
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  if (paperBox->Visible()) {
    canvas.TextOut(osScreen().gp(4), paperBox->Top() - osScreen().gp(16),
                   osText().wd("print", asTemplate ? "Panel or page size" : "Page size"));
    const int32_t lx = osScreen().gp(4);
    canvas.TextOut(lx, widedit->Top() + 2, osText().wd("print", "width"));
    canvas.TextOut(widedit->Left() + widedit->Width() + osScreen().gp(4), widedit->Top() + 2, "mm");
    canvas.TextOut(lx, heiedit->Top() + 2, osText().wd("print", "height"));
    canvas.TextOut(heiedit->Left() + heiedit->Width() + osScreen().gp(4), heiedit->Top() + 2, "mm");
    canvas.TextOut(lx, snapBox->Top() + 2, osText().wd("print", "snap grid"));
  }
  canvas.Brush.Style = bsSolid;
  TZQcontrol::Paint(canvas);
}

} // namespace korvane
