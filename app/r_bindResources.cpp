// The Resources tab's page and its section makers (see r_bindResources.h).
#include "app/r_bindResources.h"
#include "app/r_bindUkLibrary.h"

#include <string>
#include <vector>

#include "app/OxbelMain.h"
#include "coords/r_projectionBase.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_text.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/ui/r_tokenPanel.h"
#include "project/ui/r_gazPanel.h"
#include "project/ui/r_goto.h"
#include "project/r_project.h"
#include "tables/ui/r_dataPage.h"
#include "tables/ui/r_pickListPanel.h"
#include "ui/frame/r_pick.h"
#include "storage/r_File.h"
#include "utilities/tabs/r_attPanel.h"
#include "utilities/tabs/r_copyPanel.h"
#include "utilities/tabs/r_resColours.h"
#include "utilities/tabs/r_resLegend.h"
#include "utilities/tabs/r_resStyles.h"
#include "app/r_system.h"
#include "utilities/tabs/r_resourcePage.h"

namespace korvane {

namespace {

void bindResourcePickLists() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TpickListPanel(&page);
    p->si = &section;
    return p;
  };
  m.page = [](TresourcePage& page, TsideItem&) -> Tcontrol* {
    auto* pickPage = new TpicklistPage(&page);
    if (auto* panel = dynamic_cast<TpickListPanel*>(page.panelOf(rs_pickLists))) {
      panel->picklistPage = pickPage;
      pickPage->panel = panel;
    }
    return pickPage;
  };
  // The page shows only while a list is loaded.
  m.opened = [](TresourcePage& page, TsideItem&) {
    if (auto* p = dynamic_cast<TpicklistPage*>(page.pageOf(rs_pickLists))) p->loadcurrent();
  };
  resourceMakers()[rs_pickLists] = m;
}

void bindResourceData() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* c = new TdataControl(&page);
    c->si = &section;
    return c;
  };
  m.page = [](TresourcePage& page, TsideItem&) -> Tcontrol* {
    auto* d = new TdataPage(&page);
    if (auto* c = dynamic_cast<TdataControl*>(page.panelOf(rs_data))) {
      c->dataPage = d;
      c->table = d->table;
      c->layout();
    }
    return d;
  };
  resourceMakers()[rs_data] = m;
}

void bindResourceGazetteers() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* g = new Tgazpanel(&page);
    g->si = &section;
    if (project) g->projectGaz = &project->gaz;
    g->onPick = [g](int32_t x, int32_t y, const std::string& group,
                    const std::vector<int32_t>& types, bool save, std::string& file) {
      Tpick p(g);
      bSet kinds;
      for (int32_t t : types) kinds.set(t);
      const bool ok = save ? p.Save(x, y, group, kinds) : p.Open(x, y, group, kinds);
      if (!ok || p.filename().empty()) return false;
      file = p.filename();
      return true;
    };
    // A drawing or shapefile names its places from a column the user
    // chooses in the go-to dialog, opened where the menu was clicked.
    g->onChooseColumn = [](const std::string& file, int32_t x, int32_t y, int32_t& column) {
      TgazDlg dlg(x, y, nav_dracolumn, nullptr);
      dlg.setcap(file);
      if (dlg.ShowModal() != mrOk) return false;
      column = dlg.resultid;
      return true;
    };
    return g;
  };
  m.page = [](TresourcePage& page, TsideItem&) -> Tcontrol* {
    auto* gp = new TgazPage(&page);
    gp->Hide();
    if (auto* g = dynamic_cast<Tgazpanel*>(page.panelOf(rs_gazetteers))) {
      gp->onClose = [g](void* s) { g->doClose(s); };
      g->gazPage = gp;
      gp->panel = g;
    }
    return gp;
  };
  // The page shows only while a gazetteer is open in it.
  m.opened = [](TresourcePage& page, TsideItem&) {
    if (auto* gp = dynamic_cast<TgazPage*>(page.pageOf(rs_gazetteers)))
      gp->SetVisible(!gp->fname.empty());
  };
  resourceMakers()[rs_gazetteers] = m;
}

