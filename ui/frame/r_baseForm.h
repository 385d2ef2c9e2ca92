#pragma once
// The main window frame: a borderless form that draws its own caption row
// (menu box, title, status strip, caption boxes), moves, resizes and
// maximises itself, remembers its window box in the settings file ("last
// box", "monitor" in section "settings"), and reports every unhandled
// exception. One frame per process, reached through `baseform`.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/r_messages.h"
#include "foundation/r_object.h"
#include "platform/gdi/gdi_types.h"
#include "platform/vcl/controls.h"

namespace korvane {

class Tbitmap;

// The hit codes of the caption row (field `hit`).
constexpr int32_t hit_none = 0, hit_caption = 1, hit_minimise = 2, hit_maximise = 3, hit_close = 4,
                  hit_edge = 5, hit_menu = 6, hit_menuPressed = 7, hit_divider = 8, hit_status = 9,
                  hit_help = 10;

// One monitor as the frame's box rules see it: its box and work area in
// virtual-screen pixels, and whether it is the primary one.
struct TframeMonitor {
  TRect box;
  TRect work;
  bool primary = false;
};

// What start makes of a "last box" value (see frameStartBox).
struct TframeStart {
  TRect lastBox;       // the normal box relative to the primary work area's top-left
  bool setBox = false; // the window box below is to be set
  int32_t left = 0, top = 0, width = 0, height = 0; // screen pixels
  bool firstResize = false;                         // the value was a maximised one ("yes,...")
  bool maximized = false;                           // the same: the window asked to open maximised
};

// The window box at start from the settings value `value` ("" when none) and
// the monitors (at least one; the primary one is the one flagged, else the
// first). The normal box defaults to 1280 x 720 centred in the primary work
// area. A "no,l,t,w,h" box is kept as it stands on a non-primary monitor and
// cut to the primary work area's left and right edges on the primary one; a
// box with no width or height, or one that overlaps no monitor, gives the
// centred default, so that the window always opens where it can be seen.
// `curW`, `curH`: the size the derived window defines (kept for "yes").
TframeStart frameStartBox(const std::string& value, const std::vector<TframeMonitor>& monitors,
                          int32_t curW, int32_t curH);
// The desktop's monitors for frameStartBox (one 1920 x 1080 stand-in when none).
std::vector<TframeMonitor> frameMonitors();

// The name of a window message number for the exception report; "unknown
// message" for numbers outside the table.
std::string messageName(uint32_t msg);

class TbaseForm;
// An event of the frame: the frame as sender, or none (an "empty" sender).
using TframeEvent = std::function<void(TbaseForm* sender)>;

class TbaseForm : public Tform {
public:
  TbaseForm();
  ~TbaseForm() override;
  const char* ClassName() const override { return "TbaseForm"; }

  TframeEvent onInternalSizeChanged; // called around maximising and at the end of an edge drag
  TframeEvent onInternalPaint;       // called at the end of painting, before onPostPaint
  int32_t x0 = 0, y0 = 0;            // client position of the last press or release
  int32_t mouseX = 0;                // client x during a divider drag
  int32_t fcapH = 22;                // caption row height, screen pixels
  int32_t hit = 0;                   // hit code under the mouse (hit_*)
  int32_t leftx = 120;               // first x of the status strip
  int32_t statusx = 120;             // x at which the status strip starts
  int32_t menuW = 0;                 // width the menu box adds; 0 without a menu handler
  int32_t captionW = 0;              // width of the status text last drawn + 16 design px
  bool rightEdge = false;            // the vertical edge under the mouse is the right one
  bool topedge = false;              // the horizontal edge under the mouse is the top one
  bool active = false;               // drawn in the active colours
  bool firstResize = false;          // the next resize keeps lastBox
  TframeEvent fonMenu;               // menu box handler
  TRect fclient;                     // client rectangle below the caption row
  TRect fmenuBox;                    // the menu box
  TRect lastBox;                     // normal box relative to the primary work area
  TRect xBox;                        // the divider box; empty unless the tabbed base sets it
  TRect fstatusRect;                 // the status strip's rectangle
  bool fmaximized = false;           // maximised by the frame itself
  std::string fstatus;               // left status text
  std::string frStatus;              // right status text
  std::string fTitle;                // title
  std::string fname;                 // file name of the filename property
  std::unique_ptr<Tbitmap> iconbm, statusBm, titlebm, titlebm2;
  // onActivate hides the form's own event of that name, which start routes
  // to wm_ncactivate.
  TframeEvent onActivate, onMoveX, onPostPaint, onSizeChanged, onMaximized, onError, onOverStatus,
      onHelp;
  TPoint menuXY;            // screen position of the menu box's bottom-left when pressed
  Tcontrol* main = nullptr; // optional control kept covering fclient
  TColorRef colour = 0;     // active caption colour
  TColorRef iconTransparentColour = RGB(255, 0, 0);
  TColorRef linecolour = clBlack;
  TColorRef statusFontColour = clBlack;
  int32_t sizeStatus =
      0; // 0 idle, 1 maximised, 2 minimised/restored, 3 restored by box, 4 edge drag, 5 drag ended
  int32_t minwidth = 0, minheight = 0;
  std::string helpHint; // hint over the help box

