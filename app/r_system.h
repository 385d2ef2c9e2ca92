#pragma once
// The process-wide resources (Tsystem): made once at start-up from the
// configuration folder and freed last at exit, when what changed is written
// back. They are the command record of the menus, the colour library, the
// system style set, the system gazetteer, the custom symbols, the help index
// and the function keys; the start-up project comes from the start string.
//
// Also the pick lists (`pickListMan`), written shortly after each change and
// at exit, never by the headless road.
//
// Later subsystems add theirs through the chained steps below: the system
// tokens and the terrain shading settings, written with the rest each
// second when changed, and at exit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/r_object.h"
#include "foundation/r_os_files.h"

namespace korvane {

class TmicroStyle;
class TZQini;

class Tsystem : public TzqObject {
public:
  // Creates everything from the configuration folder (osFiles().configdir()); a
  // start string that is neither empty nor "0" becomes `startUpProject`.
  // `headless`: the headless road's, whose pick lists are read, never written.
  explicit Tsystem(const std::string& paramstring, bool headless = false);
  // Writes the function keys to the program settings at every exit, the
  // system gazetteer and style set only when they changed; frees all.
  ~Tsystem() override;
  const char* moduleName() const override { return "r_system"; }

  // Writes what changed since it was last written: the later subsystems'
  // (onSaveLater), the program settings,
  // the recent-files and column settings files and the system style set
  // (each atomically, by rename). The window calls it every second, so that
  // a kill or a power cut loses at most that second. A failure is logged
  // once, when it begins, and tried again at the next call; false when
  // anything could not be written.
  bool saveChanged();

  std::unique_ptr<TmicroStyle> ms; // the system style engine over "styles.ini"; id "systemstyles"
  int32_t page = 1;
  int32_t projection = 0;
  bool ukData = false; // the machine is set up for the UK, or [settings] "is uk" is "yes"

  // Steps of later subsystems, chained by whoever binds them (keep the one
  // found and call it too): run at the end of creation, and at exit before
  // the settings file is written.
  static std::function<void()> onCreateLater;
  static std::function<void()> onFreeLater;
  // Run first by each saveChanged: a later subsystem writes what changed of
  // its own (or hands it to the program settings, written next).
  static std::function<void()> onSaveLater;

private:
  std::unique_ptr<TZQini> gazIni; // "gazetteers.gaz", linked to the system gazetteer
  bool fsaveFailing = false;      // the last saveChanged could not write everything
};

// The system style engine: Tsystem's `ms`; none outside its life.
extern TmicroStyle* sysMs;

} // namespace korvane
