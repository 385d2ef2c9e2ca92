#pragma once
// What the environment object answers about monitors and screen sizes, as one
// line, so that a fresh process and the test process can be compared.
#include <string>

#include "foundation/r_base.h"
#include "graphics/r_Monitors.h"
#include "graphics/r_dpi.h"

namespace kvscreen {

inline std::string screenAnswers() {
  using korvane::os;
  std::string s;
  auto add = [&s](const char* name, const std::string& v) {
    s += std::string(s.empty() ? "" : " ") + name + "=" + v;
  };
  korvane::TmyMonitors* m = os.monitors();
  add("monitors", m ? std::to_string(m->count()) : "none");
  if (m && m->count() > 0) {
    const korvane::TRect b = m->getBox(0);
    add("box", std::to_string(b.left) + "," + std::to_string(b.top) + "," +
                   std::to_string(b.right) + "," + std::to_string(b.bottom));
    add("monitordpi", std::to_string(m->getItem(0).dpi));
    add("name", "'" + m->getFullName(0) + "'");
  }
  add("dpi", std::to_string(os.getdpi()));
  add("ppmm", std::to_string(os.getppmm()));
  add("gp10", std::to_string(os.gp(10)));
  add("pixels25.4", std::to_string(os.pixels(25.4)));
  add("magnification", std::to_string(os.ffontMagnification()));
  korvane::TscreenInfo2* si = os.screenInfo();
  add("desktop", si ? std::to_string(si->pixwidth) + "x" + std::to_string(si->pixheight) + "@" +
                          std::to_string(si->ppmm)
                    : "none");
  return s;
}

} // namespace kvscreen
