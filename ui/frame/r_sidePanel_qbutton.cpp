// The quick button: hover timer, filling and opening its quick menu with an
// optional browse row, leaving, and the choice.
#include "foundation/r_os_text.h"
#include "platform/vcl/application.h"
#include "ui/frame/r_pick.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

namespace {

constexpr uint32_t kQuickButtonHoverMs = 100;

bool quickBrowseWithPicker(TquickButton& button, std::string& filename) {
  Tpick pick;
  const bool ok = pick.Open(&button, "button", button.filter);
  if (ok) filename = pick.filename();
  return ok && !filename.empty();
}

} // namespace

TquickBrowse quickBrowse = quickBrowseWithPicker;

TquickButton::TquickButton(Tcontrol* owner) : Tbutton(owner) {
  option = but_right;
  isStateBut = true;
  isQuickBut = true;
  selectedColour = 0xFFFFFF;
  root = std::make_unique<TmenuItem3>();
}

TquickButton::~TquickButton() {
  timer.reset();
  if (qm) closeQuickMenu(qm);
}

void TquickButton::startTimer() {
  timer = std::make_unique<Ttimer>();
  timer->SetInterval(kQuickButtonHoverMs);
  timer->SetOnTimer([this](Ttimer&) { doTimer(); });
}

void TquickButton::MouseEnter() {
  Tbutton::MouseEnter();
  if (enabled() && !qm) startTimer();
}

void TquickButton::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  Tbutton::MouseMove(shift, x, y);
  if (timer) startTimer(); // each move restarts the wait
}

void TquickButton::MouseLeave() {
  Tbutton::MouseLeave();
  doLeave(false);
}

void TquickButton::doTimer() {
  timer.reset();
  if (onPopulate) {
    root->clear();
    onPopulate(this);
  }
  setState(butDown);
  if (filter.any() && (root->count() == 0 || root->getMi(0)->id != quickBrowseId)) {
    TmenuItem3* b =
        root->insert(0, osText().wd("general", "browse") + "|" + extStr(filter), quickBrowseId);
    b->endOfGroup = true;
    b->bold = true;
  }
  qm = new TquickMenu(this, root.get(), &qm);
  qm->noCloseControl = this;
  qm->ownerControl = ownerControl ? ownerControl : Application().MainForm();
  qm->onMenuClick = [this, h = Handle()](Tcontrol*, TmenuItem3* item) {
    if (Tcontrol::FromHandle(h) == this) doChoice(item);
  };
  qm->onMouseleave2 = [this](Tcontrol*) { doLeave(true); };
  Tcontrol* p = qm->ownerControl ? qm->ownerControl : qm->Parent();
  const TPoint corner = hasDownArrow ? TPoint{0, Height()} : TPoint{Width(), 0};
  const TPoint c = p ? p->ScreenToClient(ClientToScreen(corner)) : corner;
  qm->forceX = c.x;
  qm->forceY = c.y;
  qm->show();
  qm->BringToFront();
}

void TquickButton::doLeave(bool fromMenu) {
  timer.reset();
  if (!fromMenu && qm && qm->MouseInMenu()) return;
  if (qm) closeQuickMenu(qm);
  if (enabled()) setState(butUp);
}

void TquickButton::doChoice(TmenuItem3* item) {
  resultId = -1;
  if (!item) return;
  if (filter.none() || item->id != quickBrowseId) {
    resultId = int32_t(item->id);
    resultCaption = item->caption;
    resultHint = item->hint;
    if (qm) closeQuickMenu(qm);
    setState(butUp);
    if (onresult) onresult(this);
    return;
  }
  if (qm) closeQuickMenu(qm);
  std::string name;
  if (quickBrowse && quickBrowse(*this, name)) {
    resultCaption = name;
    resultId = 0;
    if (onresult) onresult(this);
  }
  if (enabled()) setState(butUp);
}

} // namespace korvane
