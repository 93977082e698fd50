// Fuzzes the JSON and XML escaping of the machine-readable reports: JSON
// text never holds a raw control character or an unescaped quote, and XML
// text is valid UTF-8 without the characters XML 1.0 cannot hold, with
// attributes on one line and CDATA sections that never end early.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runner/base/json_escape.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/report/junit_text.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool holds_forbidden_xml_character(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    }
    return text.find("\xEF\xBF\xBE") != std::string_view::npos || text.find("\xEF\xBF\xBF") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::string json = golden::json_escape(golden::lossy_text(bytes));
    for (std::size_t i = 0; i < json.size(); ++i) {
        require(static_cast<unsigned char>(json[i]) >= 0x20);
        if (json[i] == '\\') ++i;  // the escaped character
        else require(json[i] != '"');
    }

    std::string data_text = golden::xml_character_data(bytes);
    require(golden::is_valid_utf8(data_text) && !holds_forbidden_xml_character(data_text));
    std::string cdata = golden::to_cdata(data_text);
    require(cdata.find('\n') == std::string::npos);
    // Only the closing marker of each section may appear.
    for (auto at = cdata.find("]]>"); at != std::string::npos; at = cdata.find("]]>", at + 3)) {
        std::string_view rest = std::string_view(cdata).substr(at + 3);
        require(rest.empty() || rest.starts_with("<![CDATA[") || rest.starts_with("&#xA;"));
    }

    std::string attribute = golden::xml_attribute_escape(bytes);
    require(golden::is_valid_utf8(attribute) && !holds_forbidden_xml_character(attribute));
    require(attribute.find_first_of("\n\r\t\"<>") == std::string::npos);
    return 0;
}
