#pragma once
// Helpers shared by the cartography's sources: the object sources over a
// tile folder and a drawing in memory, and colours as 0x00BBGGRR.
#include "drawing/r_Data.h"
#include "uk/r_osDraw.h"
#include "uk/r_vecDir.h"

namespace korvane {

constexpr int32_t osRgb(int32_t r, int32_t g, int32_t b) {
  return r | (g << 8) | (b << 16);
}

// The width on the ground, in metres, of a road line by its feature code:
// one table for the local and the open products' road casings.
constexpr double osRoadMetres(uint32_t code) {
  switch (code) {
  case 15710:
  case 15723:
  case 15726:
  case 15729:
  case 15740:
    return 15;
  case 15720:
  case 15743:
  case 15750:
  case 15760:
  case 15770:
    return 13.7;
  case 15780:
  case 15782:
  case 15790:
    return 7.1;
  default:
    return 8;
  }
}

// A pen width made even, so that a road's casing and fill stay centred.
constexpr int32_t osEvenWidth(int32_t px) {
  return px % 2 != 0 ? px + 1 : px;
}

// The tiles of a folder that meet the view, read afresh for every pass.
struct TosDirSource : TosDraw::TsourceBase {
  TvecDir& vd;
  int32_t category = -1; // -1 every category
  explicit TosDirSource(TvecDir& d, int32_t cat = -1) : vd(d), category(cat) {}
  bool restart() override { return vd.startRead(category); }
  bool next(Tgob*& ob, int32_t obType, const TcList& codes) override {
    return vd.getnext(ob, obType, {}, codes);
  }
};

// A drawing in memory.
struct TosArraySource : TosDraw::TsourceBase {
  TgobArray& vg;
  int32_t i = 0;
  explicit TosArraySource(TgobArray& g) : vg(g) {}
  bool restart() override {
    i = 0;
    return vg.count() > 0;
  }
  bool next(Tgob*& ob, int32_t, const TcList&) override {
    if (i >= vg.count()) return false;
    ob = vg.getItem(i++);
    return true;
  }
};

} // namespace korvane