// Page templates: the page design panel in template mode over a canvas
// with a page model of its own, whose text tokens the canvas resolves.
void bindResourceTemplates() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TtemplatePanel(&page, true);
    p->si = &section;
    // A legend box's "Go to legend file editor" opens this tab's Legends
    // section on the box's legend file.
    p->onGoToLegend = [&page](void* legendBox) {
      page.legendControl = static_cast<TZQcontrol*>(legendBox);
      page.doCommand(3);
    };
    return p;
  };
  m.page = [](TresourcePage& page, TsideItem&) -> Tcontrol* {
    auto* tp = new TtemplatePage(&page);
    TtemplateView* tv = tp->tv;
    if (auto* p = dynamic_cast<TtemplatePanel*>(page.panelOf(rs_templates))) {
      p->setTp(tp);
      tv->onEnterCanvas = [p] { p->doEnter(); };
      tv->onLeaveCanvas = [p] { p->doLeave(); };
    }
    tv->f->onDetoken = [tv](const std::string& text) { return tv->doDetoken(text); };
    tv->supressredraw = false;
    return tp;
  };
  // Back from the legend editor, a legend box takes the file it saved.
  m.opened = [](TresourcePage& page, TsideItem&) {
    if (auto* p = dynamic_cast<TtemplatePanel*>(page.panelOf(rs_templates)); p && p->legendpage)
      p->legendpage->reenter();
  };
  resourceMakers()[rs_templates] = m;
}

void bindResourceDefaults() {
  TresourceMaker copy;
  copy.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TcopyPanel(&page);
    p->si = &section;
    return p;
  };
  resourceMakers()[rs_copyright] = copy;
  TresourceMaker options;
  options.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new ToptionsPanel(&page);
    p->si = &section;
    return p;
  };
  resourceMakers()[rs_liveOptions] = options;
  TresourceMaker fields;
  fields.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    if (!recent) return nullptr;
    auto* p = new TattPanel(&page, &recent->dataSettings());
    p->si = &section;
    return p;
  };
  resourceMakers()[rs_attributes] = fields;
}

void bindResourceColours() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TcolourPanel(&page);
    p->si = &section;
    p->sidebar = page.sidebar();
    return p;
  };
  // The panel's "Manage colours" shows the page.
  m.page = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* cp = new TcolourPage(&page);
    if (auto* p = dynamic_cast<TcolourPanel*>(page.panelOf(rs_colours))) p->colourpage = cp;
    section.hidepage = true;
    return cp;
  };
  resourceMakers()[rs_colours] = m;
}

// System tokens: the side menu of exports and imports, and the page of the
// custom tokens (the fixed ones shown for reference).
void bindResourceTokens() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TtokenPanel(&page, false);
    p->si = &section;
    return p;
  };
  m.page = [](TresourcePage& page, TsideItem&) -> Tcontrol* {
    auto* tp = new TtokenPage(&page, false);
    if (auto* p = dynamic_cast<TtokenPanel*>(page.panelOf(rs_tokens))) {
      p->tokenpage = tp;
      tp->onchange = [p](TtokenPage*) { p->reenter(); };
    }
    return tp;
  };
  resourceMakers()[rs_tokens] = m;
}

void bindResourceStyles() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TstylesPage(&page, sysMs);
    p->si = &section;
    section.setStatus(osText().wd("general", "Editing") + ": " +
                      osText().wd("styles", "System styles"));
    return p;
  };
  m.closed = [](TresourcePage& page, TsideItem&) {
    if (auto* p = dynamic_cast<TstylesPage*>(page.panelOf(rs_styles))) p->sectionClosing();
  };
  resourceMakers()[rs_styles] = m;
}

