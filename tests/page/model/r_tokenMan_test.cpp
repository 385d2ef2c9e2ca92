// Text tokens: their syntax and lookup, the custom tokens file, and the page
// filling its margin texts through the token manager when no page canvas does.
#include "page/model/r_tokenMan.h"

#include <cstring>
#include <filesystem>

#include "foundation/r_units.h"
#include "graphics/r_view.h"
#include "page/model/r_furniture.h"
#include "page/model/r_mapBox.h"
#include "platform/gdi/dib.h"
#include "tests/common/kvtest.h"

using namespace korvane;

TEST(Tokens, SyntaxAndLookup) {
  TtokenMan uk("", true), plain("", false);
  Tview view;
  view.setppmm(4);
  view.centrex = 345678;
  view.centrey = 234567;
  view.setscale(2500);
  const TStrings projectTokens = {"scale=huge", "Owner=Ms Pike"};
  const struct {
    const char* id;
    std::string text;
    bool withView, withProjectTokens, ukData;
    std::string expected;
  } cases[] = {
      {"name and scale", "<project name> at <scale>", true, false, true,
       "Harbour at " + units->scalestr(2500)},
      {"case ignored", "<Scale>", true, false, true, units->scalestr(2500)},
      {"project token wins", "<scale>", true, true, true, "huge"},
      {"project token any case", "<owner>", true, true, true, "Ms Pike"},
      {"greater than alone", "a > b", true, false, true, "a > b"},
      {"two less-thans", "<<", true, false, true, "<"},
      {"open token dropped", "x <y", true, false, true, "x "},
      {"empty", "", true, false, true, ""},
      {"unknown name", "<Unknown Name>", true, false, true, "unknown name"},
      {"centre without view", "<centre x>", false, false, true, "100000"},
      {"centre with view", "<centre x>", true, false, true, "345678"},
      {"os6 without view", "<os6>", false, false, true, ""},
      {"os6 without uk data", "<os6>", false, false, false, "os6"},
      {"os6 with view", "<os6>", true, false, true,
       units->OrdnanceSurveyStr(345678, 234567, u_os6)},
      {"title and notes", "<project title>: <notes>", false, false, true, "Harbour: quay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TtokenMan& t = c.ukData ? uk : plain;
    t.projectName = "Harbour";
    t.projectNotes = "quay";
    t.view = c.withView ? &view : nullptr;
    t.projectTokens = c.withProjectTokens ? &projectTokens : nullptr;
    EXPECT_EQ(t.detoken(c.text), c.expected);
  }
  EXPECT_TRUE(uk.tokenExists("OS8"));
  EXPECT_FALSE(plain.tokenExists("OS8"));
  EXPECT_FALSE(uk.tokenExists("project name"));
  EXPECT_TRUE(uk.tokenExists("Project Title"));
  uk.projectTokens = &projectTokens;
  uk.list = {"desk=12"};
  TStrings picks;
  uk.addQueryTokens(picks);
  EXPECT_EQ(picks, (TStrings{"<project name>", "<scale>", "<Owner>", "<desk>"}));
  std::vector<int32_t> kinds;
  const TStrings& all = uk.getAll(&kinds);
  ASSERT_EQ(all.size(), 2 + 1 + uk.fixed.size());
  EXPECT_EQ(kinds[0], 2);
  EXPECT_EQ(kinds[2], 0);
  EXPECT_EQ(kinds[3], 1);
}

TEST(Tokens, SystemTokensFile) {
  const std::string dir = kvtest::freshDir("tokens-file");
  const struct {
    const char* id;
    std::string bytes;
  } files[] = {
      {"with a mark", "\xEF\xBB\xBF"
                      "desk=Grüße\r\nroom=12\n"},
      {"without a mark", "desk=Grüße\nroom=12\n"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.id);
    const std::string file = dir + "system.tokens";
    ASSERT_TRUE(kvtest::writeFile(file, f.bytes));
    const auto before = std::filesystem::last_write_time(file);
    {
      TtokenMan t(file, false);
      EXPECT_EQ(t.list, (TStrings{"desk=Grüße", "room=12"}));
      EXPECT_EQ(t.getToken("DESK"), "Grüße");
    }
    EXPECT_EQ(std::filesystem::last_write_time(file), before) << "freed without edits";
    EXPECT_EQ(kvtest::readFile(file), f.bytes);
    {
      TtokenMan t(file, false);
      t.list.push_back("new=Ŵ x");
      t.changed = true;
    }
    // What we wrote, read back by Python.
    KV_NEED_TOOL("python3");
    const auto r = kvtest::runTool(
        {"python3", "-c",
         "import sys; print('|'.join(open(sys.argv[1], encoding='utf-8-sig').read().splitlines()))",
         file});
    EXPECT_EQ(r.out, "desk=Grüße|room=12|new=Ŵ x\n");
    EXPECT_EQ(kvtest::readFile(file).rfind("\xEF\xBB\xBF", 0) == 0, f.bytes[0] == '\xEF');
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find("system.tokens"), 0u) << "no temporary left";
  }
  // A missing file is an empty list, and nothing is written when unchanged.
  { TtokenMan t(dir + "none.tokens", false); }
  EXPECT_FALSE(std::filesystem::exists(dir + "none.tokens"));
}

