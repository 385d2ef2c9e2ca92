// The object edit panel: construction, loading an object and re-binding the
// tabs, the tabs' panels, change handling with the 500 ms rule after a load,
// the drawing-order menu, finish, delete and revert, header mouse, layout and
// painting.
#include "tools_ui/r_gobEdit.h"

#include <algorithm>
#include <cctype>

#include "drawing/r_Data.h"
#include "foundation/r_log.h"
#include "foundation/r_messages.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "platform/vcl/application.h"
#include "storage/r_settings.h"
#include "styles/r_microStyle.h"
#include "tools_ui/r_captionEdit.h"
#include "tools_ui/r_pointEdit.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"
#include "platform/core/text_case.h"

namespace korvane {

namespace {

// The "default style" tab needs the style editor: without it the tab is
// disabled and its hint says that it is not available yet.
void gbeStyleEditorTab(TsideItem* tab, bool ready) {
  if (!tab) return;
  tab->setEnabled(ready);
  tab->SetHint(ready ? std::string()
                     : osText().wd("edit", "the style editor is not available yet"));
  tab->SetShowHint(!ready);
}

constexpr uint32_t gbeQuietMs = 500; // reports this soon after a load are dropped

bool gbeIn(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

TgobEdit::TgobEdit(Tcontrol* owner, TmicroStyle* engine) : TZQcontrol(owner) {
  initEditUnit();
  setMs(engine);
  fieldID = -99;
  const auto click = [this](void* s) { doClick(s); };
  delBut = new Tbutton(this);
  delBut->setCaption(osText().wd("edit", "Delete"));
  finishBut = new Tbutton(this);
  finishBut->setCaption(osText().wd("edit", "Finish"));
  revBut = new Tbutton(this);
  revBut->setCaption(osText().wd("edit", "Revert to original"));
  for (Tbutton* b : {delBut, finishBut, revBut}) b->onClick = click;
  finishBut->colour = newColour;
  finishBut->hovercolour = newHoverColour;
  original = std::make_unique<Tgob>();
  root = std::make_unique<TmenuItem3>();
  root->add(osText().wd("general", "Move to top"), 1);
  root->add(osText().wd("general", "Move item up"), 2);
  root->add(osText().wd("general", "Move item down"), 3);
  root->add(osText().wd("general", "Move to bottom"), 4)->endOfGroup = true;
  root->add(osText().wd("general", "Delete this object"), 5);
  root->add(osText().wd("general", "Revert to original"), 6);
  SetBounds(Left(), Top(), osScreen().gp(300), osScreen().gp(500));
}

TgobEdit::~TgobEdit() {
  closeMenu();
  if (ce) ce->cancelReport();
  // The sections let go of their panels without freeing them: the panel
  // frees the tab panels it made.
  if (side) side->clear();
  delete ce;
  delete pe;
  delete ae;
  delete ns;
  delete gse2;
}

uint32_t TgobEdit::now() const {
  return clock ? clock() : r_log::tickCount();
}

void TgobEdit::setMs(TmicroStyle* engine) {
  fms = engine;
}

void TgobEdit::setToolMan(TtoolMan* manager) {
  fToolMan = manager;
  if (ce) ce->toolman = manager;
}

bool TgobEdit::gobInDrawing() const {
  // Compared by address only: the object may be gone already. Deleting
  // another object renumbers the slots, so every slot is looked at.
  if (!fgob) return false;
  if (!fdrawing) return true;
  if (fslot >= 0 && fslot < fdrawing->count() && fdrawing->getItem(fslot) == fgob) return true;
  for (int32_t i = 0; i < fdrawing->count(); ++i)
    if (fdrawing->getItem(i) == fgob) return true;
  return false;
}

void TgobEdit::dropGob() {
  if (ce) {
    ce->cancelReport();
    ce->gob = nullptr;
  }
  if (pe) {
    if (pe->timer) pe->timer->SetEnabled(false);
    pe->fgob = nullptr;
  }
  if (ae) ae->fgob = nullptr;
  closeMenu();
  fgob = nullptr;
  fdrawing = nullptr;
  fslot = -1;
}

void TgobEdit::setGob(Tgob* agob) {
  // A reference to an object that left its drawing by another route is
  // dropped without touching the object.
  if (fgob && !gobInDrawing()) dropGob();
  std::function<void(void*)> bound = std::move(onChange);
  onChange = nullptr;
  if (fgob) fgob->state = 0;
  fgob = agob;
  fdrawing = nullptr;
  fslot = -1;
  if (fgob) {
    fgob->state = 4;
    fdrawing = fgob->g;
    if (fdrawing) {
      for (int32_t i = 0; i < fdrawing->count(); ++i)
        if (Tgob* o = fdrawing->getItem(i)) o->index = uint32_t(i);
      fslot = int32_t(fgob->index);
    }
  }
  changed = false;
  if (fgob && fgob != original.get()) original->assign(*fgob);
  backUpIndex = backUp.position ? backUp.position() : 0;
  indexChanged = false;
  const bool point = fgob && fgob->obType() == o_point;

  if (!side) {
    side = new TsideBar(this);
    side->colour = 0x00285030; // (60, 80, 40)
    side->boldBorder = 1;
    side->onNeedPanel = [this](Tcontrol* s) { doNeedPanel(s); };
    side->add(osText().wd("edit", "caption"), gbe_caption);
    side->add(osText().wd("edit", "default style"), gbe_defaultStyle)->hidden = styleOption != 4;
    side->find(gbe_defaultStyle)->defaultHeight = 1;
    side->add(osText().wd("edit", "style"), gbe_style)->hidden = styleOption == 4;
    side->add(osText().wd("edit", "attributes"), gbe_attributes)->defaultHeight = 1;
    side->add(osText().wd("edit", "geometry"), gbe_geometry)->hidden = !point;
    gbeStyleEditorTab(side->find(gbe_defaultStyle), bool(onMakeStyleEditor));
    if (styleOption == 4) doNeedPanel(side->find(gbe_defaultStyle));
    int32_t code = r_settings::settings().readInt("preferences", "edit panel", 1);
    if (code == gbe_defaultStyle && styleOption != 4) code = gbe_caption;
    TsideItem* s = side->find(code);
    if (!s || s->hidden) code = gbe_caption;
    Resize();
    side->open(code);
    side->onOpen = [this](Tcontrol* s) { doOpenPanel(s); };
  } else {
    if (gse2 && onStyleEditorGob) onStyleEditorGob(fgob);
    if (ce) {
      ce->isNew = isNew;
      ce->setMli(onCurrentStyle ? onCurrentStyle() : nullptr);
      ce->init(fgob);
    }
    if (ae) {
      ae->onLoadForm = onLoadAttributeForm;
      ae->setGob(fgob);
    }
    side->find(gbe_defaultStyle)->hidden = styleOption != 4;
    gbeStyleEditorTab(side->find(gbe_defaultStyle), bool(onMakeStyleEditor));
    side->find(gbe_style)->hidden = styleOption == 4;
    side->find(gbe_geometry)->hidden = !point;
    if (ns) ns->setchoice(styleOption);
    if (pe && point) pe->setGob(fgob);
    side->refreshHeight();
    TsideItem* sel = side->selected();
    const int32_t code = sel ? sel->code : gbe_caption;
    if ((code == gbe_defaultStyle && styleOption != 4) || (code == gbe_geometry && !point) ||
        (code == gbe_style && styleOption == 4) || !sel) {
      side->open(gbe_caption);
    } else if (code != gbe_defaultStyle) {
      side->doChangeOpen(sel);
    }
  }
  side->SetVisible(true);
  startCnt = now();
  captionAtLoad = fgob ? fgob->caption() : std::string();
  onChange = std::move(bound);
  if (isNew) {
    const std::string type = fgob ? osText().wd("styles", ObTypeStr(fgob->obType())) : "";
    finishBut->setCaption(osText().wd("general", "Confirm") + " " + osText().wd("edit", "new") +
                          " " + type);
    finishBut->colour = newColour;
    finishBut->hovercolour = newHoverColour;
  } else {
    finishBut->setCaption(osText().wd("edit", "Finish edit"));
    finishBut->colour = oldColour;
    finishBut->hovercolour = oldHoverColour;
  }
  finishBut->redraw();
  hit = 0;
  Resize();
  Invalidate();
}

void TgobEdit::doNeedPanel(Tcontrol* section) {
  auto* si = static_cast<TsideItem*>(section);
  if (!si) return;
  const TCursor was = Cursor();
  SetCursor(crHourGlass);
  switch (si->code) {
  case gbe_caption:
    if (!ce) ce = new TCaptionEdit(this);
    ce->si = si;
    ce->isNew = isNew;
    if (fToolMan) ce->toolman = fToolMan;
    ce->liveman = liveman;
    ce->onCaption = [this](void* s) { doChange(s); };
    ce->onChange = [this](void* s) { doChange(s); };
    ce->view = view;
    ce->ms = fms;
    ce->setMli(onCurrentStyle ? onCurrentStyle() : nullptr);
    si->setPanel(ce);
    ce->init(fgob);
    break;
  case gbe_defaultStyle:
    if (!gse2 && onMakeStyleEditor) gse2 = onMakeStyleEditor(this);
    if (gse2) {
      const int32_t h = !fgob                         ? 340
                        : fgob->obType() == o_point   ? 560
                        : fgob->obType() == o_polyGon ? 440
                                                      : 340;
      gse2->SetBounds(0, 0, osScreen().gp(300), osScreen().gp(h));
      if (onStyleEditorGob) onStyleEditorGob(fgob);
      si->setPanel(gse2);
    }
    break;
  case gbe_attributes:
    if (!ae) ae = new TattributeEdit(this);
    ae->onChange = [this](void* s) { doChange(s); };
    ae->onLoadForm = onLoadAttributeForm;
    si->setPanel(ae);
    ae->setGob(fgob);
    break;
  case gbe_geometry:
    if (!pe) pe = new TpointEdit(this);
    pe->si = si;
    pe->onChange = [this](void* s) { doChange(s); };
    si->setPanel(pe);
    pe->setGob(fgob);
    break;
  case gbe_style:
    if (!ns) ns = new TnoStylePanel(this);
    ns->setchoice(styleOption);
    si->setPanel(ns);
    break;
  default:
    break;
  }
  SetCursor(was);
}

void TgobEdit::doOpenPanel(Tcontrol* section) {
  auto* si = static_cast<TsideItem*>(section);
  if (si) r_settings::settings().writeInt("preferences", "edit panel", si->code);
}

void TgobEdit::markChanged() {
  changed = true;
  finishBut->colour = newColour;
  finishBut->hovercolour = newHoverColour;
  finishBut->setCaption(osText().wd("edit", "Confirm changes and finish edit"));
  finishBut->redraw();
}

void TgobEdit::doChange(void* sender) {
  if (!onChange) return;
  if (now() - startCnt < gbeQuietMs) return;
  markChanged();
  onChange(this);
  if ((sender == pe && pe) || (sender == ce && ce) || sender == finishBut) {
    if (onNeedRedrawlive) onNeedRedrawlive(this);
  }
}

void TgobEdit::doCaptionChange(void*) {
  if (ce && fgob) ce->memo->setBartext(fgob->caption());
  doChange(finishBut);
}

void TgobEdit::doStyleChange(void*) {
  markChanged();
  log("dostylechange 1");
  if (!onChange) return;
  log("dostylechange 2");
  if (ce && fgob) {
    TmicroLibraryItem* mli = onCurrentStyle ? onCurrentStyle() : nullptr;
    if (mli) {
      ce->hBox->setselid(mli->getvalue(cpe_caption_hjustify));
      ce->Vbox->setselid(mli->getvalue(cpe_caption_vjustify));
    }
    fgob->setHjustify(ce->hBox->getselId());
    fgob->setVjustify(ce->Vbox->getselId());
  }
  if (backUp.delayedMinorSave) backUp.delayedMinorSave("style change");
  if (onStyleChange) onStyleChange(this);
  log("dostylechange 3");
}

bool TgobEdit::menuRowEnabled(int32_t id) const {
  if (!fgob) return false;
  const int32_t n = fdrawing ? fdrawing->count() : 1;
  const int32_t i = int32_t(fgob->index);
  switch (id) {
  case 1:
  case 2:
    return i < n - 1;
  case 3:
  case 4:
    return i > 0;
  case 5:
    return true;
  case 6:
    return changed && !indexChanged;
  default:
    return false;
  }
}

void TgobEdit::doMenuRow(int32_t id) {
  closeMenu();
  if (!fgob || !gobInDrawing()) return;
  if (id >= 1 && id <= 4) {
    if (!fdrawing || !menuRowEnabled(id)) return;
    const int32_t i = int32_t(fgob->index);
    int32_t to = i;
    switch (id) {
    case 1:
      to = fdrawing->Bringtotop(i);
      break;
    case 2:
      to = fdrawing->UpOne(i);
      break;
    case 3:
      to = fdrawing->BackOne(i);
      break;
    default:
      to = fdrawing->SendToBack(i);
      break;
    }
    for (int32_t k = 0; k < fdrawing->count(); ++k)
      if (Tgob* o = fdrawing->getItem(k)) o->index = uint32_t(k);
    fslot = to;
    doChange(this);
    indexChanged = true;
    if (onEditIndex) onEditIndex(to);
    if (onNeedRedrawlive) onNeedRedrawlive(this);
  } else if (id == 5) {
    deleteAction();
  } else if (id == 6) {
    revertAction();
  }
}

void TgobEdit::finishAction() {
  // The drawing-order menu belongs to the edit: it goes with it.
  closeMenu();
  if (!fgob) return;
  SetCursor(crArrow);
  SetHint("");
  takeTyping();
  if (ce) ce->cancelReport();
  fgob->state = 0;
  if (fgob->obType() == o_text && ce && ce->hBox->getselId() == -1) {
    TmicroLibraryItem* mli = onCurrentStyle ? onCurrentStyle() : nullptr;
    if (mli && mli->getvalue(cpe_text_hjustify) == 32) {
      const int32_t former = fgob->fHjustify;
      fgob->setHjustify(32);
      if (fms && fms->textMan) fms->textMan->checkTextJustify(former, *fgob);
    }
  }
  if (onQuitEdit) onQuitEdit(finishBut);
  // The caption tab lets go of the object too: a box's report still due
  // (400 ms after it was last filled) must not reach an object that an undo
  // may free once the edit is over.
  if (ce) ce->gob = nullptr;
  fgob = nullptr;
  fdrawing = nullptr;
  fslot = -1;
}

void TgobEdit::takeTyping() {
  if (!fgob) return;
  // A caption typed just before the edit ends is the object's, and a caption
  // other than the one loaded is a change, also when it was typed in the
  // quiet time after the panel opened.
  if (ce) ce->takeTyping();
  if (fgob->caption() != captionAtLoad) markChanged();
}

void TgobEdit::deleteAction() {
  if (!fgob) return;
  if (ce) ce->cancelReport();
  if (onDelete) onDelete(delBut);
  // The receiver removed the object: nothing of it is touched after this.
  dropGob();
}

void TgobEdit::revertAction() {
  if (!fgob) return;
  fgob->assign(*original);
  if (onQuitEdit) onQuitEdit(revBut);
  if (backUp.clearToPosition) backUp.clearToPosition(backUpIndex);
  if (onNeedRedrawlive) onNeedRedrawlive(this);
  setGob(fgob);
}

void TgobEdit::doClick(void* sender) {
  if (sender == finishBut) {
    finishAction();
  } else if (sender == delBut) {
    deleteAction();
  } else if (sender == revBut) {
    revertAction();
  }
}

void TgobEdit::finish() {
  if (fgob && !gobInDrawing()) dropGob();
  if (!fgob) return;
  if (hit == 0) {
    finishAction();
  } else if (hit == 1) {
    if (isNew) {
      deleteAction();
    } else {
      revertAction();
      finishAction();
    }
  }
}

void TgobEdit::doModifyGob(Tgob* agob) {
  if (!agob) return;
  if (agob->obType() == o_polyGon && ae) ae->setGob(agob);
  if (agob->obType() == o_text && ce) ce->UpdateGob(agob);
}

bool TgobEdit::styleOpen() {
  return side && side->selected() && side->selected() == side->getitem(1);
}

void TgobEdit::closeMenu() {
  if (qm) {
    TquickMenu* m = qm;
    qm = nullptr;
    closeQuickMenu(m);
  }
}

void TgobEdit::doMouseMove(int32_t x, int32_t y) {
  if (!fgob) {
    hit = 0;
    return;
  }
  hit = gbeIn(menuBox, x, y) ? 2 : gbeIn(closeBox, x, y) ? 1 : 0;
  if (hit != 2) closeMenu();
  if (hit == 0) {
    SetCursor(crArrow);
    SetHint("");
    return;
  }
  SetCursor(crHandPoint);
  if (hit == 1)
    SetHint(isNew ? osText().wd("edit", "Delete new object")
                  : osText().wd("edit", "Abandon any changes"));
  if (hit == 2 && !qm) {
    const TPoint at = ClientToScreen(TPoint{Width() - 2, menuBox.top});
    for (auto& item : root->items)
      if (item->id >= 1) item->enabled = menuRowEnabled(int32_t(item->id));
    qm = new TquickMenu(this, root.get(), &qm);
    qm->onMenuClick = [this](Tcontrol*, TmenuItem3* item) {
      if (item) doMenuRow(int32_t(item->id));
    };
    qm->onMouseleave2 = [this](Tcontrol*) { closeMenu(); };
    qm->show(at.x, at.y);
  }
}

void TgobEdit::doMouseUp(int32_t x, int32_t y) {
  doMouseMove(x, y);
  if (hit == 1) finish();
}

void TgobEdit::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  doMouseMove(x, y);
}

void TgobEdit::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft) doMouseUp(x, y);
}

