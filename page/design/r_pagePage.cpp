// The Page tab's side page.
// Operations: TpagePage construction, ProjectChanged, reenter, doReenter,
// doKeyUp, the side bar's section handlers.
#include "page/design/r_pagePage.h"

#include <cstdio>
#include <string>

#include "foundation/r_base.h"
#include "graphics/r_view.h"
#include "page/design/r_pageSavePanel.h"
#include "page/design/r_printPanel.h"
#include "ui/controls/r_edit.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_tokenMan.h"
#include "page/model/ui/r_tokenPanel.h"
#include "platform/gdi/canvas.h"
#include "platform/vcl/screen.h"
#include "project/r_project.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_text.h"

namespace korvane {

std::map<int32_t, std::function<Tcontrol*(TpagePage& page, TsideItem& section)>>
    TpagePage::panelMakers;

namespace {

struct TpageSection {
  const char* caption;
  int32_t code;
  const char* help;
  const char* waitsFor; // shown while no maker makes the section's panel
};

constexpr TpageSection kPageSections[] = {
    {"Page design", page_design, "page-design|menu", ""},
    {"Project tokens", page_tokens, "page-tokens|menu", ""},
    {"Save as an image", page_save, "page-save|menu", "the page output panels"},
    {"Print", page_print, "page-print|menu", "the printer and paper access (CUPS)"}};

// Where `c` lies in its form, for the log.
std::string pagePagePlace(const char* what, Tcontrol* c) {
  int32_t x = 0, y = 0;
  const int32_t w = c->Width(), h = c->Height();
  for (; c && !c->IsForm(); c = c->Parent()) {
    x += c->Left();
    y += c->Top();
  }
  char buf[120];
  std::snprintf(buf, sizeof buf, "%s %d %d %d %d", what, x, y, w, h);
  return buf;
}

} // namespace

TpagePage::TpagePage(Tcontrol* owner, Tproject* pr, Tfurniture* model, TmicroStyle* ms, Tview* mv)
    : TsidePage(owner) {
  SetParent(owner);
  changed = true;
  fms = ms;
  project = pr;
  furniture = model;
  mapView = mv;
  onNeedPanel = [this](Tcontrol* s) { doNeedPanel(s); };
  onNeedPage = [this](Tcontrol* s) { doNeedPage(s); };
  TsideBar* bar = sidebar();
  bar->onOpen = [this](Tcontrol* s) { doOpenSection(s); };
  bar->onClose = [this](Tcontrol* s) { doCloseSection(s); };
  bar->colour = 0x6E501E;
  for (const TpageSection& d : kPageSections) {
    const std::string caption = osText().wd("page", d.caption);
    TsideItem* s = bar->add(caption, d.code);
    s->helpString = d.help;
    // A section closed by its caption leaves every section closed, and the
    // layout that follows hides the pages of all of them: the canvas is
    // shown again after it.
    s->onchangesize = [this, layout = s->onchangesize](Tcontrol* sender) {
      if (layout) layout(sender);
      if (!sender) doCloseSection(nullptr);
    };
    if (d.code == page_design) {
      si = s;
    } else if (d.code != page_tokens && !panelMakers.count(d.code)) {
      s->setEnabled(false);
      s->SetHint(caption + " " + osText().wd("general", "needs") + " " + d.waitsFor);
    }
  }
  templatePanel = new TtemplatePanel(si, false);
  templatePanel->fproject = project;
  if (mapView) {
    templatePanel->mapViewX = mapView->centrex;
    templatePanel->mapViewY = mapView->centrey;
    templatePanel->mapScale = mapView->scale();
  }
  templatePanel->si = si;
  si->fheight = si->capHt + templatePanel->Height();
  si->setPanel(templatePanel);
  templatePage = new TtemplatePage(this);
  TtemplateView* tv = templatePage->tv;
  if (furniture) tv->setFurniture(furniture, false);
  tv->onEnterCanvas = [this] { templatePanel->doEnter(); };
  tv->onLeaveCanvas = [this] { templatePanel->doLeave(); };
  if (furniture) {
    furniture->UpdateMapViews();
    furniture->onDetoken = [tv](const std::string& text) { return tv->doDetoken(text); };
  }
  tv->onSelect = [this](Tpageitem* b) { doSelect(b); };
  templatePanel->setTp(templatePage);
  bar->setSel(si);
  onResize2 = [this](Tcontrol*) { doResize2(); };
  log("Page sections: design, tokens, save, print");
}

TpagePage::~TpagePage() {
  *alive = false;
  if (TtemplateView* tv = templatePage ? templatePage->tv : nullptr) {
    tv->onCoord = tv->onChanged = nullptr;
    tv->onSelect = tv->onForceArrow = nullptr;
    tv->onEnterCanvas = tv->onLeaveCanvas = nullptr;
  }
  // The sections' panels belong to this page, not to their sections.
  if (TsideBar* bar = sidebar())
    for (const auto& s : bar->a)
      if (Tcontrol* panel = s ? s->panel() : nullptr) {
        s->setPanel(nullptr);
        delete panel;
      }
  templatePanel = nullptr;
  tokenpanel = nullptr;
  if (furniture && furniture->onDetoken) {
    furniture->onDetoken = nullptr;
    furniture->onSelChange = nullptr;
  }
}

void TpagePage::doResize2() {
  templatePanel->onGoToLegend = onGoTolegend;
}

void TpagePage::ProjectChanged() {
  changed = true;
  if (tokenpanel) tokenpanel->doProjectChanged(this);
}

void TpagePage::doNeedPanel(Tcontrol* section) {
  auto* s = dynamic_cast<TsideItem*>(section);
  if (!s || s->panel()) return;
  if (s->code == page_tokens) {
    tokenpanel = new TtokenPanel(this, true);
    s->fheight = s->capHt + tokenpanel->Height();
    s->setPanel(tokenpanel);
    doNeedPage(s);
    return;
  }
  if (auto m = panelMakers.find(s->code); m != panelMakers.end() && m->second) {
    if (Tcontrol* panel = m->second(*this, *s)) {
      s->fheight = s->capHt + panel->Height();
      s->setPanel(panel);
    }
  }
}

void TpagePage::doNeedPage(Tcontrol* section) {
  auto* s = dynamic_cast<TsideItem*>(section);
  if (!s) return;
  templatePage->SetVisible(s->code != page_tokens);
  if (s->code != page_tokens) {
    s->setPage(templatePage);
    return;
  }
  if (s->page()) return;
  tokenPage = new TtokenPage(this, true);
  tokenPage->projectList = project ? &project->tokens : nullptr;
  s->setPage(tokenPage);
  if (tokenpanel) {
    tokenpanel->tokenpage = tokenPage;
    tokenpanel->doProjectChanged(this);
  }
  tokenPage->onchange = [this](TtokenPage*) {
    if (tokenpanel) tokenpanel->reenter();
  };
}

void TpagePage::doOpenSection(Tcontrol* section) {
  TsidePage::doOpen(section);
  auto* s = dynamic_cast<TsideItem*>(section);
  if (!s) return;
  if (s->code == page_tokens) {
    tokensShown = true;
    templatePage->Hide();
    // The fixed tokens' rows show the values of the project's view.
    if (TtemplateView* tv = templatePage->tv) tv->prepareTokenView();
    if (tokenpanel) tokenpanel->reenter();
    log(pagePagePlace("page tokens section", s));
    if (tokenPage) log(pagePagePlace("page tokens page", tokenPage));
  }
  if (auto* print = dynamic_cast<TprintPanel*>(s->panel())) {
    print->reenter();
    log(pagePagePlace("page print button", print->printBut));
    log(pagePagePlace("page print edit button", print->editBut));
  }
  if (auto* save = dynamic_cast<TpageSavePanel*>(s->panel())) {
    log(pagePagePlace("page save width box", save->widthBox));
    log(pagePagePlace("page save dpi box", save->dpiBox));
    log(pagePagePlace("page save rows", save->saveMenu));
  }
  if (TsideBar* bar = sidebar())
    bar->setPopUpInfoText(s->code == page_design
                              ? osText().wd("page", "Click on a box to select it")
                              : std::string());
}

void TpagePage::doCloseSection(Tcontrol* sender) {
  if (sender) TsidePage::doClose(sender);
  templatePage->Show();
  // Tokens edited while the token page was up show in the page's text boxes.
  if (!tokensShown) return;
  tokensShown = false;
  if (TtemplateView* tv = templatePage->tv; tv && furniture) {
    tv->redraw(true);
    tv->Invalidate();
  }
}

void TpagePage::doSelect(void*) {
  TsideBar* bar = sidebar();
  if (bar && si && bar->selected() != si) bar->setSel(si);
}

void TpagePage::doKeyUp(uint16_t key, TShiftState shift) {
  if (key >= 37 && key <= 40) templatePage->tv->doKeyUp(key, shift);
}

void TpagePage::reenter(double xc, double yc, double scale) {
  setproc("reenter");
  ++reenters;
  templatePanel->mapViewX = xc;
  templatePanel->mapViewY = yc;
  templatePanel->mapScale = scale;
  TtemplateView* tv = templatePage->tv;
  if (furniture) {
    furniture->projectView = mapView;
    Tview& v = *tv->view;
    furniture->pageBm = &tv->bm->Dib();
    furniture->DrawPageOnly(v);
    if (tokenman && project) {
      const std::string& file = project->fname;
      tokenman->projectFile = file.rfind(osFiles().configdir(), 0) == 0 ? std::string() : file;
    }
    furniture->UpdateMapViews();
    tv->supressredraw = true;
    for (Tpageitem* b : furniture->preorder(furniture->root.get()))
      if (b->mapData) {
        b->mapData->lastmp = 0;
        furniture->DrawMapItem(v, b);
      }
    furniture->pageBm = nullptr;
  }
  if (TsideBar* bar = sidebar())
    for (const auto& sec : bar->a)
      if (auto* print = sec ? dynamic_cast<TprintPanel*>(sec->panel()) : nullptr) print->reenter();
  changed = true;
  log("c");
  tv->Invalidate();
  std::weak_ptr<bool> live = alive;
  os.delay(100, [this, live](TzqObject*) {
    if (auto a = live.lock(); a && *a) doReenter();
  });
  setproc("");
}

void TpagePage::doReenter() {
  TtemplateView* tv = templatePage ? templatePage->tv : nullptr;
  if (!tv) {
    log(std::string("doReenter ") + (templatePage ? "true" : "false"));
    return;
  }
  ++delayedSteps;
  Screen().SetCursor(crHourGlass);
  setproc("doreenter");
  tv->supressredraw = false;
  log(std::string("page reenter changed ") + (changed ? "true" : "false"));
  if (changed && furniture) {
    tv->setFurniture(furniture, false);
    templatePanel->setTp(templatePage);
    tv->doResize();
    templatePanel->zoomto(furniture->root.get());
    furniture->setsel(furniture->root.get());
  } else {
    tv->redraw(true);
  }
  tv->updateTextBoxes();
  templatePanel->onGoToLegend = onGoTolegend;
  templatePanel->updatemenu();
  if (templatePanel->legendpage) templatePanel->legendpage->reenter();
  {
    // Where the canvas lies in the window and how the page fits it.
    int32_t x = 0, y = 0;
    for (Tcontrol* c = tv; c && !c->IsForm(); c = c->Parent()) {
      x += c->Left();
      y += c->Top();
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "page canvas %d %d %d %d mp %.9g centre %.6f %.6f", x, y,
                  tv->Width(), tv->Height(), tv->view->mp(), tv->view->centrex * 1000,
                  tv->view->centrey * 1000);
    log(buf);
    if (TsideBar* bar = sidebar())
      for (const auto& s : bar->a) {
        if (s && s->code == page_tokens) log(pagePagePlace("page tokens section", s.get()));
        if (s && s->code == page_save) log(pagePagePlace("page save section", s.get()));
        if (s && s->code == page_print) log(pagePagePlace("page print section", s.get()));
      }
  }
  tv->Invalidate();
  changed = false;
  setproc("");
  Screen().SetCursor(crDefault);
}

} // namespace korvane
