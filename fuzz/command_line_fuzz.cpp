// Fuzzes the command line and the environment the runner and the suite read:
// parse_options over arguments and variables, the concurrency from
// TEST_THREADS, and VESK_TIMEOUT. Input: arguments separated by NUL bytes,
// then a byte 0x01, then NAME=VALUE entries separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runner/base/environment.hpp"
#include "runner/cli/options.hpp"
#include "runner/execution/concurrency.hpp"
#include "golden/tool_launcher.hpp"

namespace {

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        auto nul = text.find('\0');
        parts.emplace_back(text.substr(0, nul));
        if (nul == std::string_view::npos) break;
        text.remove_prefix(nul + 1);
    }
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto divider = input.find('\x01');
    std::vector<std::string> args{"golden_vesk"};
    for (std::string& arg : split(input.substr(0, divider))) args.push_back(std::move(arg));
    golden::Environment environment;
    if (divider != std::string_view::npos) {
        for (const std::string& entry : split(input.substr(divider + 1))) {
            auto equals = entry.find('=');
            if (equals == std::string::npos) continue;
            environment.set(entry.substr(0, equals), entry.substr(equals + 1));
        }
    }
    golden::ParseAnswer answer = golden::parse_options(args, environment);
    if (auto* options = std::get_if<golden::RunOptions>(&answer)) {
        (void)golden::determine_concurrency(*options, environment);
    }
    auto timeout = environment.get("VESK_TIMEOUT");
    (void)golden::suite::parse_time_limit("VESK_TIMEOUT",
                                          timeout ? std::optional<std::string_view>(*timeout) : std::nullopt);
    return 0;
}
