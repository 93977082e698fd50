// Keeping one shard of the selected cases.
#include "runner/selection/sharding.hpp"

#include <algorithm>
#include <numeric>

namespace golden {

std::vector<CaseDescriptor> shard_cases(const Sharding& sharding, std::vector<CaseDescriptor> kept) {
    std::vector<std::size_t> by_name(kept.size());
    std::iota(by_name.begin(), by_name.end(), std::size_t{0});
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](std::size_t a, std::size_t b) { return kept[a].name < kept[b].name; });
    std::vector<bool> in_shard(kept.size(), false);
    for (std::size_t position = 0; position < by_name.size(); ++position) {
        in_shard[by_name[position]] = position % sharding.total == sharding.index;
    }
    std::vector<CaseDescriptor> shard;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (in_shard[i]) shard.push_back(std::move(kept[i]));
    }
    return shard;
}

}  // namespace golden
