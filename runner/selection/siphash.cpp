// SipHash: four 64-bit state words, mixed by the add-rotate-xor round over the
// message read as little-endian words, with the length in the last word.
#include "runner/selection/siphash.hpp"

#include <bit>
#include <cstddef>

namespace golden {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(std::uint64_t word, int rounds) {
        v3 ^= word;
        for (int i = 0; i < rounds; ++i) round();
        v0 ^= word;
    }
};

// Up to eight bytes as a little-endian number, independent of the host's byte order.
std::uint64_t read_le(std::string_view bytes) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
    return word;
}

}  // namespace

std::uint64_t siphash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1,
                      int compression_rounds, int finalization_rounds) {
    SipState state{
        k0 ^ 0x736f6d6570736575ULL,  // "somepseu"
        k1 ^ 0x646f72616e646f6dULL,  // "dorandom"
        k0 ^ 0x6c7967656e657261ULL,  // "lygenera"
        k1 ^ 0x7465646279746573ULL,  // "tedbytes"
    };
    const std::size_t whole = bytes.size() - bytes.size() % 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        state.absorb(read_le(bytes.substr(at, 8)), compression_rounds);
    }
    // The last word: the remaining 0 to 7 bytes, and the length's low byte on top.
    const std::uint64_t last = read_le(bytes.substr(whole)) | (std::uint64_t{bytes.size() & 0xff} << 56);
    state.absorb(last, compression_rounds);

    state.v2 ^= 0xff;
    for (int i = 0; i < finalization_rounds; ++i) state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::uint64_t siphash13(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
    return siphash(bytes, k0, k1, 1, 3);
}

}  // namespace golden
