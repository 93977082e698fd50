// The --list driver: what reaches the writer, the counts, the JSON listing
// lines and the log file.
#include "runner/execution/listing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "runner/report/json_report.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/recording_output.hpp"
#include "selftest/report_parsers.hpp"
#include "selftest/support/test_system.hpp"
#include "golden/sandbox_home.hpp"

namespace golden {
namespace {

// Records every listing call as one line of text; can fail a chosen call.
class FakeWriter : public ReportFormatter {
public:
    IoStatus begin_listing() override { return record("begin"); }
    // The suffix comes from the descriptor as it is handed over, so the tests see the ignore flag
    // after selection has worked on it, not as the table holds it.
    IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) override {
        return record(desc.name + ": " + std::string(kind_word) + (desc.ignore ? " (ignored)" : ""));
    }
    IoStatus end_listing(const ListingCounts& c) override {
        return record("end " + std::to_string(c.tests) + " " + std::to_string(c.benchmarks) + " " +
                      std::to_string(c.ignored));
    }
    // Run calls are recorded too, so a listing that strayed into one of them would no longer match
    // the expected calls. report_run_end is the exception and leaves no record.
    IoStatus report_run_start(std::size_t, std::optional<std::uint64_t>) override { return record("run start"); }
    IoStatus report_case_start(const MarkedDescriptor&) override { return record("case start"); }
    IoStatus report_case_timeout(const MarkedDescriptor&) override { return record("case timeout"); }
    IoStatus report_case_result(const CompletedCase&) override { return record("case result"); }
    IoResult<bool> report_run_end(const RunSummary&) override { return true; }

