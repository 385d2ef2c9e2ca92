// The web tests' environment.
#include "tests/web/web_env.h"

#include <filesystem>

#include "foundation/r_base.h"
#include "tests/common/kvtest.h"
#include "web/r_webDeploy.h"

namespace kvweb {

void WebTest::SetUp() {
  KV_NEED_TOOL("python3");
  KV_NEED_TOOL("openssl");
  using korvane::os;
  korvane::createOs();
  home = kvtest::freshDir("webhome");
  config = home + "config/";
  common = home + "common data/";
  out = home + "out/";
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(out);
  os.setconfig(config);
  os.commonDataDir = common;
  std::string why;
  ASSERT_TRUE(srv.start(why)) << why;
  deploy();
}

void WebTest::TearDown() {
  srv.stop();
  std::error_code ec;
  std::filesystem::remove(config + "deployment.ini", ec);
  korvane::reloadWebDeploy();
}

// The limits leave a loaded machine time for the server's answers, some of
// which run GDAL; a test of a stall sets its own shorter limit.
void WebTest::deploy(const std::string& extra) {
  const std::string text = "[web]\nwhat3words = " + srv.base + "\nopenstreetmap = " + srv.base +
                           "\ndata hub = " + srv.base + "\nca file = " + srv.cert +
                           "\nconnect limit = 30\nstall limit = 60\n" + extra;
  ASSERT_TRUE(kvtest::writeFile(config + "deployment.ini", text));
  korvane::reloadWebDeploy();
}

std::string WebTest::programFiles() const {
  std::string all;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(config, ec))
    if (e.is_regular_file(ec)) all += kvtest::readFile(e.path().string()) + "\n";
  return all;
}

} // namespace kvweb
