// Windows console colours and the Windows is-a-terminal test, run against a
// scripted console: attribute arithmetic, ConsoleTerminal's apply and reset,
// and the pseudo-terminal pipe-name rule.
#include <gtest/gtest.h>

#include "runner/report/terminal/console_attributes.hpp"
#include "runner/report/terminal/console_pipe_name.hpp"
#include "runner/report/terminal/console_terminal.hpp"
#include "selftest/fake_windows_console.hpp"
#include "runner/values/utf16_text.hpp"

namespace golden {
namespace {

// Swapping bit 0 with bit 2 turns a colour number into console bits, while bit 1 and the intensity
// bit 3 stay put. Colour 3 (0b011) becomes 0x6 (0b110), and 11 becomes 0xE.
TEST(ConsoleAttributes, ColourNumbersMapToSwappedBitsWithIntensity) {
    const std::uint16_t expected[16] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7,
                                        0x8, 0xC, 0xA, 0xE, 0x9, 0xD, 0xB, 0xF};
    for (std::uint32_t color = 0; color < 16; ++color) {
        EXPECT_EQ(attribute_bits(color), expected[color]) << color;
        // The way back is exact for 0 to 15. Beyond that it cannot be, since 9 and 17 both give
        // 0xC.
        EXPECT_EQ(color_of_bits(expected[color]), color) << color;
    }
    // Numbers past the bright range keep their low three bits and intensity.
    EXPECT_EQ(attribute_bits(17), 0xC);
}

// The foreground fills the low four bits and the background the next four, each swapped on its
// own. In the row {9, 12}, 9 gives 0xC and 12 gives 0x9, so the attribute is 0x9C.
TEST(ConsoleAttributes, BackgroundSitsFourBitsUp) {
    struct Row {
        ConsoleColors colors;
        std::uint16_t attribute;
    };
    const Row rows[] = {
        {{7, 0}, 0x07},  {{2, 0}, 0x02},  {{1, 4}, 0x14},
        {{9, 12}, 0x9C}, {{11, 4}, 0x1E}, {{15, 15}, 0xFF},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text_attribute(row.colors), row.attribute);
        EXPECT_EQ(colors_of_attribute(row.attribute), row.colors) << row.attribute;
    }
    // Bits above the colours (grid lines, reverse video) are not colours.
    EXPECT_EQ(colors_of_attribute(0x8407), (ConsoleColors{7, 0}));
}

// Terminal and test share both objects, so a test can script the console before building the
// terminal and read the bytes and attribute changes afterwards.
struct ConsoleFixture {
    std::shared_ptr<MemoryOutput> output = std::make_shared<MemoryOutput>();
    std::shared_ptr<FakeWindowsConsole> console = std::make_shared<FakeWindowsConsole>();

    // Ties the console to the same output the terminal writes to, which the flush counts recorded
    // with each attribute change depend on.
    ConsoleFixture() { console->watched = output; }
};

TEST(ConsoleTerminal, ColoursAWordAndRestoresTheStartingColours) {
    ConsoleFixture f;
    // Must be set before the terminal is built, because its defaults are expected to hold these
    // colours right after construction: 0xE is colour 11 and 0x1 is colour 4.
    f.console->initial_attributes = 0x1E;  // bright yellow on blue
    ConsoleTerminal terminal(f.output, f.console);
    EXPECT_EQ(terminal.defaults(), (ConsoleColors{11, 4}));

    ASSERT_TRUE(terminal.write("before ").ok());
    // Changes the foreground alone. The background must stay at the starting 4, so the attribute
    // is 0x12 and not 0x02.
    auto set = terminal.set_foreground(2);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set.value());
    ASSERT_TRUE(terminal.write("ok").ok());
    auto reset = terminal.reset_colors();
    ASSERT_TRUE(reset);
    EXPECT_TRUE(reset.value());

    // The bytes hold just the written text: colours travel through console calls, not escape
    // sequences in the output.
    EXPECT_EQ(f.output->bytes(), "before ok");
    // Stops the test here if a change is missing, since the next lines index into the list.
    ASSERT_EQ(f.console->changes.size(), 2u);
    EXPECT_EQ(f.console->changes[0].attributes, 0x12);  // green on blue
    EXPECT_EQ(f.console->changes[1].attributes, 0x1E);
    // Each change comes after a flush, so earlier text keeps its colours.
    EXPECT_EQ(f.console->changes[0].flushes_before, 1u);
    // The count is cumulative: one flush after "before " and a second after "ok".
    EXPECT_EQ(f.console->changes[1].flushes_before, 2u);
    EXPECT_EQ(terminal.current(), terminal.defaults());
}

// No starting attributes are scripted here, so the terminal has to fall back to 7 on 0 and still
// restore that pair on reset.
TEST(ConsoleTerminal, UnreadableConsoleDefaultsToWhiteOnBlack) {
    ConsoleFixture f;
    f.console->set_succeeds = false;  // failures of the attribute call are ignored
    ConsoleTerminal terminal(f.output, f.console);
    EXPECT_EQ(terminal.defaults(), (ConsoleColors{7, 0}));
    EXPECT_TRUE(terminal.set_foreground(9).value());
    EXPECT_TRUE(terminal.reset_colors().value());
    // The fake records both attempts even though each was told to fail, which lets the attributes
    // be checked.
    ASSERT_EQ(f.console->changes.size(), 2u);
    EXPECT_EQ(f.console->changes[0].attributes, 0x0C);  // bright red on black
    EXPECT_EQ(f.console->changes[1].attributes, 0x07);
}

