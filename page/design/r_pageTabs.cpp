// The design panel's property area: the paper controls for the page
// itself, the tab strip of property pages for a box.
// Operations: setP, needPage, selectTab, flushPages, doPaper, doSizeTyped,
// doSnap.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/r_ini.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_text.h"
#include "graphics/r_view.h"
#include "page/design/r_arrowPage.h"
#include "page/design/r_collarPage.h"
#include "page/design/r_gridPage.h"
#include "page/design/r_pageEdits.h"
#include "page/design/r_panelPage.h"
#include "page/design/r_papers.h"
#include "page/design/r_templatePanel.h"
#include "page/design/r_templateView.h"
#include "page/design/r_textPages.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "page/model/r_textBox.h"
#include "page/model/ui/r_richEdit.h"
#include "page/model/ui/r_rtfEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_sidePanel.h"

namespace korvane {

namespace {

// A tab's name in the log: one word.
std::string pageTabsLogName(std::string name) {
  for (char& c : name)
    if (c == ' ') c = '_';
  return name;
}

} // namespace

void TtemplatePanel::flushPages() {
  if (fsizeTyped) fsizeTyped->flush();
  if (panelPage) {
    panelPage->forgetFreed(tv ? tv->f : nullptr);
    panelPage->flush();
  }
  if (edgepage) edgepage->flush();
  if (textPage) textPage->flush();
  if (arrowPage) arrowPage->flush();
}

void TtemplatePanel::setP(Tpageitem* box) {
  setproc("setP");
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!box || !f || !f->root) {
    log("failed as fp=nil");
    setproc("");
    return;
  }
  // What was typed for the box shown so far goes to it before another shows.
  flushPages();
  if (!pageHoldsBox(f, box)) box = f->root.get();
  fp = box;
  Tpageitem* root = f->root.get();
  if (box == root) {
    widedit->setText(pageFixed(root->fwidth, 1));
    heiedit->setText(pageFixed(root->fheight, 1));
    snapBox->setselid(int32_t(std::lround(f->snapGrid * 100)));
    Tpapers& papers = pagePapers();
    papers.customwidth = root->fwidth;
    papers.customHeight = root->fheight;
    papers.getPaper(0);
    const int32_t index = papers.indexfromsize(root->fwidth, root->fheight);
    if (paperBox->Count() > 0) {
      paperBox->Items(); // the names follow the list
      for (int32_t i = 0; i < std::min(paperBox->Count(), papers.count()); ++i)
        if (paperBox->Strings(i) != papers.names[size_t(i)]) {
          paperBox->Clear();
          for (int32_t j = 0; j < papers.count(); ++j) paperBox->add(papers.names[size_t(j)], j);
          break;
        }
      paperBox->setIndex(index);
    }
    widedit->setEnabled(index == 0);
    heiedit->setEnabled(index == 0);
    for (Tcontrol* c : std::initializer_list<Tcontrol*>{paperBox, widedit, heiedit, snapBox})
      c->SetVisible(true);
    tabs->SetVisible(false);
    showBoxPage(nullptr);
    if (f->selected() != root) f->setsel(root);
    Invalidate();
    updatemenu();
    setproc("");
    return;
  }
  for (Tcontrol* c : std::initializer_list<Tcontrol*>{paperBox, widedit, heiedit, snapBox})
    c->SetVisible(false);
  tabs->suppressProcessmessages = true;
  panelPage->setP(box);
  for (int32_t i = 0; i < tabs->getcount(); ++i) tabs->gettab(i)->enabled = false;
  panelT->enabled = true;
  tabs->setname(tabs->indexOf(rtfT),
                osText().wd("print", box->ftype == t_image ? "Caption" : "Text"));
  Ttab* select = nullptr;
  auto enable = [](std::initializer_list<Ttab*> list) {
    for (Ttab* t : list) t->enabled = true;
  };
  switch (box->ftype) {
  case t_blank:
    enable({arrowT});
    break;
  case t_map:
    enable({mapT, collarT, gridT, edgeT});
    select = mapT;
    break;
  case t_rtf:
    enable({rtfT, arrowT});
    select = rtfT;
    break;
  case t_north:
    enable({northT});
    select = northT;
    break;
  case t_scale:
    enable({scaleT});
    select = scaleT;
    break;
  case t_text:
    enable({textT, arrowT});
    break;
  case t_legend:
    enable({legT});
    break;
  case t_image:
    enable({imageT, rtfT, arrowT});
    break;
  case t_doc:
    enable({docT, arrowT});
    break;
  default:
    break;
  }
  if (box->mapData) {
    if (collarPage) collarPage->setP(box);
    if (gridPage) gridPage->setP(box);
    if (edgepage) edgepage->setP(box);
  }
  if (box->rtfData && rtfPage) rtfPage->setP(box);
  if (box->textData && textPage) textPage->setP(box);
  if (arrowPage && arrowT->enabled) arrowPage->setP(box);
  if (legendpage) legendpage->setBox(box->ftype == t_legend ? box : nullptr);
  showBoxPage(box);
  // The box shown carries a change event, by which a later selection tells
  // it from a new box in the same place.
  if (!box->onChangeBox) box->onChangeBox = [](Tpageitem*) {};
  tabs->SetVisible(true);
  // A tab that stays selected must be one the box has.
  Ttab* current = tabs->selectedTab();
  if (!select && (!current || !current->enabled)) select = panelT;
  if (select && select->page() == nullptr && !select->onNeedPage) select = panelT;
  if (select)
    tabs->setSel(select);
  else
    tabs->redraw();
  {
    std::string shown;
    int32_t ox = 0, oy = 0;
    for (Tcontrol* c = tabs; c && !c->IsForm(); c = c->Parent()) {
      ox += c->Left();
      oy += c->Top();
    }
    for (int32_t i = 0; i < tabs->getcount(); ++i)
      if (Ttab* t = tabs->gettab(i); t->enabled)
        shown += " " + pageTabsLogName(tabs->getname(i)) + "@" +
                 std::to_string(ox + (t->tabbox.left + t->tabbox.right) / 2) + "," +
                 std::to_string(oy + (t->tabbox.top + t->tabbox.bottom) / 2);
    log("page tabs" + shown);
  }
  tabs->suppressProcessmessages = false;
  Invalidate();
  updatemenu();
  setproc("");
}

