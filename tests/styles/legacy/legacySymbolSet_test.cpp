#include <gtest/gtest.h>

#include <map>
#include <set>

#include "foundation/r_object.h"
#include "platform/gdi/dib.h"
#include "styles/legacy/r_legacyStyleMan.h"
#include "styles/legacy/r_legacyStyleSet.h"
#include "styles/legacy/r_legacySymbol.h"
#include "tests/common/kvtest.h"

using namespace korvane;
using namespace korvane::r_style;

namespace {

// A set of two symbol records (the second draws the first and one more) and
// a point style that draws a bitmap kept in the set.
const char* const kSymbolSet = "[styles]\r\n"
                               "40000.type=symbol\r\n40000.id=400001\r\n40000.name=dot\r\n"
                               "40000.count=1\r\n40000.element.0.type=circle\r\n"
                               "40001.type=symbol\r\n40001.id=400002\r\n40001.name=pair\r\n"
                               "40001.description=two|dots\r\n40001.count=2\r\n"
                               "40001.element.0.type=symbol\r\n40001.element.0.symbol=dot\r\n"
                               "40001.element.1.type=symbol\r\n40001.element.1.symbol=ring\r\n"
                               "20001.type=point\r\n20001.name=flag\r\n"
                               "20001.symbol.filename=flag.bmp\r\n";

std::string symbolSetFile(const std::string& text) {
  const std::string path = kvtest::freshDir("symbolset") + "s.ZQstyles";
  EXPECT_TRUE(kvtest::writeFile(path, text));
  return path;
}

// "uid.key" = value of a section of the saved file, as Python's
// configparser reads it (keys as written).
std::map<std::string, std::string> savedSection(const std::string& path,
                                                const std::string& section) {
  const kvtest::ToolResult r =
      kvtest::runTool({"python3", "-c",
                       "import configparser,sys\nc=configparser.RawConfigParser(strict=False)\n"
                       "c.optionxform=str\nc.read(sys.argv[1])\n"
                       "for k,v in (c.items(sys.argv[2]) if c.has_section(sys.argv[2]) else []):\n"
                       " print(k+'\\t'+v)",
                       path, section});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, std::string> out;
  size_t pos = 0;
  while (pos < r.out.size()) {
    size_t nl = r.out.find('\n', pos);
    if (nl == std::string::npos) nl = r.out.size();
    const std::string line = r.out.substr(pos, nl - pos);
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
    pos = nl + 1;
  }
  return out;
}

// The names of the symbol records in the saved file, in uid order.
std::set<std::string> savedSymbolNames(const std::string& path) {
  std::set<std::string> names;
  std::map<std::string, std::string> styles = savedSection(path, "styles");
  for (const auto& [key, value] : styles) {
    const size_t dot = key.find('.');
    if (dot == std::string::npos || key.substr(dot + 1) != "type" || value != "symbol") continue;
    names.insert(styles[key.substr(0, dot) + ".name"]);
  }
  return names;
}

std::unique_ptr<TdibSection> symbolBitmap(int32_t side) {
  auto bm = std::make_unique<TdibSection>();
  EXPECT_TRUE(bm->create(side, side, 24));
  return bm;
}

} // namespace

TEST(LegacySymbolSet, EditsOfTheSymbolRecordsRoundTripThroughTheSavedFile) {
  const std::string path = symbolSetFile(kSymbolSet);
  TsymbolMan& m = styleman().symbolMan();
  {
    Tstylesetrec set(path);
    EXPECT_EQ(m.SymbolRefs(set, "pair"), "dot~ring");
    EXPECT_EQ(m.SymbolRefs(set, "nothing"), "");
    EXPECT_EQ(m.getdesc(set, "pair"), "two|dots");
    m.setdesc(set, "dot", "one dot");
    m.setdesc(set, "nothing", "ignored");
    EXPECT_TRUE(set.changed);
    EXPECT_FALSE(m.symbolExists(set, "nothing"));

    // Each copy gets a name no symbol record holds and an identity of its own.
    EXPECT_EQ(m.DuplicateSymbol(set, "pair"), "pair (1)");
    EXPECT_EQ(m.DuplicateSymbol(set, "pair"), "pair (2)");
    EXPECT_EQ(m.DuplicateSymbol(set, "nothing"), "");
    EXPECT_EQ(m.DuplicateSymbol(set, "solid circle", true), "solid circle");
    EXPECT_EQ(m.DuplicateSymbol(set, "dot", false), "dot (1)");
    EXPECT_EQ(m.NewSymbol(set), "New");
    EXPECT_EQ(m.NewSymbol(set), "New (1)");
    m.RenameSymbol(set, "pair (2)", "triple");
    m.RenameSymbol(set, "nothing", "never");
    // The raw copy lands right after its source and keeps the source's name.
    const int32_t dot = set.IndexOf(17, "dot");
    Tstylerec* raw = m.DuplicateSymbol(set, set.getrec(dot), "");
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(set.getrec(dot + 1), raw);
    EXPECT_EQ(raw->read("name"), "dot");
    m.DeleteSymbol(set, "dot"); // the first of the two
    EXPECT_EQ(
        m.DuplicateSymbol(set, static_cast<const Tstylerec*>(nullptr), "no such basic symbol"),
        nullptr);
    Tstylerec* basic = m.DuplicateSymbol(set, static_cast<const Tstylerec*>(nullptr), "target");
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(set.getrec(0), basic);

    std::set<uint32_t> ids;
    for (const auto& s : set.list) ids.insert(s->globalUid);
    EXPECT_EQ(ids.size(), set.list.size());
    ASSERT_TRUE(set.savetofile(path));
  }
  EXPECT_EQ(savedSymbolNames(path),
            (std::set<std::string>{"target", "dot", "pair", "pair (1)", "triple", "solid circle",
                                   "dot (1)", "New", "New (1)"}));

  Tstylesetrec back(path);
  std::vector<std::pair<std::string, Tstylerec*>> list;
  m.SymbolList(back, list);
  ASSERT_EQ(list.size(), 9u);
  for (const auto& [uid, rec] : list) {
    EXPECT_EQ(rec->obType, 17);
    EXPECT_EQ(rec->uid, uid);
  }
  EXPECT_EQ(list[0].second->read("name"), "target");
  EXPECT_EQ(m.getdesc(back, "dot"), "one dot");        // the raw copy took the description
  EXPECT_EQ(m.getdesc(back, "dot (1)"), "one dot");    // the named copy too
  EXPECT_EQ(m.SymbolRefs(back, "triple"), "dot~ring"); // copies keep their elements
  EXPECT_EQ(m.getdesc(back, "triple"), "two|dots");
  Tsymbol* sym = nullptr;
  ASSERT_TRUE(styleman().getSymbol(&back, back.getrec(back.IndexOf(17, "solid circle")), sym));
  ASSERT_EQ(sym->getcount(), 1);
  EXPECT_EQ(sym->elements[0]->obType, el_circle);
  EXPECT_EQ(sym->elements[0]->width, 190);
  EXPECT_EQ(back.getrec(back.IndexOf(17, "New"))->a, TStrings{"name=New"});

  // A set with no file lists nothing; deleting every symbol keeps the point style.
  Tstylesetrec loose;
  list.assign(1, {"kept", nullptr});
  m.SymbolList(loose, list);
  EXPECT_EQ(list.size(), 1u);
  m.DeleteAllSymbols(back);
  m.SymbolList(back, list);
  EXPECT_TRUE(list.empty());
  ASSERT_EQ(back.getcount(), 1);
  EXPECT_EQ(back.getrec(0)->read("name"), "flag");
}

