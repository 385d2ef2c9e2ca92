// TclickChoice: command lines expanded and checked for objects, commands
// carried out through a recording runner, programs started from argument
// lists only after the settings file was allowed, and the settings keys.
#include "layers/r_clickAction.h"

#include <set>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "foundation/r_base.h"
#include "foundation/r_ini.h"
#include "geometry/r_Geom.h"
#include "layers/r_layers.h"
#include "tests/common/kvtest.h"

namespace korvane {
namespace {

struct ClickAction : ::testing::Test {
  void SetUp() override {
    createOs();
    clickForgetAllowed();
    clickConfirmProgram = nullptr;
    dir = kvtest::freshDir("click");
    ASSERT_TRUE(kvtest::writeFile(dir + "17.pdf", "%PDF"));
    ASSERT_TRUE(kvtest::writeFile(dir + "my prog", "#!/bin/sh\n"));
    ASSERT_TRUE(kvtest::writeFile(dir + "prog", "#!/bin/sh\n"));
    ASSERT_TRUE(kvtest::writeFile(dir + "other.geo", "[project]\n"));
    ASSERT_TRUE(kvtest::writeFile(dir + "page.htm", "<html></html>\n"));
    g.getColumns().Add(ftString, "owner");
    for (const char* id : {"17", "18", "19"}) {
      Tgob* ob = g.getItem(g.addPoint(1, 2));
      ob->fid = id;
      ob->fcaption = std::string("cap") + id;
      ob->styleNumber = 4;
      ob->setdata("owner", std::string("own") + id);
    }
    c.root = dir;
    c.rootparent = "/parent/";
    c.sources.hasColumn = [](const std::string& n) { return n == "owner" || n == "OWNER"; };
    c.sources.tokenExists = [this](const std::string& n) { return tokens.count(n) > 0; };
    c.sources.dataLinkHasColumn = [](const std::string& n) { return n == "price"; };
    c.sources.dataLinkValue = [](const std::string& n, Tgob& ob) { return n + "@" + ob.getid(); };
    c.runner.viewFile = [this](const std::string& f, const std::string& p) {
      calls.push_back("view " + f + " | " + p);
      return true;
    };
    c.runner.openWeb = [this](const std::string& a) {
      calls.push_back("web " + a);
      return true;
    };
    c.runner.launch = [this](const std::vector<std::string>& args) { launched.push_back(args); };
    c.runner.delay = [this](uint32_t ms, TNotifyEvent ev, TzqObject* sender) {
      calls.push_back("delay " + std::to_string(ms));
      ev(sender);
    };
  }
  Tgob& ob(int32_t i) { return *g.getItem(i); }
  // A hit list of the objects at the slots.
  void hitsOf(ThitList& hits, std::initializer_list<int32_t> slots) {
    for (int32_t i : slots) {
      Thitrec* h = hits.getitem(hits.add());
      h->tag = reinterpret_cast<intptr_t>(&g);
      h->index = i;
    }
  }
  std::string dir;
  TgobArray g;
  TclickChoice c;
  std::set<std::string> tokens;
  std::vector<std::string> calls;
  std::vector<std::vector<std::string>> launched;
};

TEST_F(ClickAction, ExpandsTokensForOneObject) {
  struct Case {
    const char* id;
    int32_t option;
    const char* line;
    const char* caption; // caption of the object (id 17); null keeps "cap17"
    std::string expected;
  };
  const Case cases[] = {
      {"click-exp-1 document found by id", click_document, "<root><zq_id>.pdf", nullptr,
       dir + "17.pdf"},
      {"click-exp-2 document missing", click_document, "<root><zq_id>.doc", nullptr, ""},
      {"click-exp-3 web gets http", click_web, "example.org/<zq_id>?s=<zq_stylenum>", nullptr,
       "http://example.org/17?s=4"},
      {"click-exp-4 web keeps https", click_web, "https://x.org/<OWNER>", nullptr,
       "https://x.org/own17"},
      {"click-exp-5 root invalid for web", click_web, "<root>x", nullptr, ""},
      {"click-exp-6 data link column", click_web, "http://x/<data:price>", nullptr,
       "http://x/price@17"},
      {"click-exp-7 data link column missing", click_web, "http://x/<data:cost>", nullptr, ""},
      {"click-exp-8 unknown column", click_web, "http://x/<nosuch>", nullptr, ""},
      {"click-exp-9 empty caption: token manager's answer", click_web, "http://x/<zq_caption>", "",
       "http://x/zq_caption"},
      {"click-exp-10 '>' repeats the last token", click_web, "http://a<zq_id>b>", nullptr,
       "http://a17b17"},
      {"click-exp-11 '>' before any token fails", click_web, "http://a>b", nullptr, ""},
      {"click-exp-12 unclosed token dropped", click_web, "http://a<zq_i", nullptr, "http://a"},
      {"click-exp-13 program quoted with blank", click_exe, "\"<root>my prog\" <zq_caption>",
       nullptr, "\"" + dir + "my prog\" cap17"},
      {"click-exp-14 program with blank unquoted", click_exe, "<root>my prog <zq_caption>", nullptr,
       ""},
      {"click-exp-15 project", click_project, "<root parent>x.geo", nullptr, ""},
      {"click-exp-16 attributes give nothing", click_attributes, "<zq_id>", nullptr, ""},
      {"click-exp-17 empty line", click_web, "", nullptr, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    c.option = k.option;
    c.commandLine = k.line;
    ob(0).fcaption = k.caption ? k.caption : "cap17";
    EXPECT_EQ(c.getCommand(ob(0)), k.expected);
  }
}

TEST_F(ClickAction, JoinsValuesOfArraysAndHits) {
  c.option = click_web;
  c.commandLine = "x.org/?ids=<zq_id>&o=<owner>";
  EXPECT_EQ(c.getCommand(g), "http://x.org/?ids=17,18,19&o=own17,own18,own19");
  ThitList hits;
  hitsOf(hits, {2, 0});
  EXPECT_EQ(c.getCommand(hits), "http://x.org/?ids=19,17&o=own19,own17");
  ThitList none;
  EXPECT_EQ(c.getCommand(none), "http://x.org/?ids=&o=");
  tokens.insert("root");
  c.commandLine = "http://h/<root>";
  EXPECT_EQ(c.getCommand(ob(0)), "http://h/" + dir) << "a token named root makes it valid";
}

TEST_F(ClickAction, ChecksFormatWithoutObjects) {
  struct Case {
    const char* id;
    int32_t option;
    const char* line;
    bool ok;
  };
  const Case cases[] = {
      {"click-fmt-1 token defers the file test", click_document, "<zq_id>.doc", true},
      {"click-fmt-2 missing document", click_document, "/nofile.doc", false},
      {"click-fmt-3 web without tokens", click_web, "example.org", true},
      {"click-fmt-4 invalid token", click_web, "<nosuch>", false},
      {"click-fmt-5 links never pass", click_links, "x", false},
      {"click-fmt-6 empty", click_document, "", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    c.option = k.option;
    EXPECT_EQ(c.checkFormat(k.line), k.ok);
  }
  c.option = click_exe;
  EXPECT_TRUE(c.checkFormat("\"" + dir + "my prog\" -x"));
  EXPECT_FALSE(c.checkFormat(dir + "my prog -x"));
}

// A caption written to break out of a shell command arrives as one argument;
// one that would be an option is refused.
TEST_F(ClickAction, ProgramGetsFieldValuesAsSingleArguments) {
  c.option = click_exe;
  c.commandLine = "\"<root>my prog\" --name <zq_caption> id=<zq_id>";
  ob(0).fcaption = "\"; rm -rf ~";
  ThitList hits;
  hitsOf(hits, {0});
  EXPECT_TRUE(c.execute(hits));
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0],
            (std::vector<std::string>{dir + "my prog", "--name", "\"; rm -rf ~", "id=17"}));
  ob(0).fcaption = "-rf";
  EXPECT_FALSE(c.execute(hits));
  EXPECT_EQ(launched.size(), 1u);
  ob(0).fcaption = "a b";
  EXPECT_TRUE(c.execute(hits));
  EXPECT_EQ(launched.back()[2], "a b");
  ob(0).fcaption = "x; y";
  EXPECT_TRUE(c.execute(ob(0)));
  EXPECT_EQ(launched.back()[2], "x; y");
}

TEST_F(ClickAction, ProgramsOfASettingsFileNeedConsentOnce) {
  int asked = 0;
  bool answer = false;
  clickConfirmProgram = [&](const std::string& source, const std::string& program) {
    ++asked;
    EXPECT_EQ(source, dir + "a.geo");
    EXPECT_EQ(program, dir + "prog");
    return answer;
  };
  c.option = click_exe;
  c.commandLine = "<root>prog <zq_id>";
  c.settingsSource = dir + "a.geo";
  ThitList hits;
  hitsOf(hits, {1});
  EXPECT_FALSE(c.execute(hits));
  EXPECT_TRUE(launched.empty());
  answer = true;
  EXPECT_TRUE(c.execute(hits));
  EXPECT_TRUE(c.execute(hits));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(launched.size(), 2u);
  // A command the user typed starts without asking; without a way to ask,
  // a program of a settings file is refused.
  clickForgetAllowed();
  c.settingsSource.clear();
  EXPECT_TRUE(c.execute(hits));
  c.settingsSource = dir + "b.geo";
  clickConfirmProgram = nullptr;
  EXPECT_FALSE(c.execute(hits));
  EXPECT_EQ(asked, 2);
}

TEST_F(ClickAction, ExecutesEachAction) {
  ThitList hits;
  hitsOf(hits, {0});
  c.option = click_document;
  c.commandLine = "<root><zq_id>.pdf";
  EXPECT_TRUE(c.execute(hits));
  c.commandLine = "\"<root><zq_id>.pdf\" -page <zq_stylenum>";
  EXPECT_TRUE(c.execute(hits));
  c.commandLine = "\"<root><zq_id>.pdf\" <zq_caption>";
  ob(0).fcaption = "-x";
  EXPECT_FALSE(c.execute(hits)) << "a field value as a viewer option";
  EXPECT_FALSE(c.execute("/elsewhere/missing.pdf")) << "not beside the settings file either";
  EXPECT_TRUE(c.execute("/moved/away/17.pdf")) << "found beside the settings file";
  for (const char* program : {"run.exe", "start.desktop"}) {
    ASSERT_TRUE(kvtest::writeFile(dir + program, "x"));
    EXPECT_FALSE(c.execute(dir + program)) << program << " is no document";
  }

  c.option = click_web;
  c.commandLine = "x.org/<zq_id>";
  EXPECT_TRUE(c.execute(hits));
  EXPECT_FALSE(c.execute("javascript:alert(1)"));
  EXPECT_FALSE(c.execute("ftp://x.org/a"));

  c.option = click_project;
  EXPECT_FALSE(c.execute(dir + "none.geo"));
  std::string opened;
  c.onOpenProject = [&](TzqObject* sender) { opened = static_cast<TclickChoice*>(sender)->key; };
  EXPECT_TRUE(c.execute("\"" + dir + "other.geo\""));
  EXPECT_EQ(opened, dir + "other.geo");

  EXPECT_EQ(calls, (std::vector<std::string>{
                       "view " + dir + "17.pdf | ", "view " + dir + "17.pdf | -page 4",
                       "view " + dir + "17.pdf | ", "web http://x.org/17", "delay 50"}));
}

TEST_F(ClickAction, OldStyleLinksChooseByFileType) {
  clickConfirmProgram = [](const std::string&, const std::string&) { return true; };
  c.option = click_links;
  c.v4Links = std::make_unique<TStrings>(TStrings{"17=page.htm", "18=other.geo", "19=prog.exe"});
  EXPECT_EQ(c.getCommand(ob(0)), "page.htm");
  EXPECT_EQ(c.getCommand(ob(2)), "prog.exe");
  Tgob& lone = *g.getItem(g.addPoint(0, 0));
  lone.fid = "99";
  EXPECT_EQ(c.getCommand(lone), "");
  c.v4field = "owner";
  EXPECT_EQ(c.getCommand(ob(1)), "own18");

  std::string opened;
  c.onOpenProject = [&](TzqObject*) { opened = c.key; };
  EXPECT_TRUE(c.execute("page.htm"));
  EXPECT_TRUE(c.execute("other.geo"));
  EXPECT_EQ(opened, dir + "other.geo");
  ASSERT_TRUE(kvtest::writeFile(dir + "prog.exe", "x"));
  c.settingsSource = dir + "old.geo";
  EXPECT_TRUE(c.execute("\"prog.exe\" a b"));
  EXPECT_FALSE(c.execute("\"prog.exe\" -a"));
  EXPECT_TRUE(c.execute("17.pdf"));
  c.v4field.clear();
  ThitList hits;
  hitsOf(hits, {0, 1});
  EXPECT_TRUE(c.execute(hits)) << "the first object's link";
  EXPECT_EQ(calls, (std::vector<std::string>{"web file://" + dir + "page.htm", "delay 50",
                                             "view " + dir + "17.pdf | ",
                                             "web file://" + dir + "page.htm"}));
  EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{dir + "prog.exe", "a", "b"}}));
}

