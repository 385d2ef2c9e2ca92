// Translation of the desktop's events into messages of the window layer:
// mouse (with capture, enter and leave), wheel, keys, typed text and window
// events; and the input state (GetKeyState, GetAsyncKeyState, the pointer).
#include "platform/core/pl_error.h"
#include "platform/vcl/keyqueue.h"
#include "platform/vcl/screen.h"
#include "platform/vcl/vcl_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korvane {

uint16_t vkFromSdl(SDL_Keycode key, SDL_Scancode scan) {
  if (key >= SDLK_a && key <= SDLK_z) return uint16_t('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return uint16_t('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return uint16_t(VK_F1 + (key - SDLK_F1));
  if (key >= SDLK_F13 && key <= SDLK_F24) return uint16_t(VK_F1 + 12 + (key - SDLK_F13));
  if (scan >= SDL_SCANCODE_KP_1 && scan <= SDL_SCANCODE_KP_9)
    return uint16_t(VK_NUMPAD0 + 1 + (scan - SDL_SCANCODE_KP_1));
  switch (key) {
  case SDLK_BACKSPACE:
    return VK_BACK;
  case SDLK_TAB:
    return VK_TAB;
  case SDLK_RETURN:
  case SDLK_KP_ENTER:
    return VK_RETURN;
  case SDLK_LSHIFT:
  case SDLK_RSHIFT:
    return VK_SHIFT;
  case SDLK_LCTRL:
  case SDLK_RCTRL:
    return VK_CONTROL;
  case SDLK_LALT:
  case SDLK_RALT:
    return VK_MENU;
  case SDLK_PAUSE:
    return VK_PAUSE;
  case SDLK_CAPSLOCK:
    return VK_CAPITAL;
  case SDLK_ESCAPE:
    return VK_ESCAPE;
  case SDLK_SPACE:
    return VK_SPACE;
  case SDLK_PAGEUP:
    return VK_PRIOR;
  case SDLK_PAGEDOWN:
    return VK_NEXT;
  case SDLK_END:
    return VK_END;
  case SDLK_HOME:
    return VK_HOME;
  case SDLK_LEFT:
    return VK_LEFT;
  case SDLK_UP:
    return VK_UP;
  case SDLK_RIGHT:
    return VK_RIGHT;
  case SDLK_DOWN:
    return VK_DOWN;
  case SDLK_PRINTSCREEN:
    return VK_SNAPSHOT;
  case SDLK_INSERT:
    return VK_INSERT;
  case SDLK_DELETE:
    return VK_DELETE;
  case SDLK_LGUI:
    return VK_LWIN;
  case SDLK_RGUI:
    return VK_RWIN;
  case SDLK_APPLICATION:
    return VK_APPS;
  case SDLK_KP_0:
    return VK_NUMPAD0;
  case SDLK_KP_MULTIPLY:
    return VK_MULTIPLY;
  case SDLK_KP_PLUS:
    return VK_ADD;
  case SDLK_KP_MINUS:
    return VK_SUBTRACT;
  case SDLK_KP_PERIOD:
    return VK_DECIMAL;
  case SDLK_KP_DIVIDE:
    return VK_DIVIDE;
  case SDLK_NUMLOCKCLEAR:
    return VK_NUMLOCK;
  case SDLK_SCROLLLOCK:
    return VK_SCROLL;
  case SDLK_SEMICOLON:
    return VK_OEM_1;
  case SDLK_EQUALS:
    return VK_OEM_PLUS;
  case SDLK_COMMA:
    return VK_OEM_COMMA;
  case SDLK_MINUS:
    return VK_OEM_MINUS;
  case SDLK_PERIOD:
    return VK_OEM_PERIOD;
  case SDLK_SLASH:
    return VK_OEM_2;
  case SDLK_BACKQUOTE:
    return VK_OEM_3;
  case SDLK_LEFTBRACKET:
    return VK_OEM_4;
  case SDLK_BACKSLASH:
    return VK_OEM_5;
  case SDLK_RIGHTBRACKET:
    return VK_OEM_6;
  case SDLK_QUOTE:
    return VK_OEM_7;
  default:
    return 0;
  }
}

uintptr_t mouseKeyState(const uint8_t* keys) {
  uintptr_t s = 0;
  if (keys[VK_LBUTTON] & 1) s |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 1) s |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 1) s |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 1) s |= MK_SHIFT;
  if (keys[VK_CONTROL] & 1) s |= MK_CONTROL;
  return s;
}

