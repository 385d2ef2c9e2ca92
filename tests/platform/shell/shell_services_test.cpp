// System information, sounds, the secret store and file associations.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/pl_error.h"
#include "platform/shell/sh_assoc.h"
#include "platform/shell/sh_folders.h"
#include "platform/shell/sh_secrets.h"
#include "platform/shell/sh_sound.h"
#include "platform/shell/sh_sysinfo.h"
#include "tests/common/kvtest.h"

using namespace korvane::platform;

namespace {

// A mono 16-bit wave file of the given number of samples at 8000 Hz.
std::string waveBytes(uint32_t samples) {
  auto u32 = [](uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const uint32_t data = samples * 2;
  return "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) +
         u16(2) + u16(16) + "data" + u32(data) + std::string(data, '\0');
}

} // namespace

TEST(SystemInfo, ReportsPlausibleValues) {
  int32_t total = 0, used = 0;
  ASSERT_TRUE(memoryStatus(total, used));
  EXPECT_GT(total, 16);
  EXPECT_GE(used, 0);
  EXPECT_LE(used, total);
  EXPECT_GE(processorCount(), 1);
  EXPECT_FALSE(osName().empty());
  EXPECT_FALSE(osVersion().empty());
}

TEST(Sound, PlaysWavesAndBeepsOrStaysSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string dir = kvtest::freshDir("sound");
  ASSERT_TRUE(kvtest::writeFile(dir + "tap.wav", waveBytes(400)));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(playWave(dir + "tap.wav", true)) << lastError();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_TRUE(playWave(dir + "tap.wav", false));
  EXPECT_TRUE(beep());
  // Not a wave: refused with a reason, never a crash.
  ASSERT_TRUE(kvtest::writeFile(dir + "bad.wav", "RIFF\x04\0\0\0WAVE"));
  EXPECT_FALSE(playWave(dir + "bad.wav", true));
  EXPECT_FALSE(playWave(dir + "missing.wav", true));
  EXPECT_NE(lastError().find("missing.wav"), std::string::npos);
}

TEST(Secrets, FileStoreKeepsValuesPrivate) {
  // Without a session bus the store is the user's own file.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string savedBus = bus ? bus : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  const struct {
    const char* key;
    std::string value;
  } cases[] = {{"os maps api key", "abc123"},
               {"with=equals and\nnewline", std::string("x\0y \xff\n", 6)},
               {"", "empty key"},
               {"empty value", ""}};
  for (const auto& c : cases) ASSERT_TRUE(storeSecret(c.key, c.value)) << lastError();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::string v = "unchanged";
    ASSERT_TRUE(loadSecret(c.key, v));
    EXPECT_EQ(v, c.value);
  }
  const std::string file = localAppDataFolder() + "korvane/secrets";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((localAppDataFolder() + "korvane").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Replacing and deleting; a missing key leaves the value alone and says so
  // without the value in the error text.
  ASSERT_TRUE(storeSecret("os maps api key", "new"));
  ASSERT_TRUE(deleteSecret("empty value"));
  EXPECT_TRUE(deleteSecret("never stored"));
  std::string v = "unchanged";
  EXPECT_FALSE(loadSecret("empty value", v));
  EXPECT_EQ(v, "unchanged");
  ASSERT_TRUE(loadSecret("os maps api key", v));
  EXPECT_EQ(v, "new");
  EXPECT_EQ(kvtest::readFile(file).find("new"), std::string::npos);
  // A damaged line is skipped, the rest still reads.
  ASSERT_TRUE(kvtest::writeFile(file, kvtest::readFile(file) + "zz not-hex\n"));
  EXPECT_TRUE(loadSecret("os maps api key", v));
  if (!savedBus.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
}

TEST(Associations, DesktopEntryAndMimeTypesPassTheDesktopTools) {
  const std::string dir = kvtest::freshDir("prog dir $HOME \"q\" 100%");
  const std::string exe = dir + "Korvane5";
  bool changed = false;
  ASSERT_TRUE(writeFileAssociations(exe, programFileTypes(), "korvane5", &changed)) << lastError();
  EXPECT_TRUE(changed);
  const std::string data = localAppDataFolder();
  const std::string desktop = data + "applications/korvane5.desktop";
  const std::string xml = data + "mime/packages/korvane5.xml";
  const std::string entry = kvtest::readFile(desktop);
  EXPECT_NE(entry.find("MimeType=application/x-korvane-project;application/x-korvane-drawing;"),
            std::string::npos);
  // The path is one quoted argument with $, " and \ escaped, then %f.
  EXPECT_EQ(desktopExecValue("/opt/a b/k$\"\\5%"), "\"/opt/a b/k\\\\$\\\\\"\\\\\\\\5%%\" %f");
  EXPECT_NE(entry.find("Exec=" + desktopExecValue(exe) + "\n"), std::string::npos);
  // Unchanged content is not written again.
  ASSERT_TRUE(writeFileAssociations(exe, programFileTypes(), "korvane5", &changed));
  EXPECT_FALSE(changed);
  EXPECT_FALSE(writeFileAssociations("/bin/x\nExec=evil", programFileTypes()));

  KV_NEED_TOOL("xmllint");
  EXPECT_EQ(kvtest::runTool({"xmllint", "--noout", xml}).exitCode, 0);
  KV_NEED_TOOL("desktop-file-validate");
  const auto v = kvtest::runTool({"desktop-file-validate", desktop});
  EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
  KV_NEED_TOOL("update-mime-database");
  const std::string globs = kvtest::readFile(data + "mime/globs2");
  EXPECT_NE(globs.find("application/x-korvane-project:*.geo"), std::string::npos) << globs;
  EXPECT_NE(globs.find("application/x-korvane-drawing:*.dra"), std::string::npos);
}
