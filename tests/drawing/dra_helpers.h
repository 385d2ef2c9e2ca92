#pragma once
// Shared by the drawing-file tests: random mixed drawings, field-by-field
// comparison of objects, and little-endian byte access to written files.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "drawing/r_Data.h"
#include "drawing/r_DataSymbols.h"

namespace dratest {

inline int32_t le32(const std::string& b, size_t at) {
  return int32_t(uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                 uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24);
}
inline uint32_t le16(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}

// Fills `g` with `n` random objects of every written type (points, lines,
// polygons, multilines, texts) with every stored field set. Coordinates are
// multiples of 1/64 so that six-byte reals hold them exactly.
inline void randomDrawing(korvane::TgobArray& g, int32_t n, uint32_t seed) {
  using namespace korvane;
  std::mt19937 rng(seed);
  auto coord = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo * 64, hi * 64)(rng) / 64.0;
  };
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  g.addColumn("name", "", ftString);
  g.addColumn("count", "0", ftInteger);
  g.addColumn("note", "", ftString);
  const int32_t types[] = {o_point, o_line, o_polyGon, o_multiline, o_text};
  for (int32_t i = 0; i < n; ++i) {
    const int32_t type = types[pick(0, 4)];
    const double x = coord(0, 700000), y = coord(0, 1200000);
    TpolyXyValues parts;
    auto line = [&](int count) {
      Txyvalues l;
      for (int k = 0; k < count; ++k) l.push_back({x + coord(-500, 500), y + coord(-500, 500)});
      return l;
    };
    switch (type) {
    case o_point:
    case o_text:
      parts = {{{x, y}}};
      break;
    case o_line:
      parts = {line(pick(2, 8))};
      break;
    case o_multiline:
      parts = {line(pick(2, 5)), line(pick(2, 5)), line(2)};
      break;
    default: {
      for (int r = 0; r < pick(1, 3); ++r) {
        Txyvalues ring = line(pick(3, 7));
        ring.push_back(ring.front());
        parts.push_back(ring);
      }
    }
    }
    Tgob* ob = g.a[size_t(g.add(type, parts))];
    ob->styleNumber = pick(-50, 30000);
    ob->dataid = uint32_t(pick(1, 2000000000));
    ob->uid = uint32_t(pick(1, 2000000000));
    ob->parentuid = uint32_t(pick(0, 5));
    ob->fcaption = pick(0, 3) ? "cap " + std::to_string(i) + " \xC5\xB5" : "";
    ob->fid = pick(0, 1) ? "id" + std::to_string(i) : "";
    ob->fHjustify = pick(0, 40);
    ob->fVjustify = pick(0, 40);
    ob->justifyFlags = pick(0, 3);
    ob->z = coord(-100, 1000);
    ob->tipx = coord(0, 100);
    ob->tipy = coord(-5, 5);
    ob->tipType = pick(-1, 4);
    ob->symbolMultiply = pick(0, 400);
    ob->labelJustify = pick(0, 9);
    ob->labelFactor = pick(0, 255) / 100.0;
    ob->labelx = pick(-10000, 10000) / 100.0;
    ob->labely = pick(-10000, 10000) / 100.0;
    if (type == o_text) {
      ob->textheight = pick(1, 400) / 8.0;
      ob->textrotation = pick(-1800, 1800) / 10.0;
      ob->labelRotation = ob->textrotation;
    } else {
      ob->labelRotation = pick(-1800, 1800) / 10.0;
      ob->textrotation = pick(-1800, 1800) / 10.0;
    }
    const std::string count = std::to_string(pick(0, 99));
    // every fifth empty note is NULL
    const std::string note = pick(0, 1) ? i % 5 ? "" : std::string(nullValue) : "with, comma";
    ob->getDataList() = {"v" + std::to_string(i), count, note};
    if (pick(0, 3) == 0) ob->microstyle = {{pick(1, 9000), pick(0, 99999)}, {3, 4}};
    if (pick(0, 4) == 0) ob->notes = "notes " + std::to_string(i);
    if (pick(0, 4) == 0) ob->category = "cat" + std::to_string(pick(0, 9));
    if (pick(0, 20) == 0) {
      ob->symbolElements = std::make_unique<TsymbolElements>();
      ob->symbolElements->add();
    }
  }
}

// Every field that a drawing file keeps, compared; `bar`: captions came
// through the indexed reader (no line breaks in the random captions anyway).
inline void expectSameObject(korvane::Tgob& want, korvane::Tgob& got, const std::string& where) {
  using namespace korvane;
  SCOPED_TRACE(where);
  ASSERT_EQ(got.fobtype, want.fobtype);
  EXPECT_EQ(got.xy, want.xy);
  EXPECT_EQ(got.styleNumber, want.styleNumber);
  EXPECT_EQ(got.dataid, want.dataid);
  EXPECT_EQ(got.uid, want.uid);
  EXPECT_EQ(got.parentuid, want.parentuid);
  EXPECT_EQ(got.fcaption, want.fcaption);
  EXPECT_EQ(got.fid, want.fid);
  EXPECT_EQ(got.fHjustify, want.fHjustify);
  EXPECT_EQ(got.fVjustify, want.fVjustify);
  EXPECT_EQ(got.justifyFlags, want.justifyFlags);
  EXPECT_EQ(got.z, want.z);
  EXPECT_EQ(got.tipx, want.tipx);
  EXPECT_EQ(got.tipy, want.tipy);
  EXPECT_EQ(got.tipType, want.tipType);
  EXPECT_EQ(got.symbolMultiply, want.symbolMultiply);
  EXPECT_EQ(got.labelJustify, want.labelJustify);
  EXPECT_NEAR(got.labelRotation, want.labelRotation, 1e-9);
  EXPECT_EQ(got.textrotation, want.textrotation);
  if (want.fobtype == o_text) {
    EXPECT_NEAR(got.textheight, want.textheight, want.textheight * 1e-9);
  } else {
    EXPECT_NEAR(got.labelFactor, want.labelFactor, 1e-12);
    EXPECT_NEAR(got.labelx, want.labelx, 1e-9);
    EXPECT_NEAR(got.labely, want.labely, 1e-9);
  }
  EXPECT_EQ(got.getDataList(), want.getDataList());
  EXPECT_EQ(got.microstyle, want.microstyle);
  EXPECT_EQ(got.notes, want.notes);
  EXPECT_EQ(got.category, want.category);
  ASSERT_EQ(bool(got.symbolElements), bool(want.symbolElements));
  if (want.symbolElements) {
    EXPECT_EQ(got.symbolElements->getdef(), want.symbolElements->getdef());
  }
}

} // namespace dratest
