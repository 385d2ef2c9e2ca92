// setOsDesktop and osDesktop.
#include "foundation/r_osDesktop.h"

#include "foundation/r_base.h"

namespace korvane {

namespace {
TosDesktop* installedDesktop = nullptr;
} // namespace

void setOsDesktop(TosDesktop* desktop) {
  if (desktop == installedDesktop) return;
  if (installedDesktop && osExists()) installedDesktop->detach(os);
  installedDesktop = desktop;
  if (installedDesktop && osExists()) installedDesktop->attach(os);
}

TosDesktop* osDesktop() {
  return installedDesktop;
}

} // namespace korvane
