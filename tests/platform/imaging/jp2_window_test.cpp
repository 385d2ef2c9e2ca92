// JPEG 2000 windows of files whose components are subsampled: a window
// comes at the size asked or not at all (a subsampled first component once
// gave a window of its own, smaller size, which the caller took for the one
// it asked).
#include "platform/core/pl_error.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/jp2_codec.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(Jp2Window, SubsampledComponentsAreRefused) {
  const std::string dir = kvtest::sourceDir() + "fuzz/imaging/corpus/jp2/";
  struct Case {
    const char* file;
    bool reads;
  };
  const Case cases[] = {{"grey.jp2", true}, {"finding-subsampled-component", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Tjp2Info info;
    ASSERT_TRUE(probeJp2(dir + c.file, info)) << platform::lastError();
    TdibSection out;
    const TRect all{0, 0, info.width, info.height};
    ASSERT_EQ(readJp2Window(dir + c.file, all, 0, out), c.reads) << platform::lastError();
    if (c.reads) {
      EXPECT_EQ(out.width(), info.width);
      EXPECT_EQ(out.height(), info.height);
    } else {
      EXPECT_NE(platform::lastError().find("subsampled"), std::string::npos)
          << platform::lastError();
      EXPECT_EQ(out.width(), 0) << "the bitmap is left as it was";
    }
  }
}
