// Showing files and link files, zip extraction, gzip text files, the program
// of an extension and icon records.
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_log.h"
#include "foundation/r_zip.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"

#include <filesystem>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace korvane;
using namespace kvtest;
namespace fs = std::filesystem;

namespace {

struct Assoc : ::testing::Test {
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> started;
  void SetUp() override {
    createOs();
    os.shellOpen = [this](const std::string& t) {
      opened.push_back(t);
      return true;
    };
    os.shellStart = [this](const std::vector<std::string>& a) {
      started.push_back(a);
      return true;
    };
  }
  void TearDown() override { freeOs(); }
};

bool writeGz(const std::string& path, const std::string& content) {
  gzFile f = gzopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = gzwrite(f, content.data(), unsigned(content.size())) == int(content.size());
  return gzclose(f) == Z_OK && ok;
}

// A MIME glob, a desktop entry and the default application for "*.kvt".
void installKvtHandler() {
  const std::string data = std::string(getenv("XDG_DATA_HOME"));
  const std::string config = std::string(getenv("XDG_CONFIG_HOME"));
  ASSERT_TRUE(os.MakeDirectory(data + "/mime/") && os.MakeDirectory(data + "/applications/") &&
              os.MakeDirectory(config + "/"));
  writeFile(data + "/mime/globs2", "# globs\n50:application/x-kvtest:*.kvt\n");
  writeFile(data + "/applications/kvtest.desktop",
            "[Desktop Entry]\nType=Application\nName=kv\nExec=true %f\n");
  writeFile(config + "/mimeapps.list",
            "[Added Associations]\napplication/x-kvtest=other.desktop\n"
            "[Default Applications]\napplication/x-kvtest=kvtest.desktop;\n");
}

// The number of log lines that report a failed association refresh.
size_t failureLines() {
  size_t n = 0;
  if (r_log::log && r_log::log->lines())
    for (const std::string& l : *r_log::log->lines())
      n += l.find("RefreshAssociations") != std::string::npos && l.find("??") != std::string::npos;
  return n;
}

} // namespace

TEST_F(Assoc, linkFilesOpenWebAddressesAndDataFilesOnly) {
  const std::string dir = freshDir("links");
  writeFile(dir + "site.zqlink", "https://example.org/map\r\n");
  EXPECT_TRUE(os.ViewFile(dir + "site.zqlink"));
  writeFile(dir + "photo.png", "png");
  writeFile(dir + "photo.zqlink.txt", dir + "photo.png\n\x14");
  EXPECT_TRUE(os.ViewFile(dir + "photo.zqlink.txt"));
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/map", dir + "photo.png"}));

  // links to programs, non-web schemes and missing files go nowhere
  writeFile(dir + "evil.zqlink", "/usr/bin/env\n");
  writeFile(dir + "scheme.zqlink", "javascript:alert(1)");
  writeFile(dir + "run.desktop", "[Desktop Entry]\nExec=rm -rf ~\n");
  writeFile(dir + "desk.zqlink", dir + "run.desktop");
  writeFile(dir + "httpx.zqlink", "httpfoo");
  // only files the file-type table knows as data: no archives that run, no
  // scripts, no programs of any kind, nothing of unknown type
  const char* programs[] = {"tool.jar",  "run.sh",      "run.py", "setup.exe", "lib.dll",
                            "go.script", "go.ZQscript", "go.act", "go.zut",    "noext"};
  for (const char* p : programs) {
    writeFile(dir + p, "#!/bin/sh\n");
    writeFile(dir + p + ".zqlink", dir + p + "\r\n");
  }
  opened.clear();
  for (const char* link : {"evil.zqlink", "scheme.zqlink", "desk.zqlink", "httpx.zqlink"})
    EXPECT_FALSE(os.ViewFile(dir + link)) << link;
  for (const char* p : programs) {
    EXPECT_FALSE(os.ViewFile(dir + p + ".zqlink")) << p;
    EXPECT_NE(os.err.find("refused"), std::string::npos) << p << ": " << os.err;
  }
  // data files are shown, whatever their permission bits
  writeFile(dir + "report.pdf", "%PDF-1.4");
  fs::permissions(dir + "report.pdf", fs::perms::owner_exec, fs::perm_options::add);
  writeFile(dir + "report.zqlink", dir + "report.pdf");
  EXPECT_TRUE(os.ViewFile(dir + "report.zqlink"));
  EXPECT_EQ(opened, (std::vector<std::string>{dir + "report.pdf"}));
  opened.clear();
  EXPECT_FALSE(os.ViewFile(dir + "missing.pdf"));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(started.empty());
}