// Unpaired surrogates become U+FFFD (the console's pipe names), or are kept
// in the 3-byte form UTF-8 forbids for them (the Windows environment).
TEST(Utf16Decoding, ReplacesOrKeepsUnpairedSurrogates) {
    struct Row {
        std::u16string units;
        std::string replaced;
        std::string kept;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // The pair 0xD83D, 0xDE00 joins into U+1F600, so both modes agree. In the reversed pair
    // 0xDC00, 0xD800 neither unit has a partner, giving two replacements. The split literal before
    // "b" keeps that letter out of the hex escape.
    const Row rows[] = {
        {u"msys-pty", "msys-pty", "msys-pty"},
        {u"caf\u00E9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {std::u16string{u'a', 0xD800, u'b'}, "a" + fffd + "b", "a\xED\xA0\x80" "b"},
        {std::u16string{0xDC00, 0xD800}, fffd + fffd, "\xED\xB0\x80\xED\xA0\x80"},
        {std::u16string{u'x', 0xD83D}, "x" + fffd, "x\xED\xA0\xBD"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(utf16_to_utf8_lossy(row.units), row.replaced);
        EXPECT_EQ(utf8_of_utf16(std::u16string_view(row.units), LoneSurrogate::Keep), row.kept);
    }
}

// The optional length lets a test report a size that disagrees with the text. Without it, the
// length is two bytes for each UTF-16 unit.
PipeFileName pipe_name(std::u16string_view name, std::optional<std::uint32_t> length_bytes = {}) {
    PipeFileName result;
    std::copy(name.begin(), name.begin() + std::min<std::size_t>(name.size(), 260), result.units.begin());
    // Taken from the whole name, not the copied part, so a name of 300 units would report 600
    // bytes although 260 were copied.
    result.length_bytes = length_bytes.value_or(static_cast<std::uint32_t>(name.size() * 2));
    return result;
}

TEST(PipeNameRule, MsysAndCygwinPtyPipesAfterTheLastBackslash) {
    struct Row {
        std::u16string name;
        bool terminal;
    };
    // The part after the last backslash must start with "msys-" or "cygwin-", in lower case, and
    // contain "-pty". So "\msys-1\other-pty0" fails because "other-pty0" is judged alone, and a
    // trailing backslash leaves nothing to match. A lone surrogate in the middle does no harm.
    const Row rows[] = {
        {u"\\msys-1888ae32e00d56aa-pty0-to-master", true},
        {u"\\cygwin-e022582115c10879-pty4-from-master", true},
        {u"msys-1-pty", true},
        {u"\\Device\\NamedPipe\\msys-abc-pty2-to-master", true},
        {u"\\msys-1888ae32e00d56aa-pipe-0x1", false},
        {u"\\cygwin-", false},
        {u"\\xmsys-1-pty0", false},
        {u"\\Msys-1-pty0", false},
        {u"\\msys-1\\other-pty0", false},
        {u"\\msys-1-pty0\\", false},
        {u"\\other\\pipe-pty", false},
        {std::u16string(u"\\msys-") + char16_t(0xD800) + u"-pty0", true},
        {u"", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(is_terminal_pipe_name(pipe_name(row.name)), row.terminal)
            << utf16_to_utf8_lossy(row.name);
    }
}

TEST(PipeNameRule, LengthIsInBytesAndLimitedTo260Units) {
    const std::u16string name = u"\\msys-1-pty0-to-master";
    // Only the reported length counts: a short one cuts the name.
    EXPECT_FALSE(is_terminal_pipe_name(pipe_name(name, 2 * 9)));   // "\msys-1-p"
    // Eleven units are just enough to complete "-pty", two more than the failing case above.
    EXPECT_TRUE(is_terminal_pipe_name(pipe_name(name, 2 * 11)));   // "\msys-1-pty"
    EXPECT_TRUE(is_terminal_pipe_name(pipe_name(name, 2 * 11 + 1)));  // odd byte dropped

    std::u16string full = u"\\msys-1-pty0";
    // Pads the 12-unit name to the full 260 while keeping its matching start, so the results below
    // depend on the length alone.
    full.resize(260, u'x');
    EXPECT_TRUE(is_terminal_pipe_name(pipe_name(full, 520)));
    EXPECT_TRUE(is_terminal_pipe_name(pipe_name(full, 521)));  // 260 units after halving
    // 522 bytes halve to 261 units, one too many. The name is then refused, not cut to 260.
    EXPECT_FALSE(is_terminal_pipe_name(pipe_name(full, 522)));
    EXPECT_FALSE(is_terminal_pipe_name(pipe_name(full, 0xFFFFFFFF)));
}

TEST(ConsoleOutputIsTerminal, ConsoleFirstThenPipeName) {
    const auto pty = pipe_name(u"\\msys-1-pty0-to-master");
    const auto other = pipe_name(u"\\msys-1-pipe");
    struct Row {
        bool handle;
        bool console_mode;
        bool pipe;
        std::optional<PipeFileName> name;
        bool terminal;
    };
    // The checks run in order: a missing handle rules out everything, console mode settles it
    // without a pipe, and the name matters just for a pipe. A pipe whose name cannot be had is no
    // terminal.
    const Row rows[] = {
        {false, true, true, pty, false},  {true, true, false, std::nullopt, true},
        {true, false, false, pty, false}, {true, false, true, std::nullopt, false},
        {true, false, true, other, false}, {true, false, true, pty, true},
    };
    for (const auto& row : rows) {
        FakeWindowsConsole console;
        console.output_handle = row.handle;
        console.console_mode = row.console_mode;
        console.pipe = row.pipe;
        console.name = row.name;
        EXPECT_EQ(console_output_is_terminal(console), row.terminal)
            << row.handle << row.console_mode << row.pipe << row.name.has_value();
    }
}

}  // namespace
}  // namespace golden
