#pragma once
// The web tests' environment: the environment object with a configuration
// and common data folder of the test's own, the loopback server, and a
// deployment file that names it for every host and trusts its certificate.
#include <string>

#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "foundation/r_progress.h"
#include "tests/web/web_server.h"

namespace kvweb {

struct WebTest : ::testing::Test {
  void SetUp() override;
  void TearDown() override;
  // Rewrites the deployment file with the lines given after the defaults.
  void deploy(const std::string& extra = "");
  // Every file under the configuration folder, read whole.
  std::string programFiles() const;

  TestServer srv;
  std::string home, config, common, out;
};

// A progress sink whose user presses Escape as soon as the environment
// reports progress outside a scope of its own: the press is taken at the
// next question and stays taken until the work forgets it.
struct EscapeOnProgressSink : korvane::TprogressSink {
  bool pressed = false;
  std::string begin(const std::string& what) override { return what; }
  void percent(double) override {}
  void end() override {}
  bool cancelRequested() override { return std::exchange(pressed, false); }
  void percentAlone(int32_t) override { pressed = true; }
};

} // namespace kvweb