TShiftState shiftFromKeys(const uint8_t* keys) {
  TShiftState s = 0;
  if (keys[VK_SHIFT] & 1) s |= ssShift;
  if (keys[VK_CONTROL] & 1) s |= ssCtrl;
  if (keys[VK_MENU] & 1) s |= ssAlt;
  if (keys[VK_LBUTTON] & 1) s |= ssLeft;
  if (keys[VK_RBUTTON] & 1) s |= ssRight;
  if (keys[VK_MBUTTON] & 1) s |= ssMiddle;
  return s;
}

TShiftState shiftFromMk(uintptr_t wParam) {
  TShiftState s = 0;
  if (wParam & MK_SHIFT) s |= ssShift;
  if (wParam & MK_CONTROL) s |= ssCtrl;
  if (wParam & MK_LBUTTON) s |= ssLeft;
  if (wParam & MK_RBUTTON) s |= ssRight;
  if (wParam & MK_MBUTTON) s |= ssMiddle;
  if (Application().impl().keys[VK_MENU] & 1) s |= ssAlt;
  return s;
}

void Tapplication::Impl::setKey(uint16_t vk, bool down) {
  if (vk == 0 || vk > 255) return;
  uint8_t& k = keys[vk];
  if (down) {
    if (!(k & 1)) k ^= 2;
    k |= 1 | 4;
  } else {
    k &= uint8_t(~1);
  }
}

Tform* Tapplication::Impl::formOfWindow(uint32_t windowId) const {
  for (Tform* f : forms)
    if (f->WindowId() == windowId && windowId != 0) return f;
  return nullptr;
}

void Tapplication::Impl::applyCursor(Tcontrol* c) {
  TCursor want = screenCursor;
  for (Tcontrol* p = c; p && want == crDefault; p = p->Parent()) want = p->Cursor();
  showCursor(want);
}

void Tapplication::Impl::showCursor(TCursor want) {
  if (want == shownCursor || !video) return;
  shownCursor = want;
  if (want == crNone) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_ShowCursor(SDL_ENABLE);
  SDL_Cursor* cur = want > 0 ? customCursor(want) : nullptr;
  if (!cur) {
    auto it = systemCursors.find(want);
    if (it == systemCursors.end()) it = systemCursors.emplace(want, sdlCursorFor(want)).first;
    cur = it->second;
  }
  if (cur) SDL_SetCursor(cur);
}

void Tapplication::Impl::updateHintSource(Tcontrol* now) {
  if (now == hintSource) return;
  hintSource = now;
  scheduleHint(now);
}

void Tapplication::Impl::updateHover(Tcontrol* now) {
  if (!now) updateHintSource(nullptr);
  if (now == hover) return;
  Tcontrol* old = hover;
  hover = now;
  if (old) {
    Tmsg m;
    m.hwnd = old->Handle();
    m.message = CM_MOUSELEAVE;
    dispatch(m);
  }
  if (now && hover == now) {
    Tmsg m;
    m.hwnd = now->Handle();
    m.message = CM_MOUSEENTER;
    dispatch(m);
  }
}

namespace {

// Whose hint shows at client point p of c, when `under` is the control that
// takes the pointer's input there: the topmost visible control at p, though
// disabled (input passes a disabled control to its parent, its hint does
// not), or the nearest disabled parent with a hint, else `under`.
Tcontrol* hintSourceAt(Tcontrol* c, TPoint p, Tcontrol* under) {
  Tcontrol* top = c;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (int32_t i = top->ControlCount() - 1; i >= 0; --i) {
      Tcontrol* k = top->Controls(i);
      if (!k || !k->Visible() || !k->BoundsRect().contains(p.x, p.y)) continue;
      const TRect b = k->BoundsRect();
      p = {p.x - b.left, p.y - b.top};
      top = k;
      deeper = true;
      break;
    }
  }
  // Every control from the topmost up to the first one enabled with all its
  // parents is disabled; input went to `under` instead.
  for (Tcontrol* k = top; k && k != under && !k->EnabledInTree(); k = k->Parent())
    if (!k->Hint().empty()) return k;
  return under;
}

} // namespace