void bindResourceLegends() {
  TresourceMaker m;
  m.panel = [](TresourcePage& page, TsideItem& section) -> Tcontrol* {
    auto* p = new TlegendPanel(&page);
    p->si = &section;
    p->onCaption = [&page, &section](void*) {
      if (page.fonCaption) page.fonCaption(&section);
    };
    return p;
  };
  m.page = [](TresourcePage& page, TsideItem&) -> Tcontrol* {
    auto* lp = new TlegendPage(&page, sysMs);
    if (auto* p = dynamic_cast<TlegendPanel*>(page.panelOf(rs_legends))) {
      p->legendpage = lp;
      lp->onChange = [p](void* s) { p->doClick(s); };
      lp->onItem = [p](void* s) { p->doClick(s); };
      p->doClick(lp);
      p->doClick(lp->listBox);
    }
    return lp;
  };
  // A legend box that asked for its legend has it loaded.
  m.opened = [](TresourcePage& page, TsideItem&) {
    auto* p = dynamic_cast<TlegendPanel*>(page.panelOf(rs_legends));
    auto* lp = dynamic_cast<TlegendPage*>(page.pageOf(rs_legends));
    if (lp) lp->reenter();
    if (!p || !page.legendControl) return;
    p->legendControl = page.legendControl;
    page.legendControl = nullptr;
    if (!p->legendControl->key.empty()) p->loadfile(p->legendControl->key);
  };
  m.reenter = [](TresourcePage& page, TsideItem&) {
    if (auto* lp = dynamic_cast<TlegendPage*>(page.pageOf(rs_legends))) lp->reenter();
  };
  m.leave = [](TresourcePage& page, TsideItem&) {
    if (auto* p = dynamic_cast<TlegendPanel*>(page.panelOf(rs_legends))) p->leave();
  };
  resourceMakers()[rs_legends] = m;
}

} // namespace

void doGoToLegend(TOxbelForm& form, TZQcontrol* legendBox) {
  TformTab* tab = form.find(tab_resources);
  if (!tab) return;
  if (form.selected() != tab) form.doClick(tab);
  auto* page = dynamic_cast<TresourcePage*>(tab->page);
  if (!page) return;
  page->legendControl = legendBox;
  if (TsideItem* s = page->sidebar()->find(rs_legends); s && s == page->sidebar()->selected()) {
    // Open already: load the box's legend in place.
    if (auto* p = dynamic_cast<TlegendPanel*>(page->panelOf(rs_legends)); p && legendBox) {
      p->legendControl = legendBox;
      page->legendControl = nullptr;
      if (!legendBox->key.empty()) p->loadfile(legendBox->key);
      return;
    }
  }
  page->doCommand(3);
}

void bindResourcesHooks() {
  bindResourceStyles();
  bindResourceLegends();
  bindResourceDefaults();
  bindResourceColours();
  bindResourceTokens();
  bindResourcePickLists();
  bindResourceData();
  bindResourceGazetteers();
  bindResourceTemplates();
  bindResourceUkLibrary();
  auto pagesBefore = TOxbelForm::makePage;
  auto hasBefore = TOxbelForm::hasPage;
  TOxbelForm::makePage = [pagesBefore](TOxbelForm& form, int32_t tabId) -> Tcontrol* {
    if (tabId != tab_resources) return pagesBefore ? pagesBefore(form, tabId) : nullptr;
    auto* page = new TresourcePage(&form, getProjection().UKenabled());
    page->setOnCaption(
        [&form](Tcontrol* s) { form.doCaptionSection(dynamic_cast<TsideItem*>(s)); });
    // Leaving the tab lets the open section save what it must.
    auto leaveBefore = form.onLeaveTab;
    form.onLeaveTab = [leaveBefore](Tcontrol* t) {
      if (leaveBefore) leaveBefore(t);
      auto* tab = dynamic_cast<TformTab*>(t);
      if (tab && tab->id == tab_resources)
        if (auto* p = dynamic_cast<TresourcePage*>(tab->page)) p->leave();
    };
    return page;
  };
  TOxbelForm::hasPage = [pagesBefore, hasBefore](int32_t tabId) {
    return tabId == tab_resources || (pagesBefore && (!hasBefore || hasBefore(tabId)));
  };
  auto reenterBefore = TOxbelForm::reenterPage;
  TOxbelForm::reenterPage = [reenterBefore](int32_t tabId, Tcontrol* page) {
    if (auto* p = dynamic_cast<TresourcePage*>(page)) p->reenter();
    if (reenterBefore) reenterBefore(tabId, page);
  };
}

} // namespace korvane
