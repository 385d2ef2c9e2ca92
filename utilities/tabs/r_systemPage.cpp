// The Help tab's system page: its frame, the computer information and the
// screen calibration (see r_systemPage.h). The preferences are in
// r_systemPage_prefs.cpp, the UK data panel in r_systemUk.cpp.
#include "utilities/tabs/r_systemPage.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_Monitors.h"
#include "page/output/r_print.h"
#include "platform/gdi/canvas.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_sysinfo.h"
#include "platform/vcl/clipboard.h"
#include "platform/vcl/screen.h"
#include "ui/controls/r_edit.h"
#include "ui/controls/r_edit_combo.h"
#include "ui/controls/r_edit_slider.h"
#include "foundation/r_os_blend.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"
#include "foundation/r_os_numbers.h"
#include "foundation/r_os_screen.h"
#include "foundation/r_os_text.h"

namespace korvane {

namespace {

// The locale the user's environment names for `category` ("LC_TIME"), as
// an ICU locale id ("en_GB"); empty for C and POSIX.
std::string systemLocaleId(const char* category) {
  const char* names[] = {"LC_ALL", category, "LANG"};
  for (const char* n : names) {
    const char* v = getenv(n);
    if (!v || !*v) continue;
    std::string id = v;
    id = id.substr(0, id.find_first_of(".@"));
    if (id == "C" || id == "POSIX") return "";
    return id;
  }
  return "";
}

std::string systemUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

std::string systemDivider() {
  return std::string(100, '_');
}

} // namespace

std::string shortLocaleDate(double dt) {
  const std::string id = systemLocaleId("LC_TIME");
  const icu::Locale loc = id.empty() ? icu::Locale::getUS() : icu::Locale(id.c_str());
  std::unique_ptr<icu::DateFormat> f(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
  if (!f) return "";
  // the short date of the moment, in the time zone of the computer
  f->adoptTimeZone(icu::TimeZone::detectHostTimeZone());
  icu::UnicodeString s;
  f->format((dt - 25569.0) * 86400000.0, s);
  return systemUtf8(s);
}

std::string shownFolder(const std::string& folder) {
  const std::string& docs = osFiles().documents;
  if (!docs.empty() && folder.rfind(docs, 0) == 0) return "Documents/" + folder.substr(docs.size());
  return folder;
}

TsystemFacts gatherSystemFacts() {
  TsystemFacts f;
  f.exePath = platform::programPath();
  const int64_t t = platform::executableWriteTime();
  f.exeTime = t < 0 ? 0 : double(t) / 86400.0 + 25569.0;
  f.osName = platform::osName();
  f.osVersion = platform::osVersion();
  f.machine = platform::machineName();
  f.userName = platform::userName();
  f.root = platform::runsAsAdministrator();
  int32_t used = 0;
  platform::memoryStatus(f.ramMb, used);
  if (messageWindowsPossible()) {
    const Tmonitor m = Screen().PrimaryMonitor();
    f.screenW = m.ModeWidth;
    f.screenH = m.ModeHeight;
    f.bits = m.BitsPerPixel;
    f.hdpi = m.RawHdpi;
    f.vdpi = m.RawVdpi;
    f.dpi = m.PixelsPerInch;
  }
  f.magnification = osScreen().ffontMagnification();
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::detectHostTimeZone());
  if (tz) {
    icu::UnicodeString name;
    tz->getDisplayName(false, icu::TimeZone::LONG, icu::Locale::getEnglish(), name);
    f.zoneName = systemUtf8(name);
    f.zoneHours = tz->getRawOffset() / 3600000.0;
  }
  const std::string id = systemLocaleId("LC_ADDRESS");
  if (!id.empty()) {
    icu::UnicodeString c;
    icu::Locale(id.c_str()).getDisplayCountry(icu::Locale::getEnglish(), c);
    f.country = systemUtf8(c);
  }
  f.decimalComma = osNumbers().decimalseparator == ",";
  TPrint& p = print();
  p.refresh();
  f.printing = p.available;
  if (f.printing) {
    f.printerName = p.getPrinterName();
    f.paperWidthMM = p.getpaperwidth();
    f.paperLengthMM = p.getpaperheight();
    f.printerDpi = p.dpi;
    f.landscape = p.landscape;
  }
  f.printers = p.printerNames();
  return f;
}

void systemDataLines(const TsystemFacts& f, TStrings& lines) {
  lines.clear();
  const std::string S = ": ";
  auto wd = [](const char* t) { return osText().wd("general", t); };
  {
    const time_t t = time_t(std::llround((f.exeTime - 25569.0) * 86400.0));
    struct tm lt {};
    localtime_r(&t, &lt);
    char when[40];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", lt.tm_year + 1900, lt.tm_mon + 1,
                  lt.tm_mday, lt.tm_hour, lt.tm_min);
    lines.push_back(wd("Version") + " ID: Version 5 " + when);
  }
  lines.push_back(wd("Program") + S + f.exePath);
  lines.push_back(systemDivider());
  lines.push_back("");
  const bool is64 = f.machine.find("64") != std::string::npos;
  lines.push_back(wd("Operating system") + S + f.osName +
                  (f.osVersion.empty() ? "" : " " + f.osVersion) +
                  (is64 ? "  64 bit" : "  32 bit"));
  lines.push_back(wd("User name") + S + f.userName);
  lines.push_back(wd("Monitor") + S + std::to_string(f.screenW) + " x " +
                  std::to_string(f.screenH) + "  " + std::to_string(f.bits) + " bit colour");
  std::string aspect = "unknown";
  if (f.hdpi > 0 && f.vdpi > 0) aspect = osNumbers().DoubleToStrUK(f.vdpi / f.hdpi, 4);
  lines.push_back(wd("Pixel aspect ratio") + S + aspect);
  lines.push_back(wd("Screen dpi") + S + std::to_string(f.dpi));
  lines.push_back(wd("Interface font scaling") + S +
                  std::to_string(int32_t(std::lround(f.magnification * 100))) + "%");
  lines.push_back("RAM: " + std::to_string(f.ramMb) + " Mb of memory");
  lines.push_back(systemDivider());
  lines.push_back(wd("Installation directory") + S + shownFolder(osFiles().basedir()));
  lines.push_back(wd("Log file") + S + shownFolder(osFiles().configdir()) + "log.txt");
  lines.push_back(wd("Configuration directory") + S + shownFolder(osFiles().configdir()));
  lines.push_back(wd("Temporary data directory") + S + shownFolder(osFiles().tempdir()));
  auto wp = [](const char* t) { return osText().wd("print", t); };
  if (f.printing) {
    const auto mm = [](double v) { return std::to_string(int64_t(std::llround(v))) + " mm"; };
    lines.push_back(systemDivider());
    lines.push_back(wp("Current Printer") + S + f.printerName);
    lines.push_back(wp("Paper width") + S + mm(f.paperWidthMM));
    lines.push_back(wp("Paper length") + S + mm(f.paperLengthMM));
    lines.push_back(wp("dpi") + S + std::to_string(f.printerDpi));
    lines.push_back(wp("Paper orientation") + S + wp(f.landscape ? "Landscape" : "Portrait"));
    lines.push_back("");
    lines.push_back(wp("Installed printer drivers"));
  }
  if (f.printers.size() > 1)
    for (size_t i = 0; i < f.printers.size(); ++i)
      lines.push_back(wp("printer") + " " + std::to_string(i + 1) + S + f.printers[i]);
  lines.push_back(systemDivider());
  lines.push_back(f.root ? wd("Running with administrator rights")
                         : wd("Not running with administrator rights"));
  char off[32];
  std::snprintf(off, sizeof off, "%s%.2f", f.zoneHours < 0 ? "" : "+", f.zoneHours);
  lines.push_back(wd("Time zone") + S + f.zoneName + "  (GMT " + off + ")");
  lines.push_back("Locale: " + f.country);
  if (f.decimalComma) lines.push_back("decimal seperator: comma");
}

