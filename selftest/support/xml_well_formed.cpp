// The well-formedness check of XML 1.0 documents in UTF-8: one pass that
// decodes every character and checks that XML allows it, then one that reads
// the markup. The second pass steps byte by byte where only ASCII delimiters
// matter ('<', '&', quotes never occur inside a multi-byte sequence) and
// decodes characters where it reads names.
#include "selftest/support/xml_well_formed.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace golden::selftest {
namespace {

// One decoded character and the number of bytes it takes. A failed decoding leaves both fields 0,
// so a caller that steps by `length` must test it first or it would stay in place.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;  // 0: no well-formed UTF-8 sequence starts here
};

// Strict UTF-8: the shortest form only, no surrogates, nothing beyond U+10FFFF.
Decoded decode_utf8(std::string_view text, std::size_t at) {
    // Plain char may be signed; without the cast, a byte such as 0xC3 could turn negative and miss
    // every range below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t lowest = 0;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and 0xF5 upwards would lie beyond
    // U+10FFFF, so no branch takes them. A continuation byte, 0x80 to 0xBF, cannot lead either.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, lowest = 0x10000;
    } else {
        return {};
    }
    // Refuses a sequence cut off by the end of the text. The subtraction relies on the caller
    // passing an `at` inside the text.
    if (text.size() - at < length) return {};
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then 0x20AC.
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0, below 0x800; ED A0 80 gives
    // the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, length};
}

// The characters an XML 1.0 document may hold, as text or as a reference.
bool is_xml_char(char32_t c) {
    // Tab, line feed and carriage return are the control characters allowed below 0x20.
    // Surrogates, U+FFFE and U+FFFF fall into the gaps between the ranges.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct CodeRange {
    char32_t first;
    char32_t last;
};

// Both ends of a range are included. The gaps matter as much as the ranges: 0xD7 and 0xF7, the
// multiplication and division signs, lie between letters and may not start a name.
constexpr std::array<CodeRange, 15> kNameStartRanges{{
    {':', ':'},
    {'A', 'Z'},
    {'_', '_'},
    {'a', 'z'},
    {0xC0, 0xD6},
    {0xD8, 0xF6},
    {0xF8, 0x2FF},
    {0x370, 0x37D},
    {0x37F, 0x1FFF},
    {0x200C, 0x200D},
    {0x2070, 0x218F},
    {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF},
    {0xF900, 0xFDCF},
    {0xFDF0, 0xFFFD},
}};

bool is_name_start_char(char32_t c) {
    for (const CodeRange& range : kNameStartRanges) {
        if (c >= range.first && c <= range.last) return true;
    }
    // The characters beyond U+FFFF form one range, which the table leaves to this line.
    return c >= 0x10000 && c <= 0xEFFFF;
}

// What may follow a name's first character: everything that may start one, and also digits, '-',
// '.' and some combining marks. So "a-1" is a name and "1a" is not.
bool is_name_char(char32_t c) {
    return is_name_start_char(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

std::string hex_code(char32_t code) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int shift = 20; shift >= 0; shift -= 4) {
        const unsigned digit = (code >> shift) & 0xF;
        // Leading zeros are dropped in the two highest places only, so at least four digits
        // remain: 0x8 gives U+0008 and 0x1F600 gives U+1F600.
        if (digit != 0 || !hex.empty() || shift < 16) hex.push_back(digits[digit]);
    }
    return "U+" + hex;
}

// The first byte that is not part of a character XML allows.
std::optional<XmlFault> find_character_fault(std::string_view text) {
    // The step is in the body, because it depends on the length of the character just decoded.
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decode_utf8(text, at);
        // This test has to come before the step: a length of 0 would keep the loop at the same
        // byte forever.
        if (decoded.length == 0) return XmlFault{at, "ill-formed UTF-8"};
        if (!is_xml_char(decoded.code)) return XmlFault{at, hex_code(decoded.code) + " is not a character XML allows"};
        at += decoded.length;
    }
    return std::nullopt;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters without asking the C locale, so the answer does not depend on the
        // machine's settings.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Reads the markup of a document whose characters are already known to be
