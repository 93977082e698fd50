// The layout of a compiled terminal description: a header of six
// little-endian 16-bit numbers (magic, name size, boolean count, number
// count, string count, string table size), the names, the booleans, a pad
// byte to an even offset, the numbers (2 or 4 bytes each by the magic), the
// string offsets and the string table; then optionally the extended section
// with a header of five numbers laid out the same way.
#include "runner/report/terminal/compiled_description.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace golden {

namespace {

constexpr int kMagic16 = 0432;   // numbers of 2 bytes
constexpr int kMagic32 = 01036;  // numbers of 4 bytes

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<int> number() {
        if (bytes_.size() - at_ < 2 || at_ > bytes_.size()) return std::nullopt;
        auto low = static_cast<unsigned char>(bytes_[at_]);
        auto high = static_cast<unsigned char>(bytes_[at_ + 1]);
        at_ += 2;
        return static_cast<int>(static_cast<std::int16_t>(low | (high << 8)));
    }
    // The next `size` bytes, when the file holds them.
    std::optional<std::string_view> take(long size) {
        if (size < 0 || at_ > bytes_.size() || static_cast<std::size_t>(size) > bytes_.size() - at_) return std::nullopt;
        std::string_view part = bytes_.substr(at_, static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return part;
    }
    void align_even() {
        if (at_ % 2 != 0) ++at_;
    }
    bool at_end() const { return at_ >= bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

bool ends_with_nul(std::string_view table) { return table.empty() || table.back() == '\0'; }

// The little-endian 16-bit offsets held in `part`.
std::vector<int> offsets_in(std::string_view part) {
    std::vector<int> offsets;
    for (std::size_t i = 0; i + 1 < part.size(); i += 2) {
        auto low = static_cast<unsigned char>(part[i]);
        auto high = static_cast<unsigned char>(part[i + 1]);
        offsets.push_back(static_cast<int>(static_cast<std::int16_t>(low | (high << 8))));
    }
    return offsets;
}

constexpr int kAbsent = -1;
constexpr int kCancelled = -2;

// Whether every offset marks its string absent or cancelled, or points into
// the table, which ends with a NUL: each string then ends inside it. Any other
// negative offset the library reports as corrupt data, and its error path then
// frees the half-read description twice.
bool offsets_inside(const std::vector<int>& offsets, std::size_t first, std::size_t count, std::size_t table_size,
                    std::size_t base = 0) {
    for (std::size_t i = first; i < first + count && i < offsets.size(); ++i) {
        if (offsets[i] == kAbsent || offsets[i] == kCancelled) continue;
        if (offsets[i] < 0 || base + static_cast<std::size_t>(offsets[i]) >= table_size) return false;
    }
    return true;
}

// The extended section, from its header on.
bool sound_extended_section(Reader& reader, int number_size) {
    auto booleans = reader.number();
    auto numbers = reader.number();
    auto strings = reader.number();
    auto offset_count = reader.number();
    auto table_size = reader.number();
    if (!booleans || !numbers || !strings || !offset_count || !table_size) return false;
    if (*booleans < 0 || *numbers < 0 || *strings < 0 || *offset_count < 0 || *table_size < 0) return false;
    // Without capabilities nothing refers to the table, and the library frees
    // a table it holds in that case twice.
    if (*booleans + *numbers + *strings == 0 && *table_size != 0) return false;
    if (!reader.take(*booleans)) return false;
    reader.align_even();
    if (!reader.take(static_cast<long>(*numbers) * number_size)) return false;
    // Offsets of the string values, then of every capability's name; the
    // names follow the last value string in the table, and their offsets
    // count from there.
    const std::size_t names = static_cast<std::size_t>(*booleans) + *numbers + *strings;
    auto offset_part = reader.take(static_cast<long>(*strings + names) * 2);
    auto table = reader.take(*table_size);
    if (!offset_part || !table || !ends_with_nul(*table)) return false;
    const std::vector<int> offsets = offsets_in(*offset_part);
    const auto value_count = static_cast<std::size_t>(*strings);
    if (!offsets_inside(offsets, 0, value_count, table->size())) return false;
    // The library takes the values as packed one after the other: the names
    // start after the sum of their lengths, whatever the offsets say.
    std::size_t names_base = 0;
    for (std::size_t i = 0; i < value_count; ++i) {
        if (offsets[i] < 0) continue;
        const auto start = static_cast<std::size_t>(offsets[i]);
        names_base += table->find('\0', start) - start + 1;
    }
    return offsets_inside(offsets, value_count, names, table->size(), names_base);
}

}  // namespace

bool is_sound_compiled_description(std::string_view bytes) {
    Reader reader(bytes);
    auto magic = reader.number();
    if (!magic || (*magic != kMagic16 && *magic != kMagic32)) return false;
    const int number_size = *magic == kMagic16 ? 2 : 4;
    auto name_size = reader.number();
    auto booleans = reader.number();
    auto numbers = reader.number();
    auto strings = reader.number();
    auto table_size = reader.number();
    if (!name_size || !booleans || !numbers || !strings || !table_size) return false;
    if (*name_size <= 0 || *booleans < 0 || *numbers < 0 || *strings < 0 || *table_size < 0) return false;
    auto names = reader.take(*name_size);
    if (!names || names->find('\0') == std::string_view::npos) return false;
    if (!reader.take(*booleans)) return false;
    reader.align_even();
    if (!reader.take(static_cast<long>(*numbers) * number_size)) return false;
    auto offset_part = reader.take(static_cast<long>(*strings) * 2);
    auto table = reader.take(*table_size);
    if (!offset_part || !table || !ends_with_nul(*table)) return false;
    if (!offsets_inside(offsets_in(*offset_part), 0, static_cast<std::size_t>(*strings), table->size())) return false;
    reader.align_even();
    if (reader.at_end()) return true;
    return sound_extended_section(reader, number_size);
}

std::optional<CompiledCapabilities> parse_compiled_description(std::string_view bytes) {
    if (bytes.size() > kLargestCompiledDescription || !is_sound_compiled_description(bytes)) return std::nullopt;
    // Sound, so every section is there and every offset inside its table;
    // what is left is to take the standard section apart.
    Reader reader(bytes);
    const int number_size = *reader.number() == kMagic16 ? 2 : 4;
    const int name_size = *reader.number();
    const int boolean_count = *reader.number();
    const int number_count = *reader.number();
    const int string_count = *reader.number();
    const int table_size = *reader.number();
    CompiledCapabilities capabilities;
    std::string_view names = *reader.take(name_size);
    capabilities.names = std::string(names.substr(0, std::min(names.find('\0'), kLongestNames)));
    const std::string_view booleans = *reader.take(boolean_count);
    for (char flag : booleans) capabilities.booleans.push_back(static_cast<signed char>(flag) > 0);
    reader.align_even();
    std::string_view numbers = *reader.take(static_cast<long>(number_count) * number_size);
    for (std::size_t at = 0; at < numbers.size(); at += static_cast<std::size_t>(number_size)) {
        std::uint32_t value = 0;
        for (int byte = number_size - 1; byte >= 0; --byte) {
            value = (value << 8) | static_cast<unsigned char>(numbers[at + static_cast<std::size_t>(byte)]);
        }
        capabilities.numbers.push_back(number_size == 2 ? static_cast<std::int16_t>(value)
                                                        : static_cast<std::int32_t>(value));
    }
    const std::vector<int> offsets = offsets_in(*reader.take(static_cast<long>(string_count) * 2));
    const std::string_view table = *reader.take(table_size);
    for (int offset : offsets) {
        if (offset < 0) {
            capabilities.strings.emplace_back();  // absent or cancelled
            continue;
        }
        const auto start = static_cast<std::size_t>(offset);
        capabilities.strings.emplace_back(table.substr(start, table.find('\0', start) - start));
    }
    return capabilities;
}

std::optional<std::filesystem::path> find_compiled_description(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::vector<std::filesystem::path> directories;
    if (const char* terminfo = std::getenv("TERMINFO"); terminfo != nullptr && *terminfo != '\0') {
        directories.emplace_back(terminfo);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        directories.push_back(std::filesystem::path(home) / ".terminfo");
    }
    if (const char* dirs = std::getenv("TERMINFO_DIRS"); dirs != nullptr) {
        std::string_view rest = dirs;
        while (true) {
            auto colon = rest.find(':');
            std::string_view entry = rest.substr(0, colon);
            // An empty entry stands for the system directory.
            directories.emplace_back(entry.empty() ? std::string_view("/usr/share/terminfo") : entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) directories.emplace_back(system);
    for (const std::filesystem::path& directory : directories) {
        std::filesystem::path candidate = directory / name.substr(0, 1) / name;
        std::error_code code;
        if (std::filesystem::is_regular_file(candidate, code)) return candidate;
    }
    return std::nullopt;
}

}  // namespace golden
