// Tcontrol: the tree of controls, bounds, alignment and anchors, focus,
// capture, invalidation and the default message handling.
#include "platform/vcl/vcl_internal.h"

#include <algorithm>

namespace korvane {

namespace {

Tapplication::Impl& controlApp() {
  return Application().impl();
}

std::string utf8Of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | (cp >> 18));
    s += char(0x80 | ((cp >> 12) & 0x3F));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

TRect intersect(const TRect& a, const TRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

} // namespace

Tcontrol::Tcontrol(Tcontrol* parent) {
  Tapplication::Impl& d = controlApp();
  fhandle = d.nextHandle++;
  d.controls[fhandle] = this;
  if (parent) SetParent(parent);
}

Tcontrol::~Tcontrol() {
  // Children still attached go with their parent; each detaches itself.
  while (!fchildren.empty()) delete fchildren.back();
  detachFromTree();
  controlApp().controls.erase(fhandle);
}

void Tcontrol::detachFromTree() {
  Tapplication::Impl& d = controlApp();
  d.controlGone(this);
  if (fparent) {
    if (Tform* f = ParentForm(); f && fvisible) f->addInvalid(FormRect());
    auto& sib = fparent->fchildren;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    Tcontrol* p = fparent;
    fparent = nullptr;
    if (falign != TAlign::alNone) p->Realign();
  }
}

void Tapplication::Impl::controlGone(Tcontrol* c) {
  // Drops every reference the layer keeps to c or to a control inside it.
  auto inside = [c](Tcontrol* x) {
    for (; x; x = x->Parent())
      if (x == c) return true;
    return false;
  };
  if (inside(capture)) capture = nullptr;
  if (inside(hover)) hover = nullptr;
  if (inside(hintSource)) hintSource = nullptr;
  for (Tform* f : forms) {
    if (f != c && inside(f->factiveControl)) f->factiveControl = nullptr;
  }
}

Tcontrol* Tcontrol::FromHandle(HWND handle) {
  if (!handle) return nullptr;
  auto& m = controlApp().controls;
  auto it = m.find(handle);
  return it == m.end() ? nullptr : it->second;
}

void Tcontrol::SetParent(Tcontrol* parent) {
  if (parent == fparent) return;
  for (Tcontrol* p = parent; p; p = p->fparent)
    if (p == this) return; // a control cannot become its own descendant
  if (fparent) detachFromTree();
  fparent = parent;
  if (!parent) return;
  parent->fchildren.push_back(this);
  takeAnchorRef();
  if (falign != TAlign::alNone) parent->Realign();
  Invalidate();
}

Tcontrol* Tcontrol::Controls(int32_t index) const {
  return index >= 0 && index < ControlCount() ? fchildren[size_t(index)] : nullptr;
}

void Tcontrol::BringToFront() {
  if (!fparent) return;
  auto& sib = fparent->fchildren;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  sib.push_back(this);
  if (falign != TAlign::alNone) fparent->Realign();
  Invalidate();
}

void Tcontrol::SendToBack() {
  if (!fparent) return;
  auto& sib = fparent->fchildren;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  sib.insert(sib.begin(), this);
  if (falign != TAlign::alNone) fparent->Realign();
  Invalidate();
}

Tform* Tcontrol::ParentForm() const {
  const Tcontrol* c = this;
  while (c && !c->IsForm()) c = c->fparent;
  return c ? static_cast<Tform*>(const_cast<Tcontrol*>(c)) : nullptr;
}

void Tcontrol::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const bool moved = left != fleft || top != ftop;
  const bool resized = width != fwidth || height != fheight;
  if (!moved && !resized) return;
  Tform* f = IsForm() ? nullptr : ParentForm();
  if (f && fvisible) f->addInvalid(FormRect());
  fleft = left;
  ftop = top;
  fwidth = width;
  fheight = height;
  if (!faligning) takeAnchorRef();
  if (f && fvisible) f->addInvalid(FormRect());
  BoundsChanged(moved, resized);
  if (resized) {
    Realign();
    if (IsForm()) Invalidate();
    Resize();
  }
  if (fparent && falign != TAlign::alNone && !faligning) fparent->Realign();
}

