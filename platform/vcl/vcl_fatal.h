#pragma once
// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): a report hook
// that runs in the signal handler and writes to a log file opened
// beforehand, after which the process ends by the signal.
#include <string>

namespace korvane {

// Called inside the signal handler with the signal's name ("SIGSEGV"). It
// may only call FatalWrite and read data that exists already: no memory
// allocation, locks or buffered output.
using TfatalReport = void (*)(const char* signalName);

// Opens `logPath` for appending (created 0600 when missing; empty: none) and
// installs the handlers. Each signal reports once; the handler then lets the
// signal end the process. Returns false when the file cannot be opened (the
// handlers are still installed).
bool InstallFatalSignals(const std::string& logPath, TfatalReport report);
// Writes text to the file of InstallFatalSignals with write(2); async-signal-safe.
void FatalWrite(const char* text);

} // namespace korvane
