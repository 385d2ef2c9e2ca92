#include "platform/core/pl_error.h"

namespace korvane::platform {

namespace {
thread_local std::string tlError;
}

bool fail(const std::string& text) {
  tlError = text;
  return false;
}

void setLastError(const std::string& text) {
  tlError = text;
}

const std::string& lastError() {
  return tlError;
}

void clearLastError() {
  tlError.clear();
}

} // namespace korvane::platform
