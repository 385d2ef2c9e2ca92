// The style-set utilities panel: its rows, the style list utility right of
// the side bar, and the drawing restyle work with its selecting preview.
#include "utilities/tabs/r_stylesPanel.h"

#include "drawing/r_Data.h"
#include "drawing/r_Dra.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_text.h"
#include "foundation/r_progress.h"
#include "selection/ui/r_draStylePanel.h"
#include "selection/ui/r_gobSelectPage.h"
#include "selection/ui/r_styleUtils.h"
#include "styles/r_microStyle.h"
#include "styles/r_styleCodes.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel.h"
#include "view/r_scrollStrip.h"
#include "view/r_viewPanelVariants.h"

namespace korvane {

TstylesPanel::TstylesPanel(Tcontrol* owner, TmicroStyle* engine) : Tsidemenu(owner), ms(engine) {
  add(osText().wd("utility", "Import a style set from a CSV file"), 2);
  add(osText().wd("utility", "Export a style set to a CSV file"), 3);
  add(osText().wd("utility", "Sort a style set"), 5);
  add(osText().wd("utility", "Generate list of style codes"), 4);
  vp = new TviewPanelSelect(this);
  vp->Hide();
  vp->onDraw = [this](void* v) {
    if (v) doDraw(*static_cast<Tview*>(v));
  };
  vp->onselect = [this](void*) { doSelect(); };
  SetBounds(0, 0, Width(), naturalHeight());
  onClick = [this](Tcontrol* sender) { doClick(sender); };
  onClose = [this](Tcontrol*) { doclose(); };
  onPickFile = [this](int32_t fileType, bool save, std::string& file) {
    Tpick p;
    const bool ok = save ? p.Save(screenx(), screeny(), "", fileType)
                         : p.Open(screenx(), screeny(), "", fileType);
    if (!ok || p.filename().empty()) return false;
    file = p.filename();
    return true;
  };
}

// The page may be going too: its pop-out and preview are left alone (the
// page's owner closes the panel first while the page lives).
TstylesPanel::~TstylesPanel() {
  draPanel.reset();
  g.reset();
  freeUtils();
}

void TstylesPanel::freeUtils() {
  if (!su) return;
  delete su;
  su = nullptr;
}

void TstylesPanel::showUtils(int32_t option, const std::string& file) {
  Tcontrol* parent = suParent ? suParent : Parent();
  if (!su) {
    su = new TstyleUtils(this);
    if (parent) {
      su->SetParent(parent);
      su->SetBounds(Width() + 1, 0, std::max(int32_t(0), parent->ClientWidth() - Width() - 1),
                    parent->ClientHeight());
    }
  }
  su->setOption(option);
  su->setstyles(file);
  su->Show();
  su->BringToFront();
}

void TstylesPanel::doClick(Tcontrol*) {
  setproc("doClick");
  freeUtils();
  if (sidepage && sidepage->popOut()) {
    TsidePopOut* out = sidepage->popOut();
    out->Hide();
    out->setwin(nullptr);
    out->onClose = nullptr;
  }
  if (preview) preview->Hide();
  const int64_t id = topId();
  clearSel();
  highlight(id);
  if (si) si->setStatus("");
  if (sidepage && sidepage->sidebar()) sidepage->sidebar()->setPopUpInfoText("");
  draPanel.reset();
  vp->Hide();
  std::string file;
  switch (id) {
  case 2:
    if (!onPickFile || !onPickFile(file_csv, false, file)) return;
    showUtils(2, file);
    if (su && !su->stylefile().empty()) {
      if (si) si->setStatus(file);
    } else {
      doclose();
      highlight(id);
    }
    return;
  case 3:
  case 5:
    if (!onPickFile || !onPickFile(file_styles, false, file)) return;
    showUtils(int32_t(id), file);
    if (si) si->setStatus(file);
    return;
  case 4: {
    if (!onPickFile || !onPickFile(file_txt, true, file)) return;
    bool written = false;
    const std::string caption = osText().wd("general", "exporting");
    log("style codes: the busy window says " + caption);
    {
      const Tprogress busy(caption);
      written = savestylecodes(file);
    }
    if (!written) {
      const std::string text = osText().wd("general", "could not write") + " " + file;
      log("message: " + text);
      yo(text);
    }
    doclose();
    return;
  }
  case 6:
    doDra();
    return;
  default:
    return;
  }
}

void TstylesPanel::doclose() {
  if (sidepage && sidepage->sidebar()) sidepage->sidebar()->setPopUpInfoText("");
  if (sidepage && sidepage->popOut()) {
    TsidePopOut* out = sidepage->popOut();
    out->Hide();
    if (draPanel && out->win() == draPanel.get()) out->setwin(nullptr);
    out->onClose = nullptr;
  }
  if (preview) {
    if (preview->viewPanel() == vp) preview->setPP(nullptr);
    preview->Hide();
  }
  if (draPanel && draPanel->selectPage) draPanel->selectPage->setg(nullptr);
  draPanel.reset();
  g.reset();
  freeUtils();
  clearSel();
}

bool TstylesPanel::doDra() {
  setproc("doDra");
  freeUtils();
  g.reset();
  std::string file;
  if (!onPickFile || !onPickFile(file_dra, false, file)) {
    clearSel();
    return false;
  }
  auto d = std::make_unique<TgobArray>();
  if (!readDrawingFile(*d, file) || d->count() == 0) {
    const std::string text = file + ": " + osText().wd("utility", "this file holds no objects");
    log("message: " + text);
    yo(text);
    clearSel();
    return false;
  }
  for (int32_t i = 0; i < d->count(); ++i)
    if (Tgob* ob = d->getItem(i)) ob->state = gob_normal;
  g = std::move(d);
  draFile = file;
  Tcontrol* host = sidepage ? static_cast<Tcontrol*>(sidepage) : this;
  if (!draPanel) draPanel = std::make_unique<TdraStylePanel>(host, ms);
  if (sidepage && sidepage->sidebar())
    sidepage->sidebar()->setPopUpInfoText(TviewPanelSelect::helpText());
  draPanel->setFilename(file);
  draPanel->onNeedRedraw = [this] { doReDraw(); };
  draPanel->sidePopOut = sidepage ? sidepage->popOut() : nullptr;
  if (TsidePopOut* out = draPanel->sidePopOut) {
    out->onClose = [this](Tcontrol*) { doclose(); };
    out->caption = osText().wd("utility", "Set styles");
    out->setwin(draPanel.get());
  }
  draPanel->setG(g.get());
  vp->initView(*g);
  if (preview) {
    preview->setPP(vp);
    preview->first = true;
  }
  vp->Show();
  vp->redraw();
  if (preview) {
    preview->Show();
    preview->updateView(nullptr);
  }
  if (TsidePopOut* out = draPanel->sidePopOut) {
    out->show(screenx(), screeny());
    out->BringToFront();
  }
  draPanel->Show();
  log("restyle " + file + ": " + std::to_string(g->count()) + " objects");
  return true;
}

void TstylesPanel::doDraw(Tview& view) {
  if (!g || !draPanel) return;
  TmicroStyle* e = draPanel->ms ? draPanel->ms : ms;
  if (!e) return;
  const bool all = !draPanel->selectPage || draPanel->selectPage->getall();
  if (all) {
    for (int32_t i = 0; i < g->count(); ++i)
      if (Tgob* ob = g->getItem(i)) e->Draw(view, *ob);
    return;
  }
  const bool ghost = e->ghost;
  e->ghost = true;
  for (int32_t i = 0; i < g->count(); ++i)
    if (Tgob* ob = g->getItem(i); ob && ob->state != gob_select) e->Draw(view, *ob);
  e->ghost = ghost;
  for (int32_t i = 0; i < g->count(); ++i)
    if (Tgob* ob = g->getItem(i); ob && ob->state == gob_select) e->Draw(view, *ob);
}

void TstylesPanel::doReDraw() {
  vp->redraw();
  vp->refresh();
}

void TstylesPanel::doSelect() {
  if (!draPanel || !draPanel->selectPage) return;
  draPanel->selectPage->manualSelect(vp->selectType, vp->xy, vp->radius, 3 * vp->view().mp(),
                                     !vp->appendSelection);
}

} // namespace korvane
