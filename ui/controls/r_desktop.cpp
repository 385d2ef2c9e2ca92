// The program's windows for the layers below them: attach, detach, the
// message hook, the show-hint event, the main loop, the active form, screen
// points, rescaling, the main window, the clipboard and the busy pointer.
#include "ui/controls/r_desktop.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/r_base.h"
#include "ui/controls/r_zqControls.h"
#include "platform/vcl/application.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/screen.h"
#include "platform/vcl/stdctrls.h"

namespace korvane {

namespace {

constexpr uint32_t kHintReshowMs = 50; // every hint is checked again this long after it shows

// Whether `c` takes typed text: an edit box or memo of any kind (the
// program's own are named "Tedit" and "Tmemo"), or a control named as one.
bool isTextControl(const Tcontrol* c) {
  if (!c) return false;
  if (dynamic_cast<const TCustomEdit*>(c)) return true;
  const std::string name = c->ClassName();
  return name.find("Edit") != std::string::npos || name.find("Memo") != std::string::npos;
}

TZQcontrol* ownControlOf(Tcontrol* c) {
  return dynamic_cast<TZQcontrol*>(c);
}

void fireMouseEvent(TZQcontrol* c, int32_t event) {
  c->mouseEvent = event;
  c->onMouseEvent(c);
}

} // namespace

TwindowDesktop& windowDesktop() {
  static TwindowDesktop desktop;
  return desktop;
}

void TwindowDesktop::attach(Tos& o) {
  appState().wm_korvane = Application().RegisterWindowMessage("wm_korvane");
  Application().onMessage = [&o](Tmsg& msg, bool& handled) { o.MsgHandler(msg, handled); };
}

void TwindowDesktop::detach(Tos&) {
  Application().onMessage = nullptr;
}

void TwindowDesktop::messageHook(Tos& o, Tmsg& msg, bool& handled) {
  o.lastWindowsMessage = int32_t(msg.message);
  o.lastwparam = int32_t(uint32_t(msg.wParam & 0xFFFFFFFFu));
  o.lastLparam = int64_t(msg.lParam);
  const uint32_t m = msg.message;

  if (appState().wm_korvane != 0 && m == appState().wm_korvane && o.onWmKorvane) o.onWmKorvane(&o);

  if ((m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) && o.onMouseActivity)
    o.onMouseActivity(msg.hwnd);

  auto mouseRouting = [&](int32_t event) {
    Tcontrol* control = nullptr;
    if (msg.hwnd == o.priorWin) {
      control = Tcontrol::FromHandle(msg.hwnd);
    } else {
      if (o.priorWin != 0) {
        TZQcontrol* prior = ownControlOf(Tcontrol::FromHandle(o.priorWin));
        if (prior && prior->onMouseEvent) fireMouseEvent(prior, m_leave);
      }
      control = Tcontrol::FromHandle(msg.hwnd);
      TZQcontrol* entered = ownControlOf(control);
      if (entered && entered->onMouseEvent) fireMouseEvent(entered, m_enter);
      o.priorWin = msg.hwnd;
      control = Tcontrol::FromHandle(msg.hwnd); // the handlers may have freed it
    }
    TZQcontrol* own = ownControlOf(control);
    if (!own) return;
    own->mousex = GET_X_LPARAM(msg.lParam);
    own->mousey = GET_Y_LPARAM(msg.lParam);
    if (!own->onMouseEvent) return;
    const HWND h = own->Handle();
    fireMouseEvent(own, event);
    if (event == m_lup && o.fsizing && Tcontrol::FromHandle(h) == own)
      fireMouseEvent(own, m_sizingend);
  };

  switch (m) {
  case WM_MOUSEMOVE:
    mouseRouting(m_move);
    if (o.onMouseMoving) {
      o.lastMsg = std::make_shared<Tmsg>(msg);
      o.onMouseMoving(o.lastLparam);
    }
    break;
  case WM_LBUTTONDOWN:
    mouseRouting(m_ldown);
    break;
  case WM_LBUTTONUP:
    mouseRouting(m_lup);
    break;
  case WM_RBUTTONDOWN:
    mouseRouting(m_rdown);
    break;
  case WM_RBUTTONUP:
    mouseRouting(m_rup);
    break;
  case WM_MOUSEWHEEL: {
    const int32_t delta = GET_WHEEL_DELTA_WPARAM(uint32_t(o.lastwparam));
    o.wheelPos.x = GET_X_LPARAM(msg.lParam);
    o.wheelPos.y = GET_Y_LPARAM(msg.lParam);
    o.wheelCtrl = FindDragTarget(TPoint{o.wheelPos.x, o.wheelPos.y});
    o.wheelWin = o.wheelCtrl ? o.wheelCtrl->Handle() : 0;
    o.wheelPositive = delta > 0;
    TZQcontrol* own = ownControlOf(o.wheelCtrl);
    if (own && own->onMouseWheel2) {
      own->onMouseWheel2(own);
    } else if (own && own->onMouseEvent) {
      own->mousex = o.wheelPos.x;
      own->mousey = o.wheelPos.y;
      own->mouseParam = o.wheelPositive ? 1 : 0;
      fireMouseEvent(own, m_wheel);
    } else if (o.onMouseWheel) {
      o.onMouseWheel(&o);
    }
    break;
  }
  case WM_KEYUP:
  case WM_KEYDOWN: {
    TZQcontrol* own = ownControlOf(Tcontrol::FromHandle(o.priorWin));
    if (own && own->onMouseEvent) {
      own->mouseParam = int32_t(msg.wParam);
      fireMouseEvent(own, m == WM_KEYDOWN ? m_keydown : m_keyup);
    }
    if (m == WM_KEYDOWN && !isTextControl(Tcontrol::FromHandle(msg.hwnd))) {
      const uintptr_t key = msg.wParam;
      if ((key >= VK_LEFT && key <= VK_DOWN) || key == VK_ADD || key == VK_SUBTRACT) {
        handled = true;
        o.arrowCode = int32_t(key);
        if (o.onArrowKey) o.onArrowKey(&o);
      }
    }
    break;
  }
  default:
    break;
  }

  o.fsizing = false;
  if (m == WM_SIZE || m == WM_SIZING) {
    TZQcontrol* own = ownControlOf(Tcontrol::FromHandle(msg.hwnd));
    if (own && own->onMouseEvent) {
      own->mouseParam = int32_t(msg.wParam);
      if (m == WM_SIZE) {
        own->mousex = GET_X_LPARAM(msg.lParam);
        own->mousey = GET_Y_LPARAM(msg.lParam);
        own->mouseEvent = m_resized;
      } else {
        own->mouseEvent = m_sizing;
        o.fsizing = true;
      }
      own->onMouseEvent(own);
    }
  }

  // A right-button release on a combo box's drop-down list goes to the own
  // combo box above it (the list lies in a pop-up window of its own).
  if (m == WM_RBUTTONUP && GET_Y_LPARAM(msg.lParam) > 0) {
    Tcontrol* list = Tcontrol::FromHandle(msg.hwnd);
    if (list && std::strncmp(list->ClassName(), "ComboLBox", 80) == 0) {
      Tcontrol* c = FindDragTarget(list->ClientToScreen(TPoint{10, -10}));
      // The control found may be the combo box itself or one of its parts.
      for (int up = 0; c && up < 3; ++up, c = c->Parent()) {
        if (std::strncmp(c->ClassName(), "TcomboBox", 80) == 0) {
          Application().PostMessage(c->Handle(), WM_RBUTTONUP, 0, msg.lParam);
          handled = true;
          break;
        }
      }
    }
  }
}

void TwindowDesktop::showHint(std::string&, bool&, THintInfo& hintInfo) {
  hintInfo.ReshowTimeout = kHintReshowMs;
}

void TwindowDesktop::processMessages() {
  Application().ProcessMessages();
}

void TwindowDesktop::terminate() {
  Application().Terminate();
}

bool TwindowDesktop::terminated() const {
  return Application().Terminated();
}

bool TwindowDesktop::keyDownNow(int32_t vk) const {
  return IsKeyDownNow(vk);
}

bool TwindowDesktop::editActive() const {
  const Tform* form = Application().ActiveForm();
  return form && isTextControl(form->ActiveControl());
}

void TwindowDesktop::absorbMouseUp(uintptr_t win) {
  const Tcontrol* c = Tcontrol::FromHandle(win);
  if (c) Application().AbsorbMouseUp(c->ParentForm());
}

void TwindowDesktop::clientToScreen(uintptr_t win, int32_t& x, int32_t& y) const {
  const Tcontrol* c = Tcontrol::FromHandle(win);
  if (!c) return;
  const TPoint p = c->ClientToScreen(TPoint{x, y});
  x = p.x;
  y = p.y;
}

void TwindowDesktop::rescaleControls(Tcontrol& win, double factor, const std::string& fontName) {
  for (int32_t i = win.ControlCount() - 1; i >= 0; --i) {
    Tcontrol* c = win.Controls(i);
    if (!c) continue;
    if (auto* combo = dynamic_cast<TComboBox*>(c)) {
      combo->SetItemHeight(int32_t(std::lround(combo->ItemHeight() * factor)));
    } else if (std::strcmp(c->ClassName(), "TZQbutton") == 0) {
      Application().PostMessage(c->Handle(), wm_rescale, 0, 0);
    } else if (std::strcmp(c->ClassName(), "TListBox") == 0) {
      auto* list = static_cast<TListBox*>(c);
      list->Font.SetSize(int32_t(std::lround(list->Font.Size() * factor)));
      list->Font.Name = fontName;
      list->Invalidate();
    }
    if (c->ControlCount() > 0) rescaleControls(*c, factor, fontName);
  }
}

uint64_t TwindowDesktop::mainWindowHandle() {
  Tform* main = Application().MainForm();
  return main ? uint64_t(main->Handle()) : 0;
}

bool TwindowDesktop::copyBitmap(const TdibSection& bitmap) {
  return Clipboard().SetAsBitmap(bitmap);
}

int32_t TwindowDesktop::showBusyPointer() {
  const TCursor before = Screen().Cursor();
  Screen().SetCursor(crHourGlass);
  return before;
}

void TwindowDesktop::restorePointer(int32_t pointer) {
  Screen().SetCursor(TCursor(pointer));
}

} // namespace korvane