// Builds and dispatches one mouse message at a client point of a form. The
// target is the captured control, else the topmost visible enabled control
// under the point; wheel messages carry the screen point.
void Tapplication::Impl::mouseMessage(Tform* form, TPoint client, uint32_t message, uintptr_t extra,
                                      uint8_t sdlClicks) {
  const TPoint screen = form->ClientToScreen(client);
  cursor = screen;
  Tcontrol* under = form->ControlAtPos(client);
  const bool inputAllowed = form->EnabledInTree() && !form->fdisabledByModal;
  if (!inputAllowed && !capture) {
    updateHover(nullptr);
    // The close cross of a form under a modal one stays the user's, as the
    // desktop's close request does.
    if (message == WM_LBUTTONDOWN && form->fdisabledByModal && form->closeCrossAt &&
        form->closeCrossAt(client.x, client.y))
      form->Close();
    return;
  }
  if (message == WM_MOUSEMOVE || !capture) {
    updateHover(under);
    updateHintSource(under ? hintSourceAt(form, client, under) : nullptr);
  }
  Tcontrol* target = message == WM_MOUSEWHEEL ? under : (capture ? capture : under);
  if (!target) {
    if (sdlClicks > 0) pressClicks = 0; // a press on no control ends a run of clicks
    return;
  }
  if (sdlClicks > 0) {
    const uint8_t button = message == WM_LBUTTONDOWN   ? SDL_BUTTON_LEFT
                           : message == WM_RBUTTONDOWN ? SDL_BUTTON_RIGHT
                                                       : SDL_BUTTON_MIDDLE;
    const uint8_t clicks = clickCount(target, screen, button, sdlClicks);
    if (clicks >= 2 && clicks % 2 == 0) message += 2; // the DBLCLK message
  }
  applyCursor(capture ? capture : under);
  const bool isDown = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
                      message == WM_MBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
                      message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
  if (isDown || message == WM_MOUSEWHEEL) Application().CancelHint();
  if (isDown && !capture) {
    capture = target;
    autoCapture = true;
  }
  Tmsg m;
  m.hwnd = target->Handle();
  m.message = message;
  m.pt = screen;
  if (message == WM_MOUSEWHEEL) {
    m.wParam = (uintptr_t(uint16_t(int16_t(extra))) << 16) | mouseKeyState(keys);
    m.lParam = MAKELPARAM(screen.x, screen.y);
  } else {
    const TPoint local = target->ScreenToClient(screen);
    m.wParam = mouseKeyState(keys);
    m.lParam = MAKELPARAM(local.x, local.y);
  }
  dispatch(m);
  const bool anyDown = (keys[VK_LBUTTON] | keys[VK_RBUTTON] | keys[VK_MBUTTON]) & 1;
  if (autoCapture && !anyDown && !isDown && message != WM_MOUSEMOVE && message != WM_MOUSEWHEEL)
    capture = nullptr;
}

uint32_t Tapplication::Impl::doubleClickMs() const {
  const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
  const long ms = hint && *hint ? std::strtol(hint, nullptr, 10) : 0;
  return ms > 0 ? uint32_t(ms) : 500;
}

uint8_t Tapplication::Impl::clickCount(const Tcontrol* target, TPoint screen, uint8_t button,
                                       uint8_t sdlClicks) {
  const HWND h = target->Handle();
  const bool near = std::abs(screen.x - pressAt.x) <= kDoubleClickSlop &&
                    std::abs(screen.y - pressAt.y) <= kDoubleClickSlop;
  // The server's time of this press: the X press just passed on, when it is
  // of this button.
  const bool hasXTime = nextXPress && nextXButton == button;
  nextXPress = false;
  const bool soon =
      hasXTime && pressHasXTime ? nextXTime - pressXTime <= doubleClickMs() : sdlClicks >= 2;
  const bool goesOn = soon && pressClicks > 0 && h == pressControl && button == pressButton &&
                      near && pressClicks < 255;
  pressClicks = goesOn ? uint8_t(pressClicks + 1) : 1;
  pressControl = h;
  pressAt = screen;
  pressButton = button;
  pressHasXTime = hasXTime;
  pressXTime = nextXTime;
  return pressClicks;
}

