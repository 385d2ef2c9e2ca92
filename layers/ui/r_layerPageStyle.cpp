#include "layers/ui/r_layerPageStyle.h"

#include "drawing/r_Data.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/r_layer.h"
#include "platform/gdi/canvas.h"
#include "storage/r_dataLinks.h"
#include "styles/r_microStyle.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_filebtn.h"
#include "ui/controls/r_edit_tabs.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

std::function<std::unique_ptr<TstylePickBox>(Tcontrol* owner)> makeStylePick;

namespace {

// Items of the data-field lists that are not columns.
constexpr int32_t spCaptionId = -10, spIdId = -4, spExternalBase = 1000;
// Menu ids of "Change style set": the project's or system set, browse, and
// the recent files from 3.
constexpr int32_t spUseOwn = 1, spBrowse = 2, spRecentBase = 3, spRecentEnd = 99;
constexpr const char* spGroup = "stylesets";

} // namespace

std::function<bool(Tcontrol* beside, std::string& file)> pickStyleFile = [](Tcontrol* beside,
                                                                            std::string& file) {
  Tpick pick;
  if (!pick.Open(beside, spGroup, file_styles)) return false;
  file = pick.filename();
  return true;
};

namespace {

TcheckBox* spRadio(TstylePage2* page, const std::string& caption, bool checked) {
  auto* b = new TcheckBox(page);
  b->asRadio = true;
  b->setcaption(caption);
  b->setchecked(checked);
  b->SetCursor(crHandPoint);
  b->onClick = [page](void* sender) { page->doClick(sender); };
  return b;
}

bool spProjectHasOwnSet(Tlayer* layer) {
  return layer && layer->projectMs() != nullptr;
}

} // namespace

TstylePage2::TstylePage2(Tcontrol* owner) : TZQcontrol(owner) {
  withBackground = true;
  colour = appState().dlgColour;
  auto bind = [this](void* sender) { doClick(sender); };
  setBut = new Tbutton(this);
  // the arrow first: the caption sizes the button with its room
  setBut->hasrightarrow = true;
  setBut->setCaption(osText().wd("layers", "Change style set"));
  setBut->onClick = bind;
  defBox = spRadio(this, osText().wd("layers", "Use each objects default style number"), true);
  oneBox = spRadio(this, osText().wd("layers", "Apply one style to each object type in the layer"),
                   false);
  numBox = spRadio(this, osText().wd("layers", "Choose style number by data field"), false);
  nameBox = spRadio(this, osText().wd("layers", "Choose style name by data field"), false);
  tabs = new Ttabs(this);
  tabs->colour = appState().dlgColour;
  tabs->backcolour = appState().dlgColour;
  tabs->add(osText().wd("style", "polygon"), o_polyGon);
  tabs->add(osText().wd("style", "line"), o_line);
  tabs->add(osText().wd("style", "point"), o_point);
  tabs->add(osText().wd("style", "text"), o_text);
  tabs->setSel(tabs->gettab(0));
  tabs->onTab = [this](void*) { doClick(tabs); };
  if (makeStylePick) {
    stylePick = makeStylePick(this);
    if (stylePick) stylePick->onResult = [this] { doClick(stylePick.get()); };
  }
  numCombo = new TcomboBox(this);
  numCombo->onClick = bind;
  nameCombo = new TcomboBox(this);
  nameCombo->onClick = bind;
  onResize = [this](Tcontrol&) { doResize(); };
  onClick = [this](Tcontrol&) { doClick(this); };
}

TstylePage2::~TstylePage2() = default;

uint32_t* TstylePage2::oneUid(int32_t type) const {
  TstyleChoice* sc = flayer ? flayer->styleChoice.get() : nullptr;
  if (!sc) return nullptr;
  switch (type) {
  case o_point:
    return &sc->onePoint;
  case o_line:
    return &sc->oneLine;
  case o_polyGon:
    return &sc->onePoly;
  case o_text:
    return &sc->oneText;
  default:
    return nullptr;
  }
}