TEST_F(ClickAction, SettingsKeysReadAndWrite) {
  struct Case {
    const char* id;
    int32_t version;
    const char* group;
    int32_t option;
    bool multiple;
    const char* commandLine;
    const char* field;
    const char* links; // v4Links joined by '|'; null for none
    const char* saved; // the group written back, joined by '|'
  };
  const Case cases[] = {
      {"click-ini-1 defaults", 5, "name=a", click_attributes, true, "", "", nullptr, ""},
      {"click-ini-2 internal", 5, "on click=internal|click option=web", click_attributes, false, "",
       "", nullptr, "click multiple=no"},
      {"click-ini-3 web", 5, "click option=web|click command line=x/<zq_id>|click multiple=No",
       click_web, true, "x/<zq_id>", "", nullptr, "click option=web|click command line=x/<zq_id>"},
      {"click-ini-4 exe single", 5, "click option=exe|click command line=p|click multiple=no",
       click_exe, false, "p", "", nullptr,
       "click option=exe|click command line=p|click multiple=no"},
      {"click-ini-5 file field", 5, "click option=file:owner", click_links, true, "", "owner",
       nullptr, "on click=file:owner|click command line="},
      {"click-ini-6 link keys", 5, "on click=file:document|link-17=a.pdf|link-18=b.pdf",
       click_links, false, "", "", "17=a.pdf|18=b.pdf",
       "on click=file:document|link-17=a.pdf|link-18=b.pdf|click command line=|click multiple=no"},
      {"click-ini-7 version 3 on hit", 3, "on hit=document|link-5=c.doc", click_links, true, "", "",
       "5=c.doc", "on click=file:document|link-5=c.doc|click command line="},
      {"click-ini-8 on hit ignored in version 5", 5, "on hit=document|link-5=c.doc",
       click_attributes, true, "", "", nullptr, ""},
      {"click-ini-9 links section", 5, "on click=file:zq_id|name=roads", click_links, false, "", "",
       "1=x.doc", "on click=file:document|link-1=x.doc|click command line=|click multiple=no"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    std::string text = "[layer]\n";
    for (char ch : std::string(k.group)) text += ch == '|' ? '\n' : ch;
    text += "\n[links:roads:zq_id]\n1=x.doc\n";
    const std::string file = dir + std::string(k.id, 11) + ".geo";
    ASSERT_TRUE(kvtest::writeFile(file, text));
    TZQini ini(file);
    TclickChoice r;
    r.projectVersion = k.version;
    r.LoadFromIni("layer", ini);
    EXPECT_EQ(r.option, k.option);
    EXPECT_EQ(r.allowMultiple, k.multiple);
    EXPECT_EQ(r.commandLine, k.commandLine);
    EXPECT_EQ(r.v4field, k.field);
    EXPECT_EQ(r.root, dir);
    EXPECT_EQ(r.settingsSource, file);
    std::string links;
    if (r.v4Links)
      for (const std::string& l : *r.v4Links) links += (links.empty() ? "" : "|") + l;
    EXPECT_EQ(r.v4Links != nullptr, k.links != nullptr);
    if (k.links) {
      EXPECT_EQ(links, k.links);
    }

    TZQini out;
    r.SaveToIni("layer", out);
    TStrings lines;
    out.ReadSectionWithValues("layer", lines);
    std::string saved;
    for (const std::string& l : lines) saved += (saved.empty() ? "" : "|") + l;
    EXPECT_EQ(saved, k.saved);
  }
}

} // namespace
} // namespace korvane

namespace korvane {
namespace {

// An older query-layer flag names the layer as the map tools' query layer.
TEST_F(ClickAction, QueryLayerFlagReachesTheToolOptions) {
  TZQini tools;
  toolsIni = &tools;
  auto ini = TZQini::fromText("[layer]\nname=roads\nhit-able=yes\n");
  TclickChoice r;
  r.LoadFromIni("layer", *ini);
  toolsIni = nullptr;
  EXPECT_EQ(tools.readString("options", "query layers", ""), "roads");
}

} // namespace
} // namespace korvane
