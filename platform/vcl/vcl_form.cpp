// Tform: the SDL window, showing and hiding, activation, closing, modal
// loops, invalid areas, painting into the back buffer and presenting it.
#include "platform/core/pl_error.h"
#include "platform/vcl/vcl_internal.h"

#include <algorithm>

namespace korvane {

namespace {

Tapplication::Impl& formApp() {
  return Application().impl();
}

constexpr size_t kMaxInvalid = 8; // more rectangles than this merge into their union

TRect unite(const TRect& a, const TRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool overlaps(const TRect& a, const TRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Makes a window transient for its owner: the X11 hint where SDL runs on
// X11, else SDL's own notion (a driver without one changes nothing).
void applyTransient(SDL_Window* window, SDL_Window* owner) {
  if (!window || !owner) return;
  if (!x11SetTransientFor(window, owner)) SDL_SetWindowModalFor(window, owner);
}

} // namespace

Tform::Tform(TWindowKind kind) : Tcontrol(nullptr), fimpl(std::make_unique<Impl>()), fkind(kind) {
  formApp().forms.push_back(this);
  fvisible = false;
  if (kind != TWindowKind::wkNormal) fborder = TBorderStyle::bsNone;
  SetBounds(0, 0, 320, 240);
}

Tform::~Tform() {
  Tapplication::Impl& d = formApp();
  if (fmodal) fmodalResult = mrCancel;
  while (!fchildren.empty()) delete fchildren.back();
  d.controlGone(this);
  if (d.activeForm == this) d.activeForm = nullptr;
  if (d.mainForm == this) d.mainForm = nullptr;
  d.modalStack.erase(std::remove(d.modalStack.begin(), d.modalStack.end(), this),
                     d.modalStack.end());
  d.forms.erase(std::remove(d.forms.begin(), d.forms.end(), this), d.forms.end());
  d.releaseList.erase(std::remove(d.releaseList.begin(), d.releaseList.end(), this),
                      d.releaseList.end());
  if (fimpl->window) SDL_DestroyWindow(fimpl->window);
  fimpl->window = nullptr;
}

uint32_t Tform::WindowId() const {
  return fimpl->windowId;
}

void Tform::ensureWindow() {
  if (fimpl->window) return;
  if (!Application().Initialize()) return;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (fkind == TWindowKind::wkPopup)
    flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR |
             SDL_WINDOW_ALWAYS_ON_TOP;
  else if (fkind == TWindowKind::wkHint)
    flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR |
             SDL_WINDOW_ALWAYS_ON_TOP;
  else {
    if (fborder == TBorderStyle::bsNone) flags |= SDL_WINDOW_BORDERLESS;
    if (fborder == TBorderStyle::bsSizeable || fborder == TBorderStyle::bsNone)
      flags |= SDL_WINDOW_RESIZABLE;
    if (fborder == TBorderStyle::bsToolWindow) flags |= SDL_WINDOW_UTILITY;
    if (fformStyle == TFormStyle::fsStayOnTop) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  }
  SDL_Window* w = SDL_CreateWindow(fcaption.c_str(), fleft, ftop, std::max(fwidth, 1),
                                   std::max(fheight, 1), flags);
  if (!w) {
    platform::setLastError(std::string("cannot create a window: ") + SDL_GetError());
    return;
  }
  fimpl->window = w;
  fimpl->windowId = SDL_GetWindowID(w);
  if (fminW > 0 || fminH > 0) SDL_SetWindowMinimumSize(w, std::max(fminW, 1), std::max(fminH, 1));
  if (falpha < 255) SDL_SetWindowOpacity(w, falpha / 255.0f);
}

void Tform::SetCaption(const std::string& value) {
  fcaption = value;
  if (fimpl->window) SDL_SetWindowTitle(fimpl->window, value.c_str());
}

void Tform::SetBorderStyle(TBorderStyle value) {
  fborder = value;
  if (!fimpl->window) return;
  SDL_SetWindowBordered(fimpl->window, value == TBorderStyle::bsNone ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(
      fimpl->window,
      value == TBorderStyle::bsSizeable || value == TBorderStyle::bsNone ? SDL_TRUE : SDL_FALSE);
}

void Tform::SetFormStyle(TFormStyle value) {
  fformStyle = value;
  if (fimpl->window)
    SDL_SetWindowAlwaysOnTop(fimpl->window,
                             value == TFormStyle::fsStayOnTop ? SDL_TRUE : SDL_FALSE);
}

void Tform::SetAlphaBlendValue(uint8_t value) {
  falpha = value;
  // A desktop without window blending answers -1: the window stays opaque.
  if (fimpl->window) SDL_SetWindowOpacity(fimpl->window, value / 255.0f);
}

void Tform::SetMinSize(int32_t width, int32_t height) {
  fminW = std::max(width, 0);
  fminH = std::max(height, 0);
  if (fimpl->window)
    SDL_SetWindowMinimumSize(fimpl->window, std::max(fminW, 1), std::max(fminH, 1));
  SetBounds(fleft, ftop, fwidth, fheight);
}

void Tform::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  Tcontrol::SetBounds(left, top, std::max(width, fminW), std::max(height, fminH));
}

void Tform::BoundsChanged(bool moved, bool resized) {
  if (resized) {
    const int32_t w = std::max(fwidth, 1), h = std::max(fheight, 1);
    if (!fbuffer.ok() || fbuffer.width() != w || fbuffer.height() != h) {
      TdibSection fresh;
      if (fresh.create(w, h, 32)) {
        fresh.fill(fcolor);
        fbuffer = std::move(fresh);
      }
    }
    finvalid.clear();
    addInvalid(ClientRect());
  }
  SDL_Window* win = fimpl->window;
  if (!win) return;
  int cw = 0, ch = 0, cx = 0, cy = 0;
  SDL_GetWindowSize(win, &cw, &ch);
  SDL_GetWindowPosition(win, &cx, &cy);
  if (resized && (cw != fwidth || ch != fheight))
    SDL_SetWindowSize(win, std::max(fwidth, 1), std::max(fheight, 1));
  if (moved && (cx != fleft || cy != ftop)) SDL_SetWindowPosition(win, fleft, ftop);
}

// The window manager changed the size: the form follows and tells the hook
// and the form's handlers through WM_SIZE.
void Tform::windowResized(int32_t w, int32_t h) {
  if (w == fwidth && h == fheight) return;
  Tcontrol::SetBounds(fleft, ftop, w, h);
  Tmsg m;
  m.hwnd = fhandle;
  m.message = WM_SIZE;
  m.lParam = MAKELPARAM(w, h);
  formApp().dispatch(m);
}

void Tform::windowMoved(int32_t x, int32_t y) {
  fleft = x;
  ftop = y;
}

void Tform::SetVisible(bool value) {
  Tapplication::Impl& d = formApp();
  if (value == fvisible) return;
  fvisible = value;
  if (value) {
    ensureWindow();
    if (fimpl->window) {
      SDL_SetWindowPosition(fimpl->window, fleft, ftop);
      SDL_SetWindowSize(fimpl->window, std::max(fwidth, 1), std::max(fheight, 1));
      SDL_ShowWindow(fimpl->window);
      if (fkind == TWindowKind::wkNormal) SDL_RaiseWindow(fimpl->window);
      // Modal forms and pop-ups stay with the window they belong to (on X11:
      // transient for it), so the desktop keeps them above it; a driver
      // without the notion changes nothing.
      if (fmodal || fkind != TWindowKind::wkNormal) {
        Tform* owner = nullptr;
        for (auto it = d.modalStack.rbegin(); it != d.modalStack.rend() && !owner; ++it)
          if (*it != this) owner = *it;
        if (!owner) owner = d.activeForm != this ? d.activeForm : nullptr;
        if (!owner) owner = d.mainForm != this ? d.mainForm : nullptr;
        if (owner && owner->fimpl->window) {
          fimpl->transientOwner = owner->fimpl->window;
          fimpl->transientPending = true;
          applyTransient(fimpl->window, owner->fimpl->window);
        }
      }
    }
    fimpl->everShown = true;
    addInvalid(ClientRect());
    if (fkind == TWindowKind::wkNormal) {
      if (!d.mainForm) d.mainForm = this;
      d.activate(this);
    }
    if (onShow) onShow(*this);
  } else {
    // A window that had the keyboard hands it back when it goes: without a
    // desktop manager the X server would leave the keyboard with no window.
    const bool hadKeyboard = fimpl->window && SDL_GetKeyboardFocus() == fimpl->window;
    if (fimpl->window) SDL_HideWindow(fimpl->window);
    auto inside = [this](Tcontrol* x) {
      for (; x; x = x->Parent())
        if (x == this) return true;
      return false;
    };
    if (inside(d.capture)) d.capture = nullptr;
    if (inside(d.hover)) d.hover = nullptr;
    if (inside(d.hintSource)) d.hintSource = nullptr;
    if (d.activeForm == this) {
      d.deactivate(this);
      d.activeForm = nullptr;
      // The most recent visible normal form that takes input becomes active.
      for (auto it = d.forms.rbegin(); it != d.forms.rend(); ++it) {
        Tform* f = *it;
        if (f != this && f->fvisible && f->fkind == TWindowKind::wkNormal && !f->fdisabledByModal) {
          if (f->fimpl->window) SDL_RaiseWindow(f->fimpl->window);
          d.activate(f);
          break;
        }
      }
    }
    if (hadKeyboard) {
      Tform* to = d.activeForm && d.activeForm != this ? d.activeForm : nullptr;
      for (auto it = d.forms.rbegin(); it != d.forms.rend() && !to; ++it)
        if (*it != this && (*it)->fvisible && (*it)->fkind == TWindowKind::wkNormal) to = *it;
      if (to && to->fimpl->window) SDL_SetWindowInputFocus(to->fimpl->window);
    }
    if (onHide) onHide(*this);
  }
}

void Tform::ShowAt(int32_t screenX, int32_t screenY) {
  SetBounds(screenX, screenY, fwidth, fheight);
  Show();
}

void Tform::Minimize() {
  if (fimpl->window) SDL_MinimizeWindow(fimpl->window);
}

bool Tform::Active() const {
  return formApp().activeForm == this;
}

bool Tform::SetActiveControl(Tcontrol* control) {
  if (control == this) control = nullptr;
  if (control && control->ParentForm() != this) return false;
  if (control && !control->CanFocus()) return false;
  if (control == factiveControl) return true;
  Tcontrol* old = factiveControl;
  factiveControl = control;
  const HWND nh = control ? control->Handle() : 0;
  if (old) old->DoExit();
  Tcontrol* now = Tcontrol::FromHandle(nh);
  if (now && factiveControl == now) now->DoEnter();
  return true;
}

// The TabStop controls of a tree in tab order: children sorted by TabOrder
// (ties keep child order), each followed by its own descendants.
static void tabList(Tcontrol* c, std::vector<Tcontrol*>& out) {
  std::vector<Tcontrol*> kids;
  for (int32_t i = 0; i < c->ControlCount(); ++i) kids.push_back(c->Controls(i));
  std::stable_sort(kids.begin(), kids.end(),
                   [](Tcontrol* a, Tcontrol* b) { return a->TabOrder() < b->TabOrder(); });
  for (Tcontrol* k : kids) {
    if (!k->Visible() || !k->Enabled()) continue;
    if (k->TabStop()) out.push_back(k);
    tabList(k, out);
  }
}

void Tform::SelectNext(bool forward) {
  std::vector<Tcontrol*> list;
  tabList(this, list);
  if (list.empty()) return;
  auto it = std::find(list.begin(), list.end(), factiveControl);
  size_t i;
  if (it == list.end())
    i = forward ? 0 : list.size() - 1;
  else {
    const size_t cur = size_t(it - list.begin());
    i = forward ? (cur + 1) % list.size() : (cur + list.size() - 1) % list.size();
  }
  SetActiveControl(list[i]);
}

void Tform::dialogKey(uint16_t& key, bool focusWantsReturn) {
  if (!fmodal || fkind != TWindowKind::wkNormal || fmodalResult != mrNone) return;
  if (key == VK_ESCAPE) {
    key = 0;
    Close();
    return;
  }
  if (key != VK_RETURN || focusWantsReturn || !DefaultButton) return;
  if (DefaultButton->ParentForm() != this || !DefaultButton->Showing() ||
      !DefaultButton->EnabledInTree())
    return;
  key = 0;
  DefaultButton->Press();
}

bool Tform::Close() {
  Tapplication::Impl& d = formApp();
  if (fmodal) {
    fmodalResult = mrCancel;
    return true;
  }
  bool canClose = true;
  if (onCloseQuery) onCloseQuery(*this, canClose);
  if (!canClose) return false;
  TCloseAction action = TCloseAction::caHide;
  if (onClose) onClose(*this, action);
  switch (action) {
  case TCloseAction::caNone:
    return false;
  case TCloseAction::caMinimize:
    Minimize();
    return true;
  case TCloseAction::caHide:
    Hide();
    break;
  case TCloseAction::caFree:
    Hide();
    Release();
    break;
  }
  if (d.mainForm == this) Application().Terminate();
  return true;
}

// Asks the close handlers when a modal result was set; false keeps the loop running.
bool Tform::closeModal() {
  bool canClose = true;
  if (onCloseQuery) onCloseQuery(*this, canClose);
  TCloseAction action = TCloseAction::caHide;
  if (canClose && onClose) onClose(*this, action);
  if (!canClose || action == TCloseAction::caNone) {
    fmodalResult = mrNone;
    return false;
  }
  return true;
}

TModalResult Tform::ShowModal() {
  Tapplication& a = Application();
  Tapplication::Impl& d = formApp();
  if (fmodal || fkind == TWindowKind::wkHint) {
    platform::setLastError("the form is already modal or cannot be modal");
    return mrCancel;
  }
  std::vector<HWND> disabled;
  for (Tform* f : d.forms) {
    if (f != this && !f->fdisabledByModal) {
      f->fdisabledByModal = true;
      disabled.push_back(f->Handle());
    }
  }
  const HWND self = fhandle;
  fmodal = true;
  fmodalResult = mrNone;
  ++d.modalLevel;
  d.modalStack.push_back(this);
  if (d.capture) d.capture = nullptr;
  if (fvisible) SetVisible(false);
  Show();
  while (Tcontrol::FromHandle(self) == this) {
    if (a.Terminated()) {
      if (fmodalResult == mrNone) fmodalResult = mrCancel;
      break;
    }
    if (fmodalResult != mrNone && closeModal()) break;
    if (!fvisible && fmodalResult == mrNone) fmodalResult = mrCancel;
    if (fmodalResult == mrNone) a.HandleMessage();
  }
  --d.modalLevel;
  d.modalStack.erase(std::remove(d.modalStack.begin(), d.modalStack.end(), this),
                     d.modalStack.end());
  for (HWND h : disabled) {
    if (Tcontrol* c = Tcontrol::FromHandle(h)) static_cast<Tform*>(c)->fdisabledByModal = false;
  }
  if (Tcontrol::FromHandle(self) != this) return mrCancel;
  fmodal = false;
  const TModalResult result = fmodalResult;
  Hide();
  return result;
}

void Tform::Release() {
  Tapplication::Impl& d = formApp();
  if (std::find(d.releaseList.begin(), d.releaseList.end(), this) == d.releaseList.end())
    d.releaseList.push_back(this);
}

void Tform::addInvalid(const TRect& r0) {
  TRect r{std::max(r0.left, 0), std::max(r0.top, 0), std::min(r0.right, fwidth),
          std::min(r0.bottom, fheight)};
  if (r.isEmpty()) return;
  // Overlapping rectangles merge; too many merge into one.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < finvalid.size(); ++i) {
      if (overlaps(finvalid[i], r)) {
        r = unite(finvalid[i], r);
        finvalid.erase(finvalid.begin() + long(i));
        merged = true;
        break;
      }
    }
  }
  finvalid.push_back(r);
  if (finvalid.size() > kMaxInvalid) {
    TRect all = finvalid[0];
    for (const TRect& x : finvalid) all = unite(all, x);
    finvalid.assign(1, all);
  }
}

int32_t Tform::PaintNow() {
  if (finvalid.empty() || !fvisible || !fbuffer.ok()) return 0;
  std::vector<TRect> rects;
  rects.swap(finvalid);
  int32_t painted = 0;
  for (const TRect& r : rects) {
    // Count the controls this rectangle touches, for tests and statistics.
    std::vector<Tcontrol*> stack{this};
    while (!stack.empty()) {
      Tcontrol* c = stack.back();
      stack.pop_back();
      const TRect fr = c == this ? ClientRect() : c->FormRect();
      if (!overlaps(fr, r)) continue;
      ++painted;
      for (int32_t i = 0; i < c->ControlCount(); ++i)
        if (c->Controls(i)->Visible()) stack.push_back(c->Controls(i));
    }
    paintTree(fbuffer, r);
    if (fimpl->window) presentRect(fimpl->window, fbuffer, r);
  }
  return painted;
}

void Tapplication::Impl::paintAll() {
  for (size_t i = 0; i < forms.size(); ++i) {
    Tform* f = forms[i];
    if (f->Visible() && f->HasInvalid()) f->PaintNow();
  }
}

void presentRect(SDL_Window* window, const TdibSection& buffer, const TRect& r) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s) return;
  const int32_t x0 = std::max(r.left, 0), y0 = std::max(r.top, 0);
  const int32_t x1 = std::min({r.right, buffer.width(), s->w});
  const int32_t y1 = std::min({r.bottom, buffer.height(), s->h});
  if (x1 <= x0 || y1 <= y0) return;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  const bool same =
      s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* src = buffer.scanLine(y) + size_t(x0) * 4;
    uint8_t* dst = static_cast<uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch) +
                   size_t(x0) * s->format->BytesPerPixel;
    if (same) {
      std::copy(src, src + size_t(x1 - x0) * 4, dst);
    } else {
      SDL_ConvertPixels(x1 - x0, 1, SDL_PIXELFORMAT_ARGB8888, src, (x1 - x0) * 4, s->format->format,
                        dst, s->pitch);
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
  SDL_UpdateWindowSurfaceRects(window, &rect, 1);
  // The first present may have put a new X window in place of the first.
  if (Tform* f = formApp().formOfWindow(SDL_GetWindowID(window)); f && f->fimpl->transientPending) {
    f->fimpl->transientPending = false;
    applyTransient(window, f->fimpl->transientOwner);
  }
}

} // namespace korvane
