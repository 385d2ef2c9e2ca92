#pragma once
// The base classes of the program's own controls (TZQcontrol) and
// free-standing windows (TzqForm): error text, procedure under way, progress
// percentage mapped into a sub-range, logging switches, and a paint that
// never erases the background unless asked.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_baseGlobals.h"
#include "foundation/r_controlCore.h"
#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "platform/vcl/application.h"
#include "platform/vcl/controls.h"
#include "foundation/r_os_free.h"

namespace korvane {

class Tcanvas;

class TZQcontrol : public Tcontrol, public TZQcontrolCore {
public:
  // Made with `owner` as its parent (when given); finishPC 100, the dialog
  // colour as background, logging on. The platform never erases it before
  // painting.
  explicit TZQcontrol(Tcontrol* owner = nullptr);
  ~TZQcontrol() override;

  std::string getClassName() const { return className(typeid(*this)); }
  // The module that declares the class; descendants override it.
  virtual const char* moduleName() const { return "r_base"; }

  // Maps value into startPc..finishPC and calls onPercent (nothing else).
  void setPercent(int32_t value);
  // As TzqObject::seterr; a failure inside leaves "Class error error text" in os.err.
  void seterr(const std::string& text);
  // Begins ("module.Class.name") or ends (empty name) a procedure.
  void setproc(const std::string& name);
  void log(const std::string& text);
  void logEx(const std::string& text);
  // Calls onReenter with the control.
  void reenter();
  // Shows the hand cursor over the control when true.
  void sethand(bool value);
  // Runs the platform's press-and-release handling (capture, focus) without
  // the control's own mouse-down, mouse-up and click handlers.
  void takeMouse();

  int32_t percent() const { return fpercent; }
  const std::string& err() const { return ferr; }
  const std::string& procname() const { return fprocname; }
  bool handpoint() const { return fhand; }

  bool fhand = false;
  std::string ferr;
  std::string fprocname;
  TZQevent onReenter;   // called by reenter
  TZQevent onPostPaint; // at the end of every paint
  int32_t startPc = 0;
  int32_t finishPC = 100;
  std::string key;
  bool withBackground = false; // paint fills the client area with colour
  bool logging = true;
  bool extraLogging = false;
  int32_t colour = 0; // background for withBackground (0x00BBGGRR)

  // The platform's paint (onPaint), then the dialog font; with
  // withBackground the client area less visible children is filled with
  // colour; then onPostPaint.
  void Paint(Tcanvas& canvas) override;
};

class TzqForm : public Tform {
public:
  TzqForm();
  // Frees timer through osFreeing().unassign.
  ~TzqForm() override;

  std::string getClassName() const { return className(typeid(*this)); }
  virtual const char* moduleName() const { return "r_base"; }
  void seterr(const std::string& text);
  void setproc(const std::string& name);
  void takeMouse();
  const std::string& err() const { return ferr; }
  const std::string& procname() const { return fprocname; }

  std::unique_ptr<Ttimer> timer; // made by descendants
  std::string ferr;
  std::string fprocname;
  int32_t percent = 0;
  TZQevent onPercent;
};

} // namespace korvane
