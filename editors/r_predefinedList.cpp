#include "editors/r_predefinedList.h"

#include <algorithm>

#include "drawing/r_Data.h"
#include "editors/r_styleSearch.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_filetypes.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"
#include "graphics/r_Font.h"
#include "layers/ui/r_applyStyle.h"
#include "platform/gdi/canvas.h"
#include "styles/r_microStyle.h"
#include "view/r_liveMan.h"

namespace korvane {

namespace {

constexpr int32_t predefinedPanelColour = 0xE6FFF6; // RGB (246, 255, 230)

} // namespace

TpredefinedStyleList::TpredefinedStyleList(Tcontrol* owner, TmicroStyle* engine)
    : TZQcontrol(owner), ms(engine) {
  withBackground = true;
  colour = 0xFFFFFF;
  listBox = new TlistBox(this);
  listBox->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  listBox->SetItemHeight(osScreen().gp(42));
  listBox->onDrawItem = [this](TListBox&, int32_t i, const TRect& r, TOwnerDrawState st) {
    drawRow(i, r, st);
  };
  listBox->onSelChange = [this](TListBox&) { doClick(listBox); };
  search = new TmicroSearch(this);
  search->onchange = [this](void* sender) { doClick(sender); };
  fwith = styleListWithFlags();
  onResize = [this](Tcontrol&) { doResize(); };
  doResize();
}

TpredefinedStyleList::~TpredefinedStyleList() = default;

TmicroLibraryItem* TpredefinedStyleList::row(int32_t i) const {
  return reinterpret_cast<TmicroLibraryItem*>(listBox->Objects(i));
}

bool TpredefinedStyleList::getwith(int32_t type) const {
  return (fwith & styleListTypeBit(type)) != 0;
}

void TpredefinedStyleList::setWith(int32_t type, bool on) {
  const uint8_t bit = styleListTypeBit(type);
  if (bit == 0) return;
  fwith = on ? uint8_t(fwith | bit) : uint8_t(fwith & ~bit);
  writeStyleListWithFlags(fwith);
}

void TpredefinedStyleList::setType(int32_t type) {
  fuid = 0;
  if (type == ftype) return;
  filling = true;
  listBox->Clear();
  lastItemIndex = -1;
  if (ms != nullptr && type != 0) {
    TmicroLibrary& lib = ms->library();
    const bool filtered = getwith(type);
    for (int32_t i = 0; i < lib.getcount(); ++i) {
      TmicroLibraryItem* s = lib.getItem(i);
      if (s->obtype != type || s->isDefault()) continue;
      if (filtered && !search->valid(*s)) continue;
      listBox->Add(s->name, reinterpret_cast<intptr_t>(s));
    }
  }
  filling = false;
  ftype = type;
  doResize();
  listBox->Invalidate();
}

void TpredefinedStyleList::relist() {
  const int32_t type = ftype;
  const uint32_t uid = fcurrent != nullptr ? fcurrent->uid : 0;
  ftype = 0;
  setType(type);
  if (uid != 0) setUid(uid);
}

void TpredefinedStyleList::setUid(uint32_t uid) {
  if (uid == fuid && uid != 0) return;
  fuid = uid;
  fcurrent = nullptr;
  int32_t found = -1;
  for (int32_t i = 0; i < listBox->Count() && found < 0; ++i)
    if (row(i)->uid == uid) found = i;
  if (found >= 0)
    fcurrent = row(found);
  else if (ms != nullptr)
    fcurrent = ms->library().defaultStyle(ftype);
  if (liveman != nullptr && fcurrent != nullptr) liveman->editStyle = &fcurrent->codes;
  if (found >= 0 && listBox->ItemIndex() == found) return;
  filling = true;
  listBox->ClearSelection();
  if (found >= 0) {
    const TRect r = listBox->ItemRect(found);
    listBox->SetItemIndex(found);
    if (r.top < 0 || r.bottom > listBox->Height())
      listBox->SetTopIndex(std::max(int32_t(0), found - listBox->itemsInView() / 2 - 1));
  }
  filling = false;
  lastItemIndex = found;
  Invalidate();
  listBox->Invalidate();
}

void TpredefinedStyleList::doClick(void* sender) {
  if (filling) return;
  if (sender == search) {
    relist();
    return;
  }
  if (sender == listBox) {
    const int32_t i = listBox->ItemIndex();
    if (i < 0) return;
    TmicroLibraryItem* s = row(i);
    fcurrent = s;
    if (liveman != nullptr) liveman->editStyle = &s->codes;
    if (s->uid == fuid) return;
    fuid = s->uid;
    if (fgob != nullptr) fgob->styleNumber = s->UserStyleNum;
    lastItemIndex = i;
    if (onchange) onchange(this);
  }
}

void TpredefinedStyleList::filterSwitched(bool on) {
  setWith(ftype, on);
  relist();
}

void TpredefinedStyleList::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  int32_t top = 0;
  search->SetVisible(getwith(ftype));
  if (search->Visible()) {
    search->SetBounds(0, 0, W, osScreen().gp(113));
    top = osScreen().gp(113);
  }
  listBox->SetBounds(-2, top, W + 3, std::max(int32_t(20), H - top));
}

