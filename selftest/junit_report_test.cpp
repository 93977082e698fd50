// CDATA conversion, attribute escaping, class-name splitting and the whole
// JUnit document, checked byte for byte and by a real XML parser.
#include "runner/report/junit_report.hpp"

#include <gtest/gtest.h>

#include "runner/report/junit_text.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/hostile_bytes.hpp"
#include "selftest/recording_output.hpp"
#include "selftest/report_parsers.hpp"

namespace golden {
namespace {

using namespace std::chrono_literals;
using fixture::RecordingOutput;

// Rows are aggregate-initialised, so the order of the two members matters: raw input first, then
// the exact output. A string built from a bare literal stops at the first NUL, so a row with a NUL
// inside it has to pass its length as well.
struct TextCase {
    std::string text;
    std::string expected;
};

// A line feed closes the section, is written as the reference &#xA; and a new section opens after
// it. Adjacent line feeds share one gap, so "a\n\nb" gives two references with no empty section
// between them, while a line feed at the start or end of the text leaves an empty section there. A
// "]]>" is cut after its brackets: "x]]>y" becomes one section holding "x]]" and a second holding
// ">y", so the terminator never shows up inside the data. "<?" is cut between its two characters
// in the same way.
TEST(JunitText, CdataNeverHoldsALineBreakOrAnEarlyEnd) {
    const TextCase cases[] = {
        {"", "<![CDATA[]]>"},
        {"plain", "<![CDATA[plain]]>"},
        {"ok\n", "<![CDATA[ok]]>&#xA;<![CDATA[]]>"},
        {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
        {"\nfirst\nsecond", "<![CDATA[]]>&#xA;<![CDATA[first]]>&#xA;<![CDATA[second]]>"},
        {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
        {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
        {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
        {"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
        {"<?", "<![CDATA[<]]><![CDATA[?]]>"},
        {"cr\r\n", "<![CDATA[cr\r]]>&#xA;<![CDATA[]]>"},
        {"a < b && c > d", "<![CDATA[a < b && c > d]]>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_cdata(c.text), c.expected) << c.text;
        // The exact comparison already implies this for the present rows. Stated separately, it
        // also catches a new row whose expected text contains a raw line feed by mistake.
        EXPECT_EQ(to_cdata(c.text).find('\n'), std::string::npos);
        // Wrapped in an element, the sections read back as the text.
        EXPECT_TRUE(fixture::is_well_formed_xml("<out>" + to_cdata(c.text) + "</out>"));
    }
}

TEST(JunitText, AttributeEscapingKeepsDocumentsWellFormedOnOneLine) {
    const TextCase cases[] = {
        {"golden_setup", "golden_setup"},
        {"a & b", "a &amp; b"},
        {"<tag>", "&lt;tag&gt;"},
        {"say \"x\"", "say &quot;x&quot;"},
        {"one\ntwo", "one&#xA;two"},
        {"cr\rtab\t", "cr&#xD;tab&#x9;"},
        {"bell\x07", "bell\xEF\xBF\xBD"},
        {"bad\xff", "bad\xEF\xBF\xBD"},
        {"gr\xC3\xBCn's", "gr\xC3\xBCn's"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_attribute_escape(c.text), c.expected) << c.text;
        EXPECT_TRUE(fixture::is_well_formed_xml("<e a=\"" + xml_attribute_escape(c.text) + "\"/>"));
    }
}

// Only characters that XML forbids are replaced here; tab, carriage return and line feed stay raw.
// An escape sequence loses just its ESC byte, so "[31m" remains as readable text. The row with the
// NUL passes the length 8, three letters, the NUL and four letters, because otherwise the string
// would end at "nul".
TEST(JunitText, CharacterDataReplacesWhatXmlCannotHold) {
    const TextCase cases[] = {
        {"plain\ttext\r\n", "plain\ttext\r\n"},
        {"\x1b[31mred\x1b[0m", "\xEF\xBF\xBD[31mred\xEF\xBF\xBD[0m"},
        {std::string("nul\0here", 8), "nul\xEF\xBF\xBDhere"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"gr\xC3\xBCn", "gr\xC3\xBCn"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_character_data(c.text), c.expected) << c.text;
        // The replacement has to come before the wrapping, since a forbidden character is just as
        // illegal inside a CDATA section as outside it.
        EXPECT_TRUE(fixture::is_well_formed_xml("<out>" + to_cdata(xml_character_data(c.text)) + "</out>"));
    }
}

struct SplitCase {
    CaseKind kind;
    std::string name;
    std::string classname;
    std::string expected_name;
};

// A unit name splits at a "::" and keeps the earlier parts as its class: "tests::parse::empty"
// gives "tests::parse" and "empty". In "a:::b" a search from the right would find the other pair
// of colons and give "a:" and "b". A documentation name splits only when " - " occurs exactly
// once, and both halves are trimmed; with none or two separators the whole name is kept under a
// fixed class. Integration and unknown cases are never split, even if the name contains "::".
TEST(JunitText, SplitClassNameByKind) {
    const SplitCase cases[] = {
        {CaseKind::Integration, "golden_setup", "integration", "golden_setup"},
        {CaseKind::Integration, "a::b", "integration", "a::b"},
        {CaseKind::Unit, "tests::parse::empty", "tests::parse", "empty"},
        {CaseKind::Unit, "module::case", "module", "case"},
        {CaseKind::Unit, "lonely", std::string(top_level_class_name), "lonely"},
        // Scanning from the left: "a:::b" is "a" and ":b".
        {CaseKind::Unit, "a:::b", "a", ":b"},
        {CaseKind::Unit, "trailing::", "trailing", ""},
        {CaseKind::Documentation, "src/lib.cpp - parse (line 12)", "src/lib.cpp", "parse (line 12)"},
        {CaseKind::Documentation, "  padded  -  both  ", "padded", "both"},
        {CaseKind::Documentation, "no separator", std::string(unsplit_documentation_class_name), "no separator"},
        {CaseKind::Documentation, "a - b - c", std::string(unsplit_documentation_class_name), "a - b - c"},
        {CaseKind::Unknown, "x::y", "unknown", "x::y"},
    };
    for (const auto& c : cases) {
        auto desc = fixture::plain_case(c.name, c.kind);
        const ClassAndName split = split_class_name(desc);
        EXPECT_EQ(split.classname, c.classname) << c.name;
        EXPECT_EQ(split.name, c.expected_name) << c.name;
    }
}

using fixture::completed;

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The final newline reaches the output as a piece of its own, which expect_single_line_pieces
// depends on.
const std::string closing = "<system-out/><system-err/></testsuite></testsuites>\n";

// Runs the report over `results` and hands back what it wrote.
struct Document {
    explicit Document(ReportSettings settings = {}) : report(ReportSink::plain(output), std::move(settings)) {}

    // This must stay declared above report. Members are initialised in declaration order, and the
    // initialiser of report hands this pointer to the sink.
    std::shared_ptr<RecordingOutput> output = std::make_shared<RecordingOutput>();
    JunitReport report;

    // Sends the full order of calls for a run and returns the verdict of report_run_end, or false
    // if that call failed. Each case also gets a timeout notice, passing ones included, to show
    // that the notice neither fails nor writes. Use a Document for one run only: the check before
    // the end compares all recorded writes with a single declaration, so a second run would trip
    // it.
    bool run(const std::vector<CompletedCase>& results, RunSummary summary) {
        EXPECT_TRUE(report.report_run_start(summary.total, std::nullopt).ok());
        for (const auto& result : results) {
            EXPECT_TRUE(report.report_case_start(result.desc).ok());
            EXPECT_TRUE(report.report_case_timeout(result.desc).ok());
            EXPECT_TRUE(report.report_case_result(result).ok());
        }
        // The opening tag of the suite comes before the cases but carries the failure and skip
        // counts, which are settled only once all cases have finished. That is why nothing past
        // the declaration may go out earlier.
        EXPECT_EQ(output->writes, std::vector<std::string>{declaration}) << "only the declaration before the end";
        const auto end = report.report_run_end(summary);
        EXPECT_TRUE(end.ok());
        return end.ok() && end.value();
    }

    // ASSERT_FALSE returns from the enclosing function, so this has to return void. It also
    // protects the call to back(), which is undefined on an empty vector.
    void expect_single_line_pieces() const {
        ASSERT_FALSE(output->writes.empty());
        EXPECT_EQ(output->writes.back(), "\n");
        for (std::size_t i = 0; i + 1 < output->writes.size(); ++i) {
            EXPECT_EQ(output->writes[i].find('\n'), std::string::npos) << "piece " << i << ": " << output->writes[i];
        }
    }
};

TEST(JunitReport, PassingRunOfTheGoldenNames) {
    Document document;
    std::vector<CompletedCase> results;
    std::string testcases;
    for (const auto& name : fixture::golden_names()) {
        // The captured text does not appear in the expected elements: a passing case shows its
        // output only when show_output is set, and that is off by default.
        results.push_back(completed(name, Outcome::ok(), {}, "printed but not shown\n"));
        testcases += "<testcase classname=\"integration\" name=\"" + name + "\" time=\"0\"/>";
    }
    RunSummary summary;
    summary.total = 9;
    summary.passed = 9;
    EXPECT_TRUE(document.run(results, summary));

    EXPECT_EQ(document.output->bytes(),
              declaration + "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" "
                            "tests=\"9\" skipped=\"0\" >" +
                  testcases + closing);
    // Declaration, <testsuites>, suite start, two pieces per case, five closing pieces.
    EXPECT_EQ(document.output->writes.size(), 3u + 2 * 9 + 5);
    document.expect_single_line_pieces();
    EXPECT_TRUE(fixture::is_well_formed_xml(document.output->bytes()));
}

// With show_output on, output still depends on the outcome: failed and passing cases show theirs,
// a timed-out case does not, and a failed case that printed nothing gets no system-out element at
// all. Durations are written in seconds without trailing zeros, so 250ms becomes 0.25, while the
// benchmark's 1234.5 is written as it stands.
TEST(JunitReport, FailingRunWithEveryOutcome) {
    Document document({.show_output = true});
    auto ignored = completed("golden_later", Outcome::ignored());
    // An ignored case produces no testcase element, so this message must not turn up anywhere in
    // the expected document.
    fixture::change_descriptor(ignored.desc, [](CaseDescriptor& desc) { desc.ignore_message = "not yet"; });
    auto bench = completed("measure", Outcome::measured(BenchSummary{1234.5, 100, 150, 120, 0}));
    // As a unit case, "measure" has no "::" to split at and falls back to the top-level class,
    // which the report puts behind "benchmark::".
    fixture::change_descriptor(bench.desc, [](CaseDescriptor& desc) { desc.kind = CaseKind::Unit; });
    const std::vector<CompletedCase> results{
        completed("golden_setup", Outcome::failed(), {}, "ok\n"),
        completed("golden_deliver", Outcome::failed(), 250ms, "a]]>b<?xml\n\nend\n"),
        completed("golden_stop_all", Outcome::failed()),
        completed("golden_unknown_cmd", Outcome::failed_with("expected \"x\" & <y>\nsecond line"), {}, "out"),
        completed("golden_list_empty", Outcome::time_limit_failed(), 1500ms, "never shown\n"),
        ignored,
        bench,
        completed("golden_session_resume_empty", Outcome::ok(), 2s, "shown\n"),
    };
    RunSummary summary;
    // The outcomes add up to the total, 5 + 1 + 1 + 1 = 8. The document holds only seven testcase
    // elements, because the ignored case appears in the counts alone.
    summary.total = 8;
    summary.failed = 5;
    summary.ignored = 1;
    summary.passed = 1;
    summary.measured = 1;
    EXPECT_FALSE(document.run(results, summary));

    // The output of golden_deliver meets every cut at once. "a]]>b<?xml\n\nend\n" becomes the
    // sections "a]]", ">b<" and "?xml", then two references, the section "end", one more reference
    // and an empty section.
    const std::string expected =
        declaration +
        "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"5\" tests=\"8\" "
        "skipped=\"1\" >"
        "<testcase classname=\"integration\" name=\"golden_setup\" time=\"0\"><failure type=\"assert\"/>"
        "<system-out><![CDATA[ok]]>&#xA;<![CDATA[]]></system-out></testcase>"
        "<testcase classname=\"integration\" name=\"golden_deliver\" time=\"0.25\"><failure type=\"assert\"/>"
        "<system-out><![CDATA[a]]]]><![CDATA[>b<]]><![CDATA[?xml]]>&#xA;&#xA;<![CDATA[end]]>&#xA;<![CDATA[]]>"
        "</system-out></testcase>"
        "<testcase classname=\"integration\" name=\"golden_stop_all\" time=\"0\"><failure type=\"assert\"/>"
        "</testcase>"
        "<testcase classname=\"integration\" name=\"golden_unknown_cmd\" time=\"0\">"
        "<failure message=\"expected &quot;x&quot; &amp; &lt;y&gt;&#xA;second line\" type=\"assert\"/>"
        "<system-out><![CDATA[out]]></system-out></testcase>"
        "<testcase classname=\"integration\" name=\"golden_list_empty\" time=\"1.5\"><failure type=\"timeout\"/>"
        "</testcase>"
        "<testcase classname=\"benchmark::root\" name=\"measure\" time=\"1234.5\" />"
        "<testcase classname=\"integration\" name=\"golden_session_resume_empty\" time=\"2\"><system-out>"
        "<![CDATA[shown]]>&#xA;<![CDATA[]]></system-out></testcase>" +
        closing;
    EXPECT_EQ(document.output->bytes(), expected);
    document.expect_single_line_pieces();
    EXPECT_TRUE(fixture::is_well_formed_xml(document.output->bytes()));
}

// No exact text is compared here, only that a parser accepts the result and that each piece stays
// on one line. Every sequence takes both routes into the document, as an attribute through the
// failure message and as CDATA through the output.
TEST(JunitReport, EveryKindOfToolOutputMakesAWellFormedDocument) {
    Document document({.show_output = true});
    std::vector<CompletedCase> results;
    RunSummary summary;
    for (const std::string& bytes : fixture::hostile_byte_sequences()) {
        // Output and a failure message (an attribute) of a failed case, and
        // the output of a passing one.
        results.push_back(completed("golden_setup", Outcome::failed_with(bytes), {}, bytes));
        results.push_back(completed("golden_deliver", Outcome::ok(), {}, bytes));
        summary.failed += 1;
        summary.passed += 1;
    }
    summary.total = results.size();
    // This also guards against an empty list of sequences: without a failure the run would count
    // as successful and the check would fail.
    EXPECT_FALSE(document.run(results, summary));
    document.expect_single_line_pieces();
    EXPECT_TRUE(fixture::is_well_formed_xml(document.output->bytes()));
}

// U+FFFE and U+FFFF are well-formed UTF-8 but outside the characters XML 1.0 permits, so checking
// the encoding alone would let them through. The neighbours that must survive are U+FFFD, U+FDD0,
// U+10FFFF and DEL.
TEST(JunitText, NonCharactersXmlCannotHoldAreReplaced) {
    // The literals are split before "b" and "c" because a hex escape takes in every hex digit that
    // follows, so "\xBEb" would be read as one oversized escape.
    EXPECT_EQ(xml_character_data("a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");
    EXPECT_EQ(xml_attribute_escape("\xEF\xBF\xBF&"), "\xEF\xBF\xBD&amp;");
    // Characters XML 1.0 allows stay as they are, near neighbours included.
    EXPECT_EQ(xml_character_data("\xEF\xBF\xBD\xEF\xB7\x90\xF4\x8F\xBF\xBF\x7F"), "\xEF\xBF\xBD\xEF\xB7\x90\xF4\x8F\xBF\xBF\x7F");
}

// Ending a run uses up the stored results, so a second end writes a suite without cases. The
// declaration is missing from that second text because it belongs to the start of the run.
TEST(JunitReport, EmptyRunAndListEmptiedAfterWriting) {
    Document document;
    RunSummary summary;
    EXPECT_TRUE(document.run({completed("golden_setup", Outcome::ok())}, summary));
    // A second end finds the list empty.
    document.output->writes.clear();
    EXPECT_TRUE(document.report.report_run_end(summary).value());
    EXPECT_EQ(document.output->bytes(),
              "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" tests=\"0\" "
              "skipped=\"0\" >" +
                  closing);
}

TEST(JunitReport, ListingIsNotSupported) {
    auto output = std::make_shared<RecordingOutput>();
    JunitReport report(ReportSink::plain(output), ReportSettings{});
    // A braced list is evaluated from left to right, so the three calls run in the order of a real
    // listing.
    const IoStatus results[] = {
        report.begin_listing(),
        report.report_listed_case(fixture::plain_case("golden_setup"), "test"),
        report.end_listing(ListingCounts{}),
    };
    for (const IoStatus& status : results) {
        ASSERT_TRUE(status.failed());
        EXPECT_EQ(status.error().kind, IoErrorKind::NotFound);
        EXPECT_EQ(status.error().message, "not yet implemented!");
        // No system call is behind this error, so it carries no system error code.
        EXPECT_FALSE(status.error().os_code);
    }
    EXPECT_TRUE(output->writes.empty());
}

TEST(JunitReport, WriteErrorStopsTheDocumentAtThatPiece) {
    auto output = std::make_shared<RecordingOutput>();
    JunitReport report(ReportSink::plain(output), ReportSettings{});
    EXPECT_TRUE(report.report_run_start(2, std::nullopt).ok());
    EXPECT_TRUE(report.report_case_result(completed("golden_setup", Outcome::failed(), {}, "x")).ok());
    EXPECT_TRUE(report.report_case_result(completed("golden_deliver", Outcome::ok())).ok());
    // The count starts at the very first write, so the declaration sent by report_run_start is
    // number 0. Numbers 0 to 4 succeed and the first piece after the failure element is refused,
    // leaving five recorded pieces and nothing of golden_deliver.
    output->fail_from = 5;  // declaration, testsuites, suite start, testcase start, failure; then fail
    const auto end = report.report_run_end(RunSummary{});
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(end.error().kind, IoErrorKind::BrokenPipe);
    ASSERT_EQ(output->writes.size(), 5u);
    EXPECT_EQ(output->writes.back(), "<failure type=\"assert\"/>");
}

}  // namespace
}  // namespace golden
