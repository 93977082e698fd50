// SipHash, the keyed 64-bit hash of Aumasson and Bernstein, with a chosen
// number of compression and finalization rounds. The shuffle uses SipHash-1-3.
#pragma once

#include <cstdint>
#include <string_view>

namespace golden {

// SipHash-c-d of `bytes` under the key (k0, k1), each key half read as a
// little-endian 64-bit word of the 16-byte key.
std::uint64_t siphash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1,
                      int compression_rounds, int finalization_rounds);

// SipHash-1-3: one compression round per word, three finalization rounds.
std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1);

}  // namespace golden
