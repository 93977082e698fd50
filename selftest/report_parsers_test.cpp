// The parsers the report tests read their output back with: the XML
// well-formedness check, judged against xmllint wherever xmllint can be
// started, and the strictness of the JSON line check.
#include "selftest/report_parsers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "selftest/support/test_system.hpp"
#include "selftest/support/xml_well_formed.hpp"

namespace golden {
namespace {

// A document with the verdict expected of it. The fields stand in the order that well_formed and
// faulty fill by position, so a change of order here has to be made in both as well.
struct XmlRow {
    const char* title;
    // A std::string rather than a C string, because one row holds a NUL byte in the middle of its
    // text and must reach the check at full length.
    std::string document;
    // A byte offset counted from zero. Whether it is present decides the verdict, not its value: 0
    // is a real place, as for text before the root, and the offset may equal the document's size
    // when the fault is that the text ends too early.
    std::optional<std::size_t> fault_at;  // nothing: well-formed
};

XmlRow well_formed(const char* title, std::string document) { return {title, std::move(document), std::nullopt}; }

// A document whose first fault is where `from_fault` begins.
XmlRow faulty(const char* title, const std::string& before_fault, const std::string& from_fault) {
    // The length of the part in front is the offset of the fault, in bytes rather than characters:
    // "<r>a " followed by "& b</r>" gives 5. With nothing after the split the fault lies at the
    // end of the document, so the lone declaration expects 21 and the empty document 0.
    return {title, before_fault + from_fault, before_fault.size()};
}

// Joins `times` copies of `text`; zero or a negative count gives an empty string. It builds the
// deeply nested rows, which would be unreadable as literals.
std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Where a row is split fixes which place the check must report. An ill-formed byte sequence is
// placed at its first byte, even when the input ends inside it. A construct that is never closed
// is placed at its start, and for elements that is the innermost one still open: after 49999
// copies of "<a>" the last tag is expected at byte 149997. A reference to a forbidden character is
// placed at its '&', but one that breaks off is placed where the missing ';' or digit should be.
std::vector<XmlRow> xml_rows() {
    // Two rules of C++ literals matter when adding rows. A \x escape swallows every hexadecimal
    // digit after it, which is why one literal is broken between \xB7 and the "b" of an attribute
    // name. A plain literal turned into a std::string stops at its first NUL, so the NUL row
    // passes its length, 5, explicitly.
    return {
        well_formed("the smallest document", "<a/>"),
        well_formed("declaration, comments and processing instructions around the root",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- before --><?pi some data?>\n"
                    "<r a=\"1\" b='2'><x/>text<![CDATA[<&]]]]>&amp;&lt;&gt;&quot;&apos;&#65;&#x1F600;</r>\n"
                    "<!-- after --><?after?>\n"),
        well_formed("standalone and single quotes in the declaration", "<?xml version='1.0' standalone='yes'?><r/>"),
        well_formed("a byte order mark", "\xEF\xBB\xBF<r/>"),
        well_formed("UTF-8 in names, attributes and text",
                    "<gr\xC3\xBC\xC3\x9F a\xC2\xB7"
                    "b=\"\xE2\x9C\x93\">\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF\xEF\xBF\xBD\x7F"
                    "\xC2\x80</gr\xC3\xBC\xC3\x9F>"),
        well_formed("tab, line feed and carriage return", "<r a=\"\t\n\r\">\t\n\r</r>"),
        well_formed(
            "character references at the ends of the ranges",
            "<r b=\"&#x9;&#10;\">&#x9;&#xA;&#xD;&#x20;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;&#0000065;</r>"),
        well_formed("'>' and ']]' alone in text", "<r>a > b ]] c ]></r>"),
        well_formed("nested elements of one name, end tags with space", "<a><a><b></b ></a></a >"),
        well_formed("white space around '=' and before '/>'", "<r a = \"1\"\n b\t=\t'2' />"),
        well_formed("comments with single dashes and an empty one", "<r><!-- a - b -c- --><!----></r>"),
        well_formed("a processing instruction named like a style sheet", "<?xml-stylesheet href=\"a\"?><r/>"),
        well_formed("nesting two hundred deep", repeated("<a>", 200) + repeated("</a>", 200)),

        // Bytes that are no character XML allows, wherever they stand.
        faulty("a control byte in text", "<r>", "\x01</r>"),
        faulty("NUL in text", "<r>", std::string("\0</r>", 5)),
        faulty("an escape byte in an attribute", "<r a=\"", "\x1B\"/>"),
        faulty("a stray continuation byte", "<r>", "\x80</r>"),
        faulty("byte 0xFF", "<r>", "\xFF</r>"),
        faulty("an overlong slash", "<r>", "\xC0\xAF</r>"),
        faulty("an overlong three-byte form", "<r>", "\xE0\x80\xAF</r>"),
        faulty("an encoded surrogate", "<r>", "\xED\xA0\x80</r>"),
        faulty("beyond U+10FFFF", "<r>", "\xF4\x90\x80\x80</r>"),
        faulty("U+FFFE", "<r>", "\xEF\xBF\xBE</r>"),
        faulty("U+FFFF", "<r a='", "\xEF\xBF\xBF'/>"),
        faulty("an old five-byte form", "<r>", "\xF8\x88\x80\x80\x80</r>"),
        faulty("a sequence cut off at the end", "<r/>", "\xE2\x82"),
        faulty("an ill-formed byte in a comment", "<r/><!-- ", "\xFF -->"),
        faulty("an ill-formed byte in a name", "<r", "\xFF/>"),

        // References.
        faulty("a raw '&' in text", "<r>a ", "& b</r>"),
        faulty("a raw '&' in an attribute", "<r a=\"", "&\"/>"),
        faulty("an undeclared entity", "<r>", "&nbsp;</r>"),
        faulty("a reference without ';'", "<r>&amp", " </r>"),
        faulty("a reference to NUL", "<r>", "&#0;</r>"),
        faulty("a reference to an escape, in an attribute", "<r a=\"", "&#x1B;\"/>"),
        faulty("a reference to a surrogate", "<r>", "&#xD800;</r>"),
        faulty("a reference to U+FFFE", "<r>", "&#xFFFE;</r>"),
        faulty("a reference beyond U+10FFFF", "<r>", "&#x110000;</r>"),
        faulty("a reference with twenty digits", "<r>", "&#99999999999999999999;</r>"),
        faulty("a hexadecimal reference without digits", "<r>&#x", ";</r>"),
        faulty("an upper-case X in a reference", "<r>&#", "X41;</r>"),

        // Markup.
        faulty("an empty document", "", ""),
        faulty("a declaration alone", "<?xml version=\"1.0\"?>", ""),
        faulty("']]>' in text", "<r>a", "]]>b</r>"),
        faulty("'--' inside a comment", "<r/><!-- a ", "-- b -->"),
        faulty("a comment ending in '--->'", "<r/><!-- a ", "--->"),
        faulty("a comment that is not closed", "<r/>", "<!-- a"),
        faulty("a CDATA section that is not closed", "<r>", "<![CDATA[a</r>"),
        faulty("a CDATA section before the root", "", "<![CDATA[x]]><r/>"),
        faulty("an end tag that does not match", "<a><b>", "</a></b>"),
        faulty("an element that is not closed", "", "<a><b></b>"),
        faulty("an end tag alone", "", "</r>"),
        faulty("two root elements", "<a/>", "<b/>"),
        faulty("text after the root", "<a/>", "x"),
        faulty("text before the root", "", "x<a/>"),
        faulty("a reference before the root", "", "&amp;<a/>"),
        faulty("a declaration after white space", " ", "<?xml version=\"1.0\"?><a/>"),
        faulty("a declaration inside the root", "<a>", "<?xml version=\"1.0\"?></a>"),
        faulty("a processing instruction named XML", "<a/>", "<?XML x?>"),
        faulty("a declaration without a version", "<?xml ", "encoding=\"UTF-8\"?><a/>"),
        faulty("version 2.0", "<?xml version=", "\"2.0\"?><a/>"),
        faulty("a name that starts with a digit", "<", "1a/>"),
        faulty("an attribute name that starts with '-'", "<a ", "-b=\"1\"/>"),
        faulty("space where a name begins", "<a><", " b/></a>"),
        faulty("space where an end tag's name begins", "<a></", " a>"),
        faulty("an attribute given twice", "<a b=\"1\" ", "b='2'/>"),
        faulty("an attribute value without quotes", "<a b=", "1/>"),
        faulty("an attribute without a value", "<a b", "/>"),
        faulty("attributes without space between them", "<a b=\"1\"", "c=\"2\"/>"),
        faulty("an attribute value that is not closed", "<a b=", "\"1/>"),
        faulty("a start tag that is not closed", "<a b=\"1\"", ""),
        faulty("a processing instruction without space after its target", "<a/><?pi", "!?>"),
        faulty("a processing instruction that is not closed", "<a/>", "<?pi data"),
        faulty("fifty thousand elements never closed", repeated("<a>", 49999), "<a>"),
    };
}

// Each document is judged up to twice: by find_xml_fault, for verdict and place, and by xmllint,
// for the verdict alone. The expected verdict in the table is the common measure, so a wrong row
// shows up as a disagreement with both.
TEST(XmlWellFormed, VerdictAndPlaceOfEachDocumentAndXmllintAgrees) {
    // Asked once, before the loop. Where xmllint cannot be started the test still runs and checks
    // the project's own verdicts and offsets.
    const bool ask_xmllint = selftest::xmllint_available();
    for (const XmlRow& row : xml_rows()) {
        // Adds the title to every failure reported inside this pass of the loop, since the
        // expectations below do not name the row themselves.
        SCOPED_TRACE(row.title);
        const std::optional<selftest::XmlFault> fault = selftest::find_xml_fault(row.document);
        // Tests whether an offset is expected, not whether it is nonzero, so rows with their fault
        // at byte 0 take this branch too.
        if (row.fault_at) {
            EXPECT_TRUE(fault) << "accepted: " << row.document;
            // EXPECT_TRUE does not leave the test when it fails, so this guard keeps an empty
            // optional from being dereferenced and lets the remaining rows run.
            if (fault) {
                EXPECT_EQ(fault->offset, *row.fault_at) << fault->reason;
                EXPECT_FALSE(fault->reason.empty());
            }
        } else {
            // The streamed text is evaluated only when the expectation fails, which is exactly
            // when `fault` holds a value, so reading its offset here is valid.
            EXPECT_FALSE(fault) << "refused at byte " << fault->offset << ": " << fault->reason;
        }
        // xmllint reads every document of the table as the check does; a
        // verdict of the check that it does not share is a fault of the check.
        if (ask_xmllint) {
            // The "-" makes xmllint read standard input, where run_tool puts the document by way
            // of a temporary file. The bytes therefore never pass through shell quoting, and
            // control bytes or quotes in a row arrive unchanged. The redirection brings xmllint's
            // messages into `output` for the failure text.
            const fixture::ToolAnswer answer = fixture::run_tool("/usr/bin/xmllint --noout - 2>&1", row.document);
            // Only exit status 0 counts as acceptance. run_tool answers -1 when it cannot write
            // its temporary file, which reads as a refusal here and so makes a well-formed row
            // fail.
            EXPECT_EQ(answer.exit_status == 0, !row.fault_at) << "xmllint:\n" << answer.output;
        }
    }
}

// Well-formed, but beyond what the check reads: it refuses them as
// unsupported rather than pass a document it has not read.
TEST(XmlWellFormed, DocumentTypesAndOtherEncodingsAreRefusedAsUnsupported) {
    // These rows stay out of xml_rows because that table demands the same verdict from xmllint,
    // while these documents are refused only for the limits of the project's check. The expected
    // places are the start of the document type declaration, byte 22, and the opening quote of the
    // encoding's value, byte 29.
    const XmlRow rows[] = {
        faulty("a document type declaration", "<?xml version=\"1.0\"?>\n", "<!DOCTYPE r><r/>"),
        faulty("another encoding", "<?xml version=\"1.0\" encoding=", "\"ISO-8859-1\"?><r/>"),
    };
    for (const XmlRow& row : rows) {
        SCOPED_TRACE(row.title);
        const std::optional<selftest::XmlFault> fault = selftest::find_xml_fault(row.document);
        // Ends the whole test if a document is accepted, as the lines below dereference `fault`
        // without a guard.
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->offset, *row.fault_at);
        // Ties the wording of the reason to this test: it has to contain "support", as in
        // "unsupported" or "not supported", which tells a limit of the check from a fault in the
        // document.
        EXPECT_NE(fault->reason.find("support"), std::string::npos) << fault->reason;
    }
}

// Checks the wrapper the report tests call rather than find_xml_fault itself: its failure message
// must carry the offset. In "<r>a & b</r>" the '&' follows five bytes, hence "at byte 5: "; the
// colon and space in the search text also keep a longer number such as 50 from matching.
TEST(XmlWellFormed, TheReportCheckNamesThePlaceOfTheFault) {
    EXPECT_TRUE(fixture::is_well_formed_xml("<r>&amp;</r>"));
    const ::testing::AssertionResult refused = fixture::is_well_formed_xml("<r>a & b</r>");
    ASSERT_FALSE(refused);
    EXPECT_NE(std::string(refused.message()).find("at byte 5: "), std::string::npos) << refused.message();
}

// Unlike XmlRow this holds only a verdict, since the test of the JSON lines does not look at where
// a fault lies.
struct JsonRow {
    const char* title;
    std::string text;
    bool accepted;
};

// The rows come in pairs that mark the limits: a name may recur in different objects but not
// within one, and text without any lines passes while an empty line between objects does not. A
// carriage return passes because JSON counts it as white space.
TEST(JsonLines, EveryLineIsOneStrictJsonObject) {
    const JsonRow rows[] = {
        {"an empty object", "{}\n", true},
        {"every kind of value",
         "{ \"a\": [1, -2.5e3, 0, true, false, null, {\"b\": \"\\u00fc\\ud83d\\ude00\\n\\\"\"}], \"c\": {} }\n", true},
        {"no line feed after the last line", "{\"a\":1}", true},
        {"a carriage return before the line feed", "{}\r\n", true},
        {"no lines at all", "", true},
        {"several lines", "{\"a\":1}\n{\"a\":2}\n", true},
        {"raw UTF-8 in names and strings", "{\"gr\xC3\xBC\xC3\x9F\": \"\xF0\x9F\x98\x80\xEF\xBF\xBE\"}\n", true},
        {"one name in two objects", "{\"a\":{\"a\":1},\"b\":{\"a\":2}}\n", true},

        {"an array", "[]\n", false},
        {"a string", "\"s\"\n", false},
        {"a number", "1\n", false},
        {"null", "null\n", false},
        {"an empty line between objects", "{}\n\n{}\n", false},
        {"an object over two lines", "{\n}\n", false},
        {"two objects on one line", "{} {}\n", false},
        {"text after the object", "{}x\n", false},
        {"a comment", "{} // note\n", false},
        {"a trailing comma", "{\"a\":1,}\n", false},
        {"single quotes", "{'a':1}\n", false},
        {"a name without quotes", "{a:1}\n", false},
        {"NaN", "{\"a\":NaN}\n", false},
        {"Infinity", "{\"a\":Infinity}\n", false},
        {"a leading zero", "{\"a\":01}\n", false},
        {"cut off", "{\"a\":", false},
        {"a member named twice", "{\"a\":1,\"a\":2}\n", false},
        {"a member named twice in an inner object", "{\"o\":{\"k\":1,\"k\":1}}\n", false},
        {"a raw control byte in a string", "{\"a\":\"\x01\"}\n", false},
        {"a raw tab in a string", "{\"a\":\"\t\"}\n", false},
        {"an unknown escape", "{\"a\":\"\\x41\"}\n", false},
        {"an escaped lone surrogate", "{\"a\":\"\\ud800\"}\n", false},
        {"an ill-formed byte in a string", "{\"a\":\"\xFF\"}\n", false},
        {"an overlong form in a name", "{\"\xC0\xAF\":1}\n", false},
        {"an encoded surrogate in a string", "{\"a\":\"\xED\xA0\x80\"}\n", false},
        {"beyond U+10FFFF in a string", "{\"a\":\"\xF4\x90\x80\x80\"}\n", false},
        {"a sequence cut off in a string", "{\"a\":\"\xE2\x82\"}\n", false},
        {"an ill-formed byte between members", "{\"a\":1,\xFF\"b\":2}\n", false},
        {"an ill-formed byte after the object", "{} \xFF\n", false},
        {"a byte order mark", "\xEF\xBB\xBF{}\n", false},
        {"a good line, then a bad one", "{}\n{\"a\":\"\x80\"}\n", false},
    };
    for (const JsonRow& row : rows) {
        // The cast reduces the AssertionResult to its verdict, because for many rows a refusal is
        // the right outcome. EXPECT_EQ goes on after a mismatch, so one run shows every row that
        // differs.
        EXPECT_EQ(static_cast<bool>(fixture::parses_as_json_lines(row.text)), row.accepted) << row.title;
    }
}

// The JSON event stream's schema (docs/json-stream.schema.json): every kind of
// line the runner writes is accepted, and lines that parse but are no event
// of the stream are rejected.
TEST(JsonEventStream, TheSchemaAcceptsEveryKindOfLineAndRejectsWhatIsNoEvent) {
    // Skipping is needed because every line below, the rejected ones included, is a valid JSON
    // object: only the schema can turn the bad ones down.
    if (!selftest::json_schema_check_available()) GTEST_SKIP() << "Debian's python3-jsonschema cannot be started here";
    struct Row {
        const char* title;
        std::string line;
        bool accepted;
    };
    // In these raw literals the \n inside "x\n" remains a backslash and a letter, that is, a JSON
    // escape. A real line feed there would split the event into two lines. A benchmark has the
    // type "bench" in a run and "benchmark" in a listing; both spellings are intended.
    const Row rows[] = {
        {"a shuffled run starts", R"({ "type": "suite", "event": "started", "test_count": 9, "shuffle_seed": 42 })", true},
        {"a case starts", R"({ "type": "test", "event": "started", "name": "golden_setup" })", true},
        {"a case at the warning mark", R"({ "type": "test", "event": "timeout", "name": "golden_setup" })", true},
        {"a timed failure with output",
         R"({ "type": "test", "name": "a", "event": "failed", "exec_time": 1.5, "stdout": "x\n", "reason": "time limit exceeded" })",
         true},
        {"an ignored case with its reason", R"({ "type": "test", "name": "a", "event": "ignored", "message": "later" })", true},
        {"a benchmark", R"({ "type": "bench", "name": "b", "median": 120.5, "deviation": 0, "mib_per_second": 42 })", true},
        {"the run ends",
         R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 1, "ignored": 0, "measured": 0, "filtered_out": 7, "exec_time": 0.0000001 })",
         true},
        {"a listing", R"({ "type": "suite", "event": "discovery" })", true},
        {"a listed case",
         R"({ "type": "benchmark", "event": "discovered", "name": "b", "ignore": false, "ignore_message": "", "source_path": "a.cpp", "start_line": 1, "start_col": 1, "end_line": 1, "end_col": 9 })",
         true},
        {"a listing ends", R"({ "type": "suite", "event": "completed", "tests": 9, "benchmarks": 0, "total": 9, "ignored": 0 })",
         true},
        {"an event of no kind", R"({ "type": "test", "event": "paused", "name": "a" })", false},
        {"a member missing", R"({ "type": "suite", "event": "started" })", false},
        {"a count that is negative", R"({ "type": "suite", "event": "started", "test_count": -1 })", false},
        {"a time as text", R"({ "type": "test", "name": "a", "event": "ok", "exec_time": "1.5" })", false},
        {"a member of no event", R"({ "type": "test", "name": "a", "event": "ok", "version": 1 })", false},
        {"an ignored case with output", R"({ "type": "test", "name": "a", "event": "ignored", "stdout": "x" })", false},
        {"another reason", R"({ "type": "test", "name": "a", "event": "failed", "reason": "slow" })", false},
        {"any JSON object", "{}", false},
    };
    for (const Row& row : rows) {
        // Establishes first that the line parses, so that a rejection in the next check comes from
        // the schema and not from a typing slip in the row. Each line is handed over alone, so
        // nothing here tests the order of events in a stream.
        ASSERT_TRUE(fixture::parses_as_json_lines(row.line + "\n")) << row.title;
        EXPECT_EQ(static_cast<bool>(fixture::is_json_event_stream(row.line + "\n")), row.accepted) << row.title;
    }
}

