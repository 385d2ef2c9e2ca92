// Showing files and link files, zip extraction, gzip text files, the program
// of an extension and icon records.
#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "foundation/r_zip.h"
#include "platform/gdi/dib.h"
#include "platform/imaging/image_codec.h"
#include "tests/common/kvtest.h"

#include <zlib.h>

using namespace korvane;
using namespace kvtest;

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
  opened.clear();
  for (const char* link : {"evil.zqlink", "scheme.zqlink", "desk.zqlink", "httpx.zqlink"})
    EXPECT_FALSE(os.ViewFile(dir + link)) << link;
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