std::vector<int32_t> rulerTicks(double ppmm, int32_t width, int32_t x0, int32_t margin) {
  std::vector<int32_t> ticks;
  if (!(ppmm > 0) || !std::isfinite(ppmm)) return ticks;
  const double cm = 10 * ppmm;
  const int32_t cms = int32_t(std::floor((width - margin) / cm));
  if (cms < 1) return ticks;
  const int32_t mms = cms * 10;
  for (int32_t n = 0; n <= mms; ++n) ticks.push_back(x0 + int32_t(std::nearbyint(n * ppmm)));
  return ticks;
}

// ---- TsystemPage ----------------------------------------------------------------

TsystemPage::TsystemPage(Tcontrol* owner) : TZQcontrol(owner) {
  ukHelp = new TukHelpPanel(this);
  Hide();
}

TsystemPage::~TsystemPage() = default;

int32_t TsystemPage::monitorCount() const {
  if (!monitorNames.empty()) return int32_t(monitorNames.size());
  TmyMonitors* m = os.monitors();
  return m ? m->count() : 1;
}

std::string TsystemPage::currentMonitorName() const {
  TmyMonitors* m = os.monitors();
  const int32_t i = m ? m->currentIndex() : 0;
  if (!monitorNames.empty())
    return monitorNames[size_t(std::clamp(i, 0, int32_t(monitorNames.size()) - 1))];
  return m ? m->getFullName(i) : std::string("1   (1920 x 1080)");
}

