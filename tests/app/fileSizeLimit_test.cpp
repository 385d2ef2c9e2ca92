// The real program under a file-size limit: a save that outgrows it is
// reported as a failed write, as on a full disk, and the process ends by
// itself rather than by the limit's signal.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/kvtest.h"

namespace fs = std::filesystem;

TEST(FileSizeLimit, SaveBeyondTheLimitIsReportedNotFatal) {
  const std::string home = kvtest::freshDir("fsizelimit");
  const std::string script = home + "job.script";
  ASSERT_TRUE(kvtest::writeFile(script, "command=save screen\nfilename=" + home +
                                            "big.bmp\nwidth=3000\nheight=3000\n"));
  // 64 KiB at most per file: the program's own start-up files fit, the
  // picture does not.
  const kvtest::ToolResult r = kvtest::runTool(
      {"bash", "-c", "ulimit -f 64 && exec \"$@\"", "bash", "env", "-u", "DISPLAY", "HOME=" + home,
       "XDG_CONFIG_HOME=" + home + ".config", "XDG_DATA_HOME=" + home + ".local/share",
       "XDG_STATE_HOME=" + home + ".local/state", "XDG_CACHE_HOME=" + home + ".cache",
       "TMPDIR=" + home, kvtest::xChildSanitizerOptions(), KORVANE5_EXE, "--script", script});
  EXPECT_EQ(r.exitCode, 1) << "killed by the limit's signal, or the failure unreported\n"
                           << r.out << r.err;
  EXPECT_NE(r.err.find("job.script:1:"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(home + "big.bmp")) << "a cut picture left behind";
}