void TtemplatePanel::needPage(Ttab* tab) {
  if (!tab || !tv || !tv->f) return;
  Tfurniture* f = tv->f;
  auto route = [this](auto* page) { page->onChange = [this](void* s) { doClick(s); }; };
  auto mapBoxMade = [f] {
    if (!f->mapBox) f->mapBox = std::make_unique<TmapBox>();
  };
  Tpageitem* box = fp && fp != f->root.get() ? fp : nullptr;
  if (tab == collarT) {
    mapBoxMade();
    collarPage = new TcollarPage(this);
    route(collarPage);
    if (box && box->mapData) collarPage->setP(box);
    tab->setPage(collarPage);
  } else if (tab == gridT) {
    mapBoxMade();
    gridPage = new TgridPage(this);
    route(gridPage);
    if (box && box->mapData) gridPage->setP(box);
    tab->setPage(gridPage);
  } else if (tab == edgeT) {
    mapBoxMade();
    edgepage = new TedgePage(this);
    route(edgepage);
    if (box && box->mapData) edgepage->setP(box);
    tab->setPage(edgepage);
  } else if (tab == textT) {
    mapBoxMade();
    textPage = new TtextPage(this);
    route(textPage);
    if (box && box->textData) textPage->setP(box);
    tab->setPage(textPage);
  } else if (tab == rtfT) {
    mapBoxMade();
    rtfPage = new TrtfPage(this);
    route(rtfPage);
    if (box && box->rtfData) rtfPage->setP(box);
    tab->setPage(rtfPage);
  } else if (tab == arrowT) {
    arrowPage = new TarrowPage(this);
    route(arrowPage);
    if (box) arrowPage->setP(box);
    tab->setPage(arrowPage);
    if (tv) tv->arrowT = arrowT;
  } else if (tab == mapT || tab == northT || tab == scaleT || tab == imageT || tab == docT) {
    showBoxPage(box);
  } else if (tab == legT) {
    mapBoxMade();
    legendpage = new TlegendBoxPage(this);
    legendpage->onChange = [this](void* s) { doClick(s); };
    legendpage->onGoToLegend = onGoToLegend;
    legendpage->setBox(box && box->ftype == t_legend ? box : nullptr);
    tab->setPage(legendpage);
  }
}

void TtemplatePanel::selectTab(Ttab* tab) {
  if (!tab) return;
  // A value typed on the page left goes to its box.
  flushPages();
  TsideBar* bar = si ? si->sidebar : nullptr;
  if (bar) bar->setInfoText(std::string());
  Tpageitem* box = fp;
  if (tab == gridT && gridPage && box && box->mapData) gridPage->setP(box);
  if (tab == legT && legendpage) legendpage->onGoToLegend = onGoToLegend;
  const char* help = "";
  if (tab == imageT) help = "page-design|image2";
  if (tab == docT) help = "page-design|doc2";
  if (tab == northT) help = "page-design|north2";
  if (tab == scaleT) help = "page-design|scale2";
  if (tab == mapT) help = "page-design|map2";
  if (tab == collarT) help = "page-design|collar";
  if (tab == gridT) help = "page-design|grid";
  if (tab == edgeT) help = "page-design|edge";
  if (tab == textT) help = "page-design|text2";
  if (tab == rtfT) help = "page-design|richtext2";
  if (tab == legT) help = "page-design|legend2";
  if (tab == panelT) {
    const int32_t t = box ? box->ftype : 0;
    help = t == t_rtf || t == t_text || t == t_legend || t == t_doc ? "page-design|panelmargin"
                                                                    : "page-design|panel";
  }
  if (bar && *help) bar->setInfoText(sideHelpValue(help));
  // Where the page's main controls lie in the window, for the log.
  auto place = [this](const std::string& what, Tcontrol* c) {
    if (!c) return;
    int32_t x = c->Width() / 2, y = c->Height() / 2;
    for (; c && !c->IsForm(); c = c->Parent()) {
      x += c->Left();
      y += c->Top();
    }
    log("page place " + what + " " + std::to_string(x) + " " + std::to_string(y));
  };
  place("tab " + pageTabsLogName(tabs->getname(tabs->indexOf(tab))), tab->page());
  if (tab == rtfT && rtfPage) place("rich text", rtfPage->editor->rtfedit);
  if (tab == panelT && panelPage) {
    place("left", panelPage->leftEdit);
    place("top", panelPage->topEdit);
  }
  if (tab == collarT && collarPage) {
    place("collar type", collarPage->typeBox);
    place("north word", collarPage->words[0]);
    place("bounding box", collarPage->saveBut);
  }
  if (tab == edgeT && edgepage) {
    place("top left text", edgepage->texts[0]);
    place("tokens", edgepage->tokenBox);
  }
  if (tab == arrowT && arrowPage) place("show arrow", arrowPage->showArrow);
  if (tab == legT && legendpage) place("legend button", legendpage->button);
}

