// The Help tab's page and its system menu (see r_helpPage.h).
#include "utilities/tabs/r_helpPage.h"

#include <cctype>

#include "foundation/r_base.h"
#include "platform/shell/sh_sysinfo.h"
#include "platform/vcl/application.h"
#include "utilities/tabs/r_systemPage.h"
#include "web/r_Http.h"
#include "web/r_webDeploy.h"
#include "foundation/r_os_text.h"

namespace korvane {

std::string percentEncodedPath(const std::string& path) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

double executableWriteTime() {
  const int64_t t = platform::executableWriteTime();
  return t < 0 ? 0 : double(t) / 86400.0 + 25569.0;
}

// ---- ThelpPage2 ---------------------------------------------------------------

ThelpPage2::ThelpPage2(Tcontrol* owner) : TsidePage(owner) {
  SetParent(owner);
  TsideBar* bar = sidebar();
  systempanel = new TsystemPanel(bar);
  systempanel->sidebar = bar;
  systempage = new TsystemPage(this);
  bar->colour = 85;
  systempanel->systempage = systempage;
  systempage->onClose = [this](void*) { systempanel->doClick(systempage); };
  bar->topPanel = systempanel;
  onResize2 = [this](Tcontrol*) { doResize2(); };
  systempage->setOption(systempage->ukHelp && systempage->ukHelp->needtoshow() ? 5 : 0);
  doResize2();
}

ThelpPage2::~ThelpPage2() = default;

void ThelpPage2::reenter() {
  if (systempage) systempage->reenter();
}

void ThelpPage2::doResize2() {
  TsideBar* bar = sidebar();
  if (!bar || !systempage) return;
  const int32_t left = bar->Width();
  systempage->SetBounds(left, 0, std::max(0, Width() - left), Height());
}

// ---- TsystemPanel -------------------------------------------------------------

TsystemPanel::TsystemPanel(Tcontrol* owner) : Tsidemenu(owner) {
  installDate = executableWriteTime();
  // the site's pages are opened and asked over https only
  const std::string& site = webDeploy().vendorSite;
  if (site.rfind("https://", 0) == 0)
    fsite = site;
  else if (!site.empty())
    log("the vendor site " + site + " is not an https address: the web rows are disabled");
  else
    log("no vendor site is set in the deployment: the web rows are disabled");

  Tsidemenuitem* row = add(osText().wd("utility", "Introductory manual"), sm_manual);
  row->setEnabled(!fsite.empty());
  row = add(osText().wd("utility", "Video tutorials"), sm_videos);
  row->setEnabled(!fsite.empty());
  row = add(osText().wd("utility", "About your computer"), sm_about);
  row->startOfGroup = true;
  row->helpString = "utilities-system|about";
  row = add(osText().wd("utility", "Calibrate screen"), sm_calibrate);
  row->helpString = "utilities-system|calibrate";
  add(osText().wd("utility", "Preferences"), sm_preferences);
  row = add(osText().wd("utility", fsite.empty() ? "No updates available" : "checking for updates"),
            sm_update);
  row->setEnabled(false);
  SetHeight(naturalHeight());
  onClick = [this](Tcontrol* s) { doClick(s); };
  onClose = [this](Tcontrol* s) { doClick(s); };
  if (!fsite.empty()) startCheck();
}

TsystemPanel::~TsystemPanel() {
  if (fcancel) *fcancel = true;
  if (fworker.joinable()) fworker.join();
}

void TsystemPanel::startCheck() {
  fchecking = true;
  fcancel = std::make_shared<std::atomic<bool>>(false);
  const std::string url = fsite + kVersionPath;
  const double since = installDate;
  auto cancel = fcancel;
  log("checking for updates");
  try {
    fworker = std::thread([this, url, since, cancel] {
      double date = 0;
      const bool found = UpdateExists(url, since, date, [cancel] { return bool(*cancel); });
      // the answer is handed to the main thread; the panel may be gone by then
      Application().Queue([this, found, date, cancel] {
        if (!*cancel) showUpdate(found, date);
      });
    });
  } catch (...) {
    showUpdate(false, 0);
  }
}

void TsystemPanel::showUpdate(bool found, double date) {
  fchecking = false;
  dt = date;
  Tsidemenuitem* row = find(sm_update);
  if (!row) return;
  if (found) {
    row->setCaption(osText().wd("utility", "Update available") + " (" + shortLocaleDate(date) +
                    ")");
    row->bold = true;
    row->setEnabled(true);
  } else {
    row->setCaption(osText().wd("utility", "No updates available"));
    row->bold = false;
    row->setEnabled(false);
  }
  log("update row: " + row->caption());
  row->Invalidate();
}

void TsystemPanel::doClick(Tcontrol* sender) {
  clearSel();
  if (!systempage) return;
  const int32_t id = int32_t(topId());
  // the web rows first: the update row's id is also the UK panel's option,
  // which a click on the row must not close
  if (sender != systempage && (id == sm_update || id == sm_manual || id == sm_videos)) {
    if (fsite.empty()) return;
    const char* path = id == sm_manual ? kManualPath : id == sm_videos ? kVideoPath : kDownloadPath;
    os.gotoWeb(fsite, percentEncodedPath(path));
    return;
  }
  if (sender != systempage && id != systempage->option()) {
    if (id != sm_about && id != sm_calibrate && id != sm_preferences) return;
    systempage->setOption(0);
    systempage->Hide();
    highlight(id);
    const TPoint p = systempage->ScreenToClient(TPoint{screenx(), screeny()});
    systempage->topY = std::max(0, p.y);
    systempage->setOption(id);
    return;
  }
  highlight(0);
  systempage->setOption(0);
  systempage->Hide();
  if (systempage->ukHelp && systempage->ukHelp->needtoshow()) systempage->setOption(5);
}

} // namespace korvane