void TgobEdit::Resize() {
  if (finishBut) {
    delBut->SetVisible(false);
    revBut->SetVisible(false);
    // Placing a button gives it its parent's colours: the edit state's stay.
    const int32_t face = finishBut->colour, hover = finishBut->hovercolour;
    finishBut->setBounds(osScreen().gp(4), osScreen().gp(14), finishBut->Width(),
                         osScreen().gp(16));
    finishBut->colour = face;
    finishBut->hovercolour = hover;
    if (side) {
      side->SetBounds(0, osScreen().gp(32), Width(), std::max(0, Height() - osScreen().gp(32)));
      side->refreshHeight();
    }
  }
  TZQcontrol::Resize();
}

std::string TgobEdit::title() const {
  if (!fgob) return "";
  return asciiUpper(osText().wd("edit", isNew ? "New" : "Edit") + " " +
                    osText().wd("styles", ObTypeStr(fgob->obType())) + " " +
                    osText().wd("general", "properties"));
}

void TgobEdit::Paint(Tcanvas& c) {
  if (!side) return;
  osCanvas().NullFill(c, ClientRect());
  const int32_t top = side->Top();
  c.Brush.Style = bsSolid;
  c.Brush.Color = editColour;
  c.FillRect(TRect{0, 0, Width(), top});
  c.Brush.Style = bsClear;
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize(8));
  c.Font.Color = 0x00800000; // navy
  c.Font.Style = fsBold;
  const std::string t = title();
  const int32_t th = c.TextHeight("X");
  if (Tdc* dc = c.Handle()) dc->SetTextCharacterExtra(4);
  c.TextOut(osScreen().gp(4), std::max(0, (osScreen().gp(14) - th) / 2), t);
  if (Tdc* dc = c.Handle()) dc->SetTextCharacterExtra(0);
  c.Font.Name = "Arial";
  closeBox = TRect{Width() - 2 - osScreen().gp(12), 0, Width() - 2, osScreen().gp(12)};
  osCanvas().drawCloseCross(c, closeBox);
  menuBox = TRect{Width() - osScreen().gp(13), osScreen().gp(18), Width(), top};
  c.Font.SetSize(7);
  c.Font.Color = 0;
  c.Font.Style = 0;
  c.TextOut(menuBox.left, menuBox.top + (menuBox.bottom - menuBox.top - c.TextHeight("X")) / 2,
            "\xE2\x96\xBA");
  c.Pen.Color = 0;
  c.Pen.Style = psSolid;
  c.MoveTo(Width() - 1, 0);
  c.LineTo(Width() - 1, Height());
}

} // namespace korvane
