// Golden case files run as cases: recording a new file with GOLDEN_APPROVE,
// a changed word of the tool's output failing it with a diff, approving that
// one line again; the failures a case file names by its line; and the suite
// executable listing and running case files only when GOLDEN_CASE_FILES
// names their directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "golden/case_files/case_file_runner.hpp"
#include "golden_build_paths.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/capture/thread_identity.hpp"
#include "selftest/suite_test_support.hpp"
#include "tests/golden_vesk.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/toolkit_settings.hpp"
#include "golden/tool_launcher.hpp"

namespace golden::case_files {
namespace {

namespace fs = std::filesystem;
using suite::testing::failure_message_of;
using suite::testing::read_text;

// Binary mode keeps "\n" as one byte on every platform, which matters because the tests compare
// whole files byte for byte. The stream is a temporary, so the text is flushed and the file closed
// before the call returns and a case file can be run straight away. Existing content is replaced.
void write_file(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The file's lines that differ from `before`'s, as "-old" and "+new", for two
// texts with the same number of lines.
std::vector<std::string> changed_lines(const std::string& before, const std::string& after) {
    std::istringstream old_lines(before);
    std::istringstream new_lines(after);
    std::vector<std::string> changes;
    std::string old_line;
    std::string new_line;
    while (true) {
        // Both reads happen before either result is tested, so the two texts advance in step and a
        // text that ends early is noticed in the same round.
        const bool more_old = static_cast<bool>(std::getline(old_lines, old_line));
        const bool more_new = static_cast<bool>(std::getline(new_lines, new_line));
        if (!more_old && !more_new) break;
        // Pairing lines by position means nothing once one text has run out, so the comparison
        // stops with a marker that matches none of the expected change lists. A missing newline at
        // the very end is not noticed, since getline drops it: "a" and "a\n" compare equal.
        if (!more_old || !more_new) {
            changes.push_back("line counts differ");
            break;
        }
        if (old_line != new_line) {
            changes.push_back("-" + old_line);
            changes.push_back("+" + new_line);
        }
    }
    return changes;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own scratch
// directory and default settings, and no case file carries over from one test to the next.
class CaseFileRun : public ::testing::Test {
protected:
    // Only joins the path; nothing is created. Tests rely on this to name files that are meant to
    // be absent.
    fs::path file(const std::string& name) const { return scratch_.path() / name; }

    // The fake tool in place of vesk, answering its first argument as the
    // stand-in does, but for one word.
    static std::vector<std::string> changed_tool(const std::string& setup_answer, const std::string& then) {
        // Two actions, each tied to a first argument: the first keeps answering `setup` on
        // standard error, the second is the caller's. Passing the usual answer for `setup` leaves
        // the second command as the only one that differs from the record.
        return {"when-first-arg setup " + suite::testing::fake_err(setup_answer), then};
    }

    suite::SandboxHome scratch_ = check_ok(suite::create_temporary_directory());
    // Default settings hold for the whole test, and a test opens an inner scope where it wants
    // approve, explain or a time limit. Members are destroyed in reverse order, so this scope ends
    // before the scratch directory goes.
    suite::ToolkitSettingsScope no_modes_{suite::ToolkitSettings{}};
};

// One file is taken through its whole life: unrecorded, approved, passing, failing on a changed
// word, approved again, passing. The steps build on each other, since each run reads what the
// approval before it wrote.
TEST_F(CaseFileRun, ApproveRecordsAChangedWordFailsWithADiffAndApproveReRecordsThatLine) {
    const fs::path list_all = file("list_all.case");
    write_file(list_all,
               "# Listing every listener after a setup.\n"
               "$ vesk setup alpha\n"
               "$ vesk list --all\n");

    // The result is empty when the body did not fail and holds the failure text when it did, so a
    // run that should fail can be checked without failing this test.
    auto unrecorded = failure_message_of([&] { run_case_file(list_all); });
    ASSERT_TRUE(unrecorded);
    EXPECT_TRUE(contains(*unrecorded, "list_all.case:2: `vesk setup alpha` has no recorded expectations")) << *unrecorded;

    {
        // The inner block ends approval before the next run. With the scope still open, that run
        // would rewrite the file instead of comparing against it.
        suite::ToolkitSettingsScope approve{suite::ToolkitSettings{.approve = true}};
        EXPECT_EQ(failure_message_of([&] { run_case_file(list_all); }), std::nullopt);
    }
    const std::string recorded = read_text(list_all);
    // Approval keeps the comment and the commands and puts the answers below each command: "!" for
    // standard error, ">" for standard output, "?" for the exit code. A stream that stayed empty
    // gets no line, so `setup` has no ">" and `list` has no "!".
    EXPECT_EQ(recorded,
              "# Listing every listener after a setup.\n"
              "$ vesk setup alpha\n"
              "! READY:alpha\n"
              "? 0\n"
              "$ vesk list --all\n"
              "> alpha online\n"
              "? 0\n");
    EXPECT_EQ(failure_message_of([&] { run_case_file(list_all); }), std::nullopt);

    // One word of the tool's standard output changes.
    suite::testing::ScopedFakeVesk tool(
        changed_tool("READY:alpha\n", "when-first-arg list " + suite::testing::fake_out("alpha active\n")));
    auto changed = failure_message_of([&] { run_case_file(list_all); });
    ASSERT_TRUE(changed);
    EXPECT_TRUE(contains(*changed, "list_all.case:5: `vesk list --all` did not do what the case file records"))
        << *changed;
    EXPECT_TRUE(contains(*changed, "standard output differs"));
    // "-" is what the file records and "+" what the tool printed. The newline at the front of the
    // searched text ties the match to the start of a line.
    EXPECT_TRUE(contains(*changed, "\n-alpha online\n+alpha active\n")) << *changed;
    EXPECT_FALSE(contains(*changed, "GOLDEN_EXPLAIN"));
    EXPECT_EQ(read_text(list_all), recorded) << "a failing run leaves the file alone";
    {
        // This form of the scope takes a function that edits the settings, so only `explain` is
        // switched on; the forms above hand over a complete set of settings.
        suite::ToolkitSettingsScope explain{[](suite::ToolkitSettings& settings) { settings.explain = true; }};
        auto explained = failure_message_of([&] { run_case_file(list_all); });
        ASSERT_TRUE(explained);
        // The file, line and command that did not do what was recorded lead
        // (the first line of the failure); the diff, then the tool run follow.
        EXPECT_TRUE(explained->substr(0, explained->find('\n'))
                        .ends_with("list_all.case:5: `vesk list --all` did not do what the case file records"))
            << *explained;
        const std::size_t diff = explained->find("\n-alpha online\n+alpha active\n");
        EXPECT_NE(diff, std::string::npos) << *explained;
        EXPECT_LT(diff, explained->find("GOLDEN_EXPLAIN: the tool run of this case")) << *explained;
    }
    {
        suite::ToolkitSettingsScope approve{[](suite::ToolkitSettings& settings) { settings.approve = true; }};
        EXPECT_EQ(failure_message_of([&] { run_case_file(list_all); }), std::nullopt);
    }
    // Comparing with the first recording shows that approval touched a single line: the comment
    // and the `setup` block came through unchanged.
    EXPECT_EQ(changed_lines(recorded, read_text(list_all)),
              (std::vector<std::string>{"-> alpha online", "+> alpha active"}));
    // The changed tool is still in place here, so this pass shows that the new record matches the
    // new answer.
    EXPECT_EQ(failure_message_of([&] { run_case_file(list_all); }), std::nullopt);
}

// "[..]" stands for any text in its place, so "READY:[..]" accepts "READY:alpha". The point is
// what approval does with such a line when another command in the same file has to be recorded
// again.
TEST_F(CaseFileRun, StandardErrorIsComparedAndAWildcardLineThatStillMatchesStays) {
    const fs::path stop = file("stop.case");
    const std::string text =
        "$ vesk setup alpha\n"
        "! READY:[..]\n"
        "? 0\n"
        "$ vesk stop nosuchid\n"
        "! STOPPED:nosuchid\n"
        "? 0\n";
    write_file(stop, text);
    EXPECT_EQ(failure_message_of([&] { run_case_file(stop); }), std::nullopt);

    suite::testing::ScopedFakeVesk tool(
        changed_tool("READY:alpha\n", "when-first-arg stop " + suite::testing::fake_err("STOPPED:other\n")));
    auto changed = failure_message_of([&] { run_case_file(stop); });
    ASSERT_TRUE(changed);
    EXPECT_TRUE(contains(*changed, "stop.case:4:")) << *changed;
    EXPECT_TRUE(contains(*changed, "standard error differs")) << *changed;
    EXPECT_TRUE(contains(*changed, "\n-STOPPED:nosuchid\n+STOPPED:other\n")) << *changed;

    suite::ToolkitSettingsScope approve{[](suite::ToolkitSettings& settings) { settings.approve = true; }};
    EXPECT_EQ(failure_message_of([&] { run_case_file(stop); }), std::nullopt);
    // Had approval written out every answer afresh, "! READY:[..]" would appear here as a second
    // pair turned into "! READY:alpha", and a hand-written wildcard would be lost.
    EXPECT_EQ(changed_lines(text, read_text(stop)),
              (std::vector<std::string>{"-! STOPPED:nosuchid", "+! STOPPED:other"}));
}

TEST_F(CaseFileRun, InputEnvironmentAndOtherProgramsReachTheCommand) {
    const fs::path programs = file("programs.case");
    // The other program is the fake tool, its actions as its arguments: it
    // prints the variable and the sandbox home (which reads [HOME]), then its
    // input, and exits 3.
    write_file(programs,
               "$ GREETING='hi there' '" + suite::testing::fake_tool_path().string() +
                   "' 'out ${GREETING}|${HOME}|' echo-input 'exit 3'\n"
               "< first\n"
               "< second (no-eol)\n"
               "> hi there|[HOME]|first\n"
               "> second (no-eol)\n"
               "? 3\n");
    // The two "<" lines give the input "first\nsecond" with no newline at the end. The `out`
    // action prints no newline either, so the echoed "first" continues its line as "hi
    // there|[HOME]|first", and "second" ends the output unterminated, which "(no-eol)" records.
    // The exit code 3 is what the file expects, so a nonzero code alone is no failure.
    EXPECT_EQ(failure_message_of([&] { run_case_file(programs); }), std::nullopt);
}

TEST_F(CaseFileRun, AMalformedOrUnreadableFileFailsItsCaseNamingTheLine) {
    const fs::path broken = file("broken.case");
    write_file(broken, "$ vesk list\n? 0\n> after the exit code is fine\n>missing blank\n");
    auto malformed = failure_message_of([&] { run_case_file(broken); });
    ASSERT_TRUE(malformed);
    EXPECT_TRUE(contains(*malformed, "broken.case:4: put one blank between '>' and the text")) << *malformed;

    auto missing = failure_message_of([&] { run_case_file(file("absent.case")); });
    ASSERT_TRUE(missing);
    EXPECT_TRUE(contains(*missing, "Failed to read ")) << *missing;
    EXPECT_TRUE(contains(*missing, "absent.case")) << *missing;
}

TEST_F(CaseFileRun, TheCaseFunctionFindsItsFileByTheCaseName) {
    // The files are written in reverse name order, with one that is no case file among them, so
    // neither the sorting nor the filtering below can come out right by accident of creation
    // order.
    write_file(file("b_second.case"), "$ vesk list --all\n! No listeners.\n? 0\n");
    write_file(file("a_first.case"), "$ vesk foobar\n? 0\n");
    write_file(file("notes.txt"), "not a case file");
    auto found = find_case_files(scratch_.path());
    ASSERT_TRUE(found.ok()) << found.error();
    std::vector<CaseDescriptor> cases = with_case_files(suite::CaseRegistry, found.value());
    std::vector<std::string> names;
    for (const CaseDescriptor& descriptor : cases) names.push_back(descriptor.name);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Exactly two more than the built-in cases: both ".case" files were added, the text file was
    // not, and no registered case was lost in the merge.
    EXPECT_EQ(names.size(), suite::CaseRegistry.size() + 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "golden_file_a_first"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "golden_file_b_second"), 1);
    for (const CaseDescriptor& descriptor : cases) {
        if (!descriptor.name.starts_with(kCaseNamePrefix)) continue;
        // Every file case carries the same function, which takes no argument. It can only tell
        // which file to run from the name of the current thread, and that is why the names must be
        // unique and the thread named before the call.
        EXPECT_EQ(std::get<CaseFn>(descriptor.case_fn), &run_named_case_file) << descriptor.name;
        EXPECT_EQ(descriptor.kind, CaseKind::Integration);
    }

    // The named run looks its file up among the installed entries, so installing has to come
    // before any call of `run_as`.
    install_case_files(found.value());
    auto run_as = [](const std::string& name) {
        return failure_message_of([&] {
            // Plays the part of the runner: the thread bears the case's name while the case
            // function runs.
            set_current_thread_name(name);
            run_named_case_file();
        });
    };
    EXPECT_EQ(run_as("golden_file_b_second"), std::nullopt);
    auto failed = run_as("golden_file_a_first");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(contains(*failed, "a_first.case:1: `vesk foobar`")) << *failed;
    EXPECT_TRUE(contains(*failed, "exit code: expected 0, got ")) << *failed;
    auto unknown = run_as("golden_file_none");
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(contains(*unknown, "no case file is installed for the case golden_file_none"));
    // The thread name and the installed files are not owned by the fixture and would outlast this
    // test, so both are put back to empty for whatever runs next in the process.
    clear_current_thread_name();
    install_case_files({});
}

// Files added in any order are found by name, among many whose names share a
// beginning, each with its own problem or none, and a name that is only the
// start of one, or lacks the prefix, finds none.
TEST_F(CaseFileRun, InstalledEntriesInAnyOrderAreFoundByTheirWholeName) {
    CaseFiles entries{.directory = scratch_.path()};
    // Multiples of three are left without a problem. Of the numbers looked up below, 0, 3 and 39
    // have none and the other six do.
    auto broken = [](int number) { return number % 3 != 0; };
    for (int i = 0; i < 40; ++i) {
        // 17 and 40 share no factor, so this visits each number from 0 to 39 exactly once but out
        // of order: 0, 17, 34, 11 and so on. A lookup that counted on the order of adding would
        // fail.
        const int number = (i * 17) % 40;
        const std::string stem = "file_" + std::to_string(number);
        add_case_file(entries, stem, broken(number) ? "broken on purpose: " + stem : "");
    }
    install_case_files(entries);
    auto run_as = [](const std::string& name) {
        return failure_message_of([&] {
            set_current_thread_name(name);
            run_named_case_file();
        });
    };
    // The file as the system spells its path: after a backslash on Windows.
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    // The sample includes names that begin others, such as 1 and 10, 2 and 23, 3 and 38 or 39, as
    // well as the first and last numbers.
    for (int number : {0, 1, 2, 3, 7, 10, 23, 38, 39}) {
        const std::string stem = "file_" + std::to_string(number);
        auto failed = run_as(std::string(kCaseNamePrefix) + stem);
        ASSERT_TRUE(failed) << stem;
        if (broken(number)) {
            // The separator in front and the match at the end pin down the whole file name and its
            // own problem text, so the entry of a neighbour with a similar name cannot satisfy the
            // check.
            EXPECT_TRUE(failed->ends_with(separator + stem + ".case is broken on purpose: " + stem)) << *failed;
        } else {
            // No problem: the file itself is read, and is not there.
            EXPECT_TRUE(contains(*failed, "Failed to read ")) << *failed;
            EXPECT_TRUE(contains(*failed, separator + stem + ".case")) << *failed;
        }
    }
    // These miss in different ways: the shared start of all entries, a name longer than an
    // installed one, names sorting before and after all of them, a different prefix, and no name
    // at all.
    for (const char* unknown :
         {"golden_file_file_", "golden_file_file_400", "golden_file_a", "golden_file_z", "golden_case_file_1", ""}) {
        auto failed = run_as(unknown);
        ASSERT_TRUE(failed) << unknown;
        EXPECT_TRUE(contains(*failed, std::string("no case file is installed for the case ") + unknown)) << *failed;
    }
    clear_current_thread_name();
    install_case_files({});
}

// Each file ending in ".case" is the case golden_file_<its name without
// ".case">, and the file worked out again from that is the one listed.
TEST_F(CaseFileRun, ACaseFileIsNamedByItsStemAndFoundAgainFromIt) {
    // Four of the eight are left out: "upper.CASE" because the ending is matched by case, ".case"
    // because nothing stands before the ending, "notes.case.txt" because it ends otherwise, and
    // "case" because it has no dot.
    for (const char* name : {"plain.case", "two.dots.case", "caf\xc3\xa9 menu.case", "x.case", "upper.CASE",
                             ".case", "notes.case.txt", "case"}) {
        // The name goes through the UTF-8 conversion because a plain narrow string would be read
        // in the system code page on Windows and the accented letter could come out wrong.
        write_file(scratch_.path() / path_from_utf8(name), "$ true\n? 0\n");
    }
    auto found = find_case_files(scratch_.path());
    ASSERT_TRUE(found.ok()) << found.error();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"caf\xc3\xa9 menu", "golden_file_caf\xc3\xa9 menu"},
        {"plain", "golden_file_plain"},
        {"two.dots", "golden_file_two.dots"},
        {"x", "golden_file_x"},
    };
    // Stops the test on a wrong count, so the loop below never asks for an index past the last
    // entry.
    ASSERT_EQ(case_file_count(found.value()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(case_file_stem(found.value(), i), expected[i].first);
        EXPECT_EQ(case_file_name(found.value(), i), expected[i].second);
        // Only the final ".case" is cut off and put back, so "two.dots" keeps its inner dot on the
        // way there and back.
        EXPECT_EQ(case_file_path(found.value(), i), scratch_.path() / path_from_utf8(expected[i].first + ".case"));
        EXPECT_TRUE(fs::is_regular_file(case_file_path(found.value(), i))) << expected[i].first;
        EXPECT_EQ(case_file_problem(found.value(), i), "");
    }
}

// The fake tool as a case file's program, its actions as its arguments.
std::string fake() { return "'" + suite::testing::fake_tool_path().string() + "'"; }

TEST_F(CaseFileRun, CommandsRunInTheirOwnDirectoryWithTheFixturesAndRecordPlaceholders) {
    const fs::path sealed = file("sealed.case");
    // The directory beside the case file, with the same stem and the ending ".in", holds the
    // fixtures. Its contents, subdirectories included, turn up in the directory the commands run
    // in.
    fs::create_directories(file("sealed.in") / "sub");
    write_file(file("sealed.in") / "data.txt", "fixture text\n");
    write_file(file("sealed.in") / "sub" / "inner.txt", "inner");
    const std::string tool = std::string("tool") + GOLDEN_EXECUTABLE_SUFFIX;
    fs::copy_file(suite::testing::fake_tool_path(), file("sealed.in") / tool);
    // A file left by an earlier run of a broken build would hide the fault.
    std::error_code stale;
    // The overload taking an error code is used so that a failed removal does not throw and end
    // the test here.
    fs::remove(fs::current_path() / "created-by-sealed-case", stale);
    // The second command reads what the first one wrote, so the commands of one file share a
    // working directory. The fixture ends in a newline, which puts "made" on a line of its own;
    // "made" itself has none, hence "(no-eol)".
    write_file(sealed,
               "$ " + fake() + " 'write-file created-by-sealed-case made' cwd 'out ${HOME}\\n'\n"
               "> [CWD]\n"
               "> [HOME]\n"
               "? 0\n"
               "$ " + fake() + " 'cat data.txt' 'cat created-by-sealed-case'\n"
               "> fixture text\n"
               "> made (no-eol)\n"
               "? 0\n"
               "# A program among the fixtures, by a path relative to the working directory.\n"
               "$ ./" + tool + " 'cat sub/inner.txt'\n"
               "> inner (no-eol)\n"
               "? 0\n");
    EXPECT_EQ(failure_message_of([&] { run_case_file(sealed); }), std::nullopt);
    // The first command wrote to a relative path. Finding the file here would mean it ran in the
    // directory of the test process instead of its own.
    EXPECT_FALSE(fs::exists(fs::current_path() / "created-by-sealed-case"))
        << "a command wrote into the runner's directory";

    // What is recorded names no machine's path, so a copy of the file passes
    // wherever it runs.
    const fs::path recorded = file("recorded.case");
    write_file(recorded, "$ " + fake() + " cwd 'out ${HOME}/x\\n'\n");
    {
        suite::ToolkitSettingsScope approve{suite::ToolkitSettings{.approve = true}};
        EXPECT_EQ(failure_message_of([&] { run_case_file(recorded); }), std::nullopt);
    }
    // Only the part of the line that is the home path is replaced: "/x" after it is kept as
    // printed.
    EXPECT_EQ(read_text(recorded), "$ " + fake() + " cwd 'out ${HOME}/x\\n'\n> [CWD]\n> [HOME]/x\n? 0\n");
    fs::create_directory(file("copy"));
    fs::copy_file(recorded, file("copy") / "recorded.case");
    EXPECT_EQ(failure_message_of([&] { run_case_file(file("copy") / "recorded.case"); }), std::nullopt);
}

TEST_F(CaseFileRun, EveryCommandRunsAndEveryDifferenceIsShownOnceApprovedAtOnce) {
    const fs::path several = file("several.case");
    const std::string text =
        "$ " + fake() + " 'out one\\n'\n"
        "> first\n"
        "? 0\n"
        "$ " + fake() + " 'write-file made yes'\n"
        "? 0\n"
        "$ " + fake() + " 'cat made'\n"
        "> yes (no-eol)\n"
        "? 0\n"
        "$ " + fake() + " 'out three\\n' 'exit 2'\n"
        "> three\n"
        "? 0\n";
    write_file(several, text);
    auto failed = failure_message_of([&] { run_case_file(several); });
    ASSERT_TRUE(failed);
    EXPECT_TRUE(contains(*failed, "several.case:1: `")) << *failed;
    EXPECT_TRUE(contains(*failed, "\n-first\n+one\n")) << *failed;
    EXPECT_TRUE(contains(*failed, "several.case:9: `")) << *failed;
    EXPECT_TRUE(contains(*failed, "exit code: expected 0, got 2")) << *failed;
    EXPECT_FALSE(contains(*failed, "several.case:6:")) << "the third command saw what the second made\n" << *failed;
    EXPECT_TRUE(contains(*failed, "2 commands differ; GOLDEN_APPROVE=1")) << *failed;

    {
        suite::ToolkitSettingsScope approve{suite::ToolkitSettings{.approve = true}};
        EXPECT_EQ(failure_message_of([&] { run_case_file(several); }), std::nullopt);
    }
    // One approval settles both differences and leaves the matching lines of the same commands
    // alone, such as "? 0" under the first and "> three" under the last.
    EXPECT_EQ(changed_lines(text, read_text(several)),
              (std::vector<std::string>{"-> first", "+> one", "-? 0", "+? 2"}));
    EXPECT_EQ(failure_message_of([&] { run_case_file(several); }), std::nullopt);
}

TEST_F(CaseFileRun, CdAndExportChangeWhatTheCommandsAfterThemSee) {
    const fs::path moving = file("moving.case");
    // The working directory starts as "work" inside the sandbox. From "work/sub", `cd ../..`
    // climbs to the sandbox itself, which is why the last command reads "work/sub/marker". Its own
    // GREETING=word wins over the exported "hi" for that command.
    write_file(moving,
               "$ " + fake() + " 'mkdir sub/deeper' 'write-file sub/marker here'\n"
               "? 0\n"
               "$ cd sub\n"
               "$ export GREETING=hi\n"
               "$ " + fake() + " 'cat marker' 'out |${GREETING}\\n'\n"
               "> here|hi\n"
               "? 0\n"
               "$ cd ../..\n"
               "$ GREETING=word " + fake() + " 'cat work/sub/marker' 'out |${GREETING}'\n"
               "> here|word (no-eol)\n"
               "? 0\n");
    EXPECT_EQ(failure_message_of([&] { run_case_file(moving); }), std::nullopt);

    struct Row {
        std::string lines;  // before a command that passes
        std::string message;
    };
    const std::vector<Row> rows = {
        {"$ cd missing\n", "bad_cd.case:1: `cd missing`: "},
        {"$ " + fake() + " 'write-file plain x'\n? 0\n$ cd plain\n", "bad_cd.case:3: `cd plain`: "},
        {"$ cd ..\n$ cd ..\n", "bad_cd.case:2: `cd ..` leaves the case's sandbox"},
        {"$ cd ../../..\n", "bad_cd.case:1: `cd ../../..` leaves the case's sandbox"},
    };
    for (const Row& row : rows) {
        // The command appended to each row would pass on its own, so a failure can only come from
        // the `cd`. The same file is overwritten for each row.
        write_file(file("bad_cd.case"), row.lines + "$ " + fake() + "\n? 0\n");
        auto failed = failure_message_of([&] { run_case_file(file("bad_cd.case")); });
        ASSERT_TRUE(failed) << row.lines;
        EXPECT_TRUE(contains(*failed, row.message)) << *failed;
    }
}

TEST_F(CaseFileRun, AnExitCodeMismatchShowsTheEndOfStandardErrorAndAHangingCommandIsEnded) {
    const fs::path failing = file("failing.case");
    std::string many;
    // The backslash is doubled so that the case file holds a backslash and an "n", which the fake
    // tool turns into a newline. A real newline would break the command line in two.
    for (int i = 1; i <= 30; ++i) many += "line-" + std::to_string(i) + "\\n";
    write_file(failing,
               "$ " + fake() + " 'err warming\\x20up\\nboom\\n' 'exit 3'\n"
               "! warming up\n"
               "! boom\n"
               "? 0\n"
               "$ " + fake() + " 'err " + many + "' 'exit 4'\n"
               "! [..]\n"
               "? 0\n");
    auto failed = failure_message_of([&] { run_case_file(failing); });
    ASSERT_TRUE(failed);
    // Standard error matches its record here, yet it is shown with the wrong exit code, as it
    // often tells why the command failed. Two lines are few enough to be shown whole.
    EXPECT_TRUE(contains(*failed, "exit code: expected 0, got 3\n  standard error:\n  | warming up\n  | boom\n"))
        << *failed;
    EXPECT_TRUE(contains(*failed, "exit code: expected 0, got 4\n  standard error (its last lines):\n  | line-21\n"))
        << *failed;
    EXPECT_TRUE(contains(*failed, "  | line-30\n")) << *failed;
    EXPECT_FALSE(contains(*failed, "  | line-20\n")) << *failed;

    const fs::path hanging = file("hanging.case");
    write_file(hanging, "$ " + fake() + " 'sleep 60000'\n? 0\n$ " + fake() + "\n? 0\n");
    // The command would sleep for 60000 ms but is allowed 300, so the test takes a fraction of a
    // second as long as the limit works. The message has to name the setting, so that a reader
    // knows what to raise.
    suite::ToolkitSettingsScope limit{
        suite::ToolkitSettings{.time_limits = {{"GOLDEN_COMMAND_TIMEOUT", std::chrono::milliseconds(300)}}}};
    auto ended = failure_message_of([&] { run_case_file(hanging); });
    ASSERT_TRUE(ended);
    EXPECT_TRUE(contains(*ended, "hanging.case:1: could not run")) << *ended;
    EXPECT_TRUE(contains(*ended, "GOLDEN_COMMAND_TIMEOUT")) << *ended;
}

TEST_F(CaseFileRun, ADirectoryNamedLikeACaseFileFailsItsCase) {
    write_file(file("real.case"), "$ " + fake() + "\n? 0\n");
    fs::create_directory(file("folder.case"));
    auto found = find_case_files(scratch_.path());
    ASSERT_TRUE(found.ok()) << found.error();
    ASSERT_EQ(case_file_count(found.value()), 2u);
    // Entries are in name order, so "folder" is 0 and "real" is 1. The directory is listed as a
    // case instead of being skipped, and the ordinary file next to it has no problem.
    EXPECT_EQ(case_file_name(found.value(), 0), "golden_file_folder");
    EXPECT_EQ(case_file_problem(found.value(), 1), "");
    install_case_files(found.value());
    set_current_thread_name("golden_file_folder");
    auto failed = failure_message_of([] { run_named_case_file(); });
    // The reset comes before the assertion because a failed ASSERT returns from the test at once
    // and would leave the name and the installed files behind.
    clear_current_thread_name();
    install_case_files({});
    ASSERT_TRUE(failed);
    EXPECT_TRUE(contains(*failed, "folder.case is a directory, not a file")) << *failed;
}

// The suite executable with and without GOLDEN_CASE_FILES.
struct SuiteRun {
    // Stays -1 when the executable could not be run, which matches none of the exit codes the
    // tests expect.
    int exit_code = -1;
    std::string output;
};

SuiteRun run_suite_executable(std::vector<std::string> args, std::vector<suite::EnvironmentEntry> env) {
    suite::Command command{std::string(GOLDEN_BINARY_DIR) + "/golden_vesk" + GOLDEN_EXECUTABLE_SUFFIX,
                           std::move(args), std::move(env)};
    auto ran = suite::run_captured(command);
    EXPECT_TRUE(ran.ok());
    // ASSERT macros return without a value and so cannot be used in a function with a result. The
    // failure is recorded by the EXPECT above and an empty run goes back to the caller.
    if (!ran.ok()) return {};
    // Standard output comes first and standard error after it, whatever order they were written
    // in, so callers may search for text from either but not rely on how the two interleave.
    return SuiteRun{suite::exit_code_of(ran.value()), std::string(suite::bytes_text(ran.value().stdout_bytes)) +
                                                          std::string(suite::bytes_text(ran.value().stderr_bytes))};
}

std::vector<std::string> listed_names(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // The ending ": test" is six characters long, so "golden_file_good: test" gives
        // "golden_file_good". Other lines of the listing, such as a summary, are passed over.
        if (line.ends_with(": test")) names.push_back(line.substr(0, line.size() - 6));
    }
    return names;
}

TEST_F(CaseFileRun, TheSuiteListsAndRunsCaseFilesOnlyWhenTheVariableNamesTheirDirectory) {
    write_file(file("good.case"), "$ vesk list\n> [..]\n? 0\n");
    write_file(file("good.case"), "$ vesk list\n! No online listeners. Pass --all to include offline.\n? 0\n");
    write_file(file("broken.case"), "$ vesk list\n? zero\n");
    const std::vector<suite::EnvironmentEntry> with_files = {{"GOLDEN_CASE_FILES", utf8_of(scratch_.path())}};

    SuiteRun plain = run_suite_executable({"--list"}, {{"GOLDEN_CASE_FILES", ""}});
    ASSERT_EQ(plain.exit_code, 0) << plain.output;
    // Filled from the registry itself, so the check follows when a case is added there.
    std::vector<std::string> nine;
    for (const CaseDescriptor& descriptor : suite::CaseRegistry) nine.push_back(descriptor.name);
    EXPECT_EQ(listed_names(plain.output), nine);

    SuiteRun listed = run_suite_executable({"--list"}, with_files);
    ASSERT_EQ(listed.exit_code, 0) << listed.output;
    std::vector<std::string> expected = nine;
    expected.push_back("golden_file_broken");
    expected.push_back("golden_file_good");
    // The suite merges file cases into its own by name, so the expected list has to be sorted as a
    // whole, not just extended at the end.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed_names(listed.output), expected);

    // The malformed file fails its own case; the run goes on.
    SuiteRun ran = run_suite_executable({"golden_file_", "--test-threads", "1"}, with_files);
    // A single failed case is enough for exit code 101. The argument "golden_file_" filters by
    // name, so only the two file cases run and the totals below are one and one.
    EXPECT_EQ(ran.exit_code, 101) << ran.output;
    EXPECT_TRUE(contains(ran.output, "test golden_file_good ... ok")) << ran.output;
    EXPECT_TRUE(contains(ran.output, "test golden_file_broken ... FAILED")) << ran.output;
    EXPECT_TRUE(contains(ran.output, "broken.case:2: the exit code `zero`")) << ran.output;
    EXPECT_TRUE(contains(ran.output, "1 passed; 1 failed")) << ran.output;

    SuiteRun nowhere = run_suite_executable({"--list"}, {{"GOLDEN_CASE_FILES", utf8_of(file("absent"))}});
    // A directory that does not exist is an error even for a listing; otherwise a mistyped path
    // would look like a suite without case files.
    EXPECT_EQ(nowhere.exit_code, 101);
    EXPECT_TRUE(contains(nowhere.output, "error: GOLDEN_CASE_FILES should name a directory of case files"))
        << nowhere.output;
}

// A passing case's own output is not shown, so the console says which files
// an approving run wrote; the files it left alone go unnamed.
TEST_F(CaseFileRun, AnApprovingRunNamesEachFileItRewroteOnTheConsole) {
    // This file has no expectations yet and must be written, while the next one already agrees
    // with its command and must be left alone.
    write_file(file("fresh.case"), "$ " + fake() + " 'out hi\\n'\n");
    write_file(file("same.case"), "$ " + fake() + "\n? 0\n");
    // Approval is passed through the environment because the suite runs as a separate process,
    // which the settings scopes of this test do not reach.
    SuiteRun ran = run_suite_executable({"golden_file_", "--test-threads", "1"},
                                        {{"GOLDEN_CASE_FILES", utf8_of(scratch_.path())}, {"GOLDEN_APPROVE", "1"}});
    EXPECT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_TRUE(contains(ran.output, "GOLDEN_APPROVE: rewrote ")) << ran.output;
    EXPECT_TRUE(contains(ran.output, "fresh.case\n")) << ran.output;
    // The case's own name is "golden_file_same", without the ending, so this text could only come
    // from a message naming the file.
    EXPECT_FALSE(contains(ran.output, "same.case")) << ran.output;
    EXPECT_EQ(read_text(file("fresh.case")), "$ " + fake() + " 'out hi\\n'\n> hi\n? 0\n");
}

}  // namespace
}  // namespace golden::case_files
