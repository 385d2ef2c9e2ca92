#pragma once
// The free routine `log` and the messages to the user (yo, confirm, errmsg,
// the number displays and the system error texts).
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

class TzqObject;

// Writes a line to the program log, making the log on first use.
void log(const std::string& s);

// ---------------------------------------------------------------------------
// Messages to the user, shown through the installed message presenter (the
// program's own modal dialog Tyo, ui/controls/r_yoDialog.h) while the caller
// waits.
//
// Without a window (see messageWindowsPossible) each routine writes its text
// to the program log and returns its default answer at once.
//
// Repeated messages: within one operation, the same message (same routine,
// same text) is shown once; a repeated confirm gets the first answer again.
// The operation is the lifetime of the outermost TmessageOperation scope
// when one exists, else the outermost procedure on os's procedure trace
// (from its first setproc until the trace is empty again). Outside both,
// every message is shown.
void yo(const std::string& text);
// A yes/no question with its dialog's top-left corner at screen x, y, or
// without a position (0, 0) centred over the main window, and wholly on the
// work area either way; true only for yes (false when no one can answer).
bool confirm(const std::string& question, int32_t x = 0, int32_t y = 0);
// An error report with a second button "copy to clipboard"; that button, a
// right click or a key puts the text on the clipboard.
void errmsg(const std::string& text);
// errmsg of the text; the sender's class name goes to the log only.
void errmsg(TzqObject* sender, const std::string& text);
// What a message window shows of a text: an error text's leading chain of
// "module.Class." names (r_Data.TgobArray.r_Dra.TwriteDra.cannot ...), which
// the log and the clipboard keep, is left out.
std::string userText(const std::string& text);
// The fallback message box (plain colours, one OK button), for failures
// while the program's objects are being freed.
void winYo(const std::string& text);

// When the message routines show windows: automatic (the default) shows them
// when a display is usable, the program has a main form and the video driver
// is not SDL's dummy or offscreen one; windows shows
// them whenever a display (also a dummy one) is usable; headless never.
// Never from a thread other than the main one, nor after the application
// ended, nor while no message presenter is installed.
enum class TmessageMode { automatic, headless, windows };
extern TmessageMode messageMode;
bool messageWindowsPossible();

// What a message window is asked to show.
enum class TmessageKind {
  info,     // yo: navy
  question, // confirm: green, at a place
  error,    // errmsg: maroon, wider text
  fallback  // winYo: plain colours
};
struct TmessageRequest {
  TmessageKind kind = TmessageKind::info;
  std::string text;                 // as the window shows it
  std::vector<std::string> buttons; // one to three captions, the first rightmost
  // a question's top-left corner on the screen; (0, 0) centred over the main
  // window; the window lies wholly on the work area either way
  int32_t x = 0, y = 0;
};
// What closed a message window: its first button; its second button, a
// right click or a key; its third button; none when no window showed.
enum class TmessageAnswer { none, first, second, third };

// The windows of the message routines, which the user interface installs at
// start. The routines decide what is shown, logged and answered; the
// presenter only shows. Main thread only.
class TmessagePresenter {
public:
  virtual ~TmessagePresenter() = default;
  // True when a window can show now: the application has not ended and its
  // display is usable, and for `automatic` a main form exists.
  virtual bool windowsPossible(bool automatic) = 0;
  // Shows the request in a modal window and returns what closed it.
  virtual TmessageAnswer show(const TmessageRequest& request) = 0;
  // Puts the text on the clipboard.
  virtual void copyText(const std::string& text) = 0;
  // Sets the main window's caption; nothing without a main window.
  virtual void setMainCaption(const std::string& caption) = 0;
};
// Installs the presenter (nullptr: none); it must outlive its installation.
void setMessagePresenter(TmessagePresenter* presenter);
TmessagePresenter* messagePresenter();

// Marks one operation for the repeated-message rule while it exists. Scopes
// nest; the outermost one is the operation. Main thread only.
class TmessageOperation {
public:
  TmessageOperation();
  ~TmessageOperation();
  TmessageOperation(const TmessageOperation&) = delete;
  TmessageOperation& operator=(const TmessageOperation&) = delete;
};

// Diagnostic displays: yo with the text and each number on its own line
// (lines separated by CR), numbers as numberText writes them.
void YoNumbers(const std::string& text, double a);
void YoNumbers(const std::string& text, double a, double b);
void YoNumbers(const std::string& text, double a, double b, double c);
void YoNumbers(const std::string& text, double a, double b, double c, double d);
void YoNumbers(const std::string& text, double a, double b, double c, double d, double e, double f);
void Numbers(double a);
void Numbers(double a, double b);
void Numbers(double a, double b, double c);
void Numbers(double a, double b, double c, double d);
void Numbers(double a, double b, double c, double d, double e, double f, double g, double h);
// A number in fixed-point with '.' whatever the locale: whole numbers
// without decimals, else 10 decimals less trailing zeros, or all 10 when
// they are all zeros ("0.0000000000" for 1e-12).
std::string numberText(double v);
// A number as printf's "%.*f" writes it ('.' whatever the locale, "nan"
// and "inf" for those), with every digit however large the number: 1e208
// gives 209 digits, never a text cut short at a buffer's end. Places are
// kept to 0..350.
std::string fixedText(double v, int32_t places);
// Main window caption: tick count modulo 1000, two blanks and the text.
void appcap(const std::string& text);
void appcap(int32_t n);
// Plays resourcedir + "sound_beep.wav" in the background when os exists and
// the file does; else the system beep. Returns at once.
void beep();
// The text of the calling thread's last system error (errno), trailing
// blanks, control characters and full stops removed; empty for none.
std::string LastErrorMessage();
// The same for an error code.
std::string systemErrorText(int code);
// Saves the bitmap file's picture as a 32-bit icon file in which pixels of
// transparentColour (0x00BBGGRR) are transparent. False (logged) when the
// picture cannot be read, is larger than 256 x 256 or the file cannot be written.
bool makeicon(const std::string& bmpFile, const std::string& icoFile, int32_t transparentColour);

} // namespace korvane