TEST_F(Assoc, programOfAnExtension) {
  installKvtHandler();
  const std::string prog = os.GetAssociation("/data/Notes.KVT");
  EXPECT_EQ(prog, os.ExtractFilePath(prog) + "true");
  EXPECT_EQ(os.GetAssociation("kvt"), prog); // a name without a dot is the extension
  EXPECT_EQ(os.GetAssociation("report.nosuchextension"), "");

  // parameters go to that program as separate arguments, then the file
  const std::string dir = freshDir("view");
  writeFile(dir + "a.kvt", "x");
  EXPECT_TRUE(os.ViewFile(dir + "a.kvt", "--page 2;ls"));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], (std::vector<std::string>{prog, "--page", "2;ls", dir + "a.kvt"}));
  EXPECT_TRUE(os.ViewFile(dir + "a.kvt"));
  EXPECT_EQ(opened, (std::vector<std::string>{dir + "a.kvt"}));
}

TEST_F(Assoc, unzipNeedsTheTargetFolder) {
  const std::string dir = freshDir("zip");
  writeFile(dir + "a.txt", "alpha");
  Tzip zip;
  ASSERT_TRUE(zip.zipFile(dir + "a.txt", dir + "a.zip"));
  EXPECT_FALSE(os.unzip(dir + "a.zip", dir + "missing/"));
  EXPECT_FALSE(os.unzip(dir + "none.zip", dir));
  ASSERT_TRUE(os.MakeDirectory(dir + "out/"));
  writeFile(dir + "out/a.txt", "old");
  EXPECT_TRUE(os.unzip(dir + "a.zip", dir + "out/"));
  EXPECT_EQ(readFile(dir + "out/a.txt"), "alpha");
}

TEST_F(Assoc, unzipGzWritesCrLfLinesInTheFilesEncoding) {
  const std::string dir = freshDir("gz");
  ASSERT_TRUE(writeGz(dir + "roads.gz", "A1\nM6\r\nA38"));
  EXPECT_EQ(os.UnzipGZ(dir + "roads.gz", "txt"), dir + "roads.txt");
  EXPECT_EQ(readFile(dir + "roads.txt"), "A1\r\nM6\r\nA38\r\n");

  const std::string utf16("\xFF\xFE"
                          "a\0\n\0b\0",
                          8);
  ASSERT_TRUE(writeGz(dir + "wide.gz", utf16));
  EXPECT_EQ(os.UnzipGZ(dir + "wide.gz", "txt"), dir + "wide.txt");
  EXPECT_EQ(readFile(dir + "wide.txt"), std::string("\xFF\xFE"
                                                    "a\0\r\0\n\0b\0\r\0\n\0",
                                                    14));

  // failures give an empty name and leave an existing target alone
  writeFile(dir + "bad.gz", "not gzip at all");
  writeFile(dir + "bad.txt", "keep");
  EXPECT_EQ(os.UnzipGZ(dir + "bad.gz", "txt"), "");
  EXPECT_EQ(readFile(dir + "bad.txt"), "keep");
  EXPECT_EQ(os.UnzipGZ(dir + "missing.gz", "txt"), "");

  // a link planted at the temporary name is replaced, never written through
  writeFile(dir + "elsewhere.txt", "untouched");
  std::error_code ec;
  std::filesystem::create_symlink(dir + "elsewhere.txt", dir + "roads.txt.part", ec);
  ASSERT_FALSE(ec);
  EXPECT_EQ(os.UnzipGZ(dir + "roads.gz", "txt"), dir + "roads.txt");
  EXPECT_EQ(readFile(dir + "elsewhere.txt"), "untouched");
  EXPECT_EQ(readFile(dir + "roads.txt"), "A1\r\nM6\r\nA38\r\n");
}

// The whole-text conversion UnzipGZ must match, piece boundaries or not.
std::string crLfReference(const std::string& data) {
  size_t unit = 1;
  bool be = false;
  if (data.size() >= 2 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xFE) unit = 2;
  if (data.size() >= 2 && uint8_t(data[0]) == 0xFE && uint8_t(data[1]) == 0xFF) unit = 2, be = true;
  auto code = [&](size_t i) -> uint32_t {
    if (unit == 1) return uint8_t(data[i]);
    return be ? (uint32_t(uint8_t(data[i])) << 8) | uint8_t(data[i + 1])
              : uint8_t(data[i]) | (uint32_t(uint8_t(data[i + 1])) << 8);
  };
  const std::string end = unit == 1 ? "\r\n"
                          : be      ? std::string("\0\r\0\n", 4)
                                    : std::string("\r\0\n\0", 4);
  std::string out;
  const size_t n = data.size() - data.size() % unit;
  bool pending = false;
  for (size_t i = 0; i < n; i += unit) {
    const uint32_t c = code(i);
    if (c == '\r' || c == '\n') {
      out += end;
      pending = false;
      if (c == '\r' && i + unit < n && code(i + unit) == '\n') i += unit;
    } else {
      out.append(data, i, unit);
      pending = true;
    }
  }
  return pending ? out + end : out;
}