void TpredefinedStyleList::drawRow(int32_t index, const TRect& rect, uint32_t state) {
  Tcanvas* cv = listBox->Canvas();
  TmicroLibraryItem* s = row(index);
  if (cv == nullptr || s == nullptr || ms == nullptr) return;
  drawStyleListRow(*cv, rect, *s, *ms, (state & odSelected) != 0, osScreen().gp(6));
}

// ---------------------------------------------------------------------------

TgobStyleEditor2::TgobStyleEditor2(Tcontrol* owner, TmicroStyle* engine)
    : TZQcontrol(owner), fms(engine) {
  withBackground = true;
  colour = predefinedPanelColour;
  pp = new TpredefinedStyleList(this, engine);
  pp->onchange = [this](void* sender) { doClick(sender); };
  withBox = new TcheckBox(this);
  withBox->setColour(predefinedPanelColour);
  withBox->setcaption(osText().wd("general", "filter styles"));
  withBox->onClick = [this](void*) { pp->filterSwitched(withBox->checked()); };
  onResize = [this](Tcontrol&) { doResize(); };
  doResize();
}

TgobStyleEditor2::~TgobStyleEditor2() = default;

void TgobStyleEditor2::setms(TmicroStyle* engine) {
  fms = engine;
  pp->ms = engine;
  pp->liveman = liveman;
  currentMli = nullptr;
  pp->fcurrent = nullptr;
  const int32_t type = pp->ftype;
  pp->ftype = 0;
  pp->setType(type);
  Invalidate();
}

void TgobStyleEditor2::setgob(Tgob* ob) {
  if (ob == nullptr) return;
  fgob = ob;
  pp->liveman = liveman;
  pp->fgob = ob;
  pp->onchange = [this](void* sender) { doClick(sender); };
  const int32_t type = ob->obType();
  pp->setType(type);
  const char* caption = type == o_point     ? "Filter point styles"
                        : type == o_line    ? "Filter line styles"
                        : type == o_polyGon ? "Filter polygon styles"
                        : type == o_text    ? "Filter text styles"
                                            : nullptr;
  if (caption != nullptr) withBox->setcaption(osText().wd("styles", caption));
  withBox->setchecked(pp->getwith(type));
  currentMli = nullptr;
  if (fms != nullptr) {
    TmicroLibrary& lib = fms->library();
    const int32_t at = lib.findFromStyleNumber(type, ob->styleNumber);
    if (at >= 0) {
      TmicroLibraryItem* s = lib.getItem(at);
      pp->fuid = 0;
      pp->setUid(s->uid);
      pp->fcurrent = s;
      currentMli = s;
    }
  }
  Invalidate();
}

