// Sharding: one run split over several machines. A shard keeps the cases
// whose position in the name-sorted selection, modulo the total, equals its
// index, so every case runs in exactly one shard of a set.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "runner/base/records.hpp"

namespace golden {

// Of the selected entries of `table` at `positions`, the positions of those
// that belong to the shard, in their order. Name positions are counted in the
// selection sorted by name (equal names keep their order), so the split does
// not depend on the order of the table.
std::vector<std::size_t> shard_positions(const Sharding& sharding, std::span<const CaseDescriptor> table,
                                         std::vector<std::size_t> positions);

}  // namespace golden