void TtemplatePanel::doPaper() {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) return;
  const int32_t index = paperBox->getselId();
  if (index < 0) return;
  Tpapers& papers = pagePapers();
  const Tpaper p = papers.getPaper(index);
  const double w = p.width * 1000, h = p.Height * 1000;
  widedit->setText(pageFixed(w, 1));
  heiedit->setText(pageFixed(h, 1));
  widedit->setEnabled(index == 0);
  heiedit->setEnabled(index == 0);
  if (!pageSizeOk(w) || !pageSizeOk(h)) return;
  f->root->setwidth(w);
  f->root->setheight(h);
  changedWork();
  zoomto(f->root.get());
  Invalidate();
}

void TtemplatePanel::doSizeTyped(Tedit* edit) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !f->root) return;
  double v = 0;
  const bool ok = parseTypedNumber(edit->text(), v) && pageSizeOk(v);
  edit->setValid(ok);
  if (!ok) {
    log("page size refused: " + edit->text());
    return;
  }
  if (edit == widedit)
    f->root->setwidth(v);
  else
    f->root->setheight(v);
  changedWork();
  setP(f->root.get());
  zoomto(f->root.get());
}

void TtemplatePanel::doSnap() {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f) return;
  const int32_t id = snapBox->getselId();
  if (id < 0) return;
  f->snapGrid = id / 100.0;
  f->Updatesnap();
  tv->redraw(true);
  tv->Invalidate();
  changedWork();
}

void TtemplatePanel::typeIntoBox(Tpageitem* box, const std::string& text) {
  Tfurniture* f = tv ? tv->f : nullptr;
  if (!f || !box || box != f->selected() || box != fp) return;
  if (box->ftype == t_rtf && box->rtfData) {
    if (tabs->selectedTab() != rtfT) tabs->setSel(rtfT);
    if (!rtfPage || rtfPage->box != box) return;
    TrichEdit* edit = rtfPage->editor->rtfedit;
    edit->SetFocus();
    edit->setSel(edit->length(), edit->length());
    edit->insertText(text);
    log("page typed into rich text");
  } else if (box->ftype == t_text && box->textData) {
    if (tabs->selectedTab() != textT || !textPage || textPage->box != box) {
      // The first key goes to the box's text before its page shows: showing
      // the tab runs the keys queued behind this one, which reach the canvas
      // again and must land after it.
      if (textPage && textPage->box == box) {
        // Its page is made and holds the box: the key goes to the memo's end.
        if (Tmemo* inner = textPage->memo->memo) inner->SetSelStart(inner->Length());
        textPage->memo->insertAtCaret(text);
      } else {
        if (textPage) textPage->flush();
        box->textData->text += text;
      }
      tabs->setSel(textT);
      if (!textPage || textPage->box != box) return;
      // The memo takes the keyboard once the page has shown (the switch
      // hands it back to the canvas), the caret at the end; the keys before
      // that come here and go to the end as well.
      const auto focusMemo = [this, box](TzqObject*) {
        if (!textPage || textPage->box != box || fp != box) return;
        if (Tmemo* inner = textPage->memo->memo) {
          inner->SetFocus();
          inner->SetSelStart(inner->Length());
        }
      };
      focusMemo(nullptr);
      if (fdelays) fdelays->delay(0, focusMemo);
      tv->redraw(true);
      tv->Invalidate();
      changedWork();
    } else {
      // The memo takes the keyboard with the caret at the end, so the keys
      // after this one (arrows too) are the memo's.
      if (Tmemo* inner = textPage->memo->memo) inner->SetSelStart(inner->Length());
      textPage->memo->insertAtCaret(text);
    }
    log("page typed into text");
  }
}

} // namespace korvane
