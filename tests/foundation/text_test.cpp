// Text routines and the wording lookup of the environment object.
#include <bitset>
#include <random>

#include "foundation/r_base.h"
#include "foundation/r_fileTypes.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

struct TextFixture : ::testing::Test {
  void SetUp() override { createOs(); }
  void TearDown() override { freeOs(); }
};

} // namespace

TEST_F(TextFixture, wordingLookup) {
  EXPECT_EQ(os.wd("layers", "Open"), "Open"); // no word list, no handler

  osText().flingua = std::make_unique<TStrings>();
  EXPECT_EQ(os.wd("layers", "Open"), "Open");
  EXPECT_EQ(osText().flingua->back(), "layers.Open=\"Open\"");
  EXPECT_EQ(os.wd("Say \"hi\""), "Say \"hi\"");
  EXPECT_EQ(osText().flingua->back(), "Say ~hi~=\"Say ~hi~\"");

  *osText().flingua = {"layers.open=\"Ouvrir\"", "units.ft=pieds", "q.x=\"a ~b~\""};
  EXPECT_EQ(os.wd("layers", "Open"), "Ouvrir"); // key compared without regard to case
  EXPECT_EQ(os.wd("units", "ft"), "pieds");
  EXPECT_EQ(os.wd("q", "x"), "a \"b\"");
  EXPECT_EQ(osText().flingua->size(), 3u);

  // A handler replaces the word list and sees the marked term.
  std::string seenGroup, seenTerm;
  osText().onLingua = [&](TzqObject*) {
    seenGroup = osText().linguaGroup;
    seenTerm = osText().linguaTerm;
    osText().linguaTerm = "<" + osText().linguaTerm + ">";
  };
  EXPECT_EQ(os.wd("g", "a\"b"), "<a\"b>");
  EXPECT_EQ(seenGroup, "g");
  EXPECT_EQ(seenTerm, "a~b");
  osText().onLingua = nullptr;

  const std::string file = kvtest::freshDir("lingua") + "fr.ZQlingua";
  ASSERT_TRUE(
      kvtest::writeFile(file, "\xEF\xBB\xBFmenu.File=\"Fichier\"\r\nmenu.Edit=\"Edition\"\n"));
  osText().setLanguage(file);
  EXPECT_EQ(osText().flinguafile, file);
  EXPECT_EQ(os.wd("menu", "edit"), "Edition");
  EXPECT_EQ(os.wd("menu", "File"), "Fichier");
  osText().setLanguage(file + ".missing");
  ASSERT_TRUE(osText().flingua);
  EXPECT_TRUE(osText().flingua->empty());
}

TEST_F(TextFixture, trimStripAndCase) {
  EXPECT_EQ(os.Trim(" \t\r\n "), "");
  EXPECT_EQ(os.Trim("\x01 a b\x1f"), "a b");
  std::bitset<256> set;
  set.set('a');
  set.set(0xE9); // é
  EXPECT_EQ(os.strip("abcé€a", set), "bc€");
  EXPECT_FALSE(osText().IsWideString("café"));
  EXPECT_TRUE(osText().IsWideString("€"));
}