void Tcontrol::BoundsChanged(bool, bool) {}

void Tcontrol::takeAnchorRef() {
  fanchorRef.parentW = fparent ? fparent->fwidth : 0;
  fanchorRef.parentH = fparent ? fparent->fheight : 0;
  fanchorRef.left = fleft;
  fanchorRef.top = ftop;
  fanchorRef.width = fwidth;
  fanchorRef.height = fheight;
}

void Tcontrol::SetAlign(TAlign value) {
  if (value == falign) return;
  falign = value;
  if (fparent) fparent->Realign();
}

void Tcontrol::SetAnchors(TAnchors value) {
  fanchors = value;
  takeAnchorRef();
}

// Applies the anchors of an unaligned child after its parent's size changed:
// an edge anchored on both sides stretches, one anchored on the far side
// only moves with it, one anchored on neither side keeps its relative place.
void Tcontrol::parentResized() {
  const LayoutRef& r = fanchorRef;
  const int32_t dw = fparent->fwidth - r.parentW;
  const int32_t dh = fparent->fheight - r.parentH;
  int32_t l = r.left, t = r.top, w = r.width, h = r.height;
  const bool L = fanchors & akLeft, R = fanchors & akRight, T = fanchors & akTop,
             B = fanchors & akBottom;
  if (L && R)
    w += dw;
  else if (R)
    l += dw;
  else if (!L)
    l += dw / 2;
  if (T && B)
    h += dh;
  else if (B)
    t += dh;
  else if (!T)
    t += dh / 2;
  faligning = true;
  SetBounds(l, t, w, h);
  faligning = false;
}

void Tcontrol::Realign() {
  TRect rest = ClientRect();
  auto place = [](Tcontrol* c, int32_t l, int32_t t, int32_t w, int32_t h) {
    const bool was = c->faligning;
    c->faligning = true;
    c->SetBounds(l, t, w, h);
    c->faligning = was;
  };
  const TAlign order[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                          TAlign::alClient};
  for (TAlign a : order) {
    for (Tcontrol* c : fchildren) {
      if (c->falign != a || !c->fvisible) continue;
      const int32_t rw = std::max(rest.width(), 0), rh = std::max(rest.height(), 0);
      switch (a) {
      case TAlign::alTop: {
        const int32_t h = std::min(c->fheight, rh);
        place(c, rest.left, rest.top, rw, h);
        rest.top += h;
        break;
      }
      case TAlign::alBottom: {
        const int32_t h = std::min(c->fheight, rh);
        place(c, rest.left, rest.bottom - h, rw, h);
        rest.bottom -= h;
        break;
      }
      case TAlign::alLeft: {
        const int32_t w = std::min(c->fwidth, rw);
        place(c, rest.left, rest.top, w, rh);
        rest.left += w;
        break;
      }
      case TAlign::alRight: {
        const int32_t w = std::min(c->fwidth, rw);
        place(c, rest.right - w, rest.top, w, rh);
        rest.right -= w;
        break;
      }
      default:
        place(c, rest.left, rest.top, rw, rh);
        break;
      }
    }
  }
  for (Tcontrol* c : fchildren) {
    if (c->falign == TAlign::alNone && c->fanchorRef.parentW + c->fanchorRef.parentH > 0)
      c->parentResized();
    else if (c->falign == TAlign::alNone)
      c->takeAnchorRef();
  }
}

