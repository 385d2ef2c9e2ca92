// The application's exception event (see vcl_exception.h).
#include "platform/vcl/vcl_exception.h"

#include <cstdio>
#include <stdexcept>

namespace korvane {

TexceptionEvent& ApplicationOnException() {
  static TexceptionEvent event;
  return event;
}

namespace {
void guardedReport(Tcontrol* source, const std::exception& e) {
  try {
    if (ApplicationOnException())
      ApplicationOnException()(source, e);
    else
      std::fprintf(stderr, "unhandled exception: %s\n", e.what());
  } catch (...) {
    // The report must not end the loop.
  }
}
} // namespace

bool GuardedCall(Tcontrol* source, const std::function<void()>& handler) {
  try {
    if (handler) handler();
    return true;
  } catch (const std::exception& e) {
    guardedReport(source, e);
  } catch (...) {
    guardedReport(source, std::runtime_error("unknown exception"));
  }
  return false;
}

} // namespace korvane