    std::vector<std::string> calls;
    std::optional<std::size_t> fail_at;  // index of the call that fails

private:
    // The index of a call equals the number of calls recorded before it. A refused call is not
    // recorded, so the count stays where it is and any further call would fail as well.
    IoStatus record(std::string call) {
        if (fail_at && calls.size() == *fail_at) return IoError::from_errno(EIO);
        calls.push_back(std::move(call));
        return {};
    }
};

// Gives eleven entries, with "begin" at index 0, the nine cases at 1 to 9 and the end at 10. The 9
// in the last entry is written by hand and has to change together with golden_names.
std::vector<std::string> golden_listing_calls() {
    std::vector<std::string> calls{"begin"};
    for (const auto& name : fixture::golden_names()) calls.push_back(name + ": test");
    calls.push_back("end 9 0 0");
    return calls;
}

TEST(Listing, GoldenTableInTableOrder) {
    const auto table = fixture::golden_table();
    FakeWriter writer;
    EXPECT_TRUE(list_cases(RunOptions{}, table, writer).ok());
    EXPECT_EQ(writer.calls, golden_listing_calls());
}

struct ListingCase {
    const char* title;
    // Edits a RunOptions that is freshly made for each row, so no setting carries over to the next
    // one.
    std::function<void(RunOptions&)> configure;
    std::vector<std::string> expected;
};

// The ignored count overlaps the test count instead of adding to it. For the full table alpha,
// later and panics make 3 tests, measure is 1 benchmark, and later is counted again as 1 ignored.
// Both Include and Only clear the flag on what they select, so their ignored count is 0.
TEST(Listing, SelectionKindsAndCounts) {
    std::vector<CaseDescriptor> table{fixture::plain_case("alpha"), fixture::plain_case("later"),
                                      fixture::benchmark_case("measure"), fixture::plain_case("panics")};
    // The rows below depend on these positions: index 1 is "later" and index 3 is "panics".
    table[1].ignore = true;
    table[3].should_panic.mode = PanicExpectation::Expected;

    const ListingCase cases[] = {
        {"everything; a benchmark stays a benchmark without bench", [](RunOptions&) {},
         {"begin", "alpha: test", "later: test (ignored)", "measure: benchmark", "panics: test", "end 3 1 1"}},
        {"bench changes nothing", [](RunOptions& o) { o.bench = true; },
         {"begin", "alpha: test", "later: test (ignored)", "measure: benchmark", "panics: test", "end 3 1 1"}},
        {"include ignored clears the flag", [](RunOptions& o) { o.ignored_mode = IgnoredMode::Include; },
         {"begin", "alpha: test", "later: test", "measure: benchmark", "panics: test", "end 3 1 0"}},
        {"only ignored", [](RunOptions& o) { o.ignored_mode = IgnoredMode::Only; },
         {"begin", "later: test", "end 1 0 0"}},
        {"one filter", [](RunOptions& o) { o.filters = {"alp"}; }, {"begin", "alpha: test", "end 1 0 0"}},
        {"skip and exclude should panic",
         [](RunOptions& o) {
             // Each option removes a different case, the benchmark by its name and "panics" by its
             // expectation, so the row fails if either is not applied.
             o.skip = {"measure"};
             o.exclude_should_panic = true;
         },
         {"begin", "alpha: test", "later: test (ignored)", "end 2 0 1"}},
        {"nothing matches", [](RunOptions& o) { o.filters = {"zzz"}; }, {"begin", "end 0 0 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        RunOptions options;
        c.configure(options);
        FakeWriter writer;
        // All rows share one table, so clearing the ignore flag must not reach it. Otherwise the
        // row with Include would leave nothing for the "only ignored" row after it to find.
        EXPECT_TRUE(list_cases(options, table, writer).ok());
        EXPECT_EQ(writer.calls, c.expected);
    }
}

TEST(Listing, JsonListingOfTheGoldenTable) {
    auto table = fixture::golden_table();
    auto output = std::make_shared<fixture::RecordingOutput>();
    JsonReport writer(ReportSink::plain(output), ReportSettings{});
    EXPECT_TRUE(list_cases(RunOptions{}, table, writer).ok());
    // One write per line: the discovery event, nine cases and the completed event.
    ASSERT_EQ(output->writes.size(), 11u);
    EXPECT_EQ(output->writes.front(), "{ \"type\": \"suite\", \"event\": \"discovery\" }\n");
    EXPECT_EQ(output->writes[1],
              "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"golden_cleanup_session_empty\", "
              "\"ignore\": false, \"ignore_message\": \"\", \"source_path\": \"tests/golden_vesk.cpp\", "
              "\"start_line\": 0, \"start_col\": 0, \"end_line\": 0, \"end_col\": 0 }\n");
    EXPECT_EQ(output->writes.back(),
              "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 9, \"benchmarks\": 0, \"total\": 9, "
              "\"ignored\": 0 }\n");
    EXPECT_TRUE(fixture::is_json_event_stream(output->bytes()));

    // With --ignored and no ignored case: the discovery line and all counts zero.
    RunOptions only;
    only.ignored_mode = IgnoredMode::Only;
    auto empty_output = std::make_shared<fixture::RecordingOutput>();
    JsonReport empty_writer(ReportSink::plain(empty_output), ReportSettings{});
    EXPECT_TRUE(list_cases(only, table, empty_writer).ok());
    EXPECT_EQ(empty_output->bytes(),
              "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
              "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 0, \"benchmarks\": 0, \"total\": 0, "
              "\"ignored\": 0 }\n");
}

class ListingLogFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // directory. The result is checked before its value is moved out.
    void SetUp() override {
        auto created = suite::create_temporary_directory();
        ASSERT_TRUE(created) << describe(created.error());
        home_.emplace(std::move(created).value());
        dir = home_->path();
    }

    // Binary mode keeps line endings as they are on disk, so comparisons are exact. A file that
    // cannot be opened also yields an empty string, so an empty result alone does not prove that
    // the file exists.
    static std::string contents(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Removed with everything in it when the test ends.
    std::optional<suite::SandboxHome> home_;
    std::filesystem::path dir;
};

TEST_F(ListingLogFile, OneLinePerListedCaseAndNothingElse) {
    const auto path = dir / "list.log";
    {
        // The inner scope closes the stream, which puts the old text on disk before the listing
        // opens the same path.
        std::ofstream stale(path);
        stale << "stale content that must go\n";
    }
    std::vector<CaseDescriptor> table{fixture::plain_case("golden_deliver"), fixture::plain_case("golden_setup"),
                                      fixture::benchmark_case("measure")};
    RunOptions options;
    options.logfile = path;
    // The skipped case must be absent from the log too, since the log follows the selection and
    // not the table.
    options.skip = {"deliver"};
    FakeWriter writer;
    EXPECT_TRUE(list_cases(options, table, writer).ok());
    EXPECT_EQ(contents(path), "test golden_setup\nbenchmark measure\n");
    EXPECT_EQ(writer.calls, (std::vector<std::string>{"begin", "golden_setup: test", "measure: benchmark", "end 1 1 0"}));

    // The same lines whatever the format; the listing to the writer is unaffected.
    auto output = std::make_shared<fixture::RecordingOutput>();
    JsonReport json(ReportSink::plain(output), ReportSettings{});
    // This second listing writes to the same path, so finding two lines and not four shows that
    // the log is replaced rather than appended to.
    EXPECT_TRUE(list_cases(options, table, json).ok());
    EXPECT_EQ(contents(path), "test golden_setup\nbenchmark measure\n");
    // The begin and end lines plus two cases; the log holds only the two cases.
    EXPECT_EQ(output->writes.size(), 4u);
}

// The log is opened before begin_listing is called, so a bad path leaves the writer untouched. The
// missing parent directory is reported as an error and is not created.
TEST_F(ListingLogFile, MissingDirectoryFailsBeforeAnythingIsListed) {
    RunOptions options;
    options.logfile = dir / "missing" / "list.log";
    FakeWriter writer;
    const auto table = fixture::golden_table();
    const IoStatus status = list_cases(options, table, writer);
    ASSERT_TRUE(status.failed());
    EXPECT_EQ(status.error().kind, IoErrorKind::NotFound);
    EXPECT_EQ(status.error().os_code, selftest::missing_directory_error().os_code);
    EXPECT_TRUE(writer.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(ListingLogFile, WriterErrorEndsTheListingAndKeepsWhatWasWritten) {
    const auto path = dir / "list.log";
    RunOptions options;
    options.logfile = path;
    FakeWriter writer;
    // Index 3 is the third case of the table. Its absence from the log shows the order inside the
    // listing: a case is logged only after the writer has accepted it.
    writer.fail_at = 3;  // begin, two cases, then the third case fails
    const auto table = fixture::golden_table();
    const IoStatus status = list_cases(options, table, writer);
    ASSERT_TRUE(status.failed());
    EXPECT_EQ(status.error().os_code, EIO);
    EXPECT_EQ(writer.calls.size(), 3u);
    EXPECT_EQ(contents(path), "test golden_cleanup_session_empty\ntest golden_deliver\n");

    FakeWriter fails_to_begin;
    // Here the very first call fails, yet the two lines left by the listing above are gone,
    // because opening the log truncates it before the writer is asked for anything.
    fails_to_begin.fail_at = 0;
    EXPECT_TRUE(list_cases(options, table, fails_to_begin).failed());
    EXPECT_EQ(contents(path), "") << "the log is emptied when the listing starts";

    FakeWriter fails_to_end;
    // Index 10 is the closing call, after "begin" and nine cases. Its error must still come back
    // from list_cases although every case was listed.
    fails_to_end.fail_at = 10;
    EXPECT_TRUE(list_cases(options, table, fails_to_end).failed());
    auto all_but_end = golden_listing_calls();
    all_but_end.pop_back();
    EXPECT_EQ(fails_to_end.calls, all_but_end);
}

}  // namespace
}  // namespace golden