// well-formed UTF-8 and allowed in XML.
struct MarkupReader {
    // A view, not a copy: the document must outlive the reader, and the names collected while
    // reading point into it too.
    std::string_view text;
    // The cursor all the read methods share. On success, a method leaves it just behind what it
    // read and answers nothing; on a fault, callers hand the fault up and reading does not resume.
    std::size_t at = 0;

    bool at_end() const { return at >= text.size(); }
    // At the end of the text this is false for any non-empty string. substr throws when `at` lies
    // beyond the end, so no step may move the cursor further than text.size().
    bool next_is(std::string_view expected) const { return text.substr(at).starts_with(expected); }
    // Reports the cursor's own position. Where the fault belongs to something that began earlier,
    // such as an unclosed comment, the method saves that start and builds the XmlFault itself.
    XmlFault fault(std::string reason) const { return XmlFault{at, std::move(reason)}; }

    // Answers whether there was any white space, because some callers require it and others merely
    // allow it.
    bool skip_space() {
        const std::size_t start = at;
        while (!at_end() && is_space(text[at])) ++at;
        return at > start;
    }

    std::optional<XmlFault> expect(std::string_view expected, const char* where) {
        if (!next_is(expected)) return fault("expected '" + std::string(expected) + "' " + where);
        at += expected.size();
        return std::nullopt;
    }

    // Takes the longest run of name characters and sets `name` on success only. Every step is at
    // least one byte, because the first pass has already proved that each character decodes.
    std::optional<XmlFault> read_name(std::string_view& name) {
        const std::size_t start = at;
        while (!at_end()) {
            const Decoded decoded = decode_utf8(text, at);
            const bool fits = at == start ? is_name_start_char(decoded.code) : is_name_char(decoded.code);
            if (!fits) break;
            at += decoded.length;
        }
        if (at == start) return fault("expected a name");
        name = text.substr(start, at - start);
        return std::nullopt;
    }

    // S? '=' S?
    std::optional<XmlFault> read_equals(const char* where) {
        skip_space();
        if (auto failed = expect("=", where)) return failed;
        skip_space();
        return std::nullopt;
    }

