#include "tools_ui/r_historyPanel.h"

#include <algorithm>
#include <cstdlib>

#include "backup/r_backUp.h"
#include "drawing/r_Dra.h"
#include "formats/r_shp.h"
#include "foundation/r_baseGlobals.h"
#include "foundation/r_ini.h"
#include "foundation/r_object.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "layers/r_vecDraw.h"
#include "platform/gdi/canvas.h"
#include "ui/frame/r_treeList.h"

namespace korvane {

namespace {

void hpCross(Tcanvas& canvas, const TRect& box, bool hot) {
  const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  const int32_t a = osScreen().gp(4);
  canvas.Pen.Color = hot ? clRed : clBlack;
  canvas.Pen.Width = 2;
  canvas.MoveTo(cx - a, cy - a);
  canvas.LineTo(cx + a, cy + a);
  canvas.MoveTo(cx + a, cy - a);
  canvas.LineTo(cx - a, cy + a);
  canvas.Pen.Width = 1;
}

TRect hpCloseBox(int32_t width) {
  const int32_t s = osScreen().gp(16);
  return TRect{width - s - osScreen().gp(2), osScreen().gp(2), width - osScreen().gp(2),
               osScreen().gp(2) + s};
}

bool hpInside(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

// ===========================================================================
// Live layer history

TliveBackUpPanel::TliveBackUpPanel(TbackUpLive& storeRef) : store(storeRef) {
  colour = 0xF5F5F5;
  g = std::make_unique<TgobArray>();
  listBox = new TlistBox(this);
  listBox->SetParent(this);
  listBox->onClick = [this](Tcontrol&) { doClick(listBox); };
  saveBut = new Tbutton(this);
  saveBut->SetParent(this);
  saveBut->setCaption(osText().wd("general", "Save as"));
  saveBut->onClick = [this](void* sender) { doClick(sender); };
  liveBut = new Tbutton(this);
  liveBut->SetParent(this);
  liveBut->setCaption(osText().wd("general", "Copy to live layer"));
  liveBut->onClick = [this](void* sender) { doClick(sender); };
  // Pending snapshots first, so that the list is complete.
  store.applyPending();
  onPostResize = [this](void*) { layout(); };
  SetBounds(Left(), Top(), osScreen().gp(650), osScreen().gp(400));
  layout();
}

TliveBackUpPanel::~TliveBackUpPanel() = default;

void TliveBackUpPanel::layout() {
  if (okbut) okbut->Hide();
  if (cancelBut) cancelBut->Hide();
  const int32_t bw = osScreen().gp(120), h = osScreen().gp(20);
  const int32_t listW = 2 * bw + osScreen().gp(4);
  listBox->SetBounds(osScreen().gp(4), osScreen().gp(20), listW,
                     std::max(h, ClientHeight() - osScreen().gp(50)));
  const int32_t by = listBox->Top() + listBox->Height() + osScreen().gp(4);
  liveBut->SetBounds(osScreen().gp(4), by, bw, h);
  saveBut->SetBounds(liveBut->Left() + bw + osScreen().gp(4), by, bw, h);
  if (listBox->Count() == 0) fill();
}

void TliveBackUpPanel::fill() {
  if (listBox->Count() > 0) return;
  const TStrings list = store.getList();
  for (int32_t i = int32_t(list.size()) - 1; i >= 0; --i) listBox->add(list[size_t(i)], i + 1);
  if (listBox->Count() > 0) choose(0);
}

void TliveBackUpPanel::choose(int32_t index) {
  if (index < 0 || index >= listBox->Count()) return;
  listBox->SetItemIndex(index);
  if (!store.retrieve(*g, listBox->getID(index))) g->clear();
  Invalidate();
}

void TliveBackUpPanel::copyToLive() {
  const int32_t index = listBox->ItemIndex();
  if (index < 0) return;
  // Later steps stay in the store: redo reaches them again.
  store.setPos(listBox->getID(index));
  SetModalResult(TModalResult(1));
}

bool TliveBackUpPanel::saveAs(const std::string& filename) {
  if (listBox->ItemIndex() < 0 || filename.empty()) {
    ferr = "no step chosen to save";
    return false;
  }
  if (!SaveDraFile(*g, filename)) {
    ferr = "cannot write " + filename;
    return false;
  }
  return true;
}

void TliveBackUpPanel::doClick(void* sender) {
  if (sender == listBox) {
    choose(listBox->ItemIndex());
  } else if (sender == liveBut) {
    copyToLive();
  } else if (sender == saveBut) {
    if (pickSaveName) {
      const std::string name = pickSaveName();
      if (!name.empty()) saveAs(name);
    }
  } else if (sender == this && hit == 1) {
    SetModalResult(TModalResult(1));
  }
}

void TliveBackUpPanel::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TmodalControl::MouseMove(shift, x, y);
  const int32_t was = hit;
  hit = closeBox.contains(x, y) ? 1 : 0;
  SetCursor(hit ? crHandPoint : crDefault);
  if (hit != was) InvalidateRect(closeBox);
}

void TliveBackUpPanel::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TmodalControl::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft) doClick(this);
}

