// Plays one start of the program for the single-instance tests:
//   kv_instance_helper <name> <start string> <wait ms>
// Prints "second" when the start string went to a running instance, "failed"
// and the cause (exit code 1) when a running instance did not take it; else
// prints "first", then (as the running instance) prints each start string it
// receives on its own line until <wait ms> have passed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/core/pl_error.h"
#include "platform/shell/sh_instance.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  korvane::platform::TsingleInstance inst(argv[1]);
  std::mutex m;
  inst.onReceive = [&m](const std::string& s) {
    std::lock_guard<std::mutex> lock(m);
    std::printf("got %s\n", s.c_str());
    std::fflush(stdout);
  };
  const korvane::platform::TinstanceRole role = inst.start(argv[2]);
  if (role == korvane::platform::TinstanceRole::second) {
    std::printf("second\n");
    return 0;
  }
  if (role == korvane::platform::TinstanceRole::failed) {
    std::printf("failed: %s\n", korvane::platform::lastError().c_str());
    return 1;
  }
  std::printf("first%s\n", inst.listening() ? " listening" : "");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
  return 0;
}