static uint16_t buttonVk(uint8_t b) {
  return b == SDL_BUTTON_LEFT ? VK_LBUTTON : b == SDL_BUTTON_RIGHT ? VK_RBUTTON : VK_MBUTTON;
}

// Code points of a UTF-8 text; bad bytes become U+FFFD.
static std::vector<std::string> splitUtf8(const char* s) {
  std::vector<std::string> out;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    int n = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
    bool ok = n > 0;
    for (int i = 1; ok && i < n; ++i) ok = (p[i] & 0xC0) == 0x80;
    if (!ok) {
      out.emplace_back("\xEF\xBF\xBD");
      ++p;
      continue;
    }
    out.emplace_back(reinterpret_cast<const char*>(p), size_t(n));
    p += n;
  }
  return out;
}

bool Tapplication::Impl::handleSdlEvent(const SDL_Event& e) {
  if (wakeEvent && e.type == wakeEvent) return true;
  switch (e.type) {
  case SDL_WINDOWEVENT: {
    Tform* f = formOfWindow(e.window.windowID);
    if (!f) return true;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
      // The back buffer still holds the picture: it is shown again, not repainted.
      if (SDL_Window* w = SDL_GetWindowFromID(f->WindowId()); w && f->BackBuffer().ok())
        presentRect(w, f->BackBuffer(), f->ClientRect());
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      f->windowResized(e.window.data1, e.window.data2);
      break;
    case SDL_WINDOWEVENT_MOVED:
      f->windowMoved(e.window.data1, e.window.data2);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      f->Close();
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (f->Kind() == TWindowKind::wkNormal) activate(f);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // A confined pointer is let go when the program loses the focus.
      ClipCursor(nullptr);
      deactivate(f);
      break;
    case SDL_WINDOWEVENT_LEAVE:
      if (!capture) updateHover(nullptr);
      break;
    default:
      break;
    }
    return true;
  }
  case SDL_SYSWMEVENT: {
    uint8_t button = 0;
    uint32_t time = 0;
    if (x11PressTime(e, button, time)) {
      nextXPress = true;
      nextXButton = button;
      nextXTime = time;
    }
    return true;
  }
  case SDL_MOUSEMOTION: {
    if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
    Tform* f = formOfWindow(e.motion.windowID);
    if (f) mouseMessage(f, {e.motion.x, e.motion.y}, WM_MOUSEMOVE, 0);
    return true;
  }
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    Tform* f = formOfWindow(e.button.windowID);
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    const uint8_t b = e.button.button;
    if (b != SDL_BUTTON_LEFT && b != SDL_BUTTON_RIGHT && b != SDL_BUTTON_MIDDLE) return true;
    setKey(buttonVk(b), down);
    if (!f) {
      if (down) pressClicks = 0;
      return true;
    }
    uint32_t msg;
    if (b == SDL_BUTTON_LEFT)
      msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    else if (b == SDL_BUTTON_RIGHT)
      msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    else
      msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    mouseMessage(f, {e.button.x, e.button.y}, msg, 0,
                 down ? std::max<uint8_t>(e.button.clicks, 1) : 0);
    return true;
  }
  case SDL_MOUSEWHEEL: {
    Tform* f = formOfWindow(e.wheel.windowID);
    if (!f) return true;
    int32_t notches = e.wheel.y;
    if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0) return true;
    mouseMessage(f, {e.wheel.mouseX, e.wheel.mouseY}, WM_MOUSEWHEEL,
                 uintptr_t(notches * WHEEL_DELTA));
    return true;
  }
  case SDL_KEYDOWN:
  case SDL_KEYUP: {
    const bool down = e.type == SDL_KEYDOWN;
    const uint16_t vk = vkFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
    if (vk == 0) return true;
    const bool wasDown = keys[vk] & 1;
    setKey(vk, down);
    switch (e.key.keysym.sym) {
    case SDLK_LSHIFT:
      setKey(VK_LSHIFT, down);
      break;
    case SDLK_RSHIFT:
      setKey(VK_RSHIFT, down);
      break;
    case SDLK_LCTRL:
      setKey(VK_LCONTROL, down);
      break;
    case SDLK_RCTRL:
      setKey(VK_RCONTROL, down);
      break;
    case SDLK_LALT:
      setKey(VK_LMENU, down);
      break;
    case SDLK_RALT:
      setKey(VK_RMENU, down);
      break;
    default:
      break;
    }
    Application().CancelHint();
    Tform* f = keyForm(formOfWindow(e.key.windowID));
    if (!f) return true;
    Tcontrol* target = f->ActiveControl() ? f->ActiveControl() : f;
    Tmsg m;
    m.hwnd = target->Handle();
    m.message = down ? WM_KEYDOWN : WM_KEYUP;
    m.wParam = vk;
    // Repeat count 1; bit 30 the previous state; bit 31 set for a release.
    m.lParam = intptr_t(1u | (wasDown ? (1u << 30) : 0u) | (down ? 0u : (1u << 31)));
    dispatch(m);
    return true;
  }
  case SDL_TEXTEDITING: {
    // The input method's pre-edit text; an empty one ends the composition.
    Tform* f = keyForm(formOfWindow(e.edit.windowID));
    if (!f) return true;
    Tcontrol* target = f->ActiveControl() ? f->ActiveControl() : f;
    imeWindow = e.edit.text[0] ? e.edit.windowID : 0;
    imeText = e.edit.text;
    Tmsg m;
    m.hwnd = target->Handle();
    m.message = WM_IME_COMPOSITION;
    m.lParam = GCS_COMPSTR;
    dispatch(m);
    imeText.clear();
    return true;
  }
  case SDL_TEXTINPUT: {
    Tform* f = keyForm(formOfWindow(e.text.windowID));
    if (!f) return true;
    if (imeWindow != 0) {
      // The commit of a composition arrives whole, as one result.
      imeWindow = 0;
      Tcontrol* target = f->ActiveControl() ? f->ActiveControl() : f;
      imeText = e.text.text;
      Tmsg m;
      m.hwnd = target->Handle();
      m.message = WM_IME_COMPOSITION;
      m.lParam = GCS_RESULTSTR;
      dispatch(m);
      imeText.clear();
      return true;
    }
    for (const std::string& ch : splitUtf8(e.text.text)) {
      Tcontrol* target = f->ActiveControl() ? f->ActiveControl() : f;
      // wParam: the Unicode code point.
      uint32_t cp = 0;
      const auto* u = reinterpret_cast<const unsigned char*>(ch.data());
      if (ch.size() == 1)
        cp = u[0];
      else if (ch.size() == 2)
        cp = ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
      else if (ch.size() == 3)
        cp = ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
      else
        cp = ((u[0] & 0x07u) << 18) | ((u[1] & 0x3Fu) << 12) | ((u[2] & 0x3Fu) << 6) |
             (u[3] & 0x3Fu);
      Tmsg m;
      m.hwnd = target->Handle();
      m.message = WM_CHAR;
      m.wParam = cp;
      dispatch(m);
    }
    return true;
  }
  case SDL_DISPLAYEVENT:
    // Displays came, went or changed: the monitor list is read again and
    // every normal form hears of it.
    Screen().Refresh();
    for (size_t i = 0; i < forms.size(); ++i) {
      if (forms[i]->Kind() != TWindowKind::wkNormal) continue;
      Tmsg m;
      m.hwnd = forms[i]->Handle();
      m.message = WM_DISPLAYCHANGE;
      dispatch(m);
    }
    return true;
  default:
    return true;
  }
}