void TliveBackUpPanel::Paint(Tcanvas& canvas) {
  TmodalControl::Paint(canvas);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  canvas.TextOut(osScreen().gp(8), osScreen().gp(6) - osScreen().gp(4),
                 osText().wd("live", "Live layer history"));
  hpCross(canvas, closeBox, hit == 1);
  if (g->count() > 0) {
    const int32_t left = listBox->Left() + listBox->Width();
    TRect r{left + osScreen().gp(4), osScreen().gp(24), ClientWidth() - osScreen().gp(4),
            ClientHeight() - osScreen().gp(4)};
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = TColor(RGB(240, 255, 240));
    canvas.Pen.Color = clBlack;
    Preview(canvas, r, *g);
  }
}

// ===========================================================================
// Back-up versions

TbackupPanel::TbackupPanel(Tcontrol* owner, const std::string& dbFile) : TZQcontrol(owner) {
  SetVisible(false);
  withBackground = true;
  colour = appState().dlgColour;
  backUp = std::make_unique<TbackUpDB>(dbFile);
  bm = std::make_unique<Tbitmap>();
  fshown = std::make_unique<std::vector<TtreeGroup>>();
  loadBut = new Tbutton(this);
  loadBut->setCaption(osText().wd("live", "Copy to live layer"));
  loadBut->onClick = [this](void* sender) { doClick(sender); };
  saveBut = new Tbutton(this);
  saveBut->setCaption(osText().wd("live", "Save version as"));
  saveBut->onClick = [this](void* sender) { doClick(sender); };
  dayEdit = new Tedit(this);
  dayEdit->setText(settings().readString("live", "days to save", "90"));
  dayEdit->onChange = [this](void* sender) { doClick(sender); };
  discardBut = new Tbutton(this);
  discardBut->setCaption(osText().wd("live", "Discard"));
  discardBut->onClick = [this](void* sender) { doClick(sender); };
  discardBut->SetEnabled(false);
  loadBut->SetEnabled(false);
  saveBut->SetEnabled(false);
  treeBox = new TtreeList(this);
  treeBox->backwardSubList = true;
  treeBox->onClick = [this](TtreeList*) { doClick(treeBox); };
  onResize = [this](Tcontrol&) { layout(); };
  onClick = [this](Tcontrol&) { doClick(this); };
  onMouseMove = [this](Tcontrol&, TShiftState, int32_t x, int32_t y) {
    const int32_t was = hit;
    hit = hpInside(hpCloseBox(ClientWidth()), x, y) ? 1 : 0;
    SetCursor(hit ? crHandPoint : crDefault);
    if (hit != was) Invalidate();
  };
  SetBounds(Left(), Top(), osScreen().gp(800), osScreen().gp(600));
  layout();
}

TbackupPanel::~TbackupPanel() {
  // The list shows our tree; it goes before the tree does.
  if (treeBox) treeBox->setTree(nullptr);
}

void TbackupPanel::layout() {
  const int32_t w = ClientWidth(), h = ClientHeight();
  const int32_t treeH = std::max(osScreen().gp(20), (h - osScreen().gp(52)) / 3);
  treeBox->SetBounds(osScreen().gp(4), osScreen().gp(20), std::max(1, w - osScreen().gp(8)), treeH);
  const int32_t pTop = treeBox->Top() + treeH + osScreen().gp(4);
  previewBox = TRect{osScreen().gp(4), pTop, std::max(osScreen().gp(5), w - osScreen().gp(4)),
                     std::max(pTop + 1, h - osScreen().gp(28))};
  bm->SetSize(previewBox.right - previewBox.left, previewBox.bottom - previewBox.top);
  redraw();
  const int32_t by = h - osScreen().gp(26), bh = osScreen().gp(20), bw = osScreen().gp(130);
  loadBut->SetBounds(osScreen().gp(4), by, bw, bh);
  saveBut->SetBounds(loadBut->Left() + bw + osScreen().gp(2), by, bw, bh);
  const int32_t dw = osScreen().gp(70);
  dayEdit->SetBounds(w - osScreen().gp(110) - dw, by, osScreen().gp(50), bh);
  discardBut->SetBounds(w - osScreen().gp(4) - dw, by, dw, bh);
}