void Tcontrol::SetVisible(bool value) {
  if (value == fvisible) return;
  Tform* f = ParentForm();
  if (f && f != this && fvisible) f->addInvalid(FormRect());
  fvisible = value;
  if (!value) {
    Tapplication::Impl& d = controlApp();
    auto inside = [this](Tcontrol* x) {
      for (; x; x = x->fparent)
        if (x == this) return true;
      return false;
    };
    if (inside(d.capture)) d.capture = nullptr;
    if (f && f != this && inside(f->factiveControl)) f->factiveControl = nullptr;
  }
  if (f && f != this && fvisible) f->addInvalid(FormRect());
  if (fparent && falign != TAlign::alNone) fparent->Realign();
}

bool Tcontrol::Showing() const {
  for (const Tcontrol* c = this; c; c = c->fparent) {
    if (!c->fvisible) return false;
    if (c->IsForm()) return true;
  }
  return false;
}

void Tcontrol::SetEnabled(bool value) {
  if (value == fenabled) return;
  fenabled = value;
  if (!value) {
    Tapplication::Impl& d = controlApp();
    if (d.capture == this) d.capture = nullptr;
  }
  Invalidate();
}

bool Tcontrol::EnabledInTree() const {
  for (const Tcontrol* c = this; c; c = c->fparent)
    if (!c->fenabled) return false;
  return true;
}

void Tcontrol::SetColor(TColorRef value) {
  if (value == fcolor) return;
  fcolor = value;
  Invalidate();
}

void Tcontrol::SetCursor(TCursor value) {
  fcursor = value;
  Tapplication::Impl& d = controlApp();
  for (Tcontrol* c = d.hover; c; c = c->fparent) {
    if (c == this) {
      d.applyCursor(d.hover);
      break;
    }
  }
}

bool Tcontrol::CanFocus() const {
  Tform* f = ParentForm();
  return f && Showing() && EnabledInTree();
}

bool Tcontrol::Focused() const {
  Tform* f = ParentForm();
  if (!f) return false;
  if (IsForm()) return f->factiveControl == nullptr && f->Active();
  return f->factiveControl == this && f->Active();
}

bool Tcontrol::SetFocus() {
  Tform* f = ParentForm();
  if (!f || !CanFocus()) return false;
  return f->SetActiveControl(IsForm() ? nullptr : this);
}

void Tcontrol::SetCapture() {
  controlApp().capture = this;
  controlApp().autoCapture = false;
}
void Tcontrol::ReleaseCapture() {
  controlApp().capture = nullptr;
}
Tcontrol* Tcontrol::GetCapture() {
  return controlApp().capture;
}

TRect Tcontrol::FormRect() const {
  int32_t x = 0, y = 0;
  for (const Tcontrol* c = this; c && !c->IsForm(); c = c->fparent) {
    x += c->fleft;
    y += c->ftop;
  }
  return {x, y, x + fwidth, y + fheight};
}

void Tcontrol::InvalidateRect(const TRect& rect) {
  Tform* f = ParentForm();
  if (!f || !Showing()) return;
  const TRect fr = FormRect();
  TRect r{fr.left + rect.left, fr.top + rect.top, fr.left + rect.right, fr.top + rect.bottom};
  f->addInvalid(intersect(r, fr));
}

void Tcontrol::Invalidate() {
  InvalidateRect(ClientRect());
}

void Tcontrol::Update() {
  if (Tform* f = ParentForm()) f->PaintNow();
}

void Tcontrol::Repaint() {
  Invalidate();
  Update();
}

TPoint Tcontrol::ClientToScreen(TPoint p) const {
  for (const Tcontrol* c = this; c; c = c->fparent) {
    p.x += c->fleft;
    p.y += c->ftop;
    if (c->IsForm()) break;
  }
  return p;
}

TPoint Tcontrol::ScreenToClient(TPoint p) const {
  const TPoint o = ClientToScreen({0, 0});
  return {p.x - o.x, p.y - o.y};
}

