// The environment object's graphics services: the monitor list, the font
// manager, the desktop's screen information and the blending service, owned
// here and installed into every environment object through setOsGraphics.
//
// The monitor list and the screen information read the display, which starts
// the window layer (and loads SDL): both are made when first asked for, so a
// command that never asks about monitors or screen sizes never opens it.
//
// The maker is registered while the program starts, before main. This file
// defines the symbol korvane_osGraphicsInstalled, which graphics/CMakeLists.txt
// names on the link line of every program that links the graphics library, so
// the linker always keeps this file and no such program can miss the services.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "foundation/r_base.h"
#include "graphics/r_Font.h"
#include "graphics/r_Monitors.h"
#include "graphics/r_blend.h"
#include "graphics/r_dpi.h"
#include "graphics/win_base.h"

namespace korvane {

namespace {

// The program's own font files, registered for this process at start.
constexpr const char* programFonts[] = {"OpenSans-Regular.ttf",
                                        "OpenSans-Bold.ttf",
                                        "OpenSans-Italic.ttf",
                                        "OpenSans-BoldItalic.ttf",
                                        "OpenSans-ExtraBold.ttf",
                                        "OpenSans-ExtraBoldItalic.ttf",
                                        "OpenSans-Light.ttf",
                                        "OpenSans-LightItalic.ttf",
                                        "OpenSans-Semibold.ttf",
                                        "OpenSans-SemiboldItalic.ttf",
                                        "Railway.otf"};

bool isFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

class TgraphicsServices final : public TosGraphics {
public:
  void makeMonitors(Tos&) override { fmonitorsArmed = true; }

  void makeServices(Tos&) override {
    // program fonts: from the program folder, or its "resources" folder
    std::error_code ec;
    const std::string src = std::filesystem::is_directory(osFiles().fbasedir + "resources", ec)
                                ? osFiles().fbasedir + "resources/"
                                : osFiles().fbasedir;
    for (const char* file : programFonts)
      if (isFile(src + file)) registerAppFont(src + file);
    // The font manager and the dialog font are made when first asked for.
    if (!fontman) fontman.arm();
    osScreen().deferDialogFont();
    // The screen information is made on first use (screenInfo).
    fscreenInfoArmed = true;
    fblend = std::make_unique<Tblend>();
  }

  void freeMonitors(Tos& o) override {
    fmonitorsArmed = fscreenInfoArmed = false;
    if (fmonitors) fmonitors->onChange = nullptr;
    o.unassign(fscreenInfo);
    o.unassign(fmonitors);
  }

  void freeServices(Tos& o) override {
    o.unassign(fblend);
    fontman.release([&o](std::unique_ptr<TfontMan>& p) { o.unassign(p); });
  }

  // Made now when armed and not yet made.
  TscreenInfo2* screenInfo() const override {
    if (!fscreenInfo && fscreenInfoArmed) fscreenInfo = std::make_unique<TscreenInfo2>();
    return fscreenInfo.get();
  }
  Tblend* blend() const override { return fblend.get(); }
  // Made now when armed and not yet made; every later change of the selected
  // monitor refreshes the screen information once that exists.
  TmyMonitors* monitors() const override {
    if (!fmonitors && fmonitorsArmed) {
      fmonitors = std::make_unique<TmyMonitors>();
      fmonitors->onChange = [this](TzqObject* sender) {
        if (fscreenInfo) fscreenInfo->doRefresh(sender);
      };
    }
    return fmonitors.get();
  }

  int32_t primaryDpi() const override {
    const auto mons = desktopMonitors();
    return mons.empty() ? 96 : getdPI(mons.front());
  }
  double monitorFactor() const override {
    const TmyMonitors* m = monitors();
    return m && m->si ? m->si->fmagnify : 1.0;
  }
  int32_t screenWidth() const override {
    const TscreenInfo2* si = screenInfo();
    return si ? si->width : TscreenInfo().width;
  }
  void registerFont(const std::string& filename) override {
    // A manager made at start would not list fonts added later: make it first.
    if (fontman) fontman.get();
    registerAppFont(filename);
  }

  bool haveFonts() const override { return bool(fontman); }
  bool fontInstalled(const std::string& name) const override { return fontman->installed(name); }
  std::string nearestFont(const std::string& name) const override {
    return fontman->getFontName(name);
  }
  std::string sansSerif() const override { return fontman->SansSerif(); }
  double fontFactor(const std::string& name, double& topFactor, double& baseline) override {
    double pttomm = 0, pttommLower = 0;
    return fontman->fontfactor(name, topFactor, baseline, pttomm, pttommLower);
  }

private:
  // the desktop's sizes; refreshed on monitor changes
  mutable std::unique_ptr<TscreenInfo2> fscreenInfo;
  mutable std::unique_ptr<TmyMonitors> fmonitors; // the monitor list
  bool fmonitorsArmed = false;    // the list is made on first use (makeMonitors to freeMonitors)
  bool fscreenInfoArmed = false;  // the same for the screen information (from makeServices)
  std::unique_ptr<Tblend> fblend; // the shared blending service
};

std::unique_ptr<TosGraphics> makeGraphicsServices() {
  return std::make_unique<TgraphicsServices>();
}

} // namespace

} // namespace korvane

// Registers the maker before main runs (see the top of this file).
extern "C" {
extern const bool korvane_osGraphicsInstalled;
const bool korvane_osGraphicsInstalled =
    (korvane::setOsGraphics(&korvane::makeGraphicsServices), true);
}
