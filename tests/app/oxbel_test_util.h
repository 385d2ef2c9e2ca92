#pragma once
// Shared by the main window's tests.
#include <memory>
#include <string>

#include "app/OxbelMain.h"
#include "coords/r_OStn15.h"
#include "foundation/r_ini.h"
#include "platform/vcl/application.h"
#include "project/r_project.h"
#include "tests/common/kvtest.h"
#include "tests/platform/vcl/vcl_test_util.h"

namespace kvoxbel {

// OSTN15 shift files of zero shifts: the grid converts without the shared
// data folder, a hundred metres or so from the true shift, well inside the
// two decimal places of a degree that the read-out shows.
inline void flatOstn() {
  const std::string folder = kvtest::freshDir("flat-ostn");
  const std::string zeros(size_t(701) * 1251 * 2, '\0');
  kvtest::writeFile(folder + "ostn_east_shift_82140", zeros);
  kvtest::writeFile(folder + "ostn_north_shift_-84180", zeros);
  korvane::ostn = std::make_unique<korvane::Tostn15>(folder);
}

// A main window of the test's own starts with no project, not maximized and
// without the project menu.
inline void quietStart() {
  korvane::settings().writestring("preferences", "start project", "none");
  korvane::settings().writestring("preferences", "maximized", "no");
  korvane::settings().writestring("preferences", "show project menu", "no");
  korvane::startUpProject.clear();
  korvane::project.reset();
}

// The fixture of main-window cases in the child on a real X server: skipped
// elsewhere; the window (`form`, made by the case) and the project go at the end.
class RealXMainWindow : public kvui::VclTest {
protected:
  void SetUp() override {
    if (!kvui::onRealX()) GTEST_SKIP() << "needs an X server";
    kvui::VclTest::SetUp();
    quietStart();
    flatOstn();
  }
  void TearDown() override {
    form.reset();
    korvane::project.reset();
    korvane::Application().ProcessMessages();
    korvane::Tcontrol::ReleaseCapture();
  }
  std::unique_ptr<korvane::TOxbelForm> form;
};

} // namespace kvoxbel