void TbackupPanel::reenter() {
  treeBox->setTree(nullptr);
  fshown->clear();
  // The database's tree: file names sorted, each with its dates oldest
  // first; the list shows the dates backwards, the newest first.
  for (const TbackUpDB::Tversions& v : backUp->tree()) {
    TtreeGroup group;
    group.name = v.filename;
    group.sub = const_cast<TStrings*>(&v.dates);
    fshown->push_back(group);
  }
  treeBox->setTree(fshown.get());
  choose("", "");
}

void TbackupPanel::choose(const std::string& filename, const std::string& date) {
  if (date.empty()) {
    g = nullptr;
    fchosenFile.clear();
    fchosenDate.clear();
    loadBut->SetEnabled(false);
    saveBut->SetEnabled(false);
  } else {
    fchosenFile = filename;
    fchosenDate = date;
    g = &backUp->get(filename, date);
    loadBut->SetEnabled(true);
    saveBut->SetEnabled(true);
  }
  redraw();
  Invalidate();
}

void TbackupPanel::setDays(const std::string& text) {
  // A whole number above 0, nothing else.
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return;
  const int32_t days = std::atoi(text.c_str());
  if (days <= 0) return;
  settings().writeInteger("live", "days to save", days);
  discardBut->SetEnabled(true);
}

void TbackupPanel::discard() {
  const int32_t days = settings().readInteger("live", "days to save", 90);
  if (days <= 0) return;
  backUp->purge(double(days));
  discardBut->SetEnabled(false);
  reenter();
}

bool TbackupPanel::saveVersionAs(const std::string& filename) {
  if (!g || filename.empty()) {
    seterr("no version chosen to save");
    return false;
  }
  if (!SaveVectorFile(*g, filename)) {
    seterr("cannot write " + filename);
    return false;
  }
  return true;
}

void TbackupPanel::doClick(void* sender) {
  if (sender == treeBox) {
    const bool onVersion = treeBox->fopen && treeBox->fsubIndex >= 0;
    choose(onVersion ? treeBox->selected() : "", onVersion ? treeBox->subSelected() : "");
  } else if (sender == dayEdit) {
    setDays(dayEdit->text());
  } else if (sender == discardBut) {
    discard();
  } else if (sender == loadBut) {
    if (onRecover && g) onRecover(*this);
  } else if (sender == saveBut) {
    if (pickSaveName && g) {
      const std::string name = pickSaveName(fchosenFile);
      if (!name.empty()) saveVersionAs(name);
    }
  } else if (sender == this && hit == 1) {
    Hide();
  }
}

void TbackupPanel::redraw() {
  if (bm->Empty()) return;
  Tcanvas& c = bm->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect(TRect{0, 0, bm->Width(), bm->Height()});
  if (g && g->count() > 0) {
    c.Brush.Color = TColor(RGB(220, 220, 220));
    c.Pen.Color = clBlack;
    Preview(c, TRect{0, 0, bm->Width(), bm->Height()}, *g);
  }
}

void TbackupPanel::Paint(Tcanvas& canvas) {
  TZQcontrol::Paint(canvas);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(appState().dlgColour);
  canvas.Pen.Color = clGray;
  canvas.Rectangle(0, 0, ClientWidth(), ClientHeight());
  hpCross(canvas, hpCloseBox(ClientWidth()), hit == 1);
  if (!bm->Empty()) canvas.Draw(previewBox.left, previewBox.top, *bm);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = clBlack;
  const int32_t th = canvas.TextHeight("Ay");
  canvas.TextOut(osScreen().gp(4), osScreen().gp(10) - th / 2,
                 osText().wd("live", "Back up versions of saved live layers"));
  const std::string before = osText().wd("live", "discard back-up versions older than");
  const int32_t ty = dayEdit->Top() + (dayEdit->Height() - th) / 2;
  canvas.TextOut(dayEdit->Left() - osScreen().gp(4) - canvas.TextWidth(before), ty, before);
  canvas.TextOut(dayEdit->Left() + dayEdit->Width() + osScreen().gp(4), ty,
                 osText().wd("general", "days"));
  canvas.Pen.Color = clSilver;
  canvas.MoveTo(0, ClientHeight() - osScreen().gp(28));
  canvas.LineTo(ClientWidth(), ClientHeight() - osScreen().gp(28));
}

} // namespace korvane
