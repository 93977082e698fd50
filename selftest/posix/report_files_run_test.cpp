// The report files of a whole run of the fixture executable: the console
// report of every format stays as it is, the JSON file is the event stream
// that --format json prints, and the JUnit file (named by GOLDEN_JUNIT_FILE
// or by XML_OUTPUT_FILE) passes both schemas the repository keeps. What the
// variables may name (links, devices, fifos, the run's own files), and an
// interrupted run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include "runner/execution/run_suite.hpp"
#include "runner/platform/output_file.hpp"
#include "runner/platform/replace_file.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/report_files_run.hpp"
#include "selftest/report_parsers.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/child_process.hpp"
#include "golden/sandbox_home.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

struct FixtureRun {
    int exit_code = -1;
    std::string out;
};

FixtureRun run_fixture(std::vector<std::string> args, std::vector<EnvironmentEntry> env) {
    env.push_back({"TEST_UNSTABLE_OK", "1"});
    auto ran = run_captured(Command{std::string(GOLDEN_BINARY_DIR) + "/golden_fixture", std::move(args), env});
    EXPECT_TRUE(ran.ok());
    if (!ran.ok()) return {};
    return FixtureRun{exit_code_of(ran.value()), std::string(bytes_text(ran.value().stdout_bytes))};
}

// Times, thread ids and bench figures differ from run to run.
std::string without_numbers(const std::string& text) { return std::regex_replace(text, std::regex(R"(\d+)"), "#"); }