void TsystemPage::makeMonitorBox() {
  if (monitorBox) return;
  monitorBox = new TcomboBox(this);
  std::vector<std::string> names = monitorNames;
  if (names.empty())
    if (TmyMonitors* m = os.monitors())
      for (int32_t i = 0; i < m->count(); ++i) names.push_back(m->getFullName(i));
  for (size_t i = 0; i < names.size(); ++i) monitorBox->add(names[i], int32_t(i + 1));
  const std::string stored = settings().readString("settings", "monitor", "");
  int32_t at = 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == stored) at = int32_t(i);
  monitorBox->setIndex(at);
  monitorBox->onSelect = [this](TComboBox&) { doClick(monitorBox); };
  monitorBox->Hide();
}

void TsystemPage::setOption(int32_t value) {
  foption = value;
  log("option " + std::to_string(value));
  for (int32_t i = 0; i < ControlCount(); ++i) Controls(i)->Hide();
  TZQini& ini = settings();
  if (value == 1 && !memo) {
    memo = new Tmemo(this);
    memo->SetReadOnly(true);
    memo->SetWordWrap(false);
    memo->setVerticalScroll(true);
    copyBut = new Tbutton(this);
    copyBut->fcaption = osText().wd("general", "Copy");
    copyBut->onClick = [this](void*) { doClick(copyBut); };
  }
  if (value == 2) {
    if (!slider) {
      original = ini.readFloat("preferences", "ui magnification", 100);
      for (TsliderLite** s : {&slider, &slider2}) {
        *s = new TsliderLite(this);
        (*s)->setDec(1);
        (*s)->setStep(0.1);
        (*s)->units = "%";
        TsliderLite* me = *s;
        me->onChange = [this, me](void*) { doClick(me); };
        me->onTrack = [this, me](void*) { doClick(me); };
      }
      slider->min = 85;
      slider->max = 250;
      slider2->min = 85;
      slider2->max = 150;
      bm = std::make_unique<Tbitmap>();
    }
    makeMonitorBox();
    const std::string name = currentMonitorName();
    if (ini.valueExists("settings", name))
      slider->setPos(ini.readFloat("settings", name, 1) * 100);
    else
      slider->setPos(ini.readFloat("preferences", "ui magnification", 100));
    original2 = ini.readFloat("settings", "accuracy: " + name, 100);
    slider2->setPos(original2);
    changed = false;
    slider->Show();
    slider2->Show();
    monitorBox->SetVisible(monitorCount() > 1);
  }
  if (value == 4) buildPreferences();
  if (value == 5 && ukHelp) {
    ukHelp->reenter();
    ukHelp->SetVisible(ukHelp->needtoshow());
  }
  doResize();
  Invalidate();
  if (value != 0) Show();
}