Tcontrol* Tcontrol::ControlAtPos(TPoint p) {
  if (!fvisible || !ClientRect().contains(p.x, p.y)) return nullptr;
  if (!fenabled) return nullptr;
  for (auto it = fchildren.rbegin(); it != fchildren.rend(); ++it) {
    Tcontrol* c = *it;
    if (!c->fvisible || !c->BoundsRect().contains(p.x, p.y)) continue;
    // A disabled control (and everything in it) passes the pointer to its parent.
    if (!c->fenabled) continue;
    if (Tcontrol* hit = c->ControlAtPos({p.x - c->fleft, p.y - c->ftop})) return hit;
  }
  return this;
}

void Tcontrol::Paint(Tcanvas& canvas) {
  if (onPaint) onPaint(*this, canvas);
}

// Paints this control's own area and then its visible children, each
// clipped to its rectangle and to clipInForm (form client pixels).
void Tcontrol::paintTree(TdibSection& buffer, const TRect& clipInForm) {
  const TRect fr = FormRect();
  const TRect clip = intersect(fr, clipInForm);
  if (clip.isEmpty()) return;
  paintControlInto(*this, buffer, {fr.left, fr.top}, clip);
  for (Tcontrol* c : fchildren) {
    if (c->fvisible) c->paintTree(buffer, clip);
  }
}

intptr_t Tcontrol::Perform(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Tmsg m;
  m.hwnd = fhandle;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = Application().TickCount();
  // As for queued messages: where the layer last saw the pointer (asking the
  // desktop would cost a round trip for every call).
  m.pt = Application().impl().cursor;
  Result = 0;
  WndProc(m);
  return Result;
}

void Tcontrol::WndProc(Tmsg& m) {
  const int32_t x = GET_X_LPARAM(m.lParam), y = GET_Y_LPARAM(m.lParam);
  const TShiftState shift = shiftFromMk(m.wParam);
  switch (m.message) {
  case WM_MOUSEMOVE:
    MouseMove(shift, x, y);
    return;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    const bool dbl = m.message == WM_LBUTTONDBLCLK;
    if (ftabStop && !Focused()) SetFocus();
    if (!dbl)
      fclickPending = true;
    else
      DblClick();
    if (Tcontrol::FromHandle(m.hwnd) != this) return;
    MouseDown(TMouseButton::mbLeft, shift | (dbl ? ssDouble : 0), x, y);
    return;
  }
  case WM_RBUTTONDOWN:
  case WM_RBUTTONDBLCLK:
    MouseDown(TMouseButton::mbRight, shift | (m.message == WM_RBUTTONDBLCLK ? ssDouble : 0), x, y);
    return;
  case WM_MBUTTONDOWN:
  case WM_MBUTTONDBLCLK:
    MouseDown(TMouseButton::mbMiddle, shift | (m.message == WM_MBUTTONDBLCLK ? ssDouble : 0), x, y);
    return;
  case WM_LBUTTONUP: {
    const bool click = fclickPending && ClientRect().contains(x, y);
    fclickPending = false;
    const HWND self = fhandle;
    MouseUp(TMouseButton::mbLeft, shift, x, y);
    if (click && Tcontrol::FromHandle(self) == this) Click();
    return;
  }
  case WM_RBUTTONUP:
    MouseUp(TMouseButton::mbRight, shift, x, y);
    return;
  case WM_MBUTTONUP:
    MouseUp(TMouseButton::mbMiddle, shift, x, y);
    return;
  case WM_MOUSEWHEEL: {
    const int32_t delta = GET_WHEEL_DELTA_WPARAM(m.wParam);
    const TPoint pos{x, y};
    // Unhandled turns go to the parent, up to the form.
    for (Tcontrol* c = this; c; c = c->fparent) {
      const HWND h = c->fhandle;
      if (c->MouseWheel(shift, delta, pos)) return;
      if (Tcontrol::FromHandle(h) != c) return;
    }
    return;
  }
  case WM_KEYDOWN:
  case WM_KEYUP: {
    uint16_t key = uint16_t(m.wParam);
    const TShiftState ks = GetShiftState();
    Tform* f = ParentForm();
    const HWND self = fhandle;
    if (f && f != this && f->KeyPreview) {
      if (m.message == WM_KEYDOWN)
        f->KeyDown(key, ks);
      else
        f->KeyUp(key, ks);
      if (key == 0 || Tcontrol::FromHandle(self) != this) return;
    }
    if (m.message == WM_KEYDOWN)
      KeyDown(key, ks);
    else
      KeyUp(key, ks);
    if (m.message == WM_KEYDOWN && (key == VK_RETURN || key == VK_ESCAPE) &&
        Tcontrol::FromHandle(self) == this) {
      if (Tform* pf = ParentForm()) pf->dialogKey(key, WantsReturn());
      if (key == 0) return;
    }
    if (key == VK_TAB && m.message == WM_KEYDOWN && Tcontrol::FromHandle(self) == this &&
        !(ks & (ssCtrl | ssAlt))) {
      if (Tform* pf = ParentForm()) pf->SelectNext(!(ks & ssShift));
    }
    return;
  }
  case WM_CHAR:
    TextInput(utf8Of(uint32_t(m.wParam)));
    return;
  case WM_IME_COMPOSITION:
    ImeComposition(controlApp().imeText, (m.lParam & GCS_RESULTSTR) != 0);
    return;
  case CM_MOUSEENTER:
    MouseEnter();
    return;
  case CM_MOUSELEAVE:
    MouseLeave();
    return;
  default:
    if (onMessage) onMessage(*this, m);
    return;
  }
}

