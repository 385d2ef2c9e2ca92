// TZQcontrol and TzqForm.
#include "ui/controls/r_zqControls.h"

#include <cmath>

#include "foundation/r_base.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/dc.h"
#include "foundation/r_os_free.h"
#include "foundation/r_os_screen.h"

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

// Sets an error text for a control or form: unwinds the trace to the object,
// prefixes "module.class." outside a procedure, and stores the text on the
// object and on os. A failure inside stays here, recorded on os.err.
void setObjectErr(const void* ob, std::string& ferr, const std::string& fprocname,
                  const std::string& qualifier, const std::string& className,
                  const std::string& text) {
  ferr = text;
  try {
    std::string t = text;
    if (osExists()) unwindTo(ob);
    if (!t.empty() && fprocname.empty()) t = qualifier + t;
    ferr = t;
    if (osExists()) os.err = t;
  } catch (...) {
    if (osExists()) os.err = className + " error error " + text;
  }
}

// Begins (non-empty name) or ends the procedure of a control or form on the
// trace and clears the error texts; returns the qualified name.
std::string setObjectProc(const void* ob, std::string& ferr, const std::string& qualifier,
                          const std::string& name, TprocEntry::Kind kind, std::string* errRef) {
  const std::string q = name.empty() ? std::string() : qualifier + name;
  if (osExists()) {
    if (!q.empty()) os.procOb = ob;
    os.procEntry(q, ob, kind, errRef);
  }
  ferr.clear();
  if (osExists()) os.err.clear();
  return q;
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
  SetColor(TColorRef(appState().dlgColour));
  colour = appState().dlgColour;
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
  setObjectErr(traceKey(this), ferr, fprocname,
               std::string(moduleName()) + "." + getClassName() + ".", getClassName(), text);
}

void TZQcontrol::setproc(const std::string& name) {
  fprocname =
      setObjectProc(traceKey(this), ferr, std::string(moduleName()) + "." + getClassName() + ".",
                    name, TprocEntry::control, &ferr);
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
    canvas.Font.Name = osScreen().fontname();
    canvas.Font.SetSize(osScreen().fontsize());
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
    osFreeing().unassign(timer);
  else
    timer.reset();
}

void TzqForm::seterr(const std::string& text) {
  setObjectErr(traceKey(this), ferr, fprocname,
               std::string(moduleName()) + "." + getClassName() + ".", getClassName(), text);
}

void TzqForm::setproc(const std::string& name) {
  fprocname =
      setObjectProc(traceKey(this), ferr, std::string(moduleName()) + "." + getClassName() + ".",
                    name, TprocEntry::none, nullptr);
}

void TzqForm::takeMouse() {
  pressAndRelease(*this);
}

} // namespace korvane