TEST_F(Assoc, unzipGzLineEndsSurvivePieceAndMemberBoundaries) {
  const std::string dir = freshDir("gz-pieces");
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  // text of `units` units drawn from letters, CR, LF and CR LF
  auto mixed = [&](size_t units, size_t unit, bool be) {
    std::string t;
    for (size_t i = 0; i < units; ++i) {
      const uint32_t r = next() % 8;
      const char c = r == 0 ? '\r' : r == 1 ? '\n' : char('a' + r);
      const std::string u = unit == 1 ? std::string(1, c)
                            : be      ? std::string{'\0', c}
                                      : std::string{c, '\0'};
      t += u;
      if (r == 2)
        t += unit == 1 ? "\r\n" : be ? std::string("\0\r\0\n", 4) : std::string("\r\0\n\0", 4);
    }
    return t;
  };
  std::string crlf = "x";
  for (int i = 0; i < 70000; ++i) crlf += "\r\n";
  struct Case {
    const char* id;
    std::string text;
    std::vector<size_t> members; // offsets at which a new gzip member starts
  };
  const Case cases[] = {
      {"pieces-1 CR and LF split by a piece", crlf, {}},
      {"pieces-2 bytes in members", mixed(200000, 1, false), {1001, 70001}},
      {"pieces-3 UTF-16LE split inside units", "\xFF\xFE" + mixed(90000, 2, false), {3, 65537}},
      {"pieces-4 UTF-16BE odd tail", "\xFE\xFF" + mixed(1000, 2, true) + "z", {1}},
      {"pieces-5 mark only", "\xFF\xFE", {1}},
      {"pieces-6 one byte", "a", {}},
      {"pieces-7 ends in CR", "a\rb\r", {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string gz;
    size_t from = 0;
    std::vector<size_t> cuts = c.members;
    cuts.push_back(c.text.size());
    for (size_t cut : cuts) {
      ASSERT_TRUE(writeGz(dir + "member.gz", c.text.substr(from, cut - from)));
      gz += readFile(dir + "member.gz");
      from = cut;
    }
    writeFile(dir + "t.gz", gz);
    ASSERT_EQ(os.UnzipGZ(dir + "t.gz", "txt"), dir + "t.txt");
    EXPECT_TRUE(readFile(dir + "t.txt") == crLfReference(c.text));
  }
}

// A gzip file that expands to 300 MB is unpacked in a child process whose
// peak memory may grow by less than 64 MB: the text is streamed to its file.
TEST_F(Assoc, unzipGzStreamsInBoundedMemory) {
  const std::string dir = freshDir("gz-big");
  constexpr size_t mb = size_t(1) << 20, total = 300 * mb;
  {
    gzFile f = gzopen((dir + "big.gz").c_str(), "wb");
    ASSERT_TRUE(f);
    std::string block(mb, 'x');
    for (size_t i = 4095; i < mb; i += 4096) block[i] = '\n';
    for (size_t done = 0; done < total; done += mb)
      ASSERT_EQ(gzwrite(f, block.data(), unsigned(block.size())), int(block.size()));
    ASSERT_EQ(gzclose(f), Z_OK);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const bool ok = os.UnzipGZ(dir + "big.gz", "txt") == dir + "big.txt";
    getrusage(RUSAGE_SELF, &after);
    const long grownMb = (after.ru_maxrss - before.ru_maxrss) / 1024; // ru_maxrss: KiB
    _exit(ok ? int(std::min(grownMb, 250L)) : 255);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int grownMb = WEXITSTATUS(status);
  ASSERT_NE(grownMb, 255) << "UnzipGZ failed";
  EXPECT_LT(grownMb, 64) << "peak memory grew by " << grownMb << " MB";
  // each of the 76,800 lines of 4,096 bytes now ends CR LF
  std::error_code ec;
  EXPECT_EQ(fs::file_size(dir + "big.txt", ec), total + total / 4096);
  fs::remove(dir + "big.txt", ec);
  fs::remove(dir + "big.gz", ec);
}

// Fake desktop tools on PATH record how RefreshAssociations calls them; a
// missing or failing tool is logged and changes nothing else.
TEST_F(Assoc, refreshAssociationsRunsTheDesktopTools) {
  const std::string bin = freshDir("fake-bin"), empty = freshDir("empty-bin");
  const std::string calls = bin + "calls.txt";
  for (const char* tool : {"update-desktop-database", "update-mime-database"}) {
    writeFile(bin + tool, std::string("#!/bin/sh\necho \"") + tool + " $*\" >> " + calls +
                              "\n[ -e \"" + bin + "fail\" ] && exit 3\nexit 0\n");
    fs::permissions(bin + tool, fs::perms::owner_all);
  }
  const std::string data = std::string(getenv("XDG_DATA_HOME")) + "/";
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  struct Case {
    const char* id;
    const char* path;   // "fake" or "empty"
    bool folders;       // the user's applications and mime/packages folders exist
    bool fail;          // the tools exit with 3
    const char* expect; // calls recorded
    bool logged;        // a failure line was logged
  };
  const Case cases[] = {
      {"refresh-1 no folders", "fake", false, false, "", false},
      {"refresh-2 both", "fake", true, false, "both", false},
      {"refresh-3 tools fail", "fake", true, true, "both", true},
      {"refresh-4 no tools", "empty", true, false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    fs::remove_all(data + "applications");
    fs::remove_all(data + "mime/packages");
    if (c.folders) {
      fs::create_directories(data + "applications");
      fs::create_directories(data + "mime/packages");
    }
    fs::remove(calls);
    fs::remove(bin + "fail");
    if (c.fail) writeFile(bin + "fail", "");
    setenv("PATH", (std::string(c.path) == "fake" ? bin : empty).c_str(), 1);
    const size_t before = failureLines();
    os.RefreshAssociations();
    setenv("PATH", oldPath.c_str(), 1);
    const std::string want = std::string(c.expect) == "both"
                                 ? "update-desktop-database " + data + "applications\n" +
                                       "update-mime-database " + data + "mime\n"
                                 : "";
    EXPECT_EQ(readFile(calls), want);
    EXPECT_EQ(failureLines() > before, c.logged);
  }
}

TEST_F(Assoc, associateIconWritesOnlyOnChange) {
  EXPECT_TRUE(os.AssociateIcon(file_jpeg, "/icons/a.ico", "Photo"));
  EXPECT_FALSE(os.AssociateIcon(file_jpeg, "/icons/a.ico", "Other"));
  const std::string classes = std::string(getenv("XDG_DATA_HOME")) + "/Korvane/classes/";
  const std::string ext = os.getEXT(file_jpeg);
  EXPECT_EQ(readFile(classes + "ZQ_" + ext + "/default"), "Photo");
  EXPECT_EQ(readFile(classes + "." + ext), "ZQ_" + ext);
  EXPECT_TRUE(os.AssociateIcon(file_jpeg, "/icons/b.ico", "Other"));
  EXPECT_EQ(readFile(classes + "ZQ_" + ext + "/default"), "Other");
}

TEST_F(Assoc, iconsOfFileTypesComeFromTheIconThemes) {
  const std::string data = std::string(getenv("XDG_DATA_HOME"));
  ASSERT_TRUE(os.MakeDirectory(data + "/mime/"));
  const std::string globs = readFile(data + "/mime/globs2");
  writeFile(data + "/mime/globs2", globs + "60:image/x-kvicon:*.png\n");
  const std::string themes = data + "/icons/hicolor/";
  ASSERT_TRUE(os.MakeDirectory(themes + "16x16/mimetypes/") &&
              os.MakeDirectory(themes + "48x48/mimetypes/"));
  TdibSection small(16, 16, 24), large(48, 48, 24);
  small.fill(RGB(255, 0, 0));
  large.fill(RGB(0, 0, 255));
  // the small icon under the type's own name, the large one only as the generic icon
  ASSERT_TRUE(writePng(themes + "16x16/mimetypes/image-x-kvicon.png", small));
  ASSERT_TRUE(writePng(themes + "48x48/mimetypes/image-x-generic.png", large));
  auto s = os.getIcon(file_png, true);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width(), 16);
  EXPECT_EQ(s->pixel(3, 3), RGB(255, 0, 0));
  auto l = os.getIcon(file_png, false);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->width(), 48);
  EXPECT_EQ(l->pixel(3, 3), RGB(0, 0, 255));
  EXPECT_FALSE(os.getIcon(-1, true));
  writeFile(data + "/mime/globs2", globs);
}