void TstylePage2::fillCombo(TcomboBox* box) {
  box->Clear();
  if (flayer->ftype == file_dra) {
    box->add(osText().wd("data", "default caption"), spCaptionId);
    box->add(osText().wd("data", "default id"), spIdId);
  }
  Tcolumns* cols = flayer->getcols();
  const bool withColumns = cols && cols->count() > 0;
  if (withColumns)
    for (int32_t i = 0; i < cols->count(); ++i) box->add(cols->getName(i), i);
  if (flayer->dataLink && flayer->dataLink->data) {
    Tcolumns& dc = flayer->dataLink->data->getcolumns();
    for (int32_t i = 0; i < dc.count(); ++i)
      box->add(osText().wd("data", "external") + ": " + dc.getName(i), spExternalBase + i);
  }
  const int32_t want = flayer->styleChoice->fieldid;
  int32_t row = -1;
  for (int32_t i = 0; i < box->Count() && row < 0; ++i)
    if (box->getID(i) == want) row = i;
  if (row < 0) {
    const int32_t fallback = withColumns ? 0 : spCaptionId;
    for (int32_t i = 0; i < box->Count() && row < 0; ++i)
      if (box->getID(i) == fallback) row = i;
  }
  box->SetItemIndex(row);
}

void TstylePage2::setLayer(Tlayer* layer) {
  flayer = layer;
  if (!flayer || !flayer->styleChoice) return;
  fillCombo(numCombo);
  fillCombo(nameCombo);
  updateButtons();
  updatestyles();
  doResize();
  Invalidate();
}

void TstylePage2::updateButtons() {
  if (!flayer || !flayer->styleChoice) return;
  TstyleChoice& sc = *flayer->styleChoice;
  if (sc.option == style_internal || sc.option == style_default) sc.option = style_one;
  defBox->setchecked(sc.option == style_stylenumber);
  oneBox->setchecked(sc.option == style_one);
  numBox->setchecked(sc.option == style_datanum);
  nameBox->setchecked(sc.option == style_dataname);
  updateTabs();
  numCombo->setEnabled(sc.option == style_datanum);
  nameCombo->setEnabled(sc.option == style_dataname);
}

void TstylePage2::updateTabs() {
  const bool on = oneBox->checked();
  tabs->setEnabled(on);
  for (int32_t i = 0; i < tabs->getcount(); ++i) tabs->gettab(i)->grayed = !on;
  if (stylePick) stylePick->setEnabled(on);
  tabs->redraw();
}

void TstylePage2::updatestyles() {
  if (!flayer || !flayer->styleChoice) return;
  TstyleChoice& sc = *flayer->styleChoice;
  TmicroStyle* ms = sc.getms();
  uint32_t* uid = oneUid(obType);
  TmicroLibraryItem* shown = nullptr;
  if (ms && uid) {
    TmicroLibrary& lib = ms->library();
    int32_t at = sc.option == style_one ? lib.find(*uid) : -1;
    if (at < 0) {
      *uid = uidBlockStart(obType);
      at = lib.find(*uid);
    }
    shown = at >= 0 ? lib.getItem(at) : nullptr;
  }
  if (stylePick) stylePick->show(obType, ms ? &ms->library() : nullptr, shown);
}

void TstylePage2::doResize() {
  if (!flayer || !flayer->styleChoice) return;
  const int32_t W = ClientWidth();
  setBut->setBounds(osScreen().gp(8), osScreen().gp(8));
  setBut->SetBounds(setBut->Left(), setBut->Top(), setBut->Width(), osScreen().gp(20));
  defBox->SetBounds(osScreen().gp(24), osScreen().gp(62), W - osScreen().gp(24), osScreen().gp(16));
  oneBox->SetBounds(osScreen().gp(24), osScreen().gp(82), W - osScreen().gp(24), osScreen().gp(16));
  tabs->SetBounds(W - osScreen().gp(284), osScreen().gp(98), osScreen().gp(280), osScreen().gp(20));
  if (stylePick)
    stylePick->control()->SetBounds(W - osScreen().gp(284), osScreen().gp(118), osScreen().gp(280),
                                    osScreen().gp(44));
  numBox->SetBounds(osScreen().gp(24), osScreen().gp(172), W - osScreen().gp(24),
                    osScreen().gp(16));
  numCombo->SetBounds(W - osScreen().gp(284), osScreen().gp(188), osScreen().gp(280),
                      osScreen().gp(20));
  nameBox->SetBounds(osScreen().gp(24), osScreen().gp(218), W - osScreen().gp(24),
                     osScreen().gp(16));
  nameCombo->SetBounds(W - osScreen().gp(284), osScreen().gp(234), osScreen().gp(280),
                       osScreen().gp(20));
  updatestyles();
}