void Tapplication::Impl::activate(Tform* f) {
  if (activeForm == f && f->factiveNotified) return;
  Tform* old = activeForm;
  activeForm = f;
  if (old && old != f && old->factiveNotified) {
    old->factiveNotified = false;
    if (old->onDeactivate) old->onDeactivate(*old);
  }
  if (f && !f->factiveNotified) {
    f->factiveNotified = true;
    if (f->onActivate) f->onActivate(*f);
  }
}

void Tapplication::Impl::deactivate(Tform* f) {
  if (!f || !f->factiveNotified) return;
  f->factiveNotified = false;
  if (f->onDeactivate) f->onDeactivate(*f);
}

Tform* Tapplication::Impl::keyForm(Tform* f) const {
  if (!f) f = activeForm;
  // While a modal loop runs, keys for a disabled window go to the innermost modal form.
  if (!modalStack.empty() && (!f || f->fdisabledByModal)) f = modalStack.back();
  if (!f || !f->EnabledInTree() || f->fdisabledByModal) return nullptr;
  return f;
}

// ---- input state ----

int16_t GetKeyState(int32_t vk) {
  if (vk <= 0 || vk > 255) return 0;
  const uint8_t k = Application().impl().keys[vk];
  return int16_t(((k & 1) ? 0x8000 : 0) | ((k & 2) ? 1 : 0));
}

