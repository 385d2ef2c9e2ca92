#pragma once
// Helpers shared by the drawing model's sources; not part of its interface.
#include <cstddef>
#include <string>

#include "drawing/r_Data.h"

namespace korvane {

// Attribute indexes run from 0 to this value - 1.
constexpr int32_t maxAttributeIndex = 1000;

// Computes the object's label point when seedx holds seed_unset: the first
// point of a point or text, the point at tipx percent along a line's first
// part (its direction in dx, dy), the interior label point of a polygon.
// Objects without points, and other types, keep the marker.
void computeSeed(Tgob& ob, double& dx, double& dy);

// Blocks of packed attribute values (TdataValues): `bytes` bytes, 8-byte
// aligned, taken from pools of equal slots up to valueBlockPooled bytes and
// from the general heap above. takeValueBlock throws std::bad_alloc when no
// memory is left; giveValueBlock must be told the size the block was taken
// with, and takes none (nullptr) as well.
constexpr size_t valueBlockPooled = 128;
void* takeValueBlock(size_t bytes);
void giveValueBlock(void* p, size_t bytes);

// One RFC 4180 CSV field: quoted when it holds a comma, a double quote, CR or
// LF, inner quotes doubled; `always` quotes every field.
std::string csvField(const std::string& s, bool always);

} // namespace korvane