void TsystemPage::reenter() {
  if (monitorBox) monitorBox->SetVisible((foption == 2 || foption == 4) && monitorCount() > 1);
  if (ukHelp && foption == 5) ukHelp->reenter();
}

void TsystemPage::getSystemData(TStrings& lines) {
  systemDataLines(gatherSystemFacts(), lines);
}

double TsystemPage::rulerPpmm() const {
  const double accuracy = slider2 ? slider2->getPos() : 100;
  if (osScreen().fRawPpmm <= 0) osScreen().getdpi();
  return accuracy / 100.0 * osScreen().fRawPpmm;
}

void TsystemPage::drawRuler() {
  if (!bm || bm->Width() < 2) return;
  Tcanvas& c = bm->Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = TColor(appState().dlgColour);
  c.FillRect({0, 0, bm->Width(), bm->Height()});
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = clBlack;
  c.Font.Style = 0;
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  const double f = rulerPpmm();
  const int32_t x0 = osScreen().gp(40), y = osScreen().gp(40);
  const std::vector<int32_t> ticks = rulerTicks(f, bm->Width(), x0, osScreen().gp(50));
  if (!ticks.empty()) {
    c.MoveTo(x0, y);
    c.LineTo(ticks.back() + 1, y);
  }
  c.Brush.Style = bsClear;
  for (size_t n = 0; n < ticks.size(); ++n) {
    const int32_t len = n % 10 == 0  ? osScreen().gp(10)
                        : n % 5 == 0 ? osScreen().gp(6)
                                     : osScreen().gp(4);
    c.MoveTo(ticks[n], y);
    c.LineTo(ticks[n], y - len);
    if (n % 20 == 0) {
      const std::string label = std::to_string(n) + "mm";
      const int32_t w = c.TextWidth(label), h = c.TextHeight(label);
      c.TextOut(ticks[n] - w / 2, y - len - 4 - h, label);
    }
  }
  if (changed) {
    c.Font.Color = TColor(0x0000FF);
    c.TextOut(osScreen().gp(20), 0,
              osText().wd("utility", "You must restart the program for the change to be applied"));
  }
  Invalidate();
}

void TsystemPage::doClick(Tcontrol* sender) {
  TZQini& ini = settings();
  if (!sender) {
    drawRuler();
    return;
  }
  if (sender == copyBut && memo) {
    // the lines as the memo shows them, with this platform's line breaks
    std::string all;
    for (const std::string& l : memo->Lines()) all += l + "\n";
    Clipboard().SetAsText(all);
    return;
  }
  if (sender == slider) {
    changed = std::fabs(slider->getPos() - original) > 1e-9;
    ini.writeFloat("preferences", "ui magnification", slider->getPos());
    const int32_t i = monitorBox ? std::max(0, monitorBox->getIndex()) : 0;
    const std::string name = monitorBox && monitorBox->Items().size() > size_t(i)
                                 ? monitorBox->Items()[size_t(i)].text
                                 : currentMonitorName();
    ini.writeFloat("settings", name, slider->getPos() / 100);
    ini.save();
    drawRuler();
    return;
  }
  if (sender == slider2) {
    changed = std::fabs(slider2->getPos() - original2) > 1e-9;
    drawRuler();
    ini.writeFloat("settings", "accuracy: " + currentMonitorName(), slider2->getPos());
    ini.save();
    return;
  }
  if (sender == monitorBox && foption == 2) {
    slider->setPos(ini.readFloat("settings", monitorBox->gettext(), 1) * 100);
    drawRuler();
    return;
  }
  clickPreferences(sender);
}

