// setOsDesktop and osDesktop.
#include "foundation/r_osDesktop.h"

#include "foundation/r_appState.h"
#include "foundation/r_base.h"

namespace korvane {

void setOsDesktop(TosDesktop* desktop) {
  TosDesktop*& installedDesktop = appState().desktop;
  if (desktop == installedDesktop) return;
  if (installedDesktop && osExists()) installedDesktop->detach(os);
  installedDesktop = desktop;
  if (installedDesktop && osExists()) installedDesktop->attach(os);
}

TosDesktop* osDesktop() {
  return appState().desktop;
}

} // namespace korvane