    // At '&': one of the five predefined entities, or a reference to a
    // character XML allows.
    std::optional<XmlFault> read_reference() {
        // `start` keeps the position of the '&' for faults that concern the reference as a whole,
        // while the cursor moves on.
        const std::size_t start = at++;
        if (next_is("#")) {
            ++at;
            // Only a small 'x' marks a hexadecimal reference; "&#X41;" is read as decimal and
            // fails for want of digits.
            const bool hexadecimal = next_is("x");
            if (hexadecimal) ++at;
            const std::size_t digits_start = at;
            std::uint32_t value = 0;
            bool too_big = false;
            while (!at_end()) {
                const char c = text[at];
                int digit = -1;
                if (c >= '0' && c <= '9') digit = c - '0';
                if (hexadecimal && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
                if (hexadecimal && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
                if (digit < 0) break;
                value = value * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit);
                // Holding the value at 0x110000 keeps a long run of digits from wrapping around to
                // an allowed number: the largest next step, 0x110000 * 16 + 15, still fits in 32
                // bits.
                if (value > 0x10FFFF) too_big = true, value = 0x110000;
                ++at;
            }
            if (at == digits_start) return fault("a character reference without digits");
            if (!next_is(";")) return fault("a character reference without its ';'");
            ++at;
            // The number itself must name an allowed character: "&#x41;" gives 4 * 16 + 1 = 65 and
            // passes, while "&#0;" is well written but refused.
            if (too_big || !is_xml_char(value)) {
                return XmlFault{start, "a character reference to " +
                                           (too_big ? std::string("beyond U+10FFFF") : hex_code(value)) +
                                           ", which is not a character XML allows"};
            }
            return std::nullopt;
        }
        std::string_view name;
        // The fault that read_name gives would point behind the '&'; this one points at the '&',
        // as for a bare "& " in text.
        if (read_name(name)) return XmlFault{start, "'&' that starts no reference"};
        if (!next_is(";")) return fault("an entity reference without its ';'");
        ++at;
        for (std::string_view known : {"amp", "lt", "gt", "quot", "apos"}) {
            if (name == known) return std::nullopt;
        }
        // Without a document type declaration nothing can declare further entities, so any other
        // name is a fault.
        return XmlFault{start, "entity '" + std::string(name) + "' is not declared"};
    }

    // At "<!--". No "--" inside, and no '-' just before the end.
    std::optional<XmlFault> read_comment() {
        const std::size_t start = at;
        // Stepping over the opening first keeps its own dashes from counting as the end: "<!-->"
        // is an unclosed comment.
        at += 4;
        const std::size_t dashes = text.find("--", at);
        if (dashes == std::string_view::npos) return XmlFault{start, "a comment that is not closed"};
        // The first "--" must be the one that closes. In "<!-- a --->" it is followed by '-', so
        // the comment is refused at that position.
        if (dashes + 2 >= text.size() || text[dashes + 2] != '>') return XmlFault{dashes, "'--' inside a comment"};
        at = dashes + 3;
        return std::nullopt;
    }

    // At "<?": a target name other than "xml", then anything up to "?>".
    std::optional<XmlFault> read_processing_instruction() {
        const std::size_t start = at;
        at += 2;
        std::string_view target;
        if (auto failed = read_name(target)) return failed;
        // The whole target is compared, so "xml-stylesheet" is accepted while "XML" is not. A
        // declaration at the very start does not come here, as read_document takes it first.
        if (equals_ignoring_ascii_case(target, "xml")) {
            return XmlFault{start, "an XML declaration that is not at the start of the document"};
        }
        if (next_is("?>")) {
            at += 2;
            return std::nullopt;
        }
        if (!skip_space()) return fault("expected white space or '?>' after a processing instruction's target");
        const std::size_t end = text.find("?>", at);
        if (end == std::string_view::npos) return XmlFault{start, "a processing instruction that is not closed"};
        at = end + 2;
        return std::nullopt;
    }

    // At "<![CDATA[": anything up to the first "]]>".
    std::optional<XmlFault> read_cdata() {
        const std::size_t start = at;
        // The search starts behind the nine bytes of the opening. For an empty section,
        // "<![CDATA[]]>", it finds the end at once, and the cursor moves on by 12.
        const std::size_t end = text.find("]]>", at + 9);
        if (end == std::string_view::npos) return XmlFault{start, "a CDATA section that is not closed"};
        at = end + 3;
        return std::nullopt;
    }

    // A value in quotes, of the XML declaration.
    std::optional<XmlFault> read_declaration_value(std::string_view& value) {
        if (at_end() || (text[at] != '"' && text[at] != '\'')) return fault("expected a quoted value");
        const char quote = text[at];
        // The value ends at the same kind of quote that opened it, so the other kind may occur
        // inside.
        const std::size_t end = text.find(quote, at + 1);
        if (end == std::string_view::npos) return fault("a quoted value that is not closed");
        value = text.substr(at + 1, end - at - 1);
        at = end + 1;
        return std::nullopt;
    }

    // At "<?xml" and white space or '?': version, then encoding (UTF-8
    // only: this checker reads nothing else) and standalone, in that order.
    std::optional<XmlFault> read_xml_declaration() {
        at += 5;
        if (!skip_space()) return fault("expected white space before the version");
        if (auto failed = expect("version", "in the XML declaration")) return failed;
        if (auto failed = read_equals("after 'version'")) return failed;
        const std::size_t version_at = at;
        std::string_view version;
        if (auto failed = read_declaration_value(version)) return failed;
        // Requires at least one digit after the first two characters and nothing but digits there:
        // "1.0" and "1.10" pass, "1." and "1.0a" do not.
        const bool digits_after =
            version.size() > 2 && version.find_first_not_of("0123456789", 2) == std::string_view::npos;
        if (!version.starts_with("1.") || !digits_after) {
            return XmlFault{version_at, "version '" + std::string(version) + "' is not 1.x"};
        }
        // A further part counts only after white space. In version="1.0"encoding="UTF-8" the flag
        // is false, both parts are passed over, and the final expect reports the fault.
        bool spaced = skip_space();
        if (spaced && next_is("encoding")) {
            at += 8;
            if (auto failed = read_equals("after 'encoding'")) return failed;
            const std::size_t encoding_at = at;
            std::string_view encoding;
            if (auto failed = read_declaration_value(encoding)) return failed;
            if (!equals_ignoring_ascii_case(encoding, "UTF-8")) {
                return XmlFault{encoding_at, "encoding '" + std::string(encoding) + "' is not supported, only UTF-8"};
            }
            // Measured anew, because standalone needs white space of its own after the encoding.
            spaced = skip_space();
        }
        if (spaced && next_is("standalone")) {
            at += 10;
            if (auto failed = read_equals("after 'standalone'")) return failed;
            const std::size_t standalone_at = at;
            std::string_view standalone;
            if (auto failed = read_declaration_value(standalone)) return failed;
            if (standalone != "yes" && standalone != "no") {
                return XmlFault{standalone_at, "standalone is neither 'yes' nor 'no'"};
            }
            skip_space();
        }
        // This also enforces the order of the parts: an encoding written after standalone is still
        // unread here, where "?>" is expected.
        return expect("?>", "to end the XML declaration");
    }

    // At '<' and a name: the element's name, its attributes (unique names,
    // quoted values without '<' and with '&' only as a reference), and
    // whether the tag closes the element at once.
    std::optional<XmlFault> read_start_tag(std::string_view& name, bool& empty) {
        ++at;
        if (auto failed = read_name(name)) return failed;
        std::vector<std::string_view> attributes;
        while (true) {
            // White space is optional before the end of the tag but required before an attribute,
            // so the answer is kept until it is clear which follows: <a b="1"c="2"> fails at the
            // c.
            const bool spaced = skip_space();
            if (next_is("/>")) {
                at += 2;
                empty = true;
                return std::nullopt;
            }
            if (next_is(">")) {
                ++at;
                empty = false;
                return std::nullopt;
            }
            // Tested before the missing white space, so that a document ending inside a tag is
            // reported as unclosed.
            if (at_end()) return fault("a start tag that is not closed");
            if (!spaced) return fault("expected white space, '>' or '/>' in a start tag");
            const std::size_t attribute_at = at;
            std::string_view attribute;
            if (auto failed = read_name(attribute)) return failed;
            // Names are compared as written, prefix included, and the fault points at the second
            // occurrence.
            for (std::string_view seen : attributes) {
                if (seen == attribute)
                    return XmlFault{attribute_at, "attribute '" + std::string(attribute) + "' twice"};
            }
            attributes.push_back(attribute);
            if (auto failed = read_equals("after an attribute's name")) return failed;
            if (auto failed = read_attribute_value()) return failed;
        }
    }

    std::optional<XmlFault> read_attribute_value() {
        if (at_end() || (text[at] != '"' && text[at] != '\'')) return fault("an attribute value without quotes");
        const std::size_t start = at;
        const char quote = text[at++];
        while (true) {
            if (at_end()) return XmlFault{start, "an attribute value that is not closed"};
            const char c = text[at];
            if (c == quote) {
                ++at;
                return std::nullopt;
            }
            if (c == '<') return fault("'<' in an attribute value");
            if (c == '&') {
                if (auto failed = read_reference()) return failed;
                // read_reference has already moved behind the ';'. Falling through to the step
                // below would skip one more byte, which in "&lt;" is the closing quote.
                continue;
            }
            ++at;
        }
    }

    // At the root's '<': the element and everything in it. Open elements
    // are kept on a list rather than the call stack, so depth costs no stack.
    std::optional<XmlFault> read_root_element() {
        // Each entry holds an element's name and the offset of its '<', so that an element left
        // open can be reported where it began.
        std::vector<std::pair<std::string_view, std::size_t>> open;
        std::string_view root;
        bool empty = false;
        const std::size_t root_at = at;
        if (auto failed = read_start_tag(root, empty)) return failed;
        // A root such as <a/> is complete already; the list stays empty and the loop does not run.
        if (!empty) open.emplace_back(root, root_at);
        // The list runs empty when the root's end tag is read, so the cursor then stands right
        // behind the root.
        while (!open.empty()) {
            if (at_end()) {
                // The innermost open element is reported: for "<a><b>" it is b, at offset 3.
                return XmlFault{open.back().second, "element '" + std::string(open.back().first) + "' is not closed"};
            }
            // The longer openings are tested before the shorter ones they begin with: "<!--" and
            // "<![CDATA[" before "<!", and all of these before a plain "<".
            if (next_is("</")) {
                const std::size_t end_tag_at = at;
                at += 2;
                std::string_view name;
                if (auto failed = read_name(name)) return failed;
                skip_space();
                if (auto failed = expect(">", "to end an end tag")) return failed;
                // End tags must mirror the start tags in reverse order: in "<a><b></a>" the end
                // tag meets b, the last entry, and is refused.
                if (name != open.back().first) {
                    return XmlFault{end_tag_at, "'</" + std::string(name) + ">' ends element '" +
                                                    std::string(open.back().first) + "'"};
                }
                open.pop_back();
            } else if (next_is("<!--")) {
                if (auto failed = read_comment()) return failed;
            } else if (next_is("<![CDATA[")) {
                if (auto failed = read_cdata()) return failed;
            } else if (next_is("<?")) {
                if (auto failed = read_processing_instruction()) return failed;
            } else if (next_is("<!")) {
                return fault("a declaration inside an element");
            } else if (next_is("<")) {
                const std::size_t tag_at = at;
                std::string_view name;
                bool empty = false;
                if (auto failed = read_start_tag(name, empty)) return failed;
                if (!empty) open.emplace_back(name, tag_at);
            } else if (next_is("&")) {
                if (auto failed = read_reference()) return failed;
            } else if (next_is("]]>")) {
                // A CDATA section's own "]]>" is consumed by read_cdata, so one met here stands in
                // plain text, where XML forbids it. A "]]" without '>' passes as text.
                return fault("']]>' in character data");
            } else {
                ++at;
            }
        }
        return std::nullopt;
    }

    // White space, comments and processing instructions, before the root
    // element (up to its '<') or after it (to the end).
    std::optional<XmlFault> read_misc(bool before_root) {
        while (true) {
            skip_space();
            // After the root this is the good ending; before it, the document had no element, as
            // with empty input.
            if (at_end()) {
                if (before_root) return fault("no root element");
                return std::nullopt;
            }
            if (next_is("<!--")) {
                if (auto failed = read_comment()) return failed;
            } else if (next_is("<?")) {
                if (auto failed = read_processing_instruction()) return failed;
            } else if (next_is("<!DOCTYPE")) {
                return fault("a document type declaration, which this checker does not support");
            } else if (before_root && next_is("<") && !next_is("<!") && !next_is("</")) {
                // The '<' is left unread, because read_start_tag steps over it itself. "<!" and
                // "</" cannot start an element and are reported as stray content.
                return std::nullopt;
            } else {
                return fault(before_root ? "content before the root element" : "content after the root element");
            }
        }
    }

    std::optional<XmlFault> read_document() {
        // A byte order mark is allowed at the very start. Skipping it moves the cursor but not the
        // offsets, which still count from the document's first byte.
        if (next_is("\xEF\xBB\xBF")) at += 3;
        // The character after "<?xml" decides: "<?xml-stylesheet" is left to read_misc as an
        // ordinary instruction, while "<?xml?>" is taken as a declaration and fails there for its
        // missing version.
        if (next_is("<?xml") && at + 5 < text.size() && (is_space(text[at + 5]) || text[at + 5] == '?')) {
            if (auto failed = read_xml_declaration()) return failed;
        }
        if (auto failed = read_misc(true)) return failed;
        if (auto failed = read_root_element()) return failed;
        // Runs to the end of the text, so a second element, as in "<a/><b/>", is refused as
        // content after the root.
        return read_misc(false);
    }
};

}  // namespace

std::optional<XmlFault> find_xml_fault(std::string_view document) {
    // This pass must come first, as the reader relies on every character decoding. A bad character
    // late in the document is therefore reported ahead of a markup fault near its start.
    if (auto fault = find_character_fault(document)) return fault;
    MarkupReader reader{document};
    return reader.read_document();
}

}  // namespace golden::selftest
