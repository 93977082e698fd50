// CDATA conversion, attribute escaping and class-name splitting for the JUnit
// report.
#include "runner/report/junit_text.hpp"

#include <vector>

#include "runner/base/lossy_text.hpp"

namespace golden {

namespace {

// Every non-overlapping occurrence of `from`, scanning from the left.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        result.append(text.substr(start, at - start));
        result.append(to);
        start = at + from.size();
    }
    result.append(text.substr(start));
    return result;
}

// The pieces between the separators, scanning from the left.
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view white = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(white);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(white) - first + 1);
}

ClassAndName split_unit_name(std::string_view name) {
    const auto pieces = split_at(name, "::");
    if (pieces.size() == 1) return {std::string(top_level_class_name), std::string(name)};
    std::string classname;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (i > 0) classname += "::";
        classname += pieces[i];
    }
    return {classname, std::string(pieces.back())};
}

ClassAndName split_documentation_name(std::string_view name) {
    const auto pieces = split_at(name, " - ");
    if (pieces.size() != 2) return {std::string(unsplit_documentation_class_name), std::string(name)};
    return {std::string(trim(pieces[0])), std::string(trim(pieces[1]))};
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// How many bytes of the valid UTF-8 `text` at `at` make a character that XML
// 1.0 cannot hold: a C0 control other than tab, line feed and carriage
// return, or U+FFFE or U+FFFF. 0 when the character there is allowed.
// (Surrogates never reach here: lossy_text has replaced them.)
std::size_t forbidden_character_length(std::string_view text, std::size_t at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return 1;
    if (text.substr(at, 3) == "\xEF\xBF\xBE" || text.substr(at, 3) == "\xEF\xBF\xBF") return 3;
    return 0;
}

}  // namespace

std::string to_cdata(std::string_view text) {
    std::string body = replace_all(text, "]]>", "]]]]><![CDATA[>");
    body = replace_all(body, "<?", "<]]><![CDATA[?");
    body = replace_all(body, "\n", "]]>&#xA;<![CDATA[");
    body = replace_all(body, "<![CDATA[]]>", "");
    return "<![CDATA[" + body + "]]>";
}

std::string xml_character_data(std::string_view bytes) {
    std::string text = lossy_text(bytes);
    std::string allowed;
    allowed.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (std::size_t forbidden = forbidden_character_length(text, i)) {
            allowed += kReplacementCharacter;
            i += forbidden;
        } else {
            allowed.push_back(text[i++]);
        }
    }
    return allowed;
}

std::string xml_attribute_escape(std::string_view text) {
    const std::string valid = lossy_text(text);
    std::string escaped;
    escaped.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const char c = valid[i];
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\n': escaped += "&#xA;"; break;
            case '\r': escaped += "&#xD;"; break;
            case '\t': escaped += "&#x9;"; break;
            default:
                // XML 1.0 has no way to write the other C0 controls, U+FFFE
                // or U+FFFF at all.
                if (std::size_t forbidden = forbidden_character_length(valid, i)) {
                    escaped += kReplacementCharacter;
                    i += forbidden - 1;
                } else {
                    escaped.push_back(c);
                }
        }
    }
    return escaped;
}

ClassAndName split_class_name(const CaseDescriptor& desc) {
    switch (desc.kind) {
        case CaseKind::Integration: return {"integration", desc.name};
        case CaseKind::Unit: return split_unit_name(desc.name);
        case CaseKind::Documentation: return split_documentation_name(desc.name);
        case CaseKind::Unknown: break;
    }
    return {"unknown", desc.name};
}

}  // namespace golden
