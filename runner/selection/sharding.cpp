// Keeping one shard of the selected cases.
#include "runner/selection/sharding.hpp"

#include <algorithm>
#include <numeric>
#include <string>

namespace golden {

namespace {

// Which of `count` entries, named by `name_of(i)`, belong to the shard.
template <class NameOf>
std::vector<bool> shard_membership(const Sharding& sharding, std::size_t count, NameOf name_of) {
    std::vector<std::size_t> by_name(count);
    std::iota(by_name.begin(), by_name.end(), std::size_t{0});
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](std::size_t a, std::size_t b) { return name_of(a) < name_of(b); });
    std::vector<bool> in_shard(count, false);
    for (std::size_t position = 0; position < by_name.size(); ++position) {
        in_shard[by_name[position]] = position % sharding.total == sharding.index;
    }
    return in_shard;
}

}  // namespace

std::vector<CaseDescriptor> shard_cases(const Sharding& sharding, std::vector<CaseDescriptor> kept) {
    const std::vector<bool> in_shard =
        shard_membership(sharding, kept.size(), [&](std::size_t i) -> const std::string& { return kept[i].name; });
    std::vector<CaseDescriptor> shard;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (in_shard[i]) shard.push_back(std::move(kept[i]));
    }
    return shard;
}

std::vector<std::size_t> shard_positions(const Sharding& sharding, std::span<const CaseDescriptor> table,
                                         std::vector<std::size_t> positions) {
    const std::vector<bool> in_shard = shard_membership(
        sharding, positions.size(), [&](std::size_t i) -> const std::string& { return table[positions[i]].name; });
    std::vector<std::size_t> shard;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (in_shard[i]) shard.push_back(positions[i]);
    }
    return shard;
}

}  // namespace golden