  // Sets the frame up: borderless, events routed, box from "last box",
  // bitmaps, icon, exception handler; runs the resize handling once.
  void start();
  // Stores "last box" and marks the settings file changed.
  void closedown();
  void setMaximized(bool value);
  bool maximized() const { return fmaximized; }
  void ResetMonitor();
  // Makes monitor `index` of os's list current and, with more than one
  // monitor, moves the window onto it (centred in its work area, no larger
  // than it) unless the window's centre already lies on it; a later
  // setMaximized(true) then fills that monitor.
  void setMonitor(int32_t index);
  // The work area of the primary monitor.
  TRect workArea() const;
  // The window box, width and height raised to minwidth and minheight.
  void setBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  int32_t capH() const { return fcapH; }
  void setCapH(int32_t value);
  void SimulateMagnification(double factor);
  // -1 maximise, -2 minimise, -3 restore, -4 close; others nothing.
  void doCommand(int32_t command);
  void log(const std::string& text);

  // Caption texts (r_baseForm_paint.cpp).
  void setTitle(const std::string& value);
  const std::string& title() const { return fTitle; }
  void setStatus(const std::string& value);
  const std::string& status() const { return fstatus; }
  void setRStatus(const std::string& value);
  const std::string& rightStatus() const { return frStatus; }
  void setOnmenu(TframeEvent handler);
  void setFname(const std::string& value);
  void DrawMenuBox(bool pressed);
  // Paints the status strip bitmap from fstatus/frStatus without touching the window.
  void drawStatus(const std::string& text);

  // The exception report (r_baseForm_error.cpp). `source` may be none.
  void MyExceptionHandler(Tcontrol* source, const std::exception& e);
  void MyExceptionHandler(TzqObject* source, const std::exception& e);

  // The frame's own handlers.
  void doResize();
  void doMouseMove(TShiftState shift, int32_t x, int32_t y);
  void doMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void doMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void doMouseLeave();
  void doDblClick();
  void wm_ncactivate(bool activeNow);
  void wm_displaychange();

  void Paint(Tcanvas& canvas) override;
  // The canvas being painted, while Paint runs (for onInternalPaint and
  // onPostPaint handlers); none otherwise.
  Tcanvas* paintCanvas = nullptr;
  // Applies one edge-drag step at client point x, y with the current edge cursor.
  void edgeDrag(int32_t x, int32_t y);
  // The full name stored under "monitor" at the last multi-monitor maximise.
  std::string lastMonitorName;
  // The monitors seen by start and setMaximized; tests may set them before start.
  std::vector<TframeMonitor> monitorList;

private:
  // Draws the program icon into iconbm (red background, iconTransparentColour).
  void loadIcon();
  // Makes MyExceptionHandler the handler that reportException calls.
  void installExceptionReport();
  void report(const std::string& unit, const std::string& sourceName, const std::exception& e);
  void paintCaption(Tcanvas& c);
  TCursor fedgeCursor = crDefault;
  bool fkeepLastBox = false; // a maximised start: the first maximise keeps lastBox
};

// The running main window frame; none before a frame starts.
extern TbaseForm* baseform;

// Hands an exception that escaped a handler of `source` (may be none) to the
// frame's report; without a running frame it is written to the program log.
// The message loop's catch calls this; it never throws.
void reportException(Tcontrol* source, const std::exception& e);
// Installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that write
// the report line and the procedure trace to the open log file with
// async-signal-safe calls, then end the process. `logPath`: the file
// appended to; empty for none.
void installFatalSignalReport(const std::string& logPath);

} // namespace korvane