void TsystemPage::doResize() {
  const int32_t w = Width(), h = Height();
  switch (foption) {
  case 1:
    if (memo) {
      memo->SetBounds(0, osScreen().gp(28), std::min(w, osScreen().gp(600)),
                      std::max(0, h - osScreen().gp(28)));
      TStrings lines;
      getSystemData(lines);
      std::string all;
      for (size_t i = 0; i < lines.size(); ++i) all += (i ? "\n" : "") + lines[i];
      memo->SetText(all);
      const int32_t bw = osScreen().gp(60);
      copyBut->SetBounds(memo->Left() + memo->Width() - bw - osScreen().gp(24), osScreen().gp(4),
                         bw, osScreen().gp(20));
      memo->Show();
      copyBut->Show();
    }
    break;
  case 2:
    if (bm) {
      bm->SetSize(std::max(1, w - 11), osScreen().gp(50));
      slider->SetBounds(osScreen().gp(8), topY + osScreen().gp(16), osScreen().gp(400),
                        osScreen().gp(12));
      monitorBox->SetBounds(slider->Left() + slider->Width() + osScreen().gp(40),
                            topY + osScreen().gp(8), osScreen().gp(300), osScreen().gp(20));
      slider2->SetBounds(osScreen().gp(8), topY + osScreen().gp(16 + 48), osScreen().gp(400),
                         osScreen().gp(12));
      drawRuler();
    }
    break;
  case 4:
    layoutPreferences();
    break;
  default:
    break;
  }
  if (ukHelp) ukHelp->SetBounds(30, 30, ukHelp->Width(), ukHelp->Height());
}

void TsystemPage::Resize() {
  TZQcontrol::Resize();
  doResize();
}

void TsystemPage::Paint(Tcanvas& c) {
  TZQcontrol::Paint(c);
  closeBox = TRect{};
  osCanvas().NullFill(c, TRect{0, 0, Width(), Height()}, osBlend().FadeColour(85, 0xFFFFFF, 93),
                      osBlend().FadeColour(85, 0xFFFFFF, 97));
  c.Font.Name = osScreen().fontname();
  c.Font.SetSize(osScreen().fontsize());
  c.Font.Color = clBlack;
  c.Pen.Color = TColor(0x808080);
  c.Brush.Style = bsClear;
  auto frame = [&](const TRect& r) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = TColor(appState().dlgColour);
    c.FillRect(r);
    c.Brush.Style = bsClear;
    c.Pen.Color = TColor(0x808080);
    c.Rectangle(r.left, r.top, r.right, r.bottom);
    closeBox =
        osCanvas().drawCloseCross(c, TRect{r.left, r.top, r.right, r.top + osScreen().gp(20)});
  };
  if (foption == 1 && memo) {
    frame(TRect{0, 0, memo->Left() + memo->Width(), Height()});
    c.Font.Style = fsBold;
    const std::string t = osText().wd("system", "System data");
    c.TextOut(osScreen().gp(8), (osScreen().gp(28) - c.TextHeight(t)) / 2, t);
  } else if (foption == 2 && bm) {
    frame(TRect{0, std::max(0, topY - osScreen().gp(18)), Width() - 10, topY + osScreen().gp(196)});
    c.Font.Style = fsBold;
    c.TextOut(osScreen().gp(8), topY, osText().wd("system", "User interface scaling"));
    c.TextOut(osScreen().gp(8), topY + osScreen().gp(48),
              osText().wd("system", "Screen dimensional accuracy"));
    c.Font.Style = 0;
    if (monitorBox && monitorBox->Visible())
      c.TextOut(monitorBox->Left(), topY - osScreen().gp(8),
                osText().wd("system", "for monitor") + ":");
    c.Draw(0, topY + osScreen().gp(90), *bm);
    c.Font.Color = TColor(0xFF0000);
    const int32_t below = topY + osScreen().gp(90) + bm->Height() + osScreen().gp(4);
    c.TextOut(osScreen().gp(8), below,
              osText().wd("system",
                          "Hold a ruler against the screen and adjust the screen dimensional "
                          "accuracy until the scale drawn matches it"));
    if (changed) {
      c.Font.Color = TColor(0x0000FF);
      c.TextOut(
          osScreen().gp(8), below + osScreen().gp(18),
          osText().wd("utility", "You must restart the program for the change to be applied"));
    }
  } else if (foption == 4) {
    paintPreferences(c);
  }
}

void TsystemPage::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseMove(shift, x, y);
  SetCursor(closeBox.contains(x, y) ? crHandPoint : crDefault);
}

void TsystemPage::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TZQcontrol::MouseDown(button, shift, x, y);
  if (closeBox.contains(x, y) && onClose) onClose(this);
}

} // namespace korvane