// A page printed with no page canvas fills its margin texts through the
// token manager, with the main map's scale as the view's.
TEST(Tokens, PrintedMarginTextsAreFilled) {
  auto draw = [](const std::string& text) {
    Tfurniture f;
    f.onDrawMap = [](Tview&, const TRect&, const TRect&, double, double, double, TmapCore*) {};
    Tpageitem* b = f.root->getItem(f.root->add(t_map));
    b->leftmm = 20;
    b->topmm = 30;
    b->fwidth = 200;
    b->fheight = 150;
    b->mapData->collarType = c_single;
    b->mapData->specifyCentre = b->mapData->specifyScale = true;
    b->mapData->scale = 50000;
    b->mapData->tltext = text;
    TdibSection bm;
    EXPECT_TRUE(f.saveToBitmap(bm, 1485));
    return bm;
  };
  tokenman = std::make_unique<TtokenMan>("", true);
  tokenman->projectName = "Fenland Survey";
  const TdibSection filled = draw("<project title> <scale>");
  const TdibSection literal = draw("Fenland Survey " + units->scalestr(50000));
  tokenman.reset();
  const TdibSection bare = draw("<project title> <scale>");
  ASSERT_EQ(filled.sizeBytes(), literal.sizeBytes());
  EXPECT_EQ(std::memcmp(filled.bits(), literal.bits(), filled.sizeBytes()), 0);
  EXPECT_NE(std::memcmp(filled.bits(), bare.bits(), filled.sizeBytes()), 0)
      << "without a token manager the title stays as it stands";
}

// Names that could never be referenced are refused, and a token file's
// lines that are no name=value line of a valid name are skipped and counted.
TEST(TokenNames, RefusedNamesAndSkippedLines) {
  const struct {
    const char* name;
    bool ok;
    const char* why;
  } names[] = {{"town", true, ""},
               {"my town", true, ""},
               {"a=b", false, "a token name cannot hold \"=\""},
               {"<town", false, "a token name cannot hold \"<\""},
               {"town>", false, "a token name cannot hold \">\""},
               {"two\nlines", false, "a token name cannot hold a line break"},
               {"  ", false, "a token needs a name"}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_EQ(korvane::tokenNameValid(c.name, why), c.ok);
    if (!c.ok) {
      EXPECT_EQ(why, c.why);
    }
  }
  int32_t skipped = -1;
  const korvane::TStrings lines = korvane::tokenFileLines(
      "town=Hightown\r\nno equals here\n<bad>=x\n\nriver=Ouse=Great\n=empty\n", skipped);
  EXPECT_EQ(lines, (korvane::TStrings{"town=Hightown", "river=Ouse=Great"}));
  EXPECT_EQ(skipped, 3);
}
