// Number, boolean and key=value texts of the environment object.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <locale.h>
#include <sys/wait.h>

#include "foundation/r_base.h"
#include "foundation/r_numberText.h"
#include "tests/common/kvtest.h"

using namespace korvane;

namespace {

// The environment with the user's separators set as a locale would give them.
struct NumbersFixture : ::testing::Test {
  void SetUp() override {
    createOs();
    useSeparators(".", ",");
  }
  void TearDown() override { freeOs(); }
  static void useSeparators(const char* decimal, const char* thousand) {
    osNumbers().decimalseparator = decimal;
    osNumbers().thousandseparator = thousand;
    osNumbers().UKformatDecimals = false;
  }
};

} // namespace

TEST_F(NumbersFixture, doubleToStrTable) {
  struct Case {
    const char* id;
    double d;
    int places;
    const char* expected;
  } cases[] = {
      {"round-half-up", 0.125, 2, "0.13"},
      {"round-whole", 2.5, 0, "3"},
      {"binary-below-half", 2.675, 2, "2.67"},
      {"negative-zero-digits", -0.001, 2, "-0.00"},
      {"negative", -2.5, 3, "-2.500"},
      {"carry-into-new-digit", 9.996, 2, "10.00"},
      {"carry-whole", 99.5, 0, "100"},
      {"zero", 0.0, 3, "0.000"},
      {"small-rounds-up", 0.005, 2, "0.01"},
      {"small-rounds-down", 0.004, 2, "0.00"},
      {"below-places", 0.0001, 2, "0.00"},
      {"big", 1234567.891, 1, "1234567.9"},
      {"beyond-18-digits", 1e20, 2, "100000000000000000000.00"},
      {"many-places", 0.1, 20, "0.10000000000000000600"},
      {"negative-places", 12.6, -3, "13"},
      {"default-6", 1.0 / 3.0, 6, "0.333333"},
      {"nan", std::nan(""), 2, "NAN"},
      {"inf", -std::numeric_limits<double>::infinity(), 2, "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(os.DoubleToStr(c.d, c.places), c.expected);
    EXPECT_EQ(os.DoubleToStrUK(c.d, c.places), c.expected);
  }
  // 18 significant digits, the rest written as 0.
  EXPECT_EQ(os.DoubleToStr(0.1, 20, "."), "0.10000000000000000600");
  EXPECT_EQ(os.DoubleToStr(1.0 / 3.0, 19, "."), "0.3333333333333333150");
  EXPECT_EQ(os.DoubleToStr(1.5), "1.500000");
  EXPECT_EQ(os.DoubleToStr(1.5, std::string("#")), "1#500000");
}

// Fixed-point texts keep every digit of any double: a huge number written
// into a small buffer used to be cut short and so read back as another one.
TEST(FixedText, everyDigitOfAnyNumberAndPrintfsTextOtherwise) {
  const double huge[] = {1e208, -std::numeric_limits<double>::max(), 1.5e63, 123456789e60};
  for (double v : huge) {
    const std::string t = fixedText(v, 2);
    EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
    EXPECT_EQ(t.substr(t.size() - 3), ".00") << t;
  }
  char big[400];
  std::snprintf(big, sizeof big, "%.2f", 1e208);
  EXPECT_EQ(fixedText(1e208, 2), big);
  struct Case {
    double v;
    int places;
  } same[] = {{0.125, 2}, {2.675, 2}, {-0.001, 2}, {1234567.891, 1},
              {0.1, 20},  {5, 0},     {1e-300, 3}};
  for (const auto& c : same) {
    char b[128];
    std::snprintf(b, sizeof b, "%.*f", c.places, c.v);
    EXPECT_EQ(fixedText(c.v, c.places), b) << c.v;
  }
  EXPECT_EQ(fixedText(std::nan(""), 2), "nan");
  EXPECT_EQ(fixedText(-std::numeric_limits<double>::infinity(), 1), "-inf");
  EXPECT_EQ(fixedText(2.5, -4), "2");
  EXPECT_EQ(fixedText(1, 1000).size(), 352u); // places kept to 350
  // The trimmed form drops the decimals' end zeros and a bare point; it
  // keeps every digit of a number too large for a 64-character buffer.
  const struct {
    double v;
    int places;
    const char* text;
  } trimmed[] = {{2.50, 2, "2.5"},    {3, 4, "3"},        {-0.0001, 2, "0"},
                 {-0.0, 3, "0"},      {100, 0, "100"},    {0.000125, 4, "0.0001"},
                 {-12.3, 6, "-12.3"}, {1e300, 4, nullptr}};
  for (const auto& c : trimmed) {
    const std::string t = trimmedFixedText(c.v, c.places);
    if (c.text) {
      EXPECT_EQ(t, c.text) << c.v;
    } else {
      EXPECT_EQ(t.size(), 301u) << t;
      EXPECT_EQ(std::strtod(t.c_str(), nullptr), c.v) << t;
    }
  }
}

TEST_F(NumbersFixture, decplacesAndShortestText) {
  EXPECT_EQ(os.getdecplaces(0.1), 1);
  EXPECT_EQ(os.getdecplaces(1.0000001, 3), 0);
  EXPECT_EQ(os.getdecplaces(2.0), 0);
  EXPECT_EQ(os.getdecplaces(0.25, 0), 0);
  EXPECT_EQ(os.getdecplaces(-1.125, 10), 3);
  EXPECT_EQ(os.DoubleToString(1.5, 3), "1.5");
  EXPECT_EQ(os.DoubleToString(2.0, 3), "2");
  EXPECT_EQ(os.DoubleToString(1.23456, 3), "1.235");
  EXPECT_EQ(os.DoubleToStringUK(-0.5, 4), "-0.5");
  EXPECT_EQ(osNumbers().CardinalToStr(4294967295u), "4294967295");
}

// The user's separators shape the locale forms only: the '.' forms that
// settings files use stay the same under any locale.
TEST_F(NumbersFixture, userSeparators) {
  struct Locale {
    const char* id;
    const char* decimal;
    const char* thousand;
  } locales[] = {{"en_GB", ".", ","}, {"de_DE", ",", "."}};
  for (const auto& l : locales) {
    SCOPED_TRACE(l.id);
    useSeparators(l.decimal, l.thousand);
    const bool german = std::string(l.decimal) == ",";
    EXPECT_EQ(os.DoubleToStr(1234.5, 2), german ? "1234,50" : "1234.50");
    EXPECT_EQ(os.DoubleToString(1.5, 3), german ? "1,5" : "1.5");
    EXPECT_DOUBLE_EQ(os.StrToDouble(german ? "1.234,5" : "1,234.5"), 1234.5);
    EXPECT_DOUBLE_EQ(os.StrToDouble("1.5"), german ? 15 : 1.5);
    EXPECT_DOUBLE_EQ(os.StrToDouble("1,5"), german ? 1.5 : 15);
    // '.' forms: '.' written, '.' and ',' read.
    EXPECT_EQ(os.DoubleToStrUK(1234.5, 2), "1234.50");
    EXPECT_DOUBLE_EQ(os.StrToDoubleUK("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(os.StrToDoubleUK("1.5"), 1.5);
    double d = 7;
    EXPECT_FALSE(os.StrToDoubleUK("1,234.5", d));
    EXPECT_EQ(d, 7);
    EXPECT_EQ(os.StrToDoubleUK("1,234.5"), 0);
    TStrings settings;
    osNumbers().WriteDUK(settings, "width", 2.25);
    EXPECT_EQ(settings, TStrings{"width=2.250000"});
    EXPECT_DOUBLE_EQ(os.ReadDUK(settings, "width", 0), 2.25);
    EXPECT_DOUBLE_EQ(os.ReadDUK(settings, "missing", 0.5), 0.5);
  }
  // The UK switch makes the locale forms write and read '.'.
  useSeparators(",", ".");
  osNumbers().UKformatDecimals = true;
  EXPECT_EQ(os.DoubleToStr(1234.5, 2), "1234.50");
  EXPECT_DOUBLE_EQ(os.StrToDouble("1,5"), 1.5);
}

TEST_F(NumbersFixture, numberTextGrammar) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1e3", true, 1000},      {".5", true, 0.5},   {"5.", true, 5},    {"+2", true, 2},
      {"  -3.25", true, -3.25}, {".", true, 0},      {"-.", true, 0},    {"1E-2", true, 0.01},
      {"", false, 0},           {"1.5 ", false, 0},  {"e5", false, 0},   {".e5", false, 0},
      {"1e", false, 0},         {"1e+", false, 0},   {"abc", false, 0},  {"1.2.3", false, 0},
      {"inf", false, 0},        {"nan", false, 0},   {"0x10", false, 0}, {"1e999", false, 0},
      {"\t1", false, 0},        {"1e-999", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    double d = -1;
    EXPECT_EQ(os.StrToDouble(c.text, d), c.ok);
    EXPECT_EQ(os.IsNumeric(c.text), c.ok);
    if (c.ok)
      EXPECT_DOUBLE_EQ(d, c.value);
    else
      EXPECT_EQ(d, -1);
    EXPECT_DOUBLE_EQ(os.StrToDouble(c.text), c.ok ? c.value : 0);
  }
}

TEST_F(NumbersFixture, integerTexts) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {" 42", true, 42},
      {"42 ", false, 0},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"X1f", true, 31},
      {"-$10", true, -16},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"$FFFFFFFF", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"1.0", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(os.StrToInt(c.text), c.value);
    int32_t i = 5;
    EXPECT_EQ(os.StrToInt(c.text, i), c.ok);
    EXPECT_EQ(i, c.ok ? c.value : -99999999);
  }
  int32_t i = 0;
  EXPECT_FALSE(os.StrToInt("-99999999", i)); // the marker value itself counts as not a number

  uint32_t c = 9;
  EXPECT_TRUE(os.StrToCardinal("4294967296", c));
  EXPECT_EQ(c, 0u);
  EXPECT_TRUE(os.StrToCardinal("4294967295", c));
  EXPECT_EQ(c, 4294967295u);
  c = 9;
  EXPECT_FALSE(os.StrToCardinal("-1", c));
  EXPECT_FALSE(os.StrToCardinal("twelve", c));
  EXPECT_EQ(c, 9u);
  EXPECT_EQ(os.StrToCardinal("$100000001"), 1u);
  EXPECT_EQ(os.StrToCardinal("bad"), 0u); // no exception on bad text
}