TEST(ReportFilesOfARun, TheConsoleReportStaysAsItIsBesideTheFiles) {
    const std::vector<std::string> serial = {"--test-threads", "1"};
    struct Row {
        const char* title;
        std::vector<std::string> args;
        const char* junit_variable;
    };
    const Row rows[] = {
        {"pretty", serial, "GOLDEN_JUNIT_FILE"},
        {"terse", {"-q", "--test-threads", "1"}, "XML_OUTPUT_FILE"},
        {"json", {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, "GOLDEN_JUNIT_FILE"},
        {"junit", {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"}, "GOLDEN_JUNIT_FILE"},
    };
    const FixtureRun json_stream = run_fixture(rows[2].args, {});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        SandboxHome scratch = check_ok(create_temporary_directory());
        const fs::path junit = scratch.path() / "report.xml";
        const fs::path json = scratch.path() / "report.json";
        const FixtureRun plain = run_fixture(row.args, {});
        const FixtureRun with_files =
            run_fixture(row.args, {{row.junit_variable, junit.string()}, {"GOLDEN_JSON_FILE", json.string()}});
        EXPECT_EQ(plain.exit_code, 101);
        EXPECT_EQ(with_files.exit_code, plain.exit_code);
        EXPECT_EQ(without_numbers(with_files.out), without_numbers(plain.out));
        EXPECT_EQ(without_numbers(testing::read_text(json)), without_numbers(json_stream.out));
        EXPECT_TRUE(fixture::is_json_event_stream(testing::read_text(json)));

        const std::string document = testing::read_text(junit);
        for (const char* piece :
             {"<testsuite name=\"golden_fixture\" package=\"golden_fixture\" id=\"0\"",
              "<testcase classname=\"selftest.fixture.fixture_cases\" name=\"failing::with_output\" "
              "file=\"selftest/fixture/fixture_cases.cpp\" time=\"",
              "<failure message=\"assertion `left == right` failed: numbers differ\" type=\"assert\">line one\n"
              "line two with ]]&gt; and &lt;? inside\n",
              "<failure message=\"the case returned a failure\" type=\"assert\">Error: the case returned a failure\n",
              "name=\"ignored::with_reason\" file=\"selftest/fixture/fixture_cases.cpp\" time=\"0\">"
              "<skipped message=\"needs a &quot;network&quot;\"/></testcase>\n",
              "name=\"ignored::without_reason\" file=\"selftest/fixture/fixture_cases.cpp\" time=\"0\">"
              "<skipped/></testcase>\n",
              "<system-out/>\n"}) {
            EXPECT_NE(document.find(piece), std::string::npos) << piece << "\nin:\n" << document;
        }
        EXPECT_TRUE(fixture::valid_against_ant_schema(junit));
        EXPECT_TRUE(fixture::valid_against_schema(junit, "junit-10.xsd"));
    }
}

// Both JUnit schemas the repository keeps accept the report file, broken off
// and ended. (The files the Windows executables write are checked against
// them from outside, by the host_parsers tests.)
using report_files_testing::ReportFilesRun;

TEST_F(ReportFilesRun, BothJunitSchemasAcceptTheFileBrokenOffAndEnded) {
    auto json_lines = std::make_shared<MemoryOutput>();
    run_two_cases_unended(json_lines);
    EXPECT_TRUE(fixture::valid_against_ant_schema(junit_path()));
    EXPECT_TRUE(fixture::valid_against_schema(junit_path(), "junit-10.xsd"));
    run_three_cases(std::make_shared<MemoryOutput>(), [] {});
    EXPECT_TRUE(fixture::valid_against_ant_schema(junit_path()));
    EXPECT_TRUE(fixture::valid_against_schema(junit_path(), "junit-10.xsd"));
}

// Ant's report page (its junit-noframes.xsl, from Debian's ant-optional, run
// by xsltproc) shows the suite as the package named after the executable,
// counts the skipped case and shows its reason and the failure's message.
TEST_F(ReportFilesRun, AntsReportPageShowsThePackageTheSkippedCaseAndTheMessages) {
    auto json_lines = std::make_shared<MemoryOutput>();
    run_three_cases(json_lines, [] {});
    const fixture::ToolAnswer page =
        fixture::run_tool("/usr/bin/xsltproc /usr/share/ant/etc/junit-noframes.xsl '" + junit_path().string() + "'", "");
    ASSERT_EQ(page.exit_status, 0) << page.output;
    // Blanks and line breaks between the cells vary; the text does not.
    const std::string text = std::regex_replace(page.output, std::regex(R"(>\s+<)"), "><");
    for (const std::string& shown :
         {std::string("<h3>Package golden_vesk</h3>"),
          // Tests, failures, errors, skipped of the summary.
          std::string("<td>3</td><td>1</td><td>0</td><td>1</td>"),
          std::string("<td>golden_deliver</td><td>Skipped</td><td>needs a \"live\" tool"),
          std::string("<td>golden_setup</td><td>Failure</td><td>assertion `left == right` failed: exit code mismatch for "
                      "setup")}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\nin:\n" << text;
    }
}

struct FullRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

FullRun run_command(Command command) {
    command.env.push_back({"TEST_UNSTABLE_OK", "1"});
    auto ran = run_captured(command);
    EXPECT_TRUE(ran.ok());
    if (!ran.ok()) return {};
    return FullRun{exit_code_of(ran.value()), std::string(bytes_text(ran.value().stdout_bytes)),
                   std::string(bytes_text(ran.value().stderr_bytes))};
}

const std::string kFixture = std::string(GOLDEN_BINARY_DIR) + "/golden_fixture";
const std::vector<std::string> kPassing = {"--test-threads", "1", "passing"};

FullRun run_passing(std::vector<EnvironmentEntry> env) { return run_command(Command{kFixture, kPassing, std::move(env)}); }

bool names_a_char_device(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

bool names_a_fifo(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// What is in a fifo's buffer now, without waiting for more.
std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

// Whatever a report variable names, only a regular file or a free name is
// replaced; a link is followed and kept, a device or a fifo is written in
// place, and what a report may not be written to is refused before the run,
// with one line that names the file and its variable.
class ReportFileTargets : public ::testing::Test {
protected:
    fs::path at(const char* name) const { return scratch_.path() / name; }
    SandboxHome scratch_ = check_ok(create_temporary_directory());
    const FullRun plain_ = run_passing({});
};

TEST_F(ReportFileTargets, ALinkIsFollowedAndKept) {
    // To a regular file with its own permissions, and to a free name.
    std::ofstream(at("target.xml")) << "old";
    ASSERT_EQ(::chmod(at("target.xml").c_str(), 0640), 0);
    fs::create_symlink("target.xml", at("link.xml"));
    fs::create_symlink(at("new.json"), at("dangling.json"));
    const FullRun run =
        run_passing({{"GOLDEN_JUNIT_FILE", at("link.xml").string()}, {"GOLDEN_JSON_FILE", at("dangling.json").string()}});
    EXPECT_EQ(run.exit_code, plain_.exit_code) << run.err;
    EXPECT_TRUE(fs::is_symlink(at("link.xml")));
    EXPECT_TRUE(fs::is_symlink(at("dangling.json")));
    EXPECT_NE(testing::read_text(at("target.xml")).find("<testsuites>"), std::string::npos);
    EXPECT_EQ(fs::status(at("target.xml")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(fixture::parses_as_json_lines(testing::read_text(at("new.json"))));
}

TEST_F(ReportFileTargets, TheNullDeviceStaysADeviceAndTheRunIsAsWithoutIt) {
    fs::create_symlink("/dev/null", at("null"));
    const FullRun through_link = run_passing({{"GOLDEN_JSON_FILE", at("null").string()}});
    EXPECT_EQ(through_link.exit_code, plain_.exit_code) << through_link.err;
    EXPECT_EQ(through_link.err, plain_.err);
    ASSERT_TRUE(fs::is_symlink(at("null")));
    ASSERT_TRUE(names_a_char_device("/dev/null"));
    // Only once the link has shown that the device is written in place: a
    // run that replaced it would turn the machine's /dev/null into a file.
    const FullRun direct = run_passing({{"GOLDEN_JUNIT_FILE", "/dev/null"}, {"GOLDEN_JSON_FILE", at("null").string()}});
    EXPECT_EQ(direct.exit_code, 101);
    EXPECT_NE(direct.err.find("GOLDEN_JUNIT_FILE and GOLDEN_JSON_FILE name one file"), std::string::npos)
        << direct.err;
    const FullRun junit = run_passing({{"GOLDEN_JUNIT_FILE", "/dev/null"}});
    EXPECT_EQ(junit.exit_code, plain_.exit_code) << junit.err;
    EXPECT_EQ(junit.err, plain_.err);
    EXPECT_TRUE(names_a_char_device("/dev/null"));
}

TEST_F(ReportFileTargets, AStandardOutputLinkWritesIntoTheStream) {
    fs::create_symlink("/proc/self/fd/1", at("stdout"));
    const FullRun run = run_passing({{"GOLDEN_JUNIT_FILE", at("stdout").string()}});
    EXPECT_EQ(run.exit_code, plain_.exit_code) << run.err;
    EXPECT_TRUE(fs::is_symlink(at("stdout")));
    // The console report, then the document.
    ASSERT_TRUE(run.out.starts_with(plain_.out.substr(0, plain_.out.find("test result")))) << run.out;
    const std::size_t document = run.out.find("<?xml");
    ASSERT_NE(document, std::string::npos) << run.out;
    EXPECT_TRUE(fixture::is_well_formed_xml(run.out.substr(document)));
}

TEST_F(ReportFileTargets, AFifoIsWrittenInPlaceOrRefusedWithoutAReader) {
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const FullRun unread = run_passing({{"GOLDEN_JSON_FILE", at("fifo").string()}});
    EXPECT_EQ(unread.exit_code, 101);
    EXPECT_EQ(unread.err, "error: cannot write the report file " + at("fifo").string() +
                              " named by GOLDEN_JSON_FILE: no process has the fifo open for reading (os error " +
                              std::to_string(ENXIO) + ")\n");
    EXPECT_EQ(unread.out, "");
    ASSERT_TRUE(names_a_fifo(at("fifo")));

    // A reader that is there from the start; the report is small enough for
    // the fifo's buffer, so it is read once the run has ended.
    const int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const FullRun read = run_passing({{"GOLDEN_JSON_FILE", at("fifo").string()}});
    const std::string stream = drain(reader);
    ::close(reader);
    EXPECT_EQ(read.exit_code, plain_.exit_code) << read.err;
    EXPECT_TRUE(names_a_fifo(at("fifo")));
    const FullRun json = run_command(Command{kFixture, {"-Z", "unstable-options", "--format", "json", "--test-threads",
                                                        "1", "passing"}, {}});
    EXPECT_EQ(without_numbers(stream), without_numbers(json.out));
}

TEST_F(ReportFileTargets, WhatAReportMayNotBeWrittenToIsRefused) {
    fs::create_directory(at("dir"));
    std::ofstream(at("one.xml")) << "kept";
    fs::create_symlink("one.xml", at("other.json"));
    struct Row {
        const char* title;
        std::vector<EnvironmentEntry> env;
        std::string error;
    };
    const Row rows[] = {
        {"a missing directory", {{"GOLDEN_JUNIT_FILE", at("missing/r.xml").string()}},
         "error: cannot write the report file " + at("missing/r.xml").string() +
             " named by GOLDEN_JUNIT_FILE: the directory " + at("missing").string() +
             " cannot be used: No such file or directory (os error 2)\n"},
        {"a directory", {{"GOLDEN_JSON_FILE", at("dir").string()}},
         "error: cannot write the report file " + at("dir").string() +
             " named by GOLDEN_JSON_FILE: it is a directory; only a regular file, a character device or a fifo "
             "can be written\n"},
        {"one file through a link", {{"XML_OUTPUT_FILE", at("one.xml").string()}, {"GOLDEN_JSON_FILE", at("other.json").string()}},
         "error: XML_OUTPUT_FILE and GOLDEN_JSON_FILE name one file, " + at("one.xml").string() + " and " +
             at("other.json").string() + "; each report needs a file of its own\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const FullRun run = run_passing(row.env);
        EXPECT_EQ(run.exit_code, 101);
        EXPECT_EQ(run.err, row.error);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(fs::is_directory(at("dir")));
    EXPECT_EQ(testing::read_text(at("one.xml")), "kept");
    EXPECT_TRUE(fs::is_symlink(at("other.json")));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch_.path()), fs::directory_iterator()), 3);
}

// The run's own executable, and the regular file its standard output writes
// to, are never replaced by a report. (A copy of the executable, so that a
// failure of this test cannot destroy the one the other tests run.)
TEST_F(ReportFileTargets, TheRunsOwnFilesAreRefused) {
    const fs::path copy = at("golden_fixture");
    fs::copy_file(kFixture, copy);
    struct stat before {};
    ASSERT_EQ(::stat(copy.c_str(), &before), 0);
    const FullRun itself = run_command(Command{copy.string(), kPassing, {{"GOLDEN_JUNIT_FILE", copy.string()}}});
    EXPECT_EQ(itself.exit_code, 101);
    EXPECT_EQ(itself.err, "error: cannot write the report file " + copy.string() +
                              " named by GOLDEN_JUNIT_FILE: it is the running executable\n");
    struct stat after {};
    ASSERT_EQ(::stat(copy.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);

    const fs::path out = at("out.txt");
    const FullRun redirected = run_command(Command{
        "/bin/sh", {"-c", "exec \"$0\" --test-threads 1 passing > \"$1\"", kFixture, out.string()},
        {{"GOLDEN_JSON_FILE", "/dev/stdout"}}});
    EXPECT_EQ(redirected.exit_code, 101);
    EXPECT_EQ(redirected.err, "error: cannot write the report file /dev/stdout named by GOLDEN_JSON_FILE: it is the "
                              "file that standard output writes to\n");
    EXPECT_EQ(testing::read_text(out), "");
}

// A killed run's temporary goes only when it is a regular file of this user:
// not a link that bears the name (nor what it leads to), not another user's.
// The report files' sweep and approve's share the rule.
TEST(AbandonedTemporaries, OnlyThisUsersRegularFilesAreRemoved) {
    using Sweep = IoResult<std::vector<fs::path>> (*)(const fs::path& directory);
    const std::pair<const char*, Sweep> sweeps[] = {
        {"the report file's", [](const fs::path& directory) {
             return platform::remove_abandoned_temporaries_of(directory / "r.xml");
         }},
        {"approve's", [](const fs::path& directory) { return platform::remove_abandoned_temporaries(directory); }},
    };
    for (const auto& [title, sweep] : sweeps) {
        SCOPED_TRACE(title);
        SandboxHome dir = check_ok(create_temporary_directory());
        const std::string ended = "2147483646";  // beyond the largest process id
        const fs::path ours = dir.path() / (".r.xml.tmp-" + ended + "-0");
        const fs::path link = dir.path() / (".r.xml.tmp-" + ended + "-1");
        const fs::path others = dir.path() / (".r.xml.tmp-" + ended + "-2");
        std::ofstream(ours) << "partial";
        std::ofstream(dir.path() / "precious") << "kept";
        fs::create_symlink("precious", link);
        // Only root can give a file away; for anyone else the row is left out.
        std::ofstream(others) << "partial";
        const bool can_give_away = ::geteuid() == 0 && ::chown(others.c_str(), 65534, 65534) == 0;
        if (!can_give_away) fs::remove(others);

        auto removed = sweep(dir.path());
        ASSERT_TRUE(removed.ok()) << describe(removed.error());
        EXPECT_EQ(removed.value(), std::vector<fs::path>{ours});
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(testing::read_text(dir.path() / "precious"), "kept");
        if (can_give_away) {
            EXPECT_TRUE(fs::exists(others));
        }
    }
}

// Interrupted after a case has finished: the files hold it, whole.
FailureText interrupts_its_run() {
    ::kill(::getpid(), SIGTERM);
    return std::nullopt;
}

TEST_F(ReportFilesRun, AnInterruptedRunLeavesWholeFilesWithTheCasesThatFinished) {
    CaseDescriptor interrupting = golden::fixture::plain_case("interrupts_its_run");
    interrupting.case_fn = &interrupts_its_run;
    const std::vector<CaseDescriptor> table = {golden::fixture::plain_case("finished_first"), interrupting,
                                               golden::fixture::plain_case("never_started")};
    ASSERT_EQ(::setenv("GOLDEN_JUNIT_FILE", junit_path().c_str(), 1), 0);
    ASSERT_EQ(::setenv("GOLDEN_JSON_FILE", json_path().c_str(), 1), 0);
    SuiteEnding ending =
        run_suite(std::vector<std::string>{"golden_fixture", "--format", "terse", "--test-threads", "1"}, table);
    ::unsetenv("GOLDEN_JUNIT_FILE");
    ::unsetenv("GOLDEN_JSON_FILE");
    ASSERT_TRUE(std::holds_alternative<EndBySignal>(ending));
    const std::string document = testing::read_text(junit_path());
    EXPECT_NE(document.find("name=\"finished_first\""), std::string::npos) << document;
    EXPECT_EQ(document.find("never_started"), std::string::npos) << document;
    EXPECT_TRUE(fixture::is_well_formed_xml(document));
    const std::string stream = testing::read_text(json_path());
    EXPECT_NE(stream.find("\"name\": \"finished_first\""), std::string::npos) << stream;
    EXPECT_TRUE(fixture::parses_as_json_lines(stream));
}

}  // namespace
}  // namespace golden::suite