// Comparison without regard to case over all of Unicode, by the root
// locale's full case folding.
TEST_F(TextFixture, caseInsensitiveComparison) {
  struct Case {
    const char* id;
    const char* a;
    const char* b;
    int order; // sign of CompareText(a, b)
  } cases[] = {
      {"ascii-1", "apple", "Banana", -1},
      {"ascii-2", "ab", "A", 1},
      {"ascii-3", "abc", "abd", -1},
      {"ascii-4", "MiXeD", "mixed", 0},
      {"latin1-1", "Élan", "éLAN", 0},
      {"welsh-1", "ŵyr", "ŴYR", 0},
      {"welsh-2", "Caerdydd ŷ", "CAERDYDD Ŷ", 0},
      {"greek-1", "ΟΔΟΣ", "οδος", 0}, // capital sigma and final sigma
      {"greek-2", "Αθήνα", "ΑΘΉΝΑ", 0},
      {"cyrillic-1", "МОСКВА", "москва", 0},
      {"cyrillic-2", "Ёлка", "ёЛКА", 0},
      {"german-1", "Straße", "STRASSE", 0}, // full folding: ß is ss
      {"german-2", "ß", "st", -1},
      {"turkish-1", "I", "ı", -1}, // dotless i stays apart from I
      {"turkish-2", "İ", "i", 1},  // dotted capital I is i with a dot above
      {"turkish-3", "i", "I", 0},
      {"kelvin-1", "K", "\u212A", 0}, // the Kelvin sign folds to k
      {"prefix-1", "abcŴx", "ABCŵy", -1},
      {"prefix-2", "abc", "ABCé", -1},
      {"order-1", "Zebra", "élan", -1}, // by code points after folding
      {"empty-1", "", "", 0},
      {"empty-2", "", "a", -1},
      // Bytes that are not UTF-8 stand for Latin-1 characters.
      {"bytes-1", "\xC9", "\xE9", 0},
      {"bytes-2", "\xFF", "\xFE", 1},
      {"bytes-3", "a\xC3", "A\xC3\xA9", -1},
      {"bytes-4", "\xED\xA0\x80", "\xED\xA0\x80", 0}, // an encoded surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(osText().CompareText(c.a, c.b), c.order);
    EXPECT_EQ(osText().CompareText(c.b, c.a), -c.order);
    EXPECT_EQ(osText().StrEqual(c.a, c.b), c.order == 0);
    EXPECT_EQ(osText().FoldCase(c.a) == osText().FoldCase(c.b), c.order == 0);
  }
  EXPECT_EQ(osText().FoldCase("Straße ŴYR ΟΔΟΣ"), "strasse ŵyr οδοσ");
  // The word list and unique names use the same comparison.
  EXPECT_EQ(os.UniqueName(TStrings{"ŵyr"}, "ŴYR"), "ŴYR (1)");
}

// Random texts, many of them not UTF-8: the comparison is an order (equal
// to itself, reversed when its arguments are) and agrees with FoldCase.
TEST_F(TextFixture, caseComparisonOfRandomBytes) {
  static const char* const pieces[] = {"a",    "A",    "s",    "S",    "ß",        "ẞ", "Σ",
                                       "ς",    "σ",    "ŵ",    "Ŵ",    "İ",        "ı", "\xC3",
                                       "\xA9", "\xFF", "\xF4", "\x80", "\xE2\x82", "Ё"};
  std::mt19937 rng(11);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1), len(0, 6);
  for (int k = 0; k < 5000; ++k) {
    std::string a, b;
    for (size_t n = len(rng); n > 0; --n) a += pieces[pick(rng)];
    for (size_t n = len(rng); n > 0; --n) b += pieces[pick(rng)];
    const int32_t ab = osText().CompareText(a, b);
    ASSERT_EQ(osText().CompareText(a, a), 0);
    ASSERT_EQ(osText().CompareText(b, a), -ab);
    ASSERT_EQ(ab == 0, osText().FoldCase(a) == osText().FoldCase(b));
  }
}