TEST_F(NumbersFixture, booleansAndColours) {
  for (const char* t : {"Yes", "T", "1", "true", "y", "TRUE"}) EXPECT_TRUE(os.StrAsBool(t)) << t;
  for (const char* t : {" yes", "on", "", "2", "yes "}) EXPECT_FALSE(os.StrAsBool(t)) << t;
  EXPECT_EQ(os.BoolAsStr(true), "yes");
  EXPECT_EQ(os.BoolAsStr(false), "no");
  EXPECT_EQ(osNumbers().StrAsFuzzyBool(""), 2);
  EXPECT_EQ(osNumbers().StrAsFuzzyBool("Maybe"), 3);
  EXPECT_EQ(osNumbers().StrAsFuzzyBool("F"), 0);
  EXPECT_EQ(osNumbers().StrAsFuzzyBool("yes"), 1);
  EXPECT_EQ(osNumbers().StrAsFuzzyBool("perhaps"), 2);
  EXPECT_EQ(osNumbers().fuzzyBoolAsStr(3), "maybe");
  EXPECT_EQ(osNumbers().fuzzyBoolAsStr(4), "");

  EXPECT_EQ(osNumbers().strToRGB("10,20,30"), 10 | 20 << 8 | 30 << 16);
  EXPECT_EQ(osNumbers().strToRGB("300,,x"), 300 & 0xFF);
  EXPECT_EQ(osNumbers().strToRGB(""), 0);
  TStrings list{"fill=255,,", "line= 1 , 2 , 3 "};
  const int32_t def = 0 | 128 << 8 | 255 << 16;
  EXPECT_EQ(osNumbers().readRGB(list, "fill", def), 255 | 128 << 8 | 255 << 16);
  EXPECT_EQ(osNumbers().readRGB(list, "line", def), 1 | 2 << 8 | 3 << 16);
  EXPECT_EQ(osNumbers().readRGB(list, "missing", def), 0);
}

