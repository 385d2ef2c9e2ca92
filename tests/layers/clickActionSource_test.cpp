// Click actions read from outside files: a program named by a project asks
// first even though projects are read through a read-only settings object,
// and the document action hands the desktop's opener only known data kinds,
// asking for anything else.
#include <gtest/gtest.h>

#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "layers/r_clickAction.h"
#include "tests/common/kvtest.h"

namespace korvane {

struct ClickActionSource : ::testing::Test {
  void SetUp() override {
    createOs();
    clickForgetAllowed();
    dir = kvtest::freshDir("clicksource");
    c.runner.viewFile = [this](const std::string& f, const std::string&) {
      viewed.push_back(f);
      return true;
    };
    c.runner.launch = [this](const std::vector<std::string>& args) { launched.push_back(args); };
  }
  void TearDown() override {
    clickConfirmProgram = nullptr;
    clickConfirmDocument = nullptr;
    clickForgetAllowed();
  }
  std::string dir;
  TclickChoice c;
  std::vector<std::string> viewed;
  std::vector<std::vector<std::string>> launched;
};

namespace {

TEST_F(ClickActionSource, ProgramOfAProjectReadReadOnlyAsksFirst) {
  ASSERT_TRUE(kvtest::writeFile(dir + "prog", "#!/bin/sh\n"));
  const std::string project = dir + "shared.geo";
  ASSERT_TRUE(kvtest::writeFile(
      project, "[Map-layer 1]\nclick option=exe\nclick command line=<root>prog\n"));
  std::vector<std::string> asked;
  bool answer = false;
  clickConfirmProgram = [&](const std::string& source, const std::string& program) {
    asked.push_back(source + " " + program);
    return answer;
  };
  // Read as the project loader reads: a read-only object, whose file name
  // is cleared.
  TZQini ini(project, true);
  ASSERT_EQ(ini.filename(), "");
  c.LoadFromIni("Map-layer 1", ini);
  EXPECT_EQ(c.settingsSource, project);
  EXPECT_FALSE(c.execute(c.commandLine));
  EXPECT_TRUE(launched.empty());
  answer = true;
  EXPECT_TRUE(c.execute(c.commandLine));
  EXPECT_EQ(asked,
            (std::vector<std::string>{project + " " + dir + "prog", project + " " + dir + "prog"}));
  EXPECT_EQ(launched.size(), 1u);

  // Settings text without any file still counts as read from outside.
  TclickChoice fromText;
  fromText.runner = c.runner;
  auto text = TZQini::fromText("[L]\nclick option=exe\nclick command line=" + dir + "prog\n");
  fromText.LoadFromIni("L", *text);
  EXPECT_FALSE(fromText.settingsSource.empty());
}

TEST_F(ClickActionSource, DocumentsOfUnknownKindsAreAskedAbout) {
  struct Case {
    const char* id;
    const char* name;
    bool asks;   // the user is asked before the opener gets it
    bool viewed; // with the answer no
  } cases[] = {
      {"doc-1.1 pdf", "a.pdf", false, true},
      {"doc-1.2 text", "a.txt", false, true},
      {"doc-1.3 picture", "a.jpg", false, true},
      {"doc-1.4 java archive", "a.jar", true, false},
      {"doc-1.5 shell script", "a.sh", true, false},
      {"doc-1.6 python", "a.py", true, false},
      {"doc-1.7 AppImage", "a.AppImage", true, false},
      {"doc-1.8 installer", "a.run", true, false},
      {"doc-1.9 no extension", "README", true, false},
      {"doc-1.10 program", "a.exe", false, false},
      {"doc-1.11 desktop entry", "a.desktop", false, false},
  };
  c.option = click_document;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const std::string file = dir + k.name;
    ASSERT_TRUE(kvtest::writeFile(file, "x"));
    int asked = 0;
    bool answer = false;
    clickConfirmDocument = [&](const std::string& f) {
      EXPECT_EQ(f, file);
      ++asked;
      return answer;
    };
    viewed.clear();
    EXPECT_EQ(c.execute(file), k.viewed);
    EXPECT_EQ(asked, k.asks ? 1 : 0);
    EXPECT_EQ(viewed.size(), k.viewed ? 1u : 0u);
    if (k.asks) { // a yes opens it
      answer = true;
      EXPECT_TRUE(c.execute(file));
      EXPECT_EQ(viewed, std::vector<std::string>{file});
    }
  }
  // Old-style links fall back on the same rule.
  c.option = click_links;
  clickConfirmDocument = nullptr; // no one to answer: no
  viewed.clear();
  EXPECT_FALSE(c.execute(dir + "a.jar"));
  EXPECT_TRUE(c.execute(dir + "a.pdf"));
  EXPECT_EQ(viewed, std::vector<std::string>{dir + "a.pdf"});
}

} // namespace
} // namespace korvane