void TstylePage2::changed() {
  if (onChange) onChange(this);
}

void TstylePage2::setOption(int32_t option, TcheckBox* keep) {
  TstyleChoice& sc = *flayer->styleChoice;
  numCombo->setEnabled(keep == numBox);
  nameCombo->setEnabled(keep == nameBox);
  for (TcheckBox* b : {defBox, oneBox, numBox, nameBox})
    if (b != keep) b->setchecked(false);
  keep->setchecked(true);
  updateTabs();
  sc.option = option;
  if (keep == numBox) sc.fieldid = numCombo->getselId();
  if (keep == nameBox) sc.fieldid = nameCombo->getselId();
  changed();
  if (onStyleChoice) onStyleChoice(this);
  Invalidate();
}

void TstylePage2::buildSetMenu(TpopUpMenu3& menu) {
  menu.clear();
  menu.add(osText().wd("layers", spProjectHasOwnSet(flayer) ? "Use project style set"
                                                            : "Use system style set"),
           spUseOwn);
  menu.add(osText().wd("layers", "Browse for style file"), spBrowse);
  TrecentFiles* recent = recentFiles();
  recentSets = recent ? recent->getGroup(spGroup) : std::vector<std::string>();
  if (recentSets.size() > size_t(spRecentEnd - spRecentBase + 1))
    recentSets.resize(size_t(spRecentEnd - spRecentBase + 1));
  if (!recentSets.empty()) {
    menu.add("-", 0);
    for (size_t i = 0; i < recentSets.size(); ++i)
      menu.add(osFiles().ExtractFileName(recentSets[i]), int64_t(i) + spRecentBase)->hint =
          recentSets[i];
  }
}

void TstylePage2::chooseSet(int32_t id) {
  if (!flayer || !flayer->styleChoice || id <= 0) return;
  TstyleChoice& sc = *flayer->styleChoice;
  if (id == spUseOwn) {
    sc.setFile("");
  } else if (id == spBrowse) {
    std::string file;
    const bool chosen = pickStyleFile && pickStyleFile(setBut, file);
    // The picker records the file under its folder group itself.
    if (chosen && !file.empty()) sc.setFile(file);
  } else if (id >= spRecentBase && id <= spRecentEnd &&
             size_t(id - spRecentBase) < recentSets.size()) {
    const std::string file = recentSets[size_t(id - spRecentBase)];
    sc.setFile(file);
    if (TrecentFiles* recent = recentFiles()) recent->add(spGroup, file);
  } else {
    return;
  }
  updatestyles();
  Invalidate();
  if (onStyleSetChange) onStyleSetChange(flayer);
  changed();
}

void TstylePage2::doClick(void* sender) {
  if (!flayer || !flayer->styleChoice) return;
  TstyleChoice& sc = *flayer->styleChoice;
  if (sender == this) {
    if (hit == 1 && onStyleSetEdit) onStyleSetEdit(flayer);
  } else if (sender == tabs) {
    if (tabs->getid() >= 0) obType = tabs->getid();
    updatestyles();
  } else if (sender == setBut) {
    TpopUpMenu3 menu(this);
    buildSetMenu(menu);
    if (onMenuShowing) onMenuShowing(&menu);
    if (menu.PopUpRight(setBut)) chooseSet(menu.result);
  } else if (sender == defBox) {
    setOption(style_stylenumber, defBox);
  } else if (sender == oneBox) {
    setOption(style_one, oneBox);
  } else if (sender == numBox) {
    setOption(style_datanum, numBox);
  } else if (sender == nameBox) {
    setOption(style_dataname, nameBox);
  } else if (stylePick && sender == stylePick.get()) {
    TmicroLibraryItem* item = stylePick->selected();
    uint32_t* uid = oneUid(obType);
    if (!item || !uid) return;
    *uid = item->uid;
    switch (obType) {
    case o_point:
      sc.mliPoint = item;
      break;
    case o_line:
      sc.mliLine = item;
      break;
    case o_polyGon:
      sc.mliPoly = item;
      break;
    default:
      sc.mliText = item;
      break;
    }
    changed();
  } else if (sender == numCombo || sender == nameCombo) {
    TcomboBox* from = static_cast<TcomboBox*>(sender);
    TcomboBox* other = from == numCombo ? nameCombo : numCombo;
    sc.fieldid = from->getselId();
    other->SetItemIndex(from->ItemIndex());
    changed();
  }
}

