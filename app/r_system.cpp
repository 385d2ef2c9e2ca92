// The process-wide resources: Tsystem's creation and release, each in the
// order the rest of the program relies on.
#include "app/r_system.h"

#include <filesystem>

#include "app/r_bindGlobal.h"
#include "app/r_bindPage.h"
#include "app/r_bindMasks.h"

#include "drawing/r_DataSymbols.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "graphics/r_colourLib.h"
#include "project/r_fkeys.h"
#include "project/r_gaz.h"
#include "project/r_macro.h"
#include "project/r_project.h"
#include "storage/r_File.h"
#include "tables/r_pickLists.h"
#include "layers/r_styleChoice.h"
#include "page/model/r_furniture.h"
#include "styles/r_microStyle.h"
#include "ui/frame/r_sidePanel.h"
#include "web/r_webInstall.h"
#include "foundation/r_os_canvas.h"
#include "foundation/r_os_files.h"

namespace korvane {

TmicroStyle* sysMs = nullptr;

Tsystem::Tsystem(const std::string& paramstring, bool headless) : TzqObject("sys") {
  setproc("create");
  ProcGuard g(*this);
  const std::string config = osFiles().configdir();
  if (!paramstring.empty() && paramstring != "0") startUpProject = paramstring;
  page = 1;
  projection = 0;
  if (!macrorec) macrorec = new TmacroRec();
  if (!colourLibrary) colourLibrary = std::make_unique<TcolourLibrary>();

  // A first start takes the program folder's style set; later starts keep the user's.
  const std::string styles = config + "styles.ini";
  if (!osFiles().FileExists(styles) && osFiles().FileExists(osFiles().basedir() + "styles.ini")) {
    std::error_code ec;
    std::filesystem::copy_file(osFiles().basedir() + "styles.ini", styles, ec);
    if (ec) log("cannot copy styles.ini: " + ec.message());
  }
  ms = std::make_unique<TmicroStyle>(styles);
  ms->id = "systemstyles";
  sysMs = ms.get();
  Tfurniture::systemMs = sysMs; // the legend boxes' engine
  // Style choices without an engine of their own (the live layer of a new
  // project) draw with the system set.
  systemStyles = ms.get();

  os.setAppDir(config);
  bindGlobalHooks();
  installWeb();
  installPageOutput();
  installMapDrawing();
  // Read only: the set, not this copy of the file, is written back when it changed.
  gazIni = std::make_unique<TZQini>(config + "gazetteers.gaz", true);
  delete sysGaz;
  sysGaz = new Tgaz();
  sysGaz->loadfromIni("gazetteers", *gazIni);
  sysGaz->originalFile = config + "gazetteers.gaz";
  initSettings(config + "settings.ini");
  ukData = osCanvas().isUK() || settings().readString("settings", "is uk", "no") == "yes";
  customSymbols = TcustomSymbols::create();
  openHelpIni();
  sideHelpFile = helpIni.get();
  if (!fkeys) fkeys = new Tfkey();
  fkeys->loadfromIni(settings(), "fkeys");
  if (!pickListMan) pickListMan = new TpickListMan(config + "pickLists.txt", headless);
  if (onCreateLater) onCreateLater();
}

bool Tsystem::saveChanged() {
  if (onSaveLater) onSaveLater();
  std::string failed;
  const auto save = [&failed](TZQini* ini) {
    if (ini && ini->changed && !ini->filename().empty() && !ini->save())
      failed += (failed.empty() ? "" : "; ") + ini->err();
  };
  save(fsettings.get());
  if (recent) {
    save(recent->ini.get());
    save(recent->dataIni.get());
  }
  if (ms && ms->library().changed) {
    TmicroLibrary& lib = ms->library();
    if (lib.savetofile(osFiles().configdir() + "styles.ini")) {
      lib.changed = false;
      log("system style set written");
    } else {
      failed += (failed.empty() ? "" : "; ") + lib.err();
    }
  }
  if (!failed.empty() && !fsaveFailing) log("cannot write the changed settings: " + failed);
  if (failed.empty() && fsaveFailing) log("the changed settings are written again");
  fsaveFailing = !failed.empty();
  return failed.empty();
}

std::function<void()> Tsystem::onCreateLater;
std::function<void()> Tsystem::onFreeLater;
std::function<void()> Tsystem::onSaveLater;

Tsystem::~Tsystem() {
  // Written when changed, as it is freed.
  delete pickListMan;
  pickListMan = nullptr;
  colourLibrary.reset();
  if (fkeys) fkeys->saveToIni(settings(), "fkeys");
  // The set writes "gazetteers.gaz" as it is freed, only when it changed.
  if (sysGaz) sysGaz->setIni(nullptr);
  delete sysGaz;
  sysGaz = nullptr;
  gazIni.reset();
  if (ms) {
    if (ms->library().changed && !ms->library().savetofile(osFiles().configdir() + "styles.ini"))
      log("cannot write styles.ini: " + ms->library().err());
    sysMs = nullptr;
    Tfurniture::systemMs = nullptr;
    if (systemStyles == ms.get()) systemStyles = nullptr;
    ms.reset();
  }
  customSymbols.reset();
  // The UK libraries are freed (and write their keys) before the web
  // services go and the settings file is saved.
  if (onFreeLater) onFreeLater();
  releaseWeb();
  settings().save();
}

} // namespace korvane
