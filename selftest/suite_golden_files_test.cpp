// Golden files: the exit-code parser over a table, the exact messages of
// unreadable or malformed files, and a GoldenRun that keeps its files in a
// directory of its own.
#include "golden/golden_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "selftest/suite_test_support.hpp"
#include "golden/golden_compare.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/toolkit_settings.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {
namespace {

// One row of the table below. An engaged value means the text must parse to that number; a
// disengaged one means the parse must be refused with the given kind.
struct ParseCase {
    std::string text;
    std::optional<std::int32_t> value;
    ParseIntErrorKind kind = ParseIntErrorKind::Empty;  // when there is no value
};

// The kind keeps its default here, and the loop reads it only for rows without a value.
ParseCase parses(std::string text, std::int32_t value) { return ParseCase{std::move(text), value}; }
ParseCase refuses(std::string text, ParseIntErrorKind kind) { return ParseCase{std::move(text), std::nullopt, kind}; }

TEST(ParseExitCode, AcceptsSignedDecimalsInWhiteSpaceAndNamesEachRefusal) {
    // These are raw UTF-8 bytes held in strings of their own. Written straight before a digit, as
    // in "\x805", the hex escape would swallow the digit, so the rows join them with + instead.
    const std::string ideographic_space = "\xE3\x80\x80";  // U+3000
    const std::string no_break_space = "\xC2\xA0";       // U+00A0
    const std::string next_line = "\xC2\x85";            // U+0085
    const std::string paragraph_separator = "\xE2\x80\xA9";
    // Trimming leaves this one in place, so the parser meets it where a digit should be and
    // answers InvalidDigit, not Empty.
    const std::string zero_width_space = "\xE2\x80\x8B";  // not White_Space
    using enum ParseIntErrorKind;
    // The rows sit on both sides of each limit: 2147483647 parses and 2147483648 is PosOverflow,
    // -2147483648 parses and -2147483649 is NegOverflow. The twenty-digit rows would overflow 64
    // bits as well, and the long run of zeros before 42 shows that the value decides about
    // overflow, not the number of digits.
    const ParseCase cases[] = {
        parses("0\n", 0),
        parses(" -1 ", -1),
        parses("+7", 7),
        parses("\t\r\n\v\f2\r\n", 2),
        parses(ideographic_space + "5" + no_break_space + paragraph_separator, 5),
        parses(next_line + "9", 9),
        parses("007", 7),
        parses("-0001", -1),
        parses("-0", 0),
        parses("2147483647", 2147483647),
        parses("-2147483648", INT32_MIN),
        parses("00000000000000000000042", 42),
        refuses("", Empty),
        refuses(" \t\n ", Empty),
        refuses(ideographic_space + no_break_space, Empty),
        refuses("1 2", InvalidDigit),
        refuses("-", InvalidDigit),
        refuses("+", InvalidDigit),
        refuses("+-1", InvalidDigit),
        refuses("--1", InvalidDigit),
        refuses("0x10", InvalidDigit),
        refuses("1.0", InvalidDigit),
        refuses(zero_width_space + "1", InvalidDigit),
        refuses("\xD9\xA3", InvalidDigit),  // an Arabic-Indic digit
        refuses("2147483648", PosOverflow),
        refuses("99999999999999999999", PosOverflow),
        refuses("-2147483649", NegOverflow),
        refuses("-99999999999999999999", NegOverflow),
    };
    for (const ParseCase& c : cases) {
        auto result = parse_exit_code(c.text);
        if (c.value) {
            // The assertion leaves the test before value() is called on a refusal. The streamed
            // text is evaluated only when the assertion fails, so error() is not called on a
            // success either.
            ASSERT_TRUE(result.ok()) << "text '" << c.text << "': " << describe(result.error());
            EXPECT_EQ(result.value(), *c.value) << "text '" << c.text << "'";
        } else {
            ASSERT_FALSE(result.ok()) << "text '" << c.text << "' gave " << result.value();
            EXPECT_EQ(result.error().kind, c.kind) << "text '" << c.text << "'";
        }
    }
}

TEST(ParseExitCode, DiagnosticNamesTheKind) {
    EXPECT_EQ(describe(ParseIntError{ParseIntErrorKind::Empty}), "ParseIntError(Empty)");
    EXPECT_EQ(describe(ParseIntError{ParseIntErrorKind::InvalidDigit}), "ParseIntError(InvalidDigit)");
    EXPECT_EQ(describe(ParseIntError{ParseIntErrorKind::PosOverflow}), "ParseIntError(PosOverflow)");
    EXPECT_EQ(describe(ParseIntError{ParseIntErrorKind::NegOverflow}), "ParseIntError(NegOverflow)");
}

TEST(TrimWhiteSpace, StopsAtIllFormedBytesInsteadOfReadingPastThem) {
    using namespace std::string_view_literals;
    // E3 80 is a three-byte sequence cut short. The space before it goes, and the two bytes stay
    // although they begin like U+3000.
    EXPECT_EQ(trim_white_space(" \xE3\x80"sv), "\xE3\x80"sv);
    // A lone continuation byte in front and a lead byte without its successor at the end stop the
    // trimming at once from both sides, so the spaces further in stay too.
    EXPECT_EQ(trim_white_space("\x80 1 \xC2"sv), "\x80 1 \xC2"sv);
    // One-byte and two-byte white space are mixed on both sides, so trimming has to go on after
    // each character whatever its width.
    EXPECT_EQ(trim_white_space(" \xC2\xA0x\xC2\xA0 "sv), "x"sv);
}

// GoogleTest builds a new fixture object for each test, so each test gets an empty directory of
// its own and file names may repeat between tests.
class GoldenFileReads : public ::testing::Test {
protected:
    // Binary mode keeps "\n" and "\r\n" as given on Windows too. The unnamed stream is destroyed
    // at the end of its statement, which flushes and closes the file before the caller reads it.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        std::filesystem::path file = dir_.path() / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    SandboxHome dir_ = check_ok(create_temporary_directory());
};

TEST_F(GoldenFileReads, GoldenDirectoryIsUnderTheProject) {
    EXPECT_EQ(golden_dir(), std::filesystem::path(GOLDEN_SOURCE_DIR) / "tests/golden/vesk");
}

// "Failed to read ", the full path, ": " and the system's message, nothing more.
std::string missing_golden_message(const std::string& file) {
    // The system's wording is taken from a real error value because it differs between platforms.
    return "Failed to read " + (golden_dir() / file).string() + ": " + message_text(selftest::missing_file_error());
}

TEST_F(GoldenFileReads, MissingFilesFailWithThePathAndTheSystemMessageAlone) {
    // The whole message is compared, so advice added to it would fail here. A call that did not
    // fail would give nullopt, which equals no string.
    EXPECT_EQ(testing::failure_message_of([] { golden_exit_code("no_such_base"); }),
              missing_golden_message("no_such_base.exitcode"));
    EXPECT_EQ(testing::failure_message_of([] { golden_stdout("no_such_base"); }),
              missing_golden_message("no_such_base.stdout"));
}

TEST_F(GoldenFileReads, OnlyAMissingFileGetsAdviceOnHowToCreateIt) {
    const std::filesystem::path directory = dir_.path() / "a-directory.exitcode";
    std::filesystem::create_directory(directory);
    const std::filesystem::path present = write("present.exitcode", "0\n");
    struct Row {
        std::filesystem::path file;
        std::optional<std::string> advice;
    };
    // Only the first path is absent. The directory cannot be read as a file either, but it exists,
    // so advice to create it would mislead.
    const Row rows[] = {
        {golden_file("no_such_base", ".stdout"),
         "GOLDEN_EXPLAIN: the golden file tests/golden/vesk/no_such_base.stdout does not exist; to create it from "
         "what the tool does, run the case with GOLDEN_APPROVE=1, for example: GOLDEN_APPROVE=1 "
         "target/debug/golden_vesk --exact golden_no_such_base\n"},
        {present, std::nullopt},
        {directory, std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(missing_golden_advice(row.file, "no_such_base"), row.advice) << row.file;
    // Reading the directory does fail, and a message of a single line shows that no advice was
    // appended to it.
    auto message = testing::failure_message_of([&] { exit_code_from_file(directory); });
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->find('\n'), std::string::npos) << *message;
}

TEST_F(GoldenFileReads, RepositoryPathsAreRelativeToTheGoldenRoot) {
    EXPECT_EQ(repository_path(golden_file("setup", ".exitcode")), "tests/golden/vesk/setup.exitcode");
    // A path outside the golden root has no relative form and comes back unchanged.
    EXPECT_EQ(repository_path("/elsewhere/setup.exitcode"), "/elsewhere/setup.exitcode");
    {
        // While this scope lives, golden_dir and repository_path both work from the temporary
        // root, so the relative path keeps its form. The check after the block shows that the
        // project's root is back.
        ScopedGoldenRoot root(dir_.path());
        EXPECT_EQ(golden_dir(), dir_.path() / "tests/golden/vesk");
        EXPECT_EQ(repository_path(golden_file("list_empty", ".stdout")), "tests/golden/vesk/list_empty.stdout");
    }
    EXPECT_EQ(golden_dir(), std::filesystem::path(GOLDEN_SOURCE_DIR) / "tests/golden/vesk");
}

TEST_F(GoldenFileReads, ExitCodeFileThatIsNotUtf8FailsAsUnreadable) {
    // The byte FF cannot occur in UTF-8. It follows a valid digit, so the whole content must be
    // checked before parsing, and the failure is the unreadable-file message with the path, not a
    // ParseIntError.
    std::filesystem::path file = write("bad.exitcode", "1\xFF\n");
    auto message = testing::failure_message_of([&] { exit_code_from_file(file); });
    EXPECT_EQ(message, "Failed to read " + file.string() + ": stream did not contain valid UTF-8");
}

TEST_F(GoldenFileReads, MalformedExitCodeFailsAsAnErrorUsedAsAValue) {
    std::filesystem::path file = write("x.exitcode", "12abc\n");
    auto message = testing::failure_message_of([&] { exit_code_from_file(file); });
    EXPECT_EQ(message, std::string(kErrorUsedAsValue) + ": ParseIntError(InvalidDigit)");
    // A lone newline is trimmed to nothing, which gives Empty where "12abc" gives InvalidDigit.
    std::filesystem::path empty = write("empty.exitcode", "\n");
    EXPECT_EQ(testing::failure_message_of([&] { exit_code_from_file(empty); }),
              std::string(kErrorUsedAsValue) + ": ParseIntError(Empty)");
}

TEST_F(GoldenFileReads, WellFormedExitCodeFileIsRead) {
    std::filesystem::path file = write("ok.exitcode", "  -3\r\n");
    // Starts at a number the file does not hold, so -3 afterwards can only come from the read.
    std::int32_t value = 0;
    EXPECT_EQ(testing::failure_message_of([&] { value = exit_code_from_file(file); }), std::nullopt);
    EXPECT_EQ(value, -3);
}

TEST_F(GoldenFileReads, StdoutFileBytesAreKeptExactly) {
    // The length is explicit because the text holds a zero byte, at which a plain literal would
    // end: a, CR, LF, b, FF, 0 and c make 7.
    std::filesystem::path file = write("x.stdout", std::string("a\r\nb\xFF\0c", 7));
    Bytes bytes;
    EXPECT_EQ(testing::failure_message_of([&] { bytes = bytes_from_file(file); }), std::nullopt);
    EXPECT_EQ(bytes, (Bytes{'a', '\r', '\n', 'b', 0xFF, 0, 'c'}));
}

// Another project's suite names its golden directory: the comparisons read
// there, approval writes there (never into tests/golden/vesk), and a missing
// file's advice names no command of this project's suite.
TEST_F(GoldenFileReads, AGoldenRunWithADirectoryReadsAndApprovesItsOwnFiles) {
    install_standard_stream_routing();  // approval's report goes to the routed std::cout
    // Puts default settings in force, so the runs outside the approve block below compare and do
    // not write.
    ToolkitSettingsScope comparing{ToolkitSettings{}};
    const Command command{"greet", {"world"}, {}};
    const CommandOutput greeted{platform::ExitStatus{3, 0}, ByteBuffer::copy_of("hi\n"), {}};
    const std::filesystem::path exit_code_file = dir_.path() / "greet.exitcode";
    const std::filesystem::path stdout_file = dir_.path() / "greet.stdout";

    EXPECT_EQ(testing::failure_message_of([&] { GoldenRun(dir_.path(), "greet", command, greeted).check_exit_code(); }),
              "Failed to read " + exit_code_file.string() + ": " + message_text(selftest::missing_file_error()));
    // This advice appears only while the file is absent, so it also shows that the failed
    // comparison above did not create it.
    EXPECT_EQ(missing_golden_advice(stdout_file),
              "GOLDEN_EXPLAIN: the golden file " + stdout_file.string() +
                  " does not exist; to create it from what the tool does, run the case with GOLDEN_APPROVE=1\n");

    {
        // Within this block the same two checks write their files and report no failure. The scope
        // must end before the next comparison, which would otherwise approve whatever it was
        // given.
        ToolkitSettingsScope approve{ToolkitSettings{.approve = true}};
        EXPECT_EQ(testing::failure_message_of([&] {
                      GoldenRun golden(dir_.path(), "greet", command, greeted);
                      golden.check_exit_code();
                      golden.check_stdout();
                  }),
                  std::nullopt);
    }
    EXPECT_EQ(testing::read_text(exit_code_file), "3\n");
    EXPECT_EQ(testing::read_text(stdout_file), "hi\n");
    EXPECT_FALSE(std::filesystem::exists(golden_file("greet", ".exitcode")));

    // The same output now passes against the files just approved, so what approval writes is what
    // comparison reads.
    EXPECT_EQ(testing::failure_message_of([&] {
                  GoldenRun golden(dir_.path(), "greet", command, greeted);
                  golden.check_exit_code();
                  golden.check_stdout();
              }),
              std::nullopt);
    // Differs from the approved output in one letter of stdout, "ho" for "hi", so check_stdout
    // alone must notice it.
    const CommandOutput changed{platform::ExitStatus{3, 0}, ByteBuffer::copy_of("ho\n"), {}};
    auto message =
        testing::failure_message_of([&] { GoldenRun(dir_.path(), "greet", command, changed).check_stdout(); });
    ASSERT_TRUE(message.has_value());
    // rfind with position 0 matches only at the start of the message, so this is a prefix test.
    EXPECT_EQ(message->rfind("assertion `left == right` failed", 0), 0u) << *message;
}

TEST_F(GoldenFileReads, EveryCaseHasAReadableExitCode) {
    for (const CaseDescriptor& descriptor : CaseRegistry) {
        // Drops the first seven characters, so golden_setup reads setup.exitcode. A registered
        // name has to start with "golden_", or the wrong base is looked up.
        std::string base = descriptor.name.substr(std::string_view("golden_").size());
        EXPECT_EQ(testing::failure_message_of([&] { golden_exit_code(base); }), std::nullopt) << base;
    }
}

}  // namespace
}  // namespace golden::suite