TEST(LegacySymbolSet, ADeletedSymbolLeavesTheReferencesToItAndIsGoneFromTheFile) {
  const std::string path = symbolSetFile(kSymbolSet);
  TsymbolMan& m = styleman().symbolMan();
  {
    Tstylesetrec set(path);
    m.DeleteSymbol(set, "dot");
    m.DeleteSymbol(set, "nothing");
    EXPECT_FALSE(m.symbolExists(set, "dot"));
    EXPECT_EQ(m.SymbolRefs(set, "dot"), "");
    // The symbol that drew it still names it: its picture is the user's.
    EXPECT_EQ(m.SymbolRefs(set, "pair"), "dot~ring");
    ASSERT_TRUE(set.savetofile(path));
  }
  EXPECT_EQ(savedSymbolNames(path), std::set<std::string>{"pair"});
  Tstylesetrec back(path);
  EXPECT_EQ(m.SymbolRefs(back, "pair"), "dot~ring");
  EXPECT_EQ(back.getcount(), 2);
}

TEST(LegacySymbolSet, PurgeKeepsTheBitmapsTheStylesNameAndRemovalsReachTheFile) {
  const std::string path = symbolSetFile(kSymbolSet);
  TsymbolMan& m = styleman().symbolMan();
  {
    Tstylesetrec set(path);
    for (const char* name : {"flag.bmp", "spare.bmp", "old.bmp"}) {
      std::unique_ptr<TdibSection> bm = symbolBitmap(2);
      m.UpdateBitmap(set, name, bm);
      EXPECT_EQ(bm, nullptr) << "the set owns it";
    }
    EXPECT_TRUE(set.bitmapschanged);
    ASSERT_TRUE(set.savetofile(path));
  }
  EXPECT_EQ(savedSection(path, "bitmaps").size(), 3u);
  {
    Tstylesetrec set(path);
    std::vector<std::string> names;
    ASSERT_TRUE(m.BitmapList(set, names));
    EXPECT_EQ(names, (std::vector<std::string>{"flag.bmp", "spare.bmp", "old.bmp"}));
    // A symbol element's image names old.bmp (case aside); spare.bmp is named by none.
    Tstylerec* sr = set.getrec(set.IndexOf(17, "dot"));
    sr->write("element.0.bitmap file", "OLD.BMP");
    // A replacement takes the entry's place; an empty one removes it.
    std::unique_ptr<TdibSection> bigger = symbolBitmap(4);
    m.UpdateBitmap(set, "FLAG.BMP", bigger);
    std::unique_ptr<TdibSection> none;
    m.UpdateBitmap(set, "old.bmp", none);
    m.BitmapList(set, names);
    EXPECT_EQ(names, (std::vector<std::string>{"flag.bmp", "spare.bmp"}));
    bigger = symbolBitmap(3);
    m.UpdateBitmap(set, "old.bmp", bigger); // back again
    m.PurgeBitmaps(set);
    EXPECT_FALSE(set.bitmapschanged);
    m.BitmapList(set, names);
    EXPECT_EQ(names, (std::vector<std::string>{"flag.bmp", "old.bmp"}));
    ASSERT_TRUE(set.savetofile(path));
  }
  const std::map<std::string, std::string> saved = savedSection(path, "bitmaps");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(saved.count("flag.bmp") && saved.count("old.bmp"));
  Tstylesetrec back(path);
  ASSERT_NE(back.getBitmap("flag.bmp"), nullptr);
  EXPECT_EQ(back.getBitmap("flag.bmp")->width(), 4);
  EXPECT_EQ(back.getBitmap("old.bmp")->width(), 3);
  EXPECT_EQ(back.getBitmap("spare.bmp"), nullptr);
}