namespace {

// True on a desktop with a real pointer and keyboard (not SDL's dummy driver).
bool realDisplay(const Tapplication::Impl& d) {
  if (!d.video) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "dummy") != 0;
}

// The desktop's own state of a key or button now: 1 down, 0 up, -1 when the
// desktop cannot tell for this key. Buttons are read wherever the pointer
// is; keys as the desktop last reported them to our windows.
int desktopKeyDown(int32_t vk) {
  if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON) {
    int32_t x = 0, y = 0;
    uint32_t b = 0;
    if (!x11Pointer(x, y, b)) b = SDL_GetGlobalMouseState(nullptr, nullptr);
    const Uint32 mask = vk == VK_LBUTTON   ? SDL_BUTTON_LMASK
                        : vk == VK_RBUTTON ? SDL_BUTTON_RMASK
                                           : SDL_BUTTON_MMASK;
    return (b & mask) ? 1 : 0;
  }
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  auto down = [&](SDL_Scancode s) { return int(s) < count && state[s] ? 1 : 0; };
  switch (vk) {
  case VK_SHIFT:
    return down(SDL_SCANCODE_LSHIFT) | down(SDL_SCANCODE_RSHIFT);
  case VK_CONTROL:
    return down(SDL_SCANCODE_LCTRL) | down(SDL_SCANCODE_RCTRL);
  case VK_MENU:
    return down(SDL_SCANCODE_LALT) | down(SDL_SCANCODE_RALT);
  case VK_ESCAPE:
    return down(SDL_SCANCODE_ESCAPE);
  default:
    return -1;
  }
}

// The last press or release of vk still waiting in the queue: 1 down, 0 up,
// -1 none. `pressed` tells whether a press is among them.
int queuedKeyState(int32_t vk, bool& pressed) {
  pressed = false;
  int last = -1;
  SDL_Event evs[256];
  int n = SDL_PeepEvents(evs, 256, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP);
  for (int i = 0; i < n; ++i) {
    if (evs[i].type != SDL_KEYDOWN && evs[i].type != SDL_KEYUP) continue;
    if (vkFromSdl(evs[i].key.keysym.sym, evs[i].key.keysym.scancode) != vk) continue;
    last = evs[i].type == SDL_KEYDOWN;
    pressed = pressed || last == 1;
  }
  n = SDL_PeepEvents(evs, 256, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
  for (int i = 0; i < n; ++i) {
    const uint8_t b = evs[i].button.button;
    if (b != SDL_BUTTON_LEFT && b != SDL_BUTTON_RIGHT && b != SDL_BUTTON_MIDDLE) continue;
    if (buttonVk(b) != vk) continue;
    last = evs[i].type == SDL_MOUSEBUTTONDOWN;
    pressed = pressed || last == 1;
  }
  return last;
}

// The state of vk at the time of the call: the desktop's own where it has
// one, else the last press or release waiting in the queue, else the
// messages handled so far. Off the main thread only the handled messages count.
bool keyDownNow(Tapplication::Impl& d, int32_t vk, bool& pressedWaiting) {
  pressedWaiting = false;
  if (!d.events || !Application().IsMainThread()) return d.keys[vk] & 1;
  SDL_PumpEvents();
  const int queued = queuedKeyState(vk, pressedWaiting);
  if (realDisplay(d)) {
    const int now = desktopKeyDown(vk);
    if (now >= 0) return now == 1;
  }
  if (queued >= 0) return queued == 1;
  return d.keys[vk] & 1;
}

} // namespace

