// Whole tables written at once (TdbfWriter): cells stored by their field's
// letter, nulls as blanks, unique field names; rows added to an open table
// are blanks, and blank cells read as nulls when asked.
#include <gtest/gtest.h>

#include "platform/core/byte_order.h"
#include "storage/r_dbase.h"
#include "tests/common/kvtest.h"

namespace korvane {
namespace {

// The bytes of the first record's first field of a table.
std::string firstCell(const std::string& file) {
  const std::string b = kvtest::readFile(file);
  const auto* p = reinterpret_cast<const uint8_t*>(b.data());
  return b.substr(size_t(loadLe16(p + 8)) + 1, p[32 + 16]);
}

TEST(DbaseWriter, CellsAreStoredByTheirFieldLetter) {
  const std::string dir = kvtest::freshDir("dbfwriter");
  struct {
    const char* id;
    char letter;
    int32_t width, decimals;
    const char* value;
    const char* stored;
    int32_t refused;
  } cases[] = {
      {"w-1 real keeps its decimals", 'N', 10, 3, "-999.999", "  -999.999", 0},
      {"w-2 real rounded to the field", 'N', 8, 2, "2.345", "    2.35", 0},
      {"w-3 empty real is blanks", 'N', 8, 2, "", "        ", 0},
      {"w-4 no minus on a zero", 'N', 6, 2, "-0.001", "  0.00", 0},
      {"w-5 whole number as written", 'N', 20, 0, "123456789012345678", "  123456789012345678", 0},
      {"w-6 number too wide", 'N', 4, 0, "12345", "    ", 1},
      {"w-7 not a number", 'N', 4, 0, "abc", "    ", 1},
      {"w-8 logical yes", 'L', 1, 0, "yes", "T", 0},
      {"w-9 logical false", 'L', 1, 0, "false", "F", 0},
      {"w-10 logical empty", 'L', 1, 0, "", "?", 0},
      {"w-11 logical unknown", 'L', 1, 0, "perhaps", "?", 1},
      {"w-12 date ISO", 'D', 8, 0, "2024-02-29", "20240229", 0},
      {"w-13 date with time", 'D', 8, 0, "2024-02-29 12:30:00", "20240229", 0},
      {"w-14 date shown", 'D', 8, 0, "2024 February 29", "20240229", 0},
      {"w-15 date empty", 'D', 8, 0, "", "00000000", 0},
      {"w-16 no such day", 'D', 8, 0, "2023-02-29", "        ", 1},
      {"w-17 text padded", 'C', 6, 0, "ab", "ab    ", 0},
      {"w-18 text empty", 'C', 3, 0, "", "   ", 0},
      {"w-19 text cut to its field", 'C', 3, 0, "abcd", "abc", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TdbfWriter w;
    ASSERT_TRUE(w.begin({{"F", c.letter, c.width, c.decimals}}, 850)) << w.err();
    w.addRow({c.value});
    ASSERT_TRUE(w.save(dir + "t.dbf")) << w.err();
    EXPECT_EQ(firstCell(dir + "t.dbf"), c.stored);
    EXPECT_EQ(w.refused, c.refused);
  }
}

TEST(DbaseWriter, NamesThatDifferOnlyByCaseAreMadeUnique) {
  const std::string dir = kvtest::freshDir("dbfnames");
  TdbfWriter w;
  ASSERT_TRUE(w.begin({{"name", 'C', 4, 0},
                       {"Name", 'C', 4, 0},
                       {"NAME", 'C', 4, 0},
                       {"longfieldname1", 'C', 4, 0},
                       {"longfieldname2", 'C', 4, 0}},
                      850));
  ASSERT_TRUE(w.save(dir + "n.dbf"));
  Tdbf t;
  t.setfname(dir + "n.dbf");
  ASSERT_EQ(t.getcols(), 5);
  const char* want[] = {"NAME", "NAME_1", "NAME_2", "LONGFIELDNA", "LONGFIEL_1"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(t.ColumnName(i), want[i]);
  // refused outright: no field, a width of 0, a letter not written
  TdbfWriter bad;
  EXPECT_FALSE(bad.begin({}, 850));
  EXPECT_FALSE(bad.begin({{"A", 'C', 0, 0}}, 850));
  EXPECT_FALSE(bad.begin({{"A", 'M', 10, 0}}, 850));
}

TEST(DbaseWriter, AddedRowsAreBlanksAndBlanksReadAsNulls) {
  const std::string dir = kvtest::freshDir("dbfblank");
  TdbfWriter w;
  ASSERT_TRUE(
      w.begin({{"S", 'C', 3, 0}, {"N", 'N', 5, 2}, {"L", 'L', 1, 0}, {"D", 'D', 8, 0}}, 850));
  w.addRow({"x", "1.5", "T", "2024-01-02"});
  ASSERT_TRUE(w.save(dir + "b.dbf"));
  Tdbf t;
  t.setfname(dir + "b.dbf");
  ASSERT_EQ(t.addrow(), 1);
  const std::string b = kvtest::readFile(dir + "b.dbf");
  const size_t head = loadLe16(reinterpret_cast<const uint8_t*>(b.data()) + 8);
  EXPECT_EQ(b.substr(head + 18, 18), std::string(18, ' ')); // the added record
  // as stored: the type's default; with blanksAsNull: empty
  EXPECT_EQ(t.getString(1, 1), "0.00");
  t.blanksAsNull = true;
  for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(t.getString(c, 1), "") << c;
  EXPECT_EQ(t.getString(2, 0), "yes");
  TreadDbf r;
  r.blanksAsNull = true;
  r.setfname(dir + "b.dbf");
  for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(r.getString(c, 1), "") << c;
  EXPECT_EQ(r.getString(1, 0), "1.50");
}

} // namespace
} // namespace korvane
