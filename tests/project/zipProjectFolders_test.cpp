// Project packing takes only files inside the project's folder or a folder
// the user added: a project naming other files (absolute, "..", a link out of
// the folder) packs without them, and the report lists each with its cause.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/r_ini.h"
#include "layers/r_layers_stack.h"
#include "project/r_zipProject.h"
#include "tests/common/kvtest.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A stand-in project whose saveAs writes `text`.
struct ZpfProject : TpackableProject {
  bool saveAs(const std::string& filename) override {
    original = filename;
    return kvtest::writeFile(filename, text);
  }
  std::string originalFileName() override { return original; }
  void setOriginalFileName(const std::string& name) override { original = name; }
  std::string err() override { return ""; }
  Tlayers* layerStack() override { return stack; }
  bool pageHasBoxes() override { return true; }
  TStrings shortcutLines() override { return shortcuts; }

  std::string text, original;
  Tlayers* stack = nullptr;
  TStrings shortcuts;
};

std::string zpfNames(const std::string& zip) {
  const auto r = kvtest::runTool({"zipinfo", "-1", zip});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& n : names) joined += n + "\n";
  return joined;
}

} // namespace

TEST(ZipProjectFolders, FilesOutsideTheProjectFolderAreLeftOutAndListed) {
  KV_NEED_TOOL("zipinfo");
  KV_NEED_TOOL("unzip");
  const std::string home = kvtest::freshDir("zpfhome");
  const std::string proj = home + "maps/", ssh = home + ".ssh/", docs = home + "docs/";
  for (const std::string& d : {proj + "layers/", ssh, docs}) fs::create_directories(d);
  ASSERT_TRUE(kvtest::writeFile(proj + "layers/a.dra", "dra"));
  ASSERT_TRUE(kvtest::writeFile(ssh + "id_rsa.dra", "PRIVATE KEY"));
  ASSERT_TRUE(kvtest::writeFile(home + "passwords.txt", "secret"));
  ASSERT_TRUE(kvtest::writeFile(docs + "legend.png", "png"));
  ASSERT_TRUE(kvtest::writeFile(proj + "logo.png", "png"));
  fs::create_symlink(ssh + "id_rsa.dra", proj + "layers/linked.dra");

  Tlayers stack;
  stack.add();
  stack.add();
  ZpfProject p;
  p.original = proj + "parish.geo";
  p.stack = &stack;
  // As a saved project names them: the ".." already folded into the folder.
  p.text = "[Map-layer 1]\nfile type=dra\ndirectory=" + proj +
           "layers/\nfiles=2\nfile 1=a.dra\nfile 2=linked.dra\n\n"
           "[Map-layer 2]\nfile type=dra\ndirectory=" +
           ssh + "\nfiles=1\nfile 1=id_rsa.dra\n\n[furniture-1]\nfilename=" + proj +
           "../passwords.txt\n\n[furniture-2]\nfilename=" + docs +
           "legend.png\n\n[furniture-3]\nfilename=" + proj + "logo.png\n\n";
  p.shortcuts = {"look=view," + home + "passwords.txt"};

  const std::string out = kvtest::freshDir("zpfout");
  TzipProject z;
  z.project = &p;
  EXPECT_FALSE(z.saveas(out + "P.zip"));
  const std::string outside = ": outside the project's folder and the folders added for packing";
  EXPECT_EQ(z.skipped, (TStrings{proj + "layers/linked.dra" + outside, ssh + "id_rsa.dra" + outside,
                                 proj + "../passwords.txt" + outside, docs + "legend.png" + outside,
                                 home + "passwords.txt" + outside}));
  EXPECT_EQ(zpfNames(out + "P.zip"), "P files/Map-layer 1/a.dra\n"
                                     "P files/furniture-3/logo.png\n"
                                     "P.geo\n");
  const auto grep = kvtest::runTool({"unzip", "-p", out + "P.zip"});
  EXPECT_EQ(grep.out.find("PRIVATE KEY"), std::string::npos);
  EXPECT_EQ(grep.out.find("secret"), std::string::npos);

  // A folder the user adds is packed too.
  z.packFolders = {docs};
  EXPECT_FALSE(z.saveas(out + "P.zip"));
  EXPECT_EQ(z.skipped.size(), 4u);
  EXPECT_NE(zpfNames(out + "P.zip").find("P files/furniture-2/legend.png"), std::string::npos);

  // A project without a file name has no folder of its own.
  p.original.clear();
  z.packFolders.clear();
  EXPECT_FALSE(z.saveas(out + "Q.zip"));
  EXPECT_EQ(zpfNames(out + "Q.zip"), "Q.geo\n");
}
