// The exception report: messageName, TbaseForm::MyExceptionHandler (the log
// line, the dashes, the saved log and the error dialog), reportException for
// the message loop, and the fatal-signal report.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "foundation/r_base.h"
#include "foundation/r_log.h"
#include "platform/vcl/vcl_exception.h"
#include "platform/vcl/vcl_fatal.h"
#include "ui/frame/r_baseForm.h"

namespace korvane {

namespace {

struct TmsgNameEntry {
  uint32_t msg;
  const char* name;
};

// The window messages, in number order, that the report names.
constexpr TmsgNameEntry msgNames[] = {
    {0x0000, "WM_NULL"},
    {0x0001, "WM_CREATE"},
    {0x0002, "WM_DESTROY"},
    {0x0003, "WM_MOVE"},
    {0x0005, "WM_SIZE"},
    {0x0006, "WM_ACTIVATE"},
    {0x0007, "WM_SETFOCUS"},
    {0x0008, "WM_KILLFOCUS"},
    {0x000A, "WM_ENABLE"},
    {0x000B, "WM_SETREDRAW"},
    {0x000C, "WM_SETTEXT"},
    {0x000D, "WM_GETTEXT"},
    {0x000E, "WM_GETTEXTLENGTH"},
    {0x000F, "WM_PAINT"},
    {0x0010, "WM_CLOSE"},
    {0x0011, "WM_QUERYENDSESSION"},
    {0x0012, "WM_QUIT"},
    {0x0013, "WM_QUERYOPEN"},
    {0x0014, "WM_ERASEBKGND"},
    {0x0015, "WM_SYSCOLORCHANGE"},
    {0x0016, "WM_ENDSESSION"},
    {0x0018, "WM_SHOWWINDOW"},
    {0x0019, "WM_CTLCOLOR"},
    {0x001A, "WM_WININICHANGE"},
    {0x001B, "WM_DEVMODECHANGE"},
    {0x001C, "WM_ACTIVATEAPP"},
    {0x001D, "WM_FONTCHANGE"},
    {0x001E, "WM_TIMECHANGE"},
    {0x001F, "WM_CANCELMODE"},
    {0x0020, "WM_SETCURSOR"},
    {0x0021, "WM_MOUSEACTIVATE"},
    {0x0022, "WM_CHILDACTIVATE"},
    {0x0023, "WM_QUEUESYNC"},
    {0x0024, "WM_GETMINMAXINFO"},
    {0x0026, "WM_PAINTICON"},
    {0x0027, "WM_ICONERASEBKGND"},
    {0x0028, "WM_NEXTDLGCTL"},
    {0x002A, "WM_SPOOLERSTATUS"},
    {0x002B, "WM_DRAWITEM"},
    {0x002C, "WM_MEASUREITEM"},
    {0x002D, "WM_DELETEITEM"},
    {0x002E, "WM_VKEYTOITEM"},
    {0x002F, "WM_CHARTOITEM"},
    {0x0030, "WM_SETFONT"},
    {0x0031, "WM_GETFONT"},
    {0x0032, "WM_SETHOTKEY"},
    {0x0033, "WM_GETHOTKEY"},
    {0x0037, "WM_QUERYDRAGICON"},
    {0x0039, "WM_COMPAREITEM"},
    {0x003D, "WM_GETOBJECT"},
    {0x0041, "WM_COMPACTING"},
    {0x0044, "WM_COMMNOTIFY"},
    {0x0046, "WM_WINDOWPOSCHANGING"},
    {0x0047, "WM_WINDOWPOSCHANGED"},
    {0x0048, "WM_POWER"},
    {0x0049, "WM_COPYGLOBALDATA"},
    {0x004A, "WM_COPYDATA"},
    {0x004B, "WM_CANCELJOURNAL"},
    {0x004E, "WM_NOTIFY"},
    {0x0050, "WM_INPUTLANGCHANGEREQUEST"},
    {0x0051, "WM_INPUTLANGCHANGE"},
    {0x0052, "WM_TCARD"},
    {0x0053, "WM_HELP"},
    {0x0054, "WM_USERCHANGED"},
    {0x0055, "WM_NOTIFYFORMAT"},
    {0x007B, "WM_CONTEXTMENU"},
    {0x007C, "WM_STYLECHANGING"},
    {0x007D, "WM_STYLECHANGED"},
    {0x007E, "WM_DISPLAYCHANGE"},
    {0x007F, "WM_GETICON"},
    {0x0080, "WM_SETICON"},
    {0x0081, "WM_NCCREATE"},
    {0x0082, "WM_NCDESTROY"},
    {0x0083, "WM_NCCALCSIZE"},
    {0x0084, "WM_NCHITTEST"},
    {0x0085, "WM_NCPAINT"},
    {0x0086, "WM_NCACTIVATE"},
    {0x0087, "WM_GETDLGCODE"},
    {0x0088, "WM_SYNCPAINT"},
    {0x00A0, "WM_NCMOUSEMOVE"},
    {0x00A1, "WM_NCLBUTTONDOWN"},
    {0x00A2, "WM_NCLBUTTONUP"},
    {0x00A3, "WM_NCLBUTTONDBLCLK"},
    {0x00A4, "WM_NCRBUTTONDOWN"},
    {0x00A5, "WM_NCRBUTTONUP"},
    {0x00A6, "WM_NCRBUTTONDBLCLK"},
    {0x00A7, "WM_NCMBUTTONDOWN"},
    {0x00A8, "WM_NCMBUTTONUP"},
    {0x00A9, "WM_NCMBUTTONDBLCLK"},
    {0x00AB, "WM_NCXBUTTONDOWN"},
    {0x00AC, "WM_NCXBUTTONUP"},
    {0x00AD, "WM_NCXBUTTONDBLCLK"},
    {0x00B0, "EM_GETSEL"},
    {0x00B1, "EM_SETSEL"},
    {0x00B2, "EM_GETRECT"},
    {0x00B3, "EM_SETRECT"},
    {0x00B4, "EM_SETRECTNP"},
    {0x00B5, "EM_SCROLL"},
    {0x00B6, "EM_LINESCROLL"},
    {0x00B7, "EM_SCROLLCARET"},
    {0x00B9, "EM_SETMODIFY"},
    {0x00BB, "EM_LINEINDEX"},
    {0x00BC, "EM_SETHANDLE"},
    {0x00BD, "EM_GETHANDLE"},
    {0x00BE, "EM_GETTHUMB"},
    {0x00BF, "EM_00BF"},
    {0x00C0, "EM_00C0"},
    {0x00C1, "EM_LINELENGTH"},
    {0x00C2, "EM_REPLACESEL"},
    {0x00C3, "EM_SETFONT"},
    {0x00C4, "EM_GETLINE"},
    {0x00C5, "EM_LIMITTEXT"},
    {0x00C6, "EM_CANUNDO"},
    {0x00C7, "EM_UNDO"},
    {0x00C8, "EM_FMTLINES"},
    {0x00C9, "EM_LINEFROMCHAR"},
    {0x00CA, "EM_SETWORDBREAK"},
    {0x00CB, "EM_SETTABSTOPS"},
    {0x00CC, "EM_SETPASSWORDCHAR"},
    {0x00CD, "EM_EMPTYUNDOBUFFER"},
    {0x00CE, "EM_GETFIRSTVISIBLELINE"},
    {0x00CF, "EM_SETREADONLY"},
    {0x00D0, "EM_SETWORDBREAKPROC"},
    {0x00D1, "EM_GETWORDBREAKPROC"},
    {0x00D2, "EM_GETPASSWORDCHAR"},
    {0x00D3, "EM_SETMARGINS"},
    {0x00D4, "EM_GETMARGINS"},
    {0x00D5, "EM_GETLIMITTEXT"},
    {0x00D6, "EM_POSFROMCHAR"},
    {0x00D7, "EM_CHARFROMPOS"},
    {0x00D8, "EM_SETIMESTATUS"},
    {0x00D9, "EM_GETIMESTATUS"},
    {0x00E0, "SBM_SETPOS"},
    {0x00E1, "SBM_GETPOS"},
    {0x00E2, "SBM_SETRANGE"},
    {0x00E3, "SBM_GETRANGE"},
    {0x00E4, "SBM_ENABLE_ARROWS"},
    {0x00E6, "SBM_SETRANGEREDRAW"},
    {0x00E9, "SBM_SETSCROLLINFO"},
    {0x00EA, "SBM_GETSCROLLINFO"},
    {0x00EB, "SBM_GETSCROLLBARINFO"},
    {0x00F0, "BM_GETCHECK"},
    {0x00F1, "BM_SETCHECK"},
    {0x00F2, "BM_GETSTATE"},
    {0x00F3, "BM_SETSTATE"},
    {0x00F4, "BM_SETSTYLE"},
    {0x00F5, "BM_CLICK"},
    {0x00F6, "BM_GETIMAGE"},
    {0x00F7, "BM_SETIMAGE"},
    {0x00F8, "BM_SETDONTCLICK"},
    {0x00FF, "WM_INPUT"},
    {0x0100, "WM_KEYDOWN"},
    {0x0101, "WM_KEYUP"},
    {0x0102, "WM_CHAR"},
    {0x0103, "WM_DEADCHAR"},
    {0x0104, "WM_SYSKEYDOWN"},
    {0x0105, "WM_SYSKEYUP"},
    {0x0106, "WM_SYSCHAR"},
    {0x0107, "WM_SYSDEADCHAR"},
    {0x0108, "WM_KEYLAST"},
    {0x0109, "WM_UNICHAR"},
    {0x010A, "WM_CONVERTREQUEST"},
    {0x010B, "WM_CONVERTRESULT"},
    {0x010C, "WM_INTERIM"},
    {0x010D, "WM_IME_STARTCOMPOSITION"},
    {0x010E, "WM_IME_ENDCOMPOSITION"},
    {0x010F, "WM_IME_COMPOSITION"},
    {0x0110, "WM_INITDIALOG"},
    {0x0111, "WM_COMMAND"},
    {0x0112, "WM_SYSCOMMAND"},
    {0x0113, "WM_TIMER"},
    {0x0114, "WM_HSCROLL"},
    {0x0115, "WM_VSCROLL"},
    {0x0116, "WM_INITMENU"},
    {0x0117, "WM_INITMENUPOPUP"},
    {0x0118, "WM_SYSTIMER"},
    {0x011F, "WM_MENUSELECT"},
    {0x0120, "WM_MENUCHAR"},
    {0x0121, "WM_ENTERIDLE"},
    {0x0122, "WM_MENURBUTTONUP"},
    {0x0123, "WM_MENUDRAG"},
    {0x0124, "WM_MENUGETOBJECT"},
    {0x0125, "WM_UNINITMENUPOPUP"},
    {0x0126, "WM_MENUCOMMAND"},
    {0x0127, "WM_CHANGEUISTATE"},
    {0x0128, "WM_UPDATEUISTATE"},
    {0x0129, "WM_QUERYUISTATE"},
    {0x0132, "WM_CTLCOLORMSGBOX"},
    {0x0133, "WM_CTLCOLOREDIT"},
    {0x0134, "WM_CTLCOLORLISTBOX"},
    {0x0135, "WM_CTLCOLORBTN"},
    {0x0136, "WM_CTLCOLORDLG"},
    {0x0137, "WM_CTLCOLORSCROLLBAR"},
    {0x0138, "WM_CTLCOLORSTATIC"},
    {0x0200, "WM_MOUSEMOVE"},
    {0x0201, "WM_LBUTTONDOWN"},
    {0x0202, "WM_LBUTTONUP"},
    {0x0203, "WM_LBUTTONDBLCLK"},
    {0x0204, "WM_RBUTTONDOWN"},
    {0x0205, "WM_RBUTTONUP"},
    {0x0206, "WM_RBUTTONDBLCLK"},
    {0x0207, "WM_MBUTTONDOWN"},
    {0x0208, "WM_MBUTTONUP"},
    {0x0209, "WM_MBUTTONDBLCLK"},
    {0x020A, "WM_MOUSEWHEEL"},
    {0x020B, "WM_XBUTTONDOWN"},
    {0x020C, "WM_XBUTTONUP"},
    {0x020D, "WM_XBUTTONDBLCLK"},
    {0x0210, "WM_PARENTNOTIFY"},
    {0x0211, "WM_ENTERMENULOOP"},
    {0x0212, "WM_EXITMENULOOP"},
    {0x0213, "WM_NEXTMENU"},
    {0x0214, "WM_SIZING"},
    {0x0215, "WM_CAPTURECHANGED"},
    {0x0216, "WM_MOVING"},
    {0x0218, "WM_POWERBROADCAST"},
    {0x0219, "WM_DEVICECHANGE"},
    {0x0220, "WM_MDICREATE"},
    {0x0221, "WM_MDIDESTROY"},
    {0x0222, "WM_MDIACTIVATE"},
    {0x0223, "WM_MDIRESTORE"},
    {0x0224, "WM_MDINEXT"},
    {0x0225, "WM_MDIMAXIMIZE"},
    {0x0226, "WM_MDITILE"},
    {0x0227, "WM_MDICASCADE"},
    {0x0228, "WM_MDIICONARRANGE"},
    {0x0229, "WM_MDIGETACTIVE"},
    {0x0230, "WM_MDISETMENU"},
    {0x0231, "WM_ENTERSIZEMOVE"},
    {0x0232, "WM_EXITSIZEMOVE"},
    {0x0233, "WM_DROPFILES"},
    {0x0234, "WM_MDIREFRESHMENU"},
    {0x0280, "WM_IME_REPORT"},
    {0x0281, "WM_IME_SETCONTEXT"},
    {0x0282, "WM_IME_NOTIFY"},
    {0x0283, "WM_IME_CONTROL"},
    {0x0284, "WM_IME_COMPOSITIONFULL"},
    {0x0285, "WM_IME_SELECT"},
    {0x0286, "WM_IME_CHAR"},
    {0x0288, "WM_IME_REQUEST"},
    {0x0290, "WM_IMEKEYDOWN"},
    {0x0291, "WM_IMEKEYUP"},
    {0x02A0, "WM_NCMOUSEHOVER"},
    {0x02A1, "WM_MOUSEHOVER"},
    {0x02A2, "WM_NCMOUSELEAVE"},
    {0x02A3, "WM_MOUSELEAVE"},
    {0x0300, "WM_CUT"},
    {0x0301, "WM_COPY"},
    {0x0302, "WM_PASTE"},
    {0x0303, "WM_CLEAR"},
    {0x0304, "WM_UNDO"},
    {0x0305, "WM_RENDERFORMAT"},
    {0x0306, "WM_RENDERALLFORMATS"},
    {0x0307, "WM_DESTROYCLIPBOARD"},
    {0x0308, "WM_DRAWCLIPBOARD"},
    {0x0309, "WM_PAINTCLIPBOARD"},
    {0x030A, "WM_VSCROLLCLIPBOARD"},
    {0x030B, "WM_SIZECLIPBOARD"},
    {0x030C, "WM_ASKCBFORMATNAME"},
    {0x030D, "WM_CHANGECBCHAIN"},
    {0x030E, "WM_HSCROLLCLIPBOARD"},
    {0x030F, "WM_QUERYNEWPALETTE"},
    {0x0310, "WM_PALETTEISCHANGING"},
    {0x0311, "WM_PALETTECHANGED"},
    {0x0312, "WM_HOTKEY"},
    {0x0317, "WM_PRINT"},
    {0x0318, "WM_PRINTCLIENT"},
    {0x0319, "WM_APPCOMMAND"},
    {0x0358, "WM_HANDHELDFIRST"},
    {0x035F, "WM_HANDHELDLAST"},
    {0x0360, "WM_AFXFIRST"},
    {0x037F, "WM_AFXLAST"},
    {0x0380, "WM_PENWINFIRST"},
    {0x0381, "WM_RCRESULT"},
    {0x0382, "WM_HOOKRCRESULT"},
    {0x0383, "WM_GLOBALRCCHANGE"},
    {0x0384, "WM_SKB"},
    {0x0385, "WM_PENCTL"},
    {0x0386, "WM_PENMISC"},
    {0x0387, "WM_CTLINIT"},
    {0x0388, "WM_PENEVENT"},
    {0x038F, "WM_PENWINLAST"},
    {0x0400, "DDM_SETFMT"},
};

std::string demangledName(const std::type_info& info) {
  const std::string out = className(info);
  const size_t p = out.rfind("::");
  return p == std::string::npos ? out : out.substr(p + 2);
}

} // namespace

std::string messageName(uint32_t msg) {
  const auto* end = std::end(msgNames);
  const auto* it = std::lower_bound(std::begin(msgNames), end, msg,
                                    [](const TmsgNameEntry& e, uint32_t m) { return e.msg < m; });
  if (it != end && it->msg == msg) return it->name;
  return "unknown message";
}

void TbaseForm::MyExceptionHandler(Tcontrol* source, const std::exception& e) {
  // A platform component: its name (our controls have none) and its class.
  std::string name = source ? std::string(" (") + source->ClassName() + ")" : "(none)";
  report("vcl", name, e);
}

void TbaseForm::MyExceptionHandler(TzqObject* source, const std::exception& e) {
  std::string name = "(none)";
  std::string unit = "r_base";
  if (source) {
    unit = source->moduleName();
    name = source->id.empty() ? source->getClassName()
                              : source->id + " (" + source->getClassName() + ")";
  }
  report(unit, name, e);
}

void TbaseForm::report(const std::string& unit, const std::string& sourceName,
                       const std::exception& e) {
  std::string context = os.getProc();
  if (!context.empty()) {
    if (!os.err.empty()) context += "." + os.err;
  } else {
    context = os.err;
  }
  std::string window;
  if (os.lastMsg)
    if (Tcontrol* c = Tcontrol::FromHandle(os.lastMsg->hwnd)) window = c->ClassName();
  const std::string cls = demangledName(typeid(e));
  const std::string msgName = messageName(uint32_t(os.lastWindowsMessage));
  std::string line = "ERROR MESSAGE: " + cls + " | " + e.what() + " | Source: " + unit + "." +
                     sourceName + " | Last windows message: " + msgName;
  if (!window.empty()) line += "|Window: " + window;
  if (!context.empty()) line += " | " + context;
  if (r_log::log) {
    r_log::log->log(line);
    r_log::log->log(std::string(63, '-'));
    r_log::log->save();
  }
  std::string dlg = "Error: " + cls + "\rSource: " + unit + "." + sourceName +
                    "\rLast windows message: " + msgName;
  if (!context.empty()) dlg += "\rContext: " + context;
  if (!window.empty()) dlg += "\rWindow: " + window;
  if (onError) onError(this);
  if (uint32_t(os.lastWindowsMessage) != 0x0200) errmsg(dlg);
  os.procnames.clear();
  os.procOb = nullptr;
}

void TbaseForm::installExceptionReport() {
  baseform = this;
  ApplicationOnException() = [](Tcontrol* source, const std::exception& e) {
    reportException(source, e);
  };
  // Fatal signals append to the program log's file when the log writes one.
  if (r_log::log && !r_log::log->filename().empty())
    installFatalSignalReport(r_log::log->filename());
}

void reportException(Tcontrol* source, const std::exception& e) {
  try {
    if (baseform) {
      baseform->MyExceptionHandler(source, e);
    } else {
      korvane::log(std::string("ERROR MESSAGE: ") + demangledName(typeid(e)) + " | " + e.what());
    }
  } catch (...) {
    // The report itself must not end the message loop.
  }
}

namespace {

// Runs inside the signal handler: writes only through FatalWrite and reads
// the message table and the procedure trace that exist already.
void frameFatalReport(const char* signalName) {
  FatalWrite("ERROR MESSAGE: ");
  FatalWrite(signalName);
  FatalWrite(" | fatal signal | Source: process | Last windows message: ");
  const uint32_t m = uint32_t(os.lastWindowsMessage);
  const char* name = "unknown message";
  for (const TmsgNameEntry& e : msgNames)
    if (e.msg == m) name = e.name;
  FatalWrite(name);
  if (!os.procnames.empty()) {
    FatalWrite(" | ");
    bool first = true;
    for (const TprocEntry& p : os.procnames) {
      if (!first) FatalWrite(":");
      p.name.write([](const char* t) { FatalWrite(t); });
      first = false;
    }
  }
  FatalWrite("\n---------------------------------------------------------------\n");
}

} // namespace

void installFatalSignalReport(const std::string& logPath) {
  InstallFatalSignals(logPath, frameFatalReport);
}

} // namespace korvane