void TgobStyleEditor2::leaving() {
  pp->setType(0);
  fgob = nullptr;
  pp->fgob = nullptr;
  currentMli = nullptr;
}

void TgobStyleEditor2::doClick(void* sender) {
  if (sender != pp) return;
  const int32_t i = pp->listBox->ItemIndex();
  currentMli = i >= 0 ? pp->row(i) : nullptr;
  Invalidate();
  if (onchange) onchange(this);
}

void TgobStyleEditor2::doResize() {
  const int32_t W = ClientWidth(), H = ClientHeight();
  pp->SetBounds(0, osScreen().gp(50), W, std::max(int32_t(20), H - osScreen().gp(50)));
  withBox->SetBounds(W - osScreen().gp(120), osScreen().gp(50 - 16), osScreen().gp(120),
                     osScreen().gp(14));
}

std::string TgobStyleEditor2::setName() const {
  const std::string file = fms != nullptr ? fms->library().filename() : std::string();
  if (file.empty() || osFileTypes().getFileType(file) == file_ini)
    return osText().wd("styles", "Project style set");
  return osFiles().ExtractFilePrefix(file);
}

void TgobStyleEditor2::drawPreview(Tcanvas& canvas) {
  const int32_t i = pp->listBox->ItemIndex();
  TmicroLibraryItem* s = i >= 0 ? pp->row(i) : nullptr;
  if (s == nullptr || fms == nullptr) return;
  const TRect box{1, 1, 1 + osScreen().gp(84), 1 + osScreen().gp(39)};
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(predefinedPanelColour);
  canvas.FillRect(box);
  // A point object's sample carries no label; others the style's legend label.
  const std::string label = fgob != nullptr && fgob->obType() == o_point ? "" : s->legLabel;
  fms->DrawPreview(canvas, box, s->obtype, s->codes, label, osScreen().getppmm(), fgob == nullptr,
                   1);
  canvas.Brush.Style = bsClear;
  canvas.Font.Name = osScreen().ffontname;
  canvas.Font.SetSize(osScreen().fontsize());
  canvas.Font.Color = TColor(0);
  canvas.TextOut(box.right + osScreen().gp(4), osScreen().gp(8) - osScreen().gp(6), s->name);
  canvas.Font.Color = TColor(0xFF0000);
  canvas.TextOut(box.right + osScreen().gp(4), osScreen().gp(22) - osScreen().gp(4), setName());
}

void TgobStyleEditor2::Paint(Tcanvas& canvas) {
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = TColor(predefinedPanelColour);
  canvas.FillRect(ClientRect());
  drawPreview(canvas);
}

// ---------------------------------------------------------------------------

namespace {

class TpredefinedPickList : public TstylePickList {
public:
  TpredefinedPickList(Tcontrol* owner, TmicroStyle* engine)
      : list(new TpredefinedStyleList(owner, engine)) {
    list->onchange = [this](void*) {
      if (onChange) onChange();
    };
  }
  ~TpredefinedPickList() override { delete list; }
  Tcontrol* control() override { return list; }
  void setKind(int32_t kind) override { list->setType(kind); }
  int32_t index() const override { return list->listBox->ItemIndex(); }
  void setIndex(int32_t index) override {
    if (index >= 0 && index < list->listBox->Count())
      list->setUid(list->row(index)->uid);
    else
      list->listBox->ClearSelection();
  }
  TmicroLibraryItem* current() override {
    const int32_t i = list->listBox->ItemIndex();
    return i >= 0 ? list->row(i) : nullptr;
  }
  bool getwith(int32_t kind) override { return list->getwith(kind); }
  void switchFilter() override { list->filterSwitched(!list->getwith(list->ftype)); }
  int32_t count() const override { return list->listBox->Count(); }

private:
  TpredefinedStyleList* list;
};

} // namespace

std::unique_ptr<TstylePickList> makePredefinedPickList(Tcontrol* owner, TmicroStyle* engine) {
  return std::make_unique<TpredefinedPickList>(owner, engine);
}

} // namespace korvane
