// The colour decision, terminal descriptions from the system database and
// built by hand, EscapeTerminal's sequences, and how the report sink is
// chosen. The POSIX-only parts, a pseudo-terminal and descriptions compiled
// with tic, are in selftest/posix/terminal_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runner/report/terminal/color_choice.hpp"
#include "runner/report/terminal/console_terminal.hpp"
#include "runner/report/terminal/escape_terminal.hpp"
#include "runner/report/terminal/open_report_sink.hpp"
#include "runner/report/terminal/compiled_description.hpp"
#include "runner/report/terminal/terminfo_library.hpp"
#include "runner/platform/files.hpp"
#include "selftest/fake_windows_console.hpp"

namespace golden {
namespace {

// Checks how report output gets its colours, from the yes-or-no decision down to the bytes a
// terminal receives. The terminal tests read a TermDescription from the system database or build
// one by hand, give it to an EscapeTerminal over a MemoryOutput and compare the captured bytes
// exactly. Compiled descriptions are checked as raw bytes, on real files, damaged copies and small
// ones put together here field by field. The last tests hand an environment and an optional
// console to open_report_sink and look at the terminal that comes out. Tests that depend on a
// database entry skip themselves where the machine has none.
TEST(ChooseColors, FollowsModeCaptureAndTerminal) {
    struct Row {
        ColorMode mode;
        bool no_capture;
        bool terminal;
        bool expected;
    };
    // Auto gets all four flag combinations because its answer depends on both: it is true just for
    // capture on and a terminal present. Always and Never ignore the flags, and Never is tried
    // with a terminal there, where consulting it by mistake would show.
    const Row rows[] = {
        {ColorMode::Always, false, false, true}, {ColorMode::Always, true, false, true},
        {ColorMode::Always, true, true, true},   {ColorMode::Never, false, true, false},
        {ColorMode::Never, true, true, false},   {ColorMode::Auto, false, true, true},
        {ColorMode::Auto, false, false, false},  {ColorMode::Auto, true, true, false},
        {ColorMode::Auto, true, false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(choose_colors(row.mode, row.no_capture, row.terminal), row.expected)
            << "mode " << static_cast<int>(row.mode) << " no_capture " << row.no_capture
            << " terminal " << row.terminal;
    }
}

TEST(ChooseColors, OptionsOverloadReadsModeAndCapture) {
    RunOptions options;
    options.color = ColorMode::Always;
    options.no_capture = true;
    EXPECT_TRUE(choose_colors(options));
    options.color = ColorMode::Never;
    options.no_capture = false;
    EXPECT_FALSE(choose_colors(options));
    options.color = ColorMode::Auto;
    options.no_capture = true;
    EXPECT_FALSE(choose_colors(options));
    options.no_capture = false;
    // Auto without no_capture depends on where the tests run, so the answer is compared with the
    // same probe of stdout instead of a constant. The three cases before it have fixed answers
    // because the terminal plays no part in them.
    EXPECT_EQ(choose_colors(options), stdout_is_terminal());
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, which must be the
// test body, and var has to be declared in the caller's scope. It expands to two statements, so it
// can't be the body of an if without braces.
#define REQUIRE_DESCRIPTION(var, name) \
    auto var = read_term_description(name); \
    if (!var) GTEST_SKIP() << "the terminal database has no " << name << " entry here"

// Gathers failures as text and carries on after each, so a caller compares with "" and sees every
// failed step at once. A set_foreground that succeeds but answers false, for a colour the terminal
// lacks, adds nothing here; callers check the bytes for that.
std::string colored(ColorTerminal& terminal, std::uint32_t color, std::string_view word) {
    std::string failure;
    auto set = terminal.set_foreground(color);
    if (!set) failure += "set failed; ";
    if (terminal.write(word).failed()) failure += "write failed; ";
    auto reset = terminal.reset_colors();
    if (!reset) failure += "reset failed; ";
    return failure;
}

TEST(TermDatabase, ReadsXtermCapabilitiesIntoItsOwnCopy) {
    REQUIRE_DESCRIPTION(xterm, "xterm-256color");
    // The list must be known to be non-empty before front() is called, since front() on an empty
    // vector is undefined.
    ASSERT_FALSE(xterm->names.empty());
    EXPECT_EQ(xterm->names.front(), "xterm-256color");
    EXPECT_EQ(xterm->number("colors"), 256);
    ASSERT_NE(xterm->string("setaf"), nullptr);
    EXPECT_NE(xterm->string("sgr0"), nullptr);
    EXPECT_TRUE(xterm->booleans.count("am"));  // auto right margin

    // A later lookup releases the library's copy of the first description;
    // ours must still expand (the sanitizers see any use of freed memory).
    auto vt100 = read_term_description("vt100");
    // The lookup itself is what the test needs, so a system without vt100 loses just this check
    // and the rest still runs. vt100 has no colours, hence no setaf.
    if (vt100) {
        EXPECT_EQ(vt100->string("setaf"), nullptr);
    }
    auto output = std::make_shared<MemoryOutput>();
    EscapeTerminal terminal(output, *xterm);
    ASSERT_TRUE(terminal.set_foreground(200));
    EXPECT_EQ(output->bytes(), "\x1b[38;5;200m");
}

// The empty name and one made of path steps have to give the same empty optional as a plain
// unknown name, so a caller has one case to handle.
TEST(TermDatabase, UnknownNamesAreNotFound) {
    EXPECT_FALSE(read_term_description("no-such-terminal-here"));
    EXPECT_FALSE(read_term_description(""));
    EXPECT_FALSE(read_term_description("../../etc/passwd"));
}

TEST(EscapeTerminal, EightColourXtermWritesSetafThenWordThenSgr0) {
    REQUIRE_DESCRIPTION(xterm, "xterm");
    // The expected reset is taken from the description because entries for xterm differ between
    // systems in their sgr0. Colour 2 through setaf is steady enough to be written out as
    // \x1b[32m.
    const std::string sgr0 = *xterm->string("sgr0");
    auto output = std::make_shared<MemoryOutput>();
    EscapeTerminal terminal(output, *xterm);
    EXPECT_EQ(terminal.color_count(), 8u);
    EXPECT_EQ(colored(terminal, 2, "ok"), "");
    EXPECT_EQ(output->bytes(), "\x1b[32mok" + sgr0);
}

TEST(EscapeTerminal, BrightColoursFallBackOnlyBeyondTheColourCount) {
    REQUIRE_DESCRIPTION(xterm, "xterm");
    REQUIRE_DESCRIPTION(xterm256, "xterm-256color");
    struct Row {
        const TermDescription* description;
        std::uint32_t color;
        bool answer;
        std::string bytes;
    };
    // On the 8-colour xterm, 8 to 15 fall back to the colour eight lower: 9 becomes 1 and 15
    // becomes 7. 16 has no such partner, so the answer is false and nothing is written. With 256
    // colours, 9 is in range and goes to setaf unchanged, which gives 91, while 256 is the first
    // number out of range.
    const Row rows[] = {
        {&*xterm, 1, true, "\x1b[31m"},       {&*xterm, 9, true, "\x1b[31m"},
        {&*xterm, 8, true, "\x1b[30m"},       {&*xterm, 15, true, "\x1b[37m"},
        {&*xterm, 16, false, ""},             {&*xterm256, 9, true, "\x1b[91m"},
        {&*xterm256, 200, true, "\x1b[38;5;200m"}, {&*xterm256, 256, false, ""},
    };
    for (const auto& row : rows) {
        auto output = std::make_shared<MemoryOutput>();
        EscapeTerminal terminal(output, *row.description);
        auto answer = terminal.set_foreground(row.color);
        // This tests whether the call succeeded, not what it answered: a colour out of range is a
        // successful call whose value is false.
        ASSERT_TRUE(answer) << row.color;
        EXPECT_EQ(answer.value(), row.answer) << row.color;
        EXPECT_EQ(output->bytes(), row.bytes) << row.color;
    }
}

// Builds a description holding just the capabilities named, so a missing one is the test's choice.
// Passing std::nullopt leaves "colors" out altogether. Values arrive as C strings and end at their
// first NUL, so a value containing one has to be put into strings directly.
TermDescription hand_made(std::initializer_list<std::pair<const char*, const char*>> strings,
                          std::optional<int> colors = 8) {
    TermDescription description;
    description.names = {"hand-made"};
    if (colors) description.numbers["colors"] = *colors;
    for (const auto& [name, value] : strings) description.strings[name] = value;
    return description;
}

struct TerminalRun {
    bool set_answer = false;
    bool reset_answer = false;
    std::string bytes;
};

// Sets a colour and resets it on a fresh terminal with no text between, so bytes holds the two
// sequences back to back. A call that fails and one that answers false both end up as false here;
// a test that must tell them apart calls the terminal itself.
TerminalRun run_colored(const TermDescription& description, std::uint32_t color) {
    auto output = std::make_shared<MemoryOutput>();
    EscapeTerminal terminal(output, description);
    TerminalRun run;
    auto set = terminal.set_foreground(color);
    run.set_answer = set && set.value();
    auto reset = terminal.reset_colors();
    run.reset_answer = reset && reset.value();
    run.bytes = output->bytes();
    return run;
}

TEST(EscapeTerminal, ColourCountNeedsBothSetafAndSetab) {
    auto without_setab = hand_made({{"setaf", "\x1b[3%p1%dm"}, {"sgr0", "\x1b[0m"}});
    EXPECT_EQ(color_count_of(without_setab), 0u);
    // The count of 0 makes the terminal decline colour 1 although setaf is there. Resetting
    // doesn't depend on the count, so the bytes hold sgr0 alone.
    auto run = run_colored(without_setab, 1);
    EXPECT_FALSE(run.set_answer);
    EXPECT_TRUE(run.reset_answer);
    EXPECT_EQ(run.bytes, "\x1b[0m");

    auto without_colors = hand_made({{"setaf", "a"}, {"setab", "b"}}, std::nullopt);
    EXPECT_EQ(color_count_of(without_colors), 0u);
    auto both = hand_made({{"setaf", "a"}, {"setab", "b"}}, 16);
    EXPECT_EQ(color_count_of(both), 16u);
}

TEST(EscapeTerminal, ResetTakesTheFirstOfSgr0SgrAndOp) {
    const char* setaf = "\x1b[38;5;%p1%dm";
    const char* setab = "\x1b[48;5;%p1%dm";
    struct Row {
        TermDescription description;
        bool answer;
        std::string bytes;
    };
    // Each row drops the capability the row before it relied on, so the next in line has to
    // answer. With the first parameter 0, the conditional part of sgr falls away and \x1b[0m
    // remains; a non-zero one would give \x1b[0;7m. With none of the three, reset answers false
    // and adds no bytes.
    const Row rows[] = {
        {hand_made({{"setaf", setaf}, {"setab", setab}, {"sgr0", "S0"}, {"sgr", "S"}, {"op", "OP"}}),
         true, "\x1b[38;5;2mS0"},
        // sgr is expanded with all nine parameters 0.
        {hand_made({{"setaf", setaf}, {"setab", setab}, {"sgr", "\x1b[0%?%p1%t;7%;m"}, {"op", "OP"}}),
         true, "\x1b[38;5;2m\x1b[0m"},
        {hand_made({{"setaf", setaf}, {"setab", setab}, {"op", "\x1b[39;49m"}}), true,
         "\x1b[38;5;2m\x1b[39;49m"},
        {hand_made({{"setaf", setaf}, {"setab", setab}}), false, "\x1b[38;5;2m"},
    };
    for (const auto& row : rows) {
        auto run = run_colored(row.description, 2);
        EXPECT_TRUE(run.set_answer);
        EXPECT_EQ(run.reset_answer, row.answer);
        EXPECT_EQ(run.bytes, row.bytes);
    }
}

TEST(EscapeTerminal, SixteenColourDescriptionSetsBrightColoursDirectly) {
    // The made-up setaf prints its parameter between angle brackets, so the bytes show which
    // number was passed: 9 as it is with 16 colours, 9 - 8 = 1 with 8. setab merely has to exist
    // for the colour count to hold.
    auto sixteen = hand_made({{"setaf", "<%p1%d>"}, {"setab", "x"}}, 16);
    EXPECT_EQ(run_colored(sixteen, 9).bytes, "<9>");
    auto eight = hand_made({{"setaf", "<%p1%d>"}, {"setab", "x"}}, 8);
    EXPECT_EQ(run_colored(eight, 9).bytes, "<1>");
}

TEST(EscapeTerminal, ExpansionErrorsAreInvalidDataAndWriteNothing) {
    // Both terminals share this output, so the one check at the end covers both failed expansions.
    auto output = std::make_shared<MemoryOutput>();
    EscapeTerminal text_parameter(output, hand_made({{"setaf", "\x1b[%p1%sm"}, {"setab", "x"}}));
    auto set = text_parameter.set_foreground(1);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().kind, IoErrorKind::InvalidData);
    EXPECT_NE(set.error().message.find("setaf"), std::string::npos) << set.error().message;

    TermDescription with_nul = hand_made({});
    // The length of 5 counts ESC, the bracket, 0, NUL and m. Without it the string would stop at
    // the NUL after three bytes and there would be nothing to report.
    with_nul.strings["sgr0"] = std::string("\x1b[0\0m", 5);
    EscapeTerminal nul_terminal(output, with_nul);
    auto reset = nul_terminal.reset_colors();
    ASSERT_FALSE(reset);
    EXPECT_EQ(reset.error().kind, IoErrorKind::InvalidData);
    EXPECT_NE(reset.error().message.find("sgr0"), std::string::npos) << reset.error().message;
    EXPECT_EQ(output->bytes(), "");
}

TEST(ExpandCapability, TextParametersAreRefusedWhateverTheirFormat) {
    struct Row {
        const char* text;
        bool refused;
    };
    // The refused texts would make the library treat the number 65 as a pointer to text: %s with
    // whatever flags, width or precision, and %l, which measures a string. The accepted ones take
    // no text parameter: in "100%%s" the s follows an escaped percent sign, and in %'s' it is a
    // character constant.
    const Row rows[] = {
        {"%p1%s", true},    {"%p1%:-10s", true}, {"%p1%l%d", true}, {"%p1%5.2s", true},
        {"100%%s", false},  {"%p1%d%%", false},  {"%'s'%c", false}, {"%{115}%c", false},
        {"%p1%d", false},
    };
    for (const auto& row : rows) {
        auto expanded = expand_capability("test", row.text, {65});
        EXPECT_EQ(!expanded, row.refused) << row.text;
    }
    // Being accepted isn't enough, the text must also come out right: %% shrinks to one percent
    // sign, and 115 is the character code of s.
    EXPECT_EQ(expand_capability("test", "100%%s", {}).value(), "100%s");
    EXPECT_EQ(expand_capability("test", "%{115}%c", {}).value(), "s");
}

TEST(ExpandCapability, PaddingAndDelaysAreTakenOut) {
    struct Row {
        const char* text;
        // The lists point to arrays that live as long as rows, because rows is brace-initialised
        // in place. A Row copied out of this test would be left with a dangling list.
        std::initializer_list<int> parameters;
        const char* expected;
    };
    const Row rows[] = {
        {"\x1b[m$<2>", {}, "\x1b[m"},                  // vt100's sgr0
        {"\x1b[3%p1%dm$<5/>", {4}, "\x1b[34m"},        // mandatory delay
        {"$<3*>\x1b[1m$<1.5>", {}, "\x1b[1m"},          // proportional, fractional
        {"100$", {}, "100$"},                            // a dollar alone is text
        {"$<x>", {}, "$<x>"},                            // not a delay
    };
    for (const auto& row : rows) {
        auto expanded = expand_capability("test", row.text, row.parameters);
        ASSERT_TRUE(expanded.ok()) << row.text;
        EXPECT_EQ(expanded.value(), row.expected) << row.text;
    }
    // The whole way through a terminal whose description pads.
    REQUIRE_DESCRIPTION(vt100, "vt100");
    ASSERT_NE(vt100->string("sgr0"), nullptr);
    // Guards the premise: if the database's vt100 had no delay in sgr0, the last check would pass
    // without having tested the removal.
    ASSERT_NE(vt100->string("sgr0")->find("$<"), std::string::npos) << "vt100's sgr0 no longer pads";
    auto output = std::make_shared<MemoryOutput>();
    EscapeTerminal terminal(output, *vt100);
    ASSERT_TRUE(terminal.reset_colors().ok());
    EXPECT_EQ(output->bytes().find("$<"), std::string::npos) << output->bytes();
}

TEST(CompiledDescription, DamagedFilesAreRefusedBeforeTheLibraryReadsThem) {
    auto file = find_compiled_description("xterm-256color");
    if (!file) GTEST_SKIP() << "no xterm-256color in the terminal database";
    auto read = platform::read_whole_file(*file);
    ASSERT_TRUE(read.ok());
    const std::string whole = read.value();
    // The undamaged file has to pass first, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(is_sound_compiled_description(whole));
    // The extended string table's last byte, and the standard one's.
    std::string extended_unterminated = whole;
    // Without its final NUL, the string that ends here would be read on past the end of the file's
    // bytes.
    extended_unterminated.back() = 'x';
    struct Row {
        const char* title;
        std::string bytes;
    };
    // The header is twelve bytes, six 16-bit numbers, and the second is the length of the names.
    // Its low byte, whole[2], is the entire length while the names take fewer than 256 bytes; the
    // cast keeps values above 127 from turning negative. The last row puts in as many n's as there
    // were name bytes, so the later sections stay in place and just the terminator is gone.
    const Row rows[] = {
        {"empty", ""},
        {"header only", whole.substr(0, 12)},
        {"cut inside the string table", whole.substr(0, whole.size() / 2)},
        {"extended strings without their final NUL", extended_unterminated},
        {"wrong magic", "\x1b\x01" + whole.substr(2)},
        {"names without a NUL", whole.substr(0, 12) + std::string(static_cast<unsigned char>(whole[2]), 'n') +
                                    whole.substr(12 + static_cast<unsigned char>(whole[2]))},
    };
    for (const Row& row : rows) EXPECT_FALSE(is_sound_compiled_description(row.bytes)) << row.title;
}

// A 16-bit number as the compiled format stores it, low byte first.
std::string little_endian_short(int value) {
    // The braces build a string of exactly two characters, zero bytes included. Negative offsets
    // come out in two's complement: -1 as ff ff and -10 as f6 ff. A value over 65535 would lose
    // its upper bits without notice.
    return {static_cast<char>(value & 0xff), static_cast<char>((value >> 8) & 0xff)};
}

// A compiled description named "t" with no booleans or numbers: `offsets`
// into `table` as its strings.
std::string compiled_description(const std::vector<int>& offsets, std::string_view table) {
    // The header holds the magic number (octal, stored as 1a 01), the size of the names, the
    // counts of booleans, numbers and strings, and the table size. Twelve header bytes and two of
    // name put the offsets at 14, an even position as the format requires; a name section of odd
    // length would need a padding byte here.
    std::string bytes = little_endian_short(0432) + little_endian_short(2) + little_endian_short(0) +
                        little_endian_short(0) + little_endian_short(static_cast<int>(offsets.size())) +
                        little_endian_short(static_cast<int>(table.size())) + std::string("t\0", 2);
    for (int offset : offsets) bytes += little_endian_short(offset);
    return bytes + std::string(table);
}

// `standard` followed by an extended section of one string capability: its
// value's offset, its name's offset (counted from the end of the values) and
// the table holding both.
std::string with_extended_string(std::string standard, int value_offset, int name_offset, std::string_view table) {
    // The extended section has to begin at an even position. The plain description in these tests
    // is 12 + 2 + 2 + 3 = 19 bytes, so it gets one zero byte.
    if (standard.size() % 2 != 0) standard += '\0';
    // The extended header says no booleans, no numbers, one string, then 2 for the value and name
    // offsets that follow, then the table's size in bytes.
    standard += little_endian_short(0) + little_endian_short(0) + little_endian_short(1) + little_endian_short(2) +
                little_endian_short(static_cast<int>(table.size()));
    return standard + little_endian_short(value_offset) + little_endian_short(name_offset) + std::string(table);
}

TEST(CompiledDescription, StringOffsetsAreAbsentCancelledOrInsideTheTable) {
    // Shared by the extended rows: this part is sound by itself, so only what is appended can get
    // them refused. The explicit length 3 keeps the NUL, which a bare literal would lose on its
    // way into a string_view.
    const std::string plain = compiled_description({0}, std::string("ab\0", 3));
    struct Row {
        const char* title;
        std::string bytes;
        bool sound;
    };
    // -1 means absent and -2 cancelled; other negative offsets are refused. A table of three bytes
    // allows 0 to 2, so 3 is already outside. In the extended table "v" and its NUL take two
    // bytes, so name offset 0 is the X and 4 lands on 2 + 4 = 6, the table's size. An absent or
    // cancelled value takes no bytes, so there the names start at the table's beginning.
    const Row rows[] = {
        {"offsets into the table, absent and cancelled", compiled_description({0, 1, -1, -2}, std::string("ab\0", 3)),
         true},
        {"offset -10", compiled_description({0, -10}, std::string("ab\0", 3)), false},
        {"offset -3", compiled_description({-3}, std::string("ab\0", 3)), false},
        {"offset at the table's end", compiled_description({3}, std::string("ab\0", 3)), false},
        {"extended value and name", with_extended_string(plain, 0, 0, std::string("v\0Xy\0", 6)), true},
        {"extended value absent", with_extended_string(plain, -1, 0, std::string("Xy\0", 3)), true},
        {"extended value cancelled", with_extended_string(plain, -2, 0, std::string("Xy\0", 3)), true},
        {"extended value at -10", with_extended_string(plain, -10, 0, std::string("v\0Xy\0", 6)), false},
        {"extended name at -10", with_extended_string(plain, 0, -10, std::string("v\0Xy\0", 6)), false},
        {"extended name past the table", with_extended_string(plain, 0, 4, std::string("v\0Xy\0", 6)), false},
    };
    for (const Row& row : rows) EXPECT_EQ(is_sound_compiled_description(row.bytes), row.sound) << row.title;
}

TEST(CompiledDescription, StandardStringsAreTakenApartAsTheFormatSays) {
    auto parsed = parse_compiled_description(compiled_description({3, -1, 0, -2}, std::string("ab\0cd\0", 6)));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->names, "t");
    // The result follows the order of the offsets, not of the table: 3 is "cd" and 0 is "ab".
    // Absent and cancelled entries both become nullopt but keep their places, since a standard
    // string is known by its position.
    const std::vector<std::optional<std::string>> expected{"cd", std::nullopt, "ab", std::nullopt};
    EXPECT_EQ(parsed->strings, expected);
    // What the soundness check refuses is never taken apart.
    EXPECT_FALSE(parse_compiled_description(compiled_description({0, -10}, std::string("ab\0", 3))));
    EXPECT_FALSE(parse_compiled_description(compiled_description({0}, std::string("ab", 2))));
    // Nor is a sound file larger than any description.
    const std::string oversized = compiled_description(std::vector<int>(16000, 0), std::string(1000, 'a') + '\0');
    // Both premises are needed to show that size alone causes the refusal. The file takes 14 +
    // 32000 + 1001 = 33015 bytes, and its counts of 16000 and 1001 still fit a signed 16-bit
    // number.
    ASSERT_GT(oversized.size(), kLargestCompiledDescription);
    ASSERT_TRUE(is_sound_compiled_description(oversized));
    EXPECT_FALSE(parse_compiled_description(oversized));
}

TEST(CompiledDescription, ExtendedSectionWithoutCapabilitiesHoldsNoTable) {
    const std::string plain = compiled_description({0}, std::string("ab\0", 3));
    // The header: no booleans, numbers or strings, no items, then the table size.
    auto without_capabilities = [&](std::string_view table) {
        // The single zero byte takes plain from 19 bytes to an even 20. It is fixed, not worked
        // out as in with_extended_string, so it has to be looked at again if plain changes length.
        std::string bytes = plain + '\0' + little_endian_short(0) + little_endian_short(0) + little_endian_short(0) +
                            little_endian_short(0) + little_endian_short(static_cast<int>(table.size()));
        return bytes + std::string(table);
    };
    EXPECT_TRUE(is_sound_compiled_description(without_capabilities("")));
    EXPECT_FALSE(is_sound_compiled_description(without_capabilities(std::string("a\0", 2))));
    EXPECT_FALSE(is_sound_compiled_description(without_capabilities(std::string("\0", 1))));
}

TEST(CompiledDescription, EverySystemDescriptionIsSound) {
    std::size_t seen = 0;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code code;
        // The error_code forms keep a missing directory from throwing: code is set, the loop ends
        // before its first pass and the next directory is tried.
        for (auto it = std::filesystem::recursive_directory_iterator(directory, code);
             !code && it != std::filesystem::recursive_directory_iterator(); it.increment(code)) {
            // Two levels down: the first letter's folder, then the entry.
            if (it.depth() != 1 || !it->is_regular_file(code)) continue;
            auto read = platform::read_whole_file(it->path());
            ASSERT_TRUE(read.ok()) << it->path();
            EXPECT_TRUE(is_sound_compiled_description(read.value())) << it->path();
            ++seen;
        }
    }
    // With no file found in the three directories the test reports itself as skipped, so it can't
    // pass without having checked anything.
    if (seen == 0) GTEST_SKIP() << "no terminal database on this system";
}

TEST(BuiltInDescription, IsTheEightColourMsysConsole) {
    auto description = msys_console_description();
    EXPECT_EQ(description.names, std::vector<std::string>{"cygwin"});
    EXPECT_TRUE(description.booleans.empty());
    EXPECT_EQ(color_count_of(description), 8u);
    EXPECT_EQ(*description.string("bold"), "\x1b[1m");
    auto run = run_colored(description, 1);
    EXPECT_EQ(run.bytes, "\x1b[31m\x1b[0m");
    // No terminal call in these tests writes setab, whose presence matters for the colour count,
    // so it is expanded directly to check its text.
    auto background = expand_capability("setab", *description.string("setab"), {4});
    EXPECT_EQ(background.value(), "\x1b[44m");
}

enum class SinkKind { Plain, Escape, Console };

// The terminal's dynamic type is the one visible trace of the choice. Console is returned last
// because some value is needed, and the expectation before it fails the test if the type is
// neither of the two.
SinkKind kind_of(const ReportSink& sink) {
    if (sink.terminal() == nullptr) return SinkKind::Plain;
    if (dynamic_cast<EscapeTerminal*>(sink.terminal()) != nullptr) return SinkKind::Escape;
    EXPECT_NE(dynamic_cast<ConsoleTerminal*>(sink.terminal()), nullptr);
    return SinkKind::Console;
}

TEST(OpenReportSink, PicksDescriptionThenConsoleThenPlain) {
    if (!read_term_description("xterm")) GTEST_SKIP() << "no xterm entry in the terminal database";
    using Env = TerminalEnvironment;
    const std::string missing = "no-such-terminal-here";
    struct Row {
        Env environment;
        bool console;
        SinkKind expected;
    };
    // A description found for TERM wins even over a console. For an unknown TERM, MSYSCON must be
    // exactly "mintty.exe", case and suffix included, to bring in the built-in description; after
    // that a console is used if there is one. With TERM unset, MSYSCON makes no difference, as the
    // second row shows.
    const Row rows[] = {
        {Env{std::nullopt, std::nullopt}, false, SinkKind::Plain},
        {Env{std::nullopt, "mintty.exe"}, false, SinkKind::Plain},
        {Env{"xterm", std::nullopt}, false, SinkKind::Escape},
        {Env{"xterm", std::nullopt}, true, SinkKind::Escape},
        {Env{missing, std::nullopt}, false, SinkKind::Plain},
        {Env{missing, "mintty.exe"}, false, SinkKind::Escape},
        {Env{missing, "mintty"}, false, SinkKind::Plain},
        {Env{missing, "MINTTY.EXE"}, false, SinkKind::Plain},
        {Env{missing, "mintty"}, true, SinkKind::Console},
        {Env{std::nullopt, std::nullopt}, true, SinkKind::Console},
    };
    for (const auto& row : rows) {
        std::shared_ptr<WindowsConsole> console;
        if (row.console) console = std::make_shared<FakeWindowsConsole>();
        auto sink = open_report_sink(row.environment, std::make_shared<MemoryOutput>(), console);
        EXPECT_EQ(kind_of(sink), row.expected)
            << "TERM " << row.environment.term.value_or("<unset>") << " MSYSCON "
            << row.environment.msyscon.value_or("<unset>") << " console " << row.console;
    }
}

TEST(OpenReportSink, UnknownTermInMinttyColoursWithTheBuiltInDescription) {
    auto output = std::make_shared<MemoryOutput>();
    auto sink = open_report_sink(TerminalEnvironment{"no-such-terminal-here", "mintty.exe"}, output, nullptr);
    ASSERT_NE(sink.terminal(), nullptr);
    // The table test looks only at the terminal's type; this one shows that what goes through it
    // reaches the output passed in. colored gives "" when its three steps succeed.
    EXPECT_EQ(colored(*sink.terminal(), 1, "FAILED"), "");
    EXPECT_EQ(output->bytes(), "\x1b[31mFAILED\x1b[0m");
}

TEST(OpenReportSink, PlainSinkWritesToItsOutput) {
    auto output = std::make_shared<MemoryOutput>();
    auto sink = open_report_sink(TerminalEnvironment{}, output, nullptr);
    EXPECT_TRUE(sink.write("text").ok());
    EXPECT_TRUE(sink.flush().ok());
    EXPECT_EQ(output->bytes(), "text");
    // A count of 1 shows that write doesn't flush by itself and that the sink passes its flush on
    // once.
    EXPECT_EQ(output->flushes(), 1u);
}

}  // namespace
}  // namespace golden
