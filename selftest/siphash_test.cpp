// SipHash against published SipHash-2-4 vectors and against SipHash-1-3 values
// from an independent implementation.
#include "runner/selection/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace golden {
namespace {

// The key 00 01 02 ... 0f of the reference vectors, as two little-endian halves.
constexpr std::uint64_t reference_k0 = 0x0706050403020100ULL;
constexpr std::uint64_t reference_k1 = 0x0f0e0d0c0b0a0908ULL;

// The message 00 01 02 ... (length-1) of the reference vectors.
std::string counting_bytes(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

struct HashCase {
    std::string message;
    std::uint64_t k0;
    std::uint64_t k1;
    std::uint64_t expected;
};

TEST(SipHash, TwoFourMatchesThePublishedVectors) {
    // The designers' paper gives a129ca6149be45e5 for the 15-byte message; the
    // reference vector for the empty message is 726fdb47dd0e0e31.
    const HashCase cases[] = {
        {counting_bytes(0), reference_k0, reference_k1, 0x726fdb47dd0e0e31ULL},
        {counting_bytes(15), reference_k0, reference_k1, 0xa129ca6149be45e5ULL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(siphash(c.message, c.k0, c.k1, 2, 4), c.expected) << "length " << c.message.size();
    }
}

// Values from this independent Python implementation, which reproduces the two
// published SipHash-2-4 vectors above with c=2, d=4:
//
//   M = (1 << 64) - 1
//   def rotl(x, b): return ((x << b) | (x >> (64 - b))) & M
//   def sip(data, k0, k1, c, d):
//       v0 = k0 ^ 0x736f6d6570736575; v1 = k1 ^ 0x646f72616e646f6d
//       v2 = k0 ^ 0x6c7967656e657261; v3 = k1 ^ 0x7465646279746573
//       def rnd():
//           nonlocal v0, v1, v2, v3
//           v0 = (v0 + v1) & M; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32)
//           v2 = (v2 + v3) & M; v3 = rotl(v3, 16); v3 ^= v2
//           v0 = (v0 + v3) & M; v3 = rotl(v3, 21); v3 ^= v0
//           v2 = (v2 + v1) & M; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32)
//       n = len(data); full = n // 8 * 8
//       for i in range(0, full, 8):
//           m = int.from_bytes(data[i:i+8], 'little'); v3 ^= m
//           for _ in range(c): rnd()
//           v0 ^= m
//       b = ((n & 0xff) << 56) | int.from_bytes(data[full:], 'little')
//       v3 ^= b
//       for _ in range(c): rnd()
//       v0 ^= b; v2 ^= 0xff
//       for _ in range(d): rnd()
//       return v0 ^ v1 ^ v2 ^ v3
TEST(SipHash, OneThreeMatchesAnIndependentImplementation) {
    // Lengths around the 8-byte word boundary exercise the tail handling.
    const HashCase cases[] = {
        {counting_bytes(0), reference_k0, reference_k1, 0xabac0158050fc4dcULL},
        {counting_bytes(1), reference_k0, reference_k1, 0xc9f49bf37d57ca93ULL},
        {counting_bytes(7), reference_k0, reference_k1, 0xd3927d989bb11140ULL},
        {counting_bytes(8), reference_k0, reference_k1, 0x369095118d299a8eULL},
        {counting_bytes(9), reference_k0, reference_k1, 0x25a48eb36c063de4ULL},
        {counting_bytes(15), reference_k0, reference_k1, 0xd320d86d2a519956ULL},
        {counting_bytes(16), reference_k0, reference_k1, 0xcc4fdd1a7d908b66ULL},
        {counting_bytes(63), reference_k0, reference_k1, 0x9d199062b7bbb3a8ULL},
        {"", 0, 0, 0xd1fba762150c532cULL},
        {"a", 0, 0, 0x407448d2b89b1813ULL},
        {"abcdefgh", 0, 0, 0x3f7b849c0b8e35eaULL},
        {"hello world", 0, 0, 0xb1b1f2e707e4ac8aULL},
        // Bytes f0 to fa: high bytes must be read unsigned, never sign-extended.
        {"\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa", 0, 0, 0x4c0e6955b7d5e814ULL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(siphash13(c.message, c.k0, c.k1), c.expected) << "message of length " << c.message.size();
    }
}

}  // namespace
}  // namespace golden