void TstylePage2::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  const bool inside = x >= setBox.left && x < setBox.right && y >= setBox.top && y < setBox.bottom;
  hit = inside ? 1 : 0;
  SetCursor(hit ? crHandPoint : crDefault);
  SetHint(hit ? osText().wd("styles", "edit style set") : "");
  SetShowHint(hit != 0);
  if (QuickMenuMonitor) QuickMenuMonitor->clear();
}

void TstylePage2::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(ClientRect());
  setBox = TRect{};
  if (!flayer || !flayer->styleChoice) return;
  TstyleChoice& sc = *flayer->styleChoice;
  const int32_t W = ClientWidth();
  const int32_t butRight = setBut->Left() + setBut->Width();
  canvas.Brush.Style = bsClear;
  canvas.Font.Color = setBut->enabled() ? clBlue : TColor(0x808080);
  std::string text;
  if (!sc.stylefile().empty())
    text = osScreen().shortenedFilename(canvas, W - butRight - osScreen().gp(12), sc.stylefile());
  else
    text =
        osText().wd("layers", spProjectHasOwnSet(flayer) ? "currently using the project style set"
                                                         : "using system style set");
  const int32_t th = canvas.TextHeight("Ag");
  canvas.TextOut(butRight + osScreen().gp(8), setBut->Top() + (setBut->Height() - th) / 2, text);
  if (!sc.stylefile().empty()) {
    setBox = TRect{butRight + osScreen().gp(4), setBut->Top() + 1, W - osScreen().gp(4),
                   setBut->Top() + setBut->Height() - 1};
    osCanvas().dotBox(canvas, 0xFF0000, setBox);
  }
  canvas.Font.Color = clBlack;
  if (fontman) {
    TfontMan& f = *fontman;
    if (stylePick) f.CaptionL(canvas, stylePick->control(), osText().wd("layers", "choose style"));
    f.CaptionL(canvas, numCombo, osText().wd("layers", "choose data field"));
    f.CaptionL(canvas, nameCombo, osText().wd("layers", "choose data field"));
  }
  canvas.Brush.Style = bsClear;
  const char* numbers[] = {"1. ", "2. ", "3. ", "4. "};
  const TcheckBox* boxes[] = {defBox, oneBox, numBox, nameBox};
  for (int32_t i = 0; i < 4; ++i) {
    const TcheckBox* b = boxes[i];
    canvas.TextOut(b->Left() - canvas.TextWidth(numbers[i]), b->Top() + (b->Height() - th) / 2,
                   numbers[i]);
  }
  const int32_t lineY = setBut->Top() + setBut->Height() + osScreen().gp(8);
  canvas.Pen.Color = TColor(0xC0C0C0);
  canvas.Pen.Style = psSolid;
  canvas.MoveTo(0, lineY);
  canvas.LineTo(W, lineY);
  canvas.Font.Style = fsBold;
  canvas.TextOut(osScreen().gp(8), lineY + osScreen().gp(12),
                 osText().wd("styles", "Choose how styles are assigned to objects") + ":");
  canvas.Font.Style = 0;
  canvas.Pen.Style = psDot;
  for (const TcheckBox* b : {oneBox, numBox, nameBox}) {
    canvas.MoveTo(b->Left(), b->Top() - osScreen().gp(4));
    canvas.LineTo(W, b->Top() - osScreen().gp(4));
  }
  canvas.Pen.Style = psSolid;
}

} // namespace korvane