void Tcontrol::MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) {
  if (onMouseDown) onMouseDown(*this, b, s, x, y);
}
void Tcontrol::MouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) {
  if (onMouseUp) onMouseUp(*this, b, s, x, y);
}
void Tcontrol::MouseMove(TShiftState s, int32_t x, int32_t y) {
  if (onMouseMove) onMouseMove(*this, s, x, y);
}
bool Tcontrol::MouseWheel(TShiftState s, int32_t delta, TPoint pos) {
  bool handled = false;
  if (onMouseWheel) onMouseWheel(*this, s, delta, pos, handled);
  return handled;
}
void Tcontrol::Press() {
  Click();
}
void Tcontrol::Click() {
  if (onClick) onClick(*this);
}
void Tcontrol::DblClick() {
  if (onDblClick) onDblClick(*this);
}
void Tcontrol::MouseEnter() {
  if (onMouseEnter) onMouseEnter(*this);
}
void Tcontrol::MouseLeave() {
  if (onMouseLeave) onMouseLeave(*this);
}
void Tcontrol::KeyDown(uint16_t& key, TShiftState s) {
  if (onKeyDown) onKeyDown(*this, key, s);
}
void Tcontrol::KeyUp(uint16_t& key, TShiftState s) {
  if (onKeyUp) onKeyUp(*this, key, s);
}
void Tcontrol::TextInput(const std::string& text) {
  if (onTextInput) onTextInput(*this, text);
}
void Tcontrol::ImeComposition(const std::string& text, bool result) {
  if (!result) return;
  // A committed text reaches controls without their own composition
  // handling as typed characters, one call per code point.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    size_t n = p[i] < 0x80 ? 1 : (p[i] >> 5) == 6 ? 2 : (p[i] >> 4) == 14 ? 3 : 4;
    n = std::min(n, text.size() - i);
    const HWND self = fhandle;
    TextInput(text.substr(i, n));
    if (Tcontrol::FromHandle(self) != this) return;
    i += n;
  }
}
void Tcontrol::DoEnter() {
  if (onEnter) onEnter(*this);
}
void Tcontrol::DoExit() {
  if (onExit) onExit(*this);
}
void Tcontrol::Resize() {
  if (onResize) onResize(*this);
}

} // namespace korvane
