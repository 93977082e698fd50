// The report checks of selftest/report_parsers.hpp: nlohmann's JSON parser,
// line by line, and the XML well-formedness check with xmllint beside it.
#include "selftest/report_parsers.hpp"

#include <nlohmann/json.hpp>

#include <string_view>
#include <unordered_set>
#include <vector>

#include "runner/values/result.hpp"
#include "selftest/support/xml_well_formed.hpp"

namespace golden::fixture {
namespace {

using Json = nlohmann::json;

// The lines of `text`, each without its line feed; a line feed at the end
// ends the last line rather than starting an empty one.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them. `a\n\nb\n` gives `a`, an empty line
    // and `b`; empty text gives no lines at all.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a further line feed `end` is `npos`, and `substr` then takes all that remains.
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// One JSON value, strictly: the parser refuses ill-formed UTF-8 in strings
// (and any non-ASCII byte outside them), comments and trailing text; a byte
// order mark, which it would skip, and a member name given twice in one
// object are refused here.
Result<Json, std::string> parse_json(std::string_view line) {
    if (line.starts_with("\xEF\xBB\xBF")) return Err(std::string("a byte order mark"));
    // A stack with one set of names for each object still open, the innermost last. Names are
    // compared only within their own object, so `{"a":{"a":1}}` passes while `{"a":1,"a":2}` is
    // refused.
    std::vector<std::unordered_set<std::string>> names_of_open_objects;
    std::string repeated_name;
    const Json::parser_callback_t note_names = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) names_of_open_objects.emplace_back();
        if (event == Json::parse_event_t::object_end) names_of_open_objects.pop_back();
        // A key is reported only inside an open object, so `back()` has a set to refer to. The
        // insertion comes first in the condition, so each name is recorded even once a repeat has
        // been found; only the first repeat is kept for the message.
        if (event == Json::parse_event_t::key &&
            !names_of_open_objects.back().insert(parsed.get<std::string>()).second && repeated_name.empty()) {
            repeated_name = parsed.get<std::string>();
        }
        // Returning false would make the parser drop the value rather than stop, so the repeat is
        // remembered and judged after parsing.
        return true;
    };
    try {
        // Throws on ill-formed input, so a syntax error anywhere in the line is reported in
        // preference to a repeated name.
        Json value = Json::parse(line.begin(), line.end(), note_names);
        if (!repeated_name.empty()) return Err("member \"" + repeated_name + "\" named twice in one object");
        return value;
    } catch (const Json::exception& error) {
        return Err(std::string(error.what()));
    }
}

}  // namespace

std::string to_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // Read as unsigned, since a plain `char` may be negative from 0x80 on and the shift would then
    // give a negative index. The byte 0xE9 becomes `e9`.
    for (unsigned char byte : bytes) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0xf]);
    }
    return hex;
}

::testing::AssertionResult parses_as_json_lines(const std::string& text) {
    const std::vector<std::string_view> lines = lines_of(text);
    // Empty text has no lines and passes. A blank line between others fails, because an empty
    // string is not a JSON value.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto parsed = parse_json(lines[i]);
        // Stays empty for a good line; an array, for example, leaves `a JSON array, not an
        // object`.
        std::string fault;
        if (!parsed.ok()) {
            fault = parsed.error();
        } else if (!parsed.value().is_object()) {
            fault = std::string("a JSON ") + parsed.value().type_name() + ", not an object";
        }
        if (!fault.empty()) {
            // Lines are counted from 1 in the message, and the whole text follows the faulty line
            // to show its surroundings.
            return ::testing::AssertionFailure() << "line " << i + 1 << " is not a JSON object: " << fault << "\n"
                                                 << lines[i] << "\nin:\n"
                                                 << text;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult is_json_event_stream(const std::string& text) {
    // The check in this process comes first: it names the faulty line and needs no outside
    // program. The schema is an additional check, and where it cannot be run, parsing alone
    // decides.
    if (::testing::AssertionResult parsed = parses_as_json_lines(text); !parsed) return parsed;
    if (!selftest::json_schema_check_available()) return ::testing::AssertionSuccess();
    // The quotes keep a source directory with blanks in one word, and `2>&1` brings the script's
    // error messages into the output quoted on failure.
    const ToolAnswer answer = run_tool(
        "/usr/bin/python3 '" + std::string(GOLDEN_SOURCE_DIR) + "/scripts/check-json-stream.py' - 2>&1", text);
    if (answer.exit_status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "docs/json-stream.schema.json rejects:\n" << answer.output << "in:\n" << text;
}

// Every input line yields exactly one output line, so results stay aligned with their input.
// Failures stand in angle brackets, which hex never contains. The line `"A\n"`, with the escape
// written out, gives `410a`.
std::string decode_json_strings_to_hex(const std::string& lines) {
    std::string hex;
    for (std::string_view line : lines_of(lines)) {
        const auto parsed = parse_json(line);
        if (!parsed.ok()) {
            hex += "<" + parsed.error() + ">\n";
        } else if (!parsed.value().is_string()) {
            hex += "<not a string>\n";
        } else {
            hex += to_hex(parsed.value().get_ref<const std::string&>()) + "\n";
        }
    }
    return hex;
}

// Keeps one output line for each input line, as the string version does, with a bracketed note for
// a line that does not parse or lacks the member as a string.
std::string decode_json_member_to_hex(const std::string& lines, const std::string& field) {
    std::string hex;
    for (std::string_view line : lines_of(lines)) {
        const auto parsed = parse_json(line);
        if (!parsed.ok()) {
            hex += "<" + parsed.error() + ">\n";
            continue;
        }
        const Json& value = parsed.value();
        // The order matters: `at` throws for a value that is not an object or lacks the name, so
        // both are ruled out before the type of the member is looked at. The string test in turn
        // protects `get_ref`, which throws on a mismatched type.
        if (!value.is_object() || !value.contains(field) || !value.at(field).is_string()) {
            hex += "<no string member \"" + field + "\">\n";
            continue;
        }
        hex += to_hex(value.at(field).get_ref<const std::string&>()) + "\n";
    }
    return hex;
}

::testing::AssertionResult is_well_formed_xml(const std::string& document) {
    // Runs on every system and gives the byte offset of the fault; xmllint is asked only about
    // documents that pass here.
    if (const auto fault = selftest::find_xml_fault(document)) {
        return ::testing::AssertionFailure()
               << "not well-formed XML, at byte " << fault->offset << ": " << fault->reason << "\nin:\n"
               << document;
    }
    if (selftest::xmllint_available()) {
        // With `--noout` xmllint does not print the document back, so the output holds just its
        // complaints.
        const ToolAnswer answer = run_tool("/usr/bin/xmllint --noout - 2>&1", document);
        if (answer.exit_status != 0) {
            return ::testing::AssertionFailure() << "xmllint rejected:\n" << document << "\n" << answer.output;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace golden::fixture
