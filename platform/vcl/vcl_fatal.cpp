// Fatal-signal reports (see vcl_fatal.h).
#include "platform/vcl/vcl_fatal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace korvane {

namespace {

int fatalFd = -1;
TfatalReport fatalReport = nullptr;

const char* fatalSignalName(int sig) {
  switch (sig) {
  case SIGSEGV:
    return "SIGSEGV";
  case SIGBUS:
    return "SIGBUS";
  case SIGFPE:
    return "SIGFPE";
  case SIGILL:
    return "SIGILL";
  case SIGABRT:
    return "SIGABRT";
  default:
    return "signal";
  }
}

extern "C" void fatalSignalHandler(int sig) {
  if (fatalReport) fatalReport(fatalSignalName(sig));
  // SA_RESETHAND restored the default action and SA_NODEFER lets the signal
  // through at once: raising it again ends the process by that signal.
  raise(sig);
  _exit(128 + sig);
}

} // namespace

void FatalWrite(const char* text) {
  if (fatalFd < 0 || !text) return;
  size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(fatalFd, text, n);
    if (w <= 0) return;
    text += w;
    n -= size_t(w);
  }
}

bool InstallFatalSignals(const std::string& logPath, TfatalReport report) {
  if (fatalFd >= 0) ::close(fatalFd);
  fatalFd = logPath.empty()
                ? -1
                : ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  fatalReport = report;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fatalSignalHandler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
  return logPath.empty() || fatalFd >= 0;
}

} // namespace korvane
