// Keeping one shard of the selected cases.
#include "runner/selection/sharding.hpp"

#include <algorithm>
#include <numeric>
#include <string>

namespace golden {

std::vector<std::size_t> shard_positions(const Sharding& sharding, std::span<const CaseDescriptor> table,
                                         std::vector<std::size_t> positions) {
    // Holds indexes into positions, so sorting by name leaves positions in its own order.
    // Positions {4, 7, 9} named c, a, b give {1, 2, 0}; with total 2 and index 0, name positions 0
    // and 2 are kept, and the result is {4, 7}.
    std::vector<std::size_t> by_name(positions.size());
    std::iota(by_name.begin(), by_name.end(), std::size_t{0});
    std::stable_sort(by_name.begin(), by_name.end(), [&](std::size_t a, std::size_t b) {
        return table[positions[a]].name < table[positions[b]].name;
    });
    std::vector<bool> in_shard(positions.size(), false);
    for (std::size_t name_position = 0; name_position < by_name.size(); ++name_position) {
        // The modulo needs a total above 0.
        in_shard[by_name[name_position]] = name_position % sharding.total == sharding.index;
    }
    std::vector<std::size_t> shard;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (in_shard[i]) shard.push_back(positions[i]);
    }
    return shard;
}

}  // namespace golden
