#pragma once
// The Help tab's page (ThelpPage2): a side page without sections whose side
// bar's top panel is the system menu (TsystemPanel) and whose area right of
// the bar is the system page (TsystemPage, r_systemPage.h). The menu opens the
// manual, the videos and the download page of the vendor's site in the
// browser, shows the system page's options, and reports whether a newer
// version is on the site. The update check runs on a worker thread; its answer
// reaches the menu through the main thread's queue of calls.
//
// Main thread only (but for the worker, which touches nothing of the menu).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "ui/frame/r_sidePanel.h"
#include "ui/frame/r_sidePanel_menus.h"

namespace korvane {

class TsystemPage;
class TsystemPanel;

// Row ids of the system menu.
constexpr int32_t sm_about = 1, sm_calibrate = 2, sm_preferences = 4, sm_update = 5, sm_manual = 10,
                  sm_videos = 11;

// The vendor site's pages, on the deployment's site address.
constexpr const char* kVersionPath = "/v5/version.js";
constexpr const char* kManualPath = "/downloads/Korvane5.pdf";
constexpr const char* kVideoPath = "/v5/videos.htm";
constexpr const char* kDownloadPath = "/v5/Korvane 5.Download.htm";

// An address's path with every byte outside the unreserved set and '/'
// written as %XX ("Korvane 5" -> "Korvane%205").
std::string percentEncodedPath(const std::string& path);
// The last-write time of the running executable (/proc/self/exe) as a
// date-time (days since 30 December 1899); 0 when unknown.
double executableWriteTime();

class ThelpPage2 : public TsidePage {
public:
  explicit ThelpPage2(Tcontrol* owner);
  ~ThelpPage2() override;
  const char* ClassName() const override { return "ThelpPage2"; }
  const char* moduleName() const override { return "r_helpPage"; }

  void reenter();
  void doResize2();

  TsystemPage* systempage = nullptr;   // child of the page
  TsystemPanel* systempanel = nullptr; // child of the side bar
};

class TsystemPanel : public Tsidemenu {
public:
  // Builds the menu and starts the update check (when the site is https).
  explicit TsystemPanel(Tcontrol* owner);
  // Asks a running check to stop and waits for its worker.
  ~TsystemPanel() override;
  const char* ClassName() const override { return "TsystemPanel"; }
  const char* moduleName() const override { return "r_helpPage"; }

  // The menu's clicks and the system page's close cross.
  void doClick(Tcontrol* sender);
  // The update row for the check's answer.
  void showUpdate(bool found, double date);
  // The site's address ("https://host[:port]"); empty when none can be used.
  const std::string& site() const { return fsite; }
  bool checking() const { return fchecking; }

  double installDate = 0;            // the executable's last-write time
  double dt = 0;                     // the version file's date; 0 when none
  TsystemPage* systempage = nullptr; // borrowed

private:
  void startCheck();
  std::string fsite;
  bool fchecking = false;
  std::shared_ptr<std::atomic<bool>> fcancel; // shared with the worker
  std::thread fworker;
};

} // namespace korvane
