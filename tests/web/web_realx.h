#pragma once
// The web tests' environment (web_env.h) for the cases that run on a real X
// server, skipped elsewhere as kvui::RealXTest.
#include "tests/platform/vcl/vcl_test_util.h"
#include "tests/web/web_env.h"

namespace kvweb {

struct WebRealXTest : kvui::RealXTest {
  void SetUp() override {
    kvui::RealXTest::SetUp();
    if (IsSkipped()) return;
    env.SetUp();
  }
  void TearDown() override {
    env.TearDown();
    kvui::RealXTest::TearDown();
  }
  struct Env : WebTest {
    void TestBody() override {}
  } env;
};

} // namespace kvweb