int16_t GetAsyncKeyState(int32_t vk) {
  if (vk <= 0 || vk > 255) return 0;
  Tapplication::Impl& d = Application().impl();
  bool pressedWaiting = false;
  const bool down = keyDownNow(d, vk, pressedWaiting);
  uint8_t& k = d.keys[vk];
  // Presses still waiting in the queue count as pressed since the last call.
  const bool pressed = (k & 4) || pressedWaiting;
  k &= uint8_t(~4);
  return int16_t((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

void DiscardKeyEvents(int32_t vk) {
  if (vk <= 0 || vk > 255) return;
  Tapplication::Impl& d = Application().impl();
  d.keys[vk] &= uint8_t(~4);
  if (!d.events || !Application().IsMainThread()) return;
  SDL_PumpEvents();
  SDL_Event evs[256];
  const int n = SDL_PeepEvents(evs, 256, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP);
  for (int i = 0; i < n; ++i)
    if (vkFromSdl(evs[i].key.keysym.sym, evs[i].key.keysym.scancode) != vk) SDL_PushEvent(&evs[i]);
}

bool IsKeyDownNow(int32_t vk) {
  if (vk <= 0 || vk > 255) return false;
  bool pressedWaiting = false;
  return keyDownNow(Application().impl(), vk, pressedWaiting);
}

TShiftState GetShiftState() {
  return shiftFromKeys(Application().impl().keys);
}

TPoint GetCursorPos() {
  Tapplication::Impl& d = Application().impl();
  // On a desktop the pointer is read wherever it is, over our windows or not;
  // the dummy display has no pointer, only the last position its events gave.
  if (d.events && realDisplay(d) && Application().IsMainThread()) {
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    if (!x11Pointer(x, y, buttons)) {
      int sx = 0, sy = 0;
      SDL_GetGlobalMouseState(&sx, &sy);
      x = sx;
      y = sy;
    }
    return {x, y};
  }
  return d.cursor;
}

bool SetCursorPos(int32_t x, int32_t y) {
  Tapplication::Impl& d = Application().impl();
  d.cursor = {x, y};
  // The dummy display has no pointer to move.
  if (!realDisplay(d)) return true;
  if (SDL_WarpMouseGlobal(x, y) != 0)
    return platform::fail(std::string("cannot move the pointer: ") + SDL_GetError());
  return true;
}

bool ClipCursor(const TRect* rect) {
  Tapplication::Impl& d = Application().impl();
  for (Tform* f : d.forms) {
    SDL_Window* w = SDL_GetWindowFromID(f->WindowId());
    if (!w) continue;
    SDL_SetWindowMouseRect(w, nullptr);
  }
  if (!rect) return true;
  for (Tform* f : d.forms) {
    SDL_Window* w = SDL_GetWindowFromID(f->WindowId());
    if (!w || !f->Visible()) continue;
    const TPoint o = f->ClientToScreen({0, 0});
    if (!f->ClientRect().contains(rect->left - o.x, rect->top - o.y)) continue;
    SDL_Rect r{rect->left - o.x, rect->top - o.y, rect->right - rect->left,
               rect->bottom - rect->top};
    if (SDL_SetWindowMouseRect(w, &r) != 0)
      return platform::fail(std::string("cannot confine the pointer: ") + SDL_GetError());
    return true;
  }
  return platform::fail("the rectangle lies on none of the program's windows");
}

Tcontrol* FindDragTarget(TPoint screen) {
  Tapplication::Impl& d = Application().impl();
  for (auto it = d.forms.rbegin(); it != d.forms.rend(); ++it) {
    Tform* f = *it;
    if (!f->Visible()) continue;
    if (Tcontrol* c = f->ControlAtPos(f->ScreenToClient(screen))) return c;
  }
  return nullptr;
}

} // namespace korvane