TEST_F(NumbersFixture, keyValueLists) {
  TStrings list{"; comment", " colour = red ", "Colour=green", "size=", "count= 12", "plain"};
  EXPECT_EQ(osNumbers().IndexOfKey(list, "Colour"), 1);
  EXPECT_EQ(osNumbers().IndexOfKey(list, "nothing"), -1);
  EXPECT_EQ(osNumbers().IndexOfValue(list, "GREEN"), 2);
  EXPECT_EQ(os.ReadS(list, "Colour", "x"), "red");
  EXPECT_EQ(os.ReadS(list, "missing", " as is "), " as is ");
  EXPECT_EQ(os.ReadI(list, "size", 7), 0); // present but empty reads 0, not the default
  EXPECT_EQ(os.ReadI(list, "count", 7), 12);
  EXPECT_EQ(os.ReadI(list, "missing", 7), 7);
  EXPECT_EQ(osNumbers().ReadC(list, "colour", 7), 7u); // bad text gives the default, never throws
  EXPECT_EQ(osNumbers().ReadC(list, "count", 7), 12u);
  EXPECT_DOUBLE_EQ(os.ReadD(list, "missing", 1.25), 1.25);
  EXPECT_DOUBLE_EQ(os.ReadD(list, "colour", 1.25), 0);

  os.WriteS(list, "COLOUR", "blue");
  EXPECT_EQ(list[1], "COLOUR=blue");
  EXPECT_EQ(list[2], "Colour=green");
  osNumbers().WriteI(list, "new", -4);
  EXPECT_EQ(list.back(), "new=-4");
  os.WriteS(list, "eq", "a=b");
  EXPECT_EQ(os.ReadS(list, "eq", ""), "a=b");
  os.clearKey(list, "colour");
  EXPECT_EQ(os.ReadS(list, "colour", ""), "green");
  EXPECT_EQ(list.front(), "; comment");

  std::string text = "a=1\nb=2\r\nc=3";
  EXPECT_EQ(os.ReadS(text, "b", ""), "2");
  os.WriteS(text, "b", "9");
  EXPECT_EQ(text, "a=1\r\nb=9\r\nc=3\r\n");
  os.WriteS(text, "d", "4");
  EXPECT_EQ(text, "a=1\r\nb=9\r\nc=3\r\nd=4\r\n");
}

