// TZQcontrol and TzqForm, the progress relay of controls and the delayed
// freeing of the environment object.
#include "foundation/r_base_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"

namespace korvane {

namespace {

const void* traceKey(const void* p) {
  return p;
}

// Removes trace entries above the object's own: the procedures that began
// after it and never ended.
void unwindTo(const void* ob) {
  while (!os.procnames.empty() && os.procOb != ob) {
    os.procnames.pop_back();
    os.procOb = os.procnames.empty() ? nullptr : os.procnames.back().ob;
  }
}

// Presses and releases the left button on a control without its handlers.
void pressAndRelease(Tcontrol& c) {
  auto down = std::move(c.onMouseDown);
  auto up = std::move(c.onMouseUp);
  auto click = std::move(c.onClick);
  c.onMouseDown = nullptr;
  c.onMouseUp = nullptr;
  c.onClick = nullptr;
  c.Perform(WM_LBUTTONDOWN, 0, 0);
  c.Perform(WM_LBUTTONUP, 0, 0);
  c.onMouseDown = std::move(down);
  c.onMouseUp = std::move(up);
  c.onClick = std::move(click);
}

} // namespace

// ---------------------------------------------------------------------------
// TZQcontrol

TZQcontrol::TZQcontrol(Tcontrol* owner) : Tcontrol(owner) {
  finishPC = 100;
  SetColor(TColorRef(dlgColour));
  colour = dlgColour;
  logging = true;
  Transparent = true;
}

TZQcontrol::~TZQcontrol() = default;

void TZQcontrol::setPercent(int32_t value) {
  fpercent = value;
  if (startPc > 0 || finishPC < 100)
    fpercent = int32_t(std::nearbyint(startPc + value / 100.0 * (finishPC - startPc)));
  if (onPercent) onPercent(this);
}

void TZQcontrol::seterr(const std::string& text) {
  ferr = text;
  try {
    std::string t = text;
    if (osExists()) unwindTo(traceKey(this));
    if (!t.empty() && fprocname.empty())
      t = std::string(moduleName()) + "." + getClassName() + "." + t;
    ferr = t;
    if (osExists()) os.err = t;
  } catch (...) {
    if (osExists()) os.err = getClassName() + " error error " + text;
  }
}

void TZQcontrol::setproc(const std::string& name) {
  const std::string q =
      name.empty() ? std::string() : std::string(moduleName()) + "." + getClassName() + "." + name;
  fprocname = q;
  if (osExists()) {
    if (!q.empty()) os.procOb = traceKey(this);
    os.procEntry(q, traceKey(this), TprocEntry::control, &ferr);
  }
  ferr.clear();
  if (osExists()) os.err.clear();
  if (name.empty()) extraLogging = false;
}

void TZQcontrol::log(const std::string& text) {
  if (logging) korvane::log(std::string(moduleName()) + "." + getClassName() + "." + text);
}

void TZQcontrol::logEx(const std::string& text) {
  if (extraLogging) log(text);
}

void TZQcontrol::reenter() {
  if (onReenter) onReenter(this);
}

void TZQcontrol::sethand(bool value) {
  fhand = value;
  SetCursor(value ? crHandPoint : crDefault);
}

void TZQcontrol::takeMouse() {
  pressAndRelease(*this);
}

void TZQcontrol::Paint(Tcanvas& canvas) {
  Tcontrol::Paint(canvas);
  if (osExists()) {
    canvas.Font.Name = os.fontname();
    canvas.Font.SetSize(os.fontsize());
  }
  if (withBackground) {
    if (Tdc* dc = canvas.Handle())
      for (int32_t i = 0; i < ControlCount(); ++i) {
        const Tcontrol* c = Controls(i);
        if (c && c->Visible()) {
          const TRect r = c->BoundsRect();
          dc->ExcludeClipRect(r.left, r.top, r.right, r.bottom);
        }
      }
    canvas.Brush.Color = TColorRef(colour);
    canvas.FillRect({0, 0, Width(), Height()});
  }
  if (onPostPaint) onPostPaint(this);
}

// ---------------------------------------------------------------------------
// TzqForm

TzqForm::TzqForm() = default;

TzqForm::~TzqForm() {
  if (osExists())
    os.unassign(timer);
  else
    timer.reset();
}

void TzqForm::seterr(const std::string& text) {
  ferr = text;
  try {
    std::string t = text;
    if (osExists()) unwindTo(traceKey(this));
    if (!t.empty() && fprocname.empty())
      t = std::string(moduleName()) + "." + getClassName() + "." + t;
    ferr = t;
    if (osExists()) os.err = t;
  } catch (...) {
    if (osExists()) os.err = getClassName() + " error error " + text;
  }
}

void TzqForm::setproc(const std::string& name) {
  const std::string q =
      name.empty() ? std::string() : std::string(moduleName()) + "." + getClassName() + "." + name;
  fprocname = q;
  if (osExists()) {
    if (!q.empty()) os.procOb = traceKey(this);
    os.procEntry(q, traceKey(this), TprocEntry::none, nullptr);
  }
  ferr.clear();
  if (osExists()) os.err.clear();
}

void TzqForm::takeMouse() {
  pressAndRelease(*this);
}

// ---------------------------------------------------------------------------
// The environment object's parts that need the window layer.

void Tos::doPercent(TZQcontrol* sender) {
  if (supressPercent || !onPercent || !sender) return;
  const int64_t prod = int64_t(maxPercent - minPercent) * sender->fpercent;
  const int32_t v = int32_t(std::nearbyint(minPercent + double(prod) / 100.0));
  setpercent(v);
  onPercent(this);
  if (sender->onPercent) sender->onPercent(this);
}

void Tos::unassignLater(std::function<void()> free, int32_t delay) {
  Application().CallLater(uint32_t(std::max(delay, 0)), [free = std::move(free)] {
    try {
      free();
    } catch (...) {
      korvane::log("unassign error A: delayed free |");
    }
  });
}

void Tos::unassignTimer(std::unique_ptr<Ttimer>& timer) {
  if (timer) {
    try {
      timer->SetEnabled(false);
    } catch (...) {
    }
    unassign(timer, false);
  }
  timer.reset();
}

} // namespace korvane