TEST_F(TextFixture, fieldSplitter) {
  struct Case {
    const char* id;
    const char* text;
    char sep;
    bool removeQuotes;
    std::vector<std::string> fields;
  } cases[] = {
      {"quoted", "a, \"b,c\" ,d", ',', true, {"a", "b,c", "d"}},
      {"key-quoted", "name=\"x,y\",z", ',', true, {"name=x,y", "z"}},
      {"key-quoted-sep-first", "datum=\",a\",z", ',', true, {"datum=,a", "z"}},
      {"key-quoted-empty", "datum=\"\",z", ',', true, {"datum=", "z"}},
      {"after-quote", "\"a,b\"x,c", ',', true, {"a,b", "c"}},
      {"leading-sep", ",a", ',', true, {"", "a"}},
      {"unterminated", "\"ab,cd", ',', true, {"ab,cd"}},
      {"keep-quotes", "\"b,c\",d", ',', false, {"\"b,c\"", "d"}},
      {"dots", "1.2. 3", '.', true, {"1", "2", "3"}},
      {"blanks", "  x ,  y  ", ',', true, {"x", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    std::string s = c.text;
    std::vector<std::string> got;
    for (int guard = 0; !s.empty() && guard < 10; ++guard)
      got.push_back(os.GetnextEx(s, c.sep, c.removeQuotes));
    EXPECT_EQ(got, c.fields);
  }
  std::string s = "a.b.c";
  EXPECT_EQ(osText().getLast(s, '.'), "c");
  EXPECT_EQ(s, "a.b");
  s = "abc";
  EXPECT_EQ(osText().getLast(s, '.'), "abc");
  EXPECT_EQ(s, "");
  s = "1,2";
  EXPECT_EQ(os.getnext(s), "1");
  EXPECT_EQ(osText().getnextdot(s), "2");
}

TEST_F(TextFixture, uniqueNames) {
  EXPECT_EQ(os.UniqueName(TStrings{"layer", "Layer (1)"}, "Layer"), "Layer (2)");
  EXPECT_EQ(os.UniqueName(TStrings{"Layer"}, "Layer", 1), "Layer_1");
  EXPECT_EQ(os.UniqueName(TStrings{"Layer", "Layer1"}, "Layer", 2), "Layer2");
  EXPECT_EQ(os.UniqueName(TStrings{}, "Layer"), "Layer");
  // In a key=value list the keys are compared.
  EXPECT_EQ(os.UniqueName(TStrings{"roads=1", "rivers=2"}, "Roads"), "Roads (1)");
  EXPECT_EQ(os.UniqueName(TStrings{"roads=1"}, "1"), "1");

  const std::string dir = kvtest::freshDir("unique");
  ASSERT_TRUE(kvtest::writeFile(dir + "sym.bmp", "x"));
  ASSERT_TRUE(kvtest::writeFile(dir + "Sym (1).png", "x"));
  EXPECT_EQ(os.UniqueName(dir, "Sym.BMP"), "Sym (1).bmp");
  EXPECT_EQ(os.UniqueName(dir, "Sym.png"), "Sym.png");
  EXPECT_EQ(os.UniqueName(dir + "missing/", "a.txt"), "a.txt");
}

TEST_F(TextFixture, listIdentifiers) {
  TidStrings list;
  EXPECT_EQ(os.addListID(list, "Roads", 7), 0);
  EXPECT_EQ(os.addListID(list, "Rivers", 12), 1);
  EXPECT_EQ(os.addListID(list, "Tracks", 7), 2); // ids need not be unique
  EXPECT_EQ(os.ListID(list, 1), 12);
  EXPECT_EQ(os.ListID(list, 3), 0); // outside the list
  EXPECT_EQ(os.ListID(list, -1), 0);
  EXPECT_EQ(os.ListIndexOfID(list, 7), 0); // the first entry with that id
  EXPECT_EQ(os.ListIndexOfID(list, 99), -1);
  EXPECT_TRUE(os.AmendListID(list, 0, 99));
  EXPECT_EQ(os.ListIndexOfID(list, 7), 2);
  EXPECT_EQ(os.ListIndexOfID(list, 99), 0);
  EXPECT_FALSE(os.AmendListID(list, 3, 1));
  EXPECT_EQ(list[0].text, "Roads");
}

TEST_F(TextFixture, htmlReferences) {
  EXPECT_EQ(osText().encodeToHTML("a<é€"), "a<é&#8364;");
  EXPECT_EQ(osText().encodeToHTML("😀"), "&#128512;");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&#65;x", "Ax"},
      {"a&lt;b&#233;", "a<bé"},
      {"&#x41;&#X42;", "AB"},
      {"&amp;#65;", "&#65;"}, // one pass: decoded text is not decoded again
      {"&amp;lt;", "&lt;"},
      {"&#", "&#"},              // no ';' anywhere: left as it is
      {"x&#65 &amp; y", "xA y"}, // the reference runs to the next ';'
      {"&#55357;&#56832;", "😀"}, // surrogate pair
      {"&#8364;&quot;&apos;&gt;", "€\"'>"},
      {"&AMP;", "&AMP;"},
  };
  for (const auto& c : cases) EXPECT_EQ(os.decodeFromHTML(c.in), std::string(c.out)) << c.in;
  EXPECT_EQ(os.decodeFromHTML("&#abc;"), std::string("\0", 1));
  EXPECT_EQ(os.decodeFromHTML("&#55357;"), "\xEF\xBF\xBD"); // a lone surrogate
}

TEST_F(TextFixture, barAndHexTexts) {
  EXPECT_EQ(os.Bartext("a\r\nb\nc"), "a|b\nc");
  EXPECT_EQ(os.Bartext("a\nb\rc"), "a|bc");
  EXPECT_EQ(os.Bartext("a\rb"), "a|b");
  EXPECT_EQ(os.Bartext(""), "");
  EXPECT_EQ(os.deBarText("a|b"), "a\r\nb");

  EXPECT_EQ(osText().hexFromStr("A\né€"), "410AE920AC");
  EXPECT_EQ(osText().hexToStr("410AE9"), "A\né");
  EXPECT_EQ(osText().hexToStr("41zz4"), std::string("A\0", 2));
  std::vector<uint8_t> mem;
  os.memFromHex(mem, "0aFF");
  EXPECT_EQ(mem, (std::vector<uint8_t>{0, 255}));
  EXPECT_EQ(os.hexFromMem(mem), "00FF");
  os.memFromHex(mem, "xx12AB3", 2);
  EXPECT_EQ(mem, (std::vector<uint8_t>{0x12, 0xAB}));
  os.memFromHex(mem, "12", 5);
  EXPECT_TRUE(mem.empty());
}

TEST_F(TextFixture, toolNames) {
  EXPECT_EQ(os.toolcode("Pan"), tool_none);
  EXPECT_EQ(os.toolcode("pan"), tool_pan);
  EXPECT_EQ(os.toolname(4), "none");
  EXPECT_EQ(os.toolname(tool_Vline), "vertical line");
  EXPECT_EQ(os.toolcode("data"), tool_select);
  EXPECT_EQ(os.toolcode("data query"), tool_select);
  EXPECT_EQ(os.toolcode(os.toolname(tool_data)), tool_select);
  EXPECT_EQ(os.toolcode(os.toolname(tool_ref1)), tool_none);
  for (int32_t code : {tool_zoom, tool_flood, tool_cutter_hit, tool_paintplot})
    EXPECT_EQ(os.toolcode(os.toolname(code)), code);
}

// Random texts from the characters the readers care about: every reader
// returns, and the field splitter always shortens what it is given.
TEST_F(TextFixture, randomTextsNeverBreakTheReaders) {
  static const char alphabet[] = "&#;x0123456789aF=\",. |\r\n\t$-+eE\xC3\xA9\xE2\x82\xAC";
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2), len(0, 24);
  for (int k = 0; k < 20000; ++k) {
    std::string s;
    for (size_t n = len(rng); n > 0; --n) s += alphabet[pick(rng)];
    double d = 0;
    int32_t i = 0;
    uint32_t c = 0;
    os.StrToDouble(s, d);
    os.StrToDoubleUK(s, d);
    os.StrToInt(s, i);
    os.StrToCardinal(s, c);
    os.decodeFromHTML(s);
    osText().hexToStr(s);
    os.Bartext(s);
    std::vector<uint8_t> mem;
    os.memFromHex(mem, s, static_cast<int32_t>(k % 5));
    std::string rest = s;
    for (int guard = 0; !rest.empty(); ++guard) {
      const size_t before = rest.size();
      os.GetnextEx(rest, k % 2 ? ',' : '.', k % 3 == 0);
      ASSERT_LT(rest.size(), before) << s;
      ASSERT_LT(guard, 100) << s;
    }
  }
}

TEST(Utf16Bytes, PairsOrdersAndBrokenUnits) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* id;
    std::string bytes;
    bool bigEndian;
    std::string want;
  } cases[] = {
      {"le-ascii", std::string("A\0b\0", 4), false, "Ab"},
      {"be-ascii", std::string("\0A\0b", 4), true, "Ab"},
      {"le-latin", std::string("\xE9\0", 2), false, "\xC3\xA9"},
      {"le-pair", std::string("\x3D\xD8\x00\xDE", 4), false, "\xF0\x9F\x98\x80"},
      {"be-pair", std::string("\xD8\x3D\xDE\x00", 4), true, "\xF0\x9F\x98\x80"},
      {"high-at-end", "\x3D\xD8", false, fffd},
      {"high-then-letter",
       std::string("\x3D\xD8"
                   "A\0",
                   4),
       false, fffd + "A"},
      {"lone-low", std::string("\x00\xDE", 2), false, fffd},
      {"odd-last-byte", std::string("A\0B", 3), false, "A"},
      {"empty", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(utf16BytesToUtf8(c.bytes.data(), c.bytes.size(), c.bigEndian), c.want);
  }
}