TEST_F(NumbersFixture, numberSort) {
  struct Case {
    const char* id;
    TStrings in;
    bool alpha;
    TStrings out;
  } cases[] = {
      {"mixed", {"10", "b", "9", "a", "1.5"}, true, {"1.5", "9", "10", "a", "b"}},
      {"negative", {"3", "-2.5", "1"}, false, {"-2.5", "1", "3"}},
      {"rewritten", {"007", "1,000", "B", "a"}, false, {"7", "1000", "B", "a"}},
      {"caseless", {"b", "A", "c", "a"}, true, {"A", "a", "b", "c"}},
      {"one", {"007"}, true, {"007"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.id);
    os.numberSort(c.in, c.alpha);
    EXPECT_EQ(c.in, c.out);
  }
  EXPECT_TRUE(os.isEqual(1.0, 1.0000005));
  EXPECT_FALSE(os.isEqual(1.0, 1.5, 0.5));
}

namespace {

// In a child process: makes the environment under locale `name` (found in
// `dir` when not installed) and checks its number texts. Exits 0 when they
// match, 1 when they do not, 2 when the locale is missing. The child keeps
// the locale settings and the C library's locale caches out of this process.
[[noreturn]] void checkLocaleInChild(const std::string& dir, const char* name, const char* decimal,
                                     const char* thousand) {
  setenv("LOCPATH", dir.c_str(), 1);
  setenv("LC_ALL", name, 1);
  locale_t loc = newlocale(LC_NUMERIC_MASK, name, nullptr);
  if (!loc) std::_Exit(2);
  freelocale(loc);
  createOs();
  bool ok = true;
  auto check = [&](const std::string& got, const std::string& want) {
    if (got == want) return;
    std::fprintf(stderr, "%s: got \"%s\", want \"%s\"\n", name, got.c_str(), want.c_str());
    ok = false;
  };
  check(osNumbers().decimalseparator, decimal);
  check(osNumbers().thousandseparator, thousand);
  check(os.DoubleToStr(1234.5, 1), std::string("1234") + decimal + "5");
  check(os.DoubleToStr(os.StrToDouble(std::string("1") + thousand + "234" + decimal + "5"), 1, "."),
        "1234.5");
  // What goes into files does not follow the locale.
  TStrings settings;
  osNumbers().WriteDUK(settings, "x", 0.5);
  check(settings.at(0), "x=0.500000");
  std::fflush(stderr);
  std::_Exit(ok ? 0 : 1);
}

} // namespace

// The environment reads the separators from the user's locale when it is
// made. Locales that are not installed are compiled into a folder of this run
// with localedef and reached through LOCPATH.
TEST(NumbersLocale, separatorsFromTheEnvironment) {
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Locale {
    const char* source;
    const char* name;
    const char* decimal;
    const char* thousand;
  } locales[] = {{"en_GB", "en_GB.UTF-8", ".", ","}, {"de_DE", "de_DE.UTF-8", ",", "."}};
  const std::string dir = kvtest::freshDir("locales");
  if (kvtest::haveTool("localedef")) {
    std::vector<std::future<kvtest::ToolResult>> made;
    for (const auto& l : locales)
      made.push_back(std::async(std::launch::async, [&dir, &l] {
        return kvtest::runTool({"localedef", "-i", l.source, "-f", "UTF-8", dir + l.name});
      }));
    for (auto& m : made) m.wait();
  }
  int ran = 0;
  for (const auto& l : locales) {
    SCOPED_TRACE(l.name);
    int code = -1;
    EXPECT_EXIT(
        checkLocaleInChild(dir, l.name, l.decimal, l.thousand),
        [&code](int status) {
          code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
          return code == 0 || code == 2;
        },
        "");
    if (code == 0) ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "en_GB and de_DE locales are neither installed nor can be made";
}
