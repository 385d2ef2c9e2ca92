#pragma once
// Helpers shared by the topology sources, not part of their interfaces.
#include <exception>
#include <string>

#include "foundation/r_object.h"

namespace korvane {
class TgobArray;
}

namespace korvane::topo {

// Whether the drawing's coordinate system is longitude and latitude (the
// vertex tidy's snap is then a ground distance in degrees).
bool geographic(const TgobArray& g);

// Runs one operation's work inside the object's procedure; a library or
// memory failure ends as the object's error text and a false result instead
// of leaving the subsystem.
template <class F> bool guarded(TzqObject& ob, const char* proc, F&& work) {
  ob.setproc(proc);
  ProcGuard guard(ob);
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    ob.seterr(std::string("failed: ") + e.what());
    return guard.fail();
  }
}

} // namespace korvane::topo
