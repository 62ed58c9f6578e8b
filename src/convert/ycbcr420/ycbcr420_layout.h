// Geometry of the 4:2:0 layouts: the planar frame's three planes, and the device groups (C, Y0,
// Y1) of one horizontal pixel pair, where C is the pair's Cb on even rows and its Cr on odd rows,
// so a row pair carries both chroma samples.
#pragma once

#include <cstdint>

#include "convert/common/storage.h"
#include "layout/group_codecs.h"
#include "layout/planes.h"

namespace pxkt {

using Planar420Planes = PlanarPlanes;

inline PlanarPlanes Planar420Layout(uint32_t width, uint32_t height) {
  return PlanarLayout(Sampling::Sampling420, width, height);
}

// 4-byte groups up to 10 bits, three 16-bit words above.
inline uint32_t QVARX420GroupBytes(uint32_t bits) { return bits <= 10 ? 4 : 6; }

// The depth the samples of a group are decoded at: bytes, 10-bit values or whole MSB words.
inline uint32_t QVARX420WorkingDepth(uint32_t bits) {
  if (bits <= 8) return 8;
  return bits <= 10 ? 10 : 16;
}

struct QVARX420Samples {
  uint32_t c, y0, y1;
};

// C, Y0, Y1 of one group at the working depth.
inline QVARX420Samples LoadQVARX420Group(const uint8_t* group, uint32_t bits) {
  if (bits <= 8) return {group[0], group[1], group[2]};
  if (bits <= 10) {
    const Group10 g = DecodeGroup10(group);
    return {g.c0, g.c1, g.c2};
  }
  return {LoadLe16(group), LoadLe16(group + 2), LoadLe16(group + 4)};
}

// C, Y0, Y1 of one group reduced to their top eight bits.
inline QVARX420Samples LoadQVARX420HighBytes(const uint8_t* group, uint32_t bits) {
  if (bits <= 10) return {group[0], group[1], group[2]};
  return {group[1], group[3], group[5]};
}

// Index of the group holding Cb for group `index`; the Cr group follows one row later.
inline uint64_t QVARX420CbGroup(uint64_t index, uint64_t groupsPerRow) {
  const uint64_t row = index / groupsPerRow;
  return (row & ~uint64_t{1}) * groupsPerRow + index % groupsPerRow;
}

// Groups a buffer must hold so that the first `groups` groups can be read with both chroma
// samples: an even-row group needs its partner one row further on.
inline uint64_t QVARX420ReadExtent(uint64_t groups, uint64_t groupsPerRow) {
  if (groups == 0) return 0;
  const uint64_t pair = 2 * groupsPerRow;
  const uint64_t full = groups / pair;
  const uint64_t rest = groups % pair;
  uint64_t tail = 0;
  if (rest != 0) tail = rest <= groupsPerRow ? groupsPerRow + rest : pair;
  return full * pair + tail;
}

// How many groups, walked in buffer order, have their row-pair partner among the first
// `available` groups; a walk stops at the first even-row group whose Cr is missing.
inline uint64_t QVARX420WalkableGroups(uint64_t available, uint64_t groupsPerRow) {
  const uint64_t pair = 2 * groupsPerRow;
  if (pair == 0) return 0;
  const uint64_t full = available / pair;
  const uint64_t rest = available % pair;
  return full * pair + (rest > groupsPerRow ? rest - groupsPerRow : 0);
}

// Among the first `groups` groups, the number on even rows (those whose C is a Cb sample).
inline uint64_t QVARX420EvenRowGroups(uint64_t groups, uint64_t groupsPerRow) {
  if (groupsPerRow == 0) return 0;
  const uint64_t rows = groups / groupsPerRow;
  const uint64_t rest = groups % groupsPerRow;
  return (rows + 1) / 2 * groupsPerRow + ((rows & 1) == 0 ? rest : 0);
}

// Planar units touched by a walk over `groups` pixel pairs in Y-plane order that uses one chroma
// sample per pair, taken in turn from the Cb plane on even rows and from the Cr plane on odd rows.
inline Extent Planar420WalkUnits(uint64_t groups, uint64_t groupsPerRow,
                                 const Planar420Planes& planes) {
  const uint64_t cb = QVARX420EvenRowGroups(groups, groupsPerRow);
  const Extent cbEnd = Extent{planes.cbOffset} + cb;
  const Extent crEnd = Extent{planes.cbOffset} + planes.chroma + (groups - cb);
  Extent units = ExtentOf(groups, 2);
  if (cbEnd > units) units = cbEnd;
  if (crEnd > units) units = crEnd;
  return units;
}

}  // namespace pxkt
