#pragma once
// Error reporting of the platform layer. The platform layer sits below the
// foundation services, so it cannot use their error texts; a routine here that
// fails returns its failure value and records why with setLastError. The text
// is per thread and stays until the next failure; the foundation copies it into
// its own error path.
#include <string>

namespace korvane::platform {

// Records the cause of a failure for the calling thread and returns false, so
// that a failing routine can end with `return fail("...")`.
bool fail(const std::string& text);
void setLastError(const std::string& text);
// The last cause recorded on this thread; empty when none.
const std::string& lastError();
void clearLastError();

} // namespace korvane::platform
