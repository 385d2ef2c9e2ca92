// The display list below the window layer: the stand-in without a reader,
// a reader's list read once until a refresh or a new reader, and the primary
// display's stand-in when the desktop reports none.
#include <vector>

#include "platform/shell/sh_displays.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

Tmonitor displayAt(int32_t n, TRect box, bool primary) {
  Tmonitor m;
  m.Handle = n + 1;
  m.MonitorNum = n;
  m.BoundsRect = m.WorkareaRect = box;
  m.Name = "D" + std::to_string(n);
  m.Primary = primary;
  return m;
}

} // namespace

TEST(Displays, WithoutAReaderTheVirtualDesktopsOneDisplay) {
  platform::setDisplayReader(nullptr);
  const std::vector<Tmonitor>& list = platform::displays();
  ASSERT_EQ(list.size(), 1u);
  const Tmonitor& m = list[0];
  EXPECT_EQ(m.Handle, 1);
  EXPECT_EQ(m.MonitorNum, 0);
  EXPECT_EQ(m.BoundsRect, (TRect{0, 0, 1024, 768}));
  EXPECT_EQ(m.WorkareaRect, m.BoundsRect);
  EXPECT_EQ(m.Name, "0");
  EXPECT_EQ(m.PixelsPerInch, 96);
  EXPECT_EQ(m.ModeWidth, 0);
  EXPECT_EQ(m.ModeHeight, 0);
  EXPECT_DOUBLE_EQ(m.WidthMM, 1024 * 25.4 / 96);
  EXPECT_DOUBLE_EQ(m.HeightMM, 768 * 25.4 / 96);
  EXPECT_EQ(m.BitsPerPixel, 24);
  EXPECT_EQ(m.RawHdpi, 0);
  EXPECT_TRUE(m.Primary);
  EXPECT_EQ(platform::primaryDisplay().BoundsRect, m.BoundsRect);
}

TEST(Displays, AReadersListIsReadOnceUntilARefreshOrANewReader) {
  int reads = 0;
  std::vector<Tmonitor> desk = {displayAt(0, {-1280, 0, 0, 1024}, false),
                                displayAt(1, {0, 0, 1920, 1080}, true)};
  platform::setDisplayReader([&] {
    ++reads;
    return desk;
  });
  EXPECT_EQ(reads, 0); // read at the first use, not at installing
  ASSERT_EQ(platform::displays().size(), 2u);
  EXPECT_EQ(platform::primaryDisplay().Name, "D1");
  platform::displays();
  EXPECT_EQ(reads, 1);
  // A display went: seen after the refresh only.
  desk.pop_back();
  EXPECT_EQ(platform::displays().size(), 2u);
  platform::refreshDisplays();
  EXPECT_EQ(reads, 2);
  ASSERT_EQ(platform::displays().size(), 1u);
  // None marked primary, none at all: the 1920 x 1080 stand-in.
  EXPECT_EQ(platform::primaryDisplay().BoundsRect, (TRect{0, 0, 1920, 1080}));
  desk.clear();
  platform::refreshDisplays();
  EXPECT_TRUE(platform::displays().empty());
  const Tmonitor p = platform::primaryDisplay();
  EXPECT_EQ(p.Handle, 1);
  EXPECT_EQ(p.BoundsRect, (TRect{0, 0, 1920, 1080}));
  EXPECT_EQ(p.PixelsPerInch, 96);
  EXPECT_TRUE(p.Primary);
  // A new reader is asked at the next use.
  platform::setDisplayReader(nullptr);
  EXPECT_EQ(platform::displays().size(), 1u);
  EXPECT_EQ(reads, 3); // the stand-in asks no reader
}