// Hexadecimal output lets a test compare decoded bytes exactly, including NUL and empty strings,
// which would be hard to see in plain text.
TEST(JsonLines, DecodedStringsAndMembersAsHexadecimalUtf8) {
    // Four literals give four lines. The surrogate pair d83d, de00 combines to U+1F600, which is
    // f0 9f 98 80 in UTF-8; the empty string gives an empty line, and the escaped NUL survives as
    // the 00 in 6100.
    EXPECT_EQ(fixture::decode_json_strings_to_hex("\"\\u00fc\"\n\"\\ud83d\\ude00\"\n\"\"\n\"a\\u0000\"\n"),
              "c3bc\nf09f9880\n\n6100\n");
    // An escaped tab and raw UTF-8 end up alike as bytes, 09 and c3bc, and the other member `n` is
    // ignored. A member that is present but empty gives an empty line, unlike a missing one.
    EXPECT_EQ(fixture::decode_json_member_to_hex("{\"m\":\"\\t\xC3\xBC\",\"n\":1}\n{\"m\":\"\"}\n", "m"), "09c3bc\n\n");
    // A line without what is asked for gives no hexadecimal for it.
    EXPECT_EQ(fixture::decode_json_strings_to_hex("1\n").find_first_not_of("0123456789abcdef\n"), 0u);
    // Position 0 means that the very first character is neither a hexadecimal digit nor a line
    // feed. A message starting with "bad" would fail, since b, a and d are digits too, and so
    // would empty output, for which the search gives npos.
    EXPECT_EQ(fixture::decode_json_member_to_hex("{\"n\":1}\n", "m").find_first_not_of("0123456789abcdef\n"), 0u);
    // The member exists here, but its byte is not UTF-8: it has to be reported as a fault, not
    // passed through as "ff".
    EXPECT_EQ(fixture::decode_json_member_to_hex("{\"m\":\"\xFF\"}\n", "m").find_first_not_of("0123456789abcdef\n"),
              0u);
}

}  // namespace
}  // namespace golden
