// The golden case file format: splitting a command into words, reading a file
// (and naming the line of what is wrong with it), matching output against its
// lines and wildcards, and re-recording it with what a command did.
#include "golden/case_files/case_file_format.hpp"

#include <gtest/gtest.h>

namespace golden::case_files {
namespace {

struct WordsRow {
    std::string line;
    std::vector<std::string> words;
    std::string error;  // a part of the error, when the line is refused
};

TEST(CaseFileWords, SplitByTheQuotingRules) {
    const std::vector<WordsRow> rows = {
        {"vesk list --all", {"vesk", "list", "--all"}, ""},
        {"  vesk \t list  ", {"vesk", "list"}, ""},
        {"vesk deliver 'hello world'", {"vesk", "deliver", "hello world"}, ""},
        {"echo 'a \"b\" \\c'", {"echo", "a \"b\" \\c"}, ""},
        {"echo \"say \\\"hi\\\" \\\\ \\n\"", {"echo", "say \"hi\" \\ \\n"}, ""},
        {"echo a\\ b \\'", {"echo", "a b", "'"}, ""},
        {"echo pre'mid dle'\"post\"", {"echo", "premid dlepost"}, ""},
        {"echo '' \"\"", {"echo", "", ""}, ""},
        {"echo #not-a-comment $HOME", {"echo", "#not-a-comment", "$HOME"}, ""},
        {"", {}, ""},
        {"echo 'open", {}, "single quote is not closed"},
        {"echo \"open \\\"", {}, "double quote is not closed"},
        {"echo trailing\\", {}, "backslash ends the line"},
    };
    for (const WordsRow& row : rows) {
        auto words = split_words(row.line);
        if (row.error.empty()) {
            ASSERT_TRUE(words.ok()) << row.line << ": " << words.error();
            EXPECT_EQ(words.value(), row.words) << row.line;
        } else {
            ASSERT_FALSE(words.ok()) << row.line;
            EXPECT_NE(words.error().find(row.error), std::string::npos) << row.line << ": " << words.error();
        }
    }
}

TEST(CaseFileParse, ReadsCommandsInputEnvironmentAndExpectations) {
    const std::string text =
        "# Two commands in one home.\n"
        "\n"
        "$ LANG=C ZEB_MODE='a b' vesk deliver 'x y' A=b\n"
        "< first line\n"
        "< tab\\there (esc) (no-eol)\n"
        "> out [..] end\n"
        ">\n"
        "! err\\x41 (esc)\n"
        "? -3\n"
        "$ cat\n"
        "? 0\n";
    auto parsed = parse_case_file(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().line << ": " << parsed.error().message;
    const CaseFile& file = parsed.value();
    ASSERT_EQ(file.commands.size(), 2u);
    const CaseCommand& first = file.commands[0];
    EXPECT_EQ(first.line, 3u);
    ASSERT_EQ(first.environment.size(), 2u);
    EXPECT_EQ(first.environment[0].name, "LANG");
    EXPECT_EQ(first.environment[1].value, "a b");
    EXPECT_EQ(first.program, "vesk");
    EXPECT_EQ(first.args, (std::vector<std::string>{"deliver", "x y", "A=b"}));
    EXPECT_EQ(first.input, "first line\ntab\there");
    ASSERT_EQ(first.stdout_lines.size(), 2u);
    EXPECT_EQ(first.stdout_lines[0].pieces, (std::vector<std::string>{"out ", " end"}));
    EXPECT_EQ(first.stdout_lines[1].pieces, (std::vector<std::string>{""}));
    ASSERT_EQ(first.stderr_lines.size(), 1u);
    EXPECT_EQ(first.stderr_lines[0].pieces, (std::vector<std::string>{"errA"}));
    EXPECT_EQ(first.exit_code, -3);
    EXPECT_EQ(first.expectations_first, 5u);
    EXPECT_EQ(first.expectations_last, 9u);
    EXPECT_EQ(first.order, (std::vector<Expectation>{Expectation::Stdout, Expectation::Stderr, Expectation::ExitCode}));
    EXPECT_EQ(file.commands[1].program, "cat");
    EXPECT_TRUE(file.commands[1].args.empty());
    EXPECT_EQ(file.commands[1].exit_code, 0);
}

TEST(CaseFileParse, AFileWithCarriageReturnsReadsTheSame) {
    auto parsed = parse_case_file("$ vesk list\r\n> a\r\n? 1\r\n");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().line_ending, "\r\n");
    EXPECT_EQ(parsed.value().commands[0].stdout_lines[0].pieces, (std::vector<std::string>{"a"}));
    EXPECT_EQ(parsed.value().commands[0].exit_code, 1);
}

// Approving keeps each line's own ending: lines taken over keep theirs, and
// lines recorded anew get their command's.
TEST(CaseFileRecord, EachLineKeepsItsOwnEnding) {
    const std::string text =
        "# written on one system\n"
        "$ first\r\n"
        "> old\r\n"
        "? 0\r\n"
        "# edited on another\n"
        "$ second\n"
        "? 0";
    auto parsed = parse_case_file(text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().line_endings,
              (std::vector<std::string>{"\n", "\r\n", "\r\n", "\r\n", "\n", "\n", ""}));
    const std::vector<CommandResult> results = {{0, "new\nmore\n", ""}, {0, "", ""}};
    EXPECT_EQ(approved_text(parsed.value(), results),
              "# written on one system\n"
              "$ first\r\n"
              "> new\r\n"
              "> more\r\n"
              "? 0\r\n"
              "# edited on another\n"
              "$ second\n"
              "? 0");
    const std::vector<CommandResult> second_changed = {{0, "old\n", ""}, {1, "", ""}};
    EXPECT_EQ(approved_text(parsed.value(), second_changed),
              "# written on one system\n$ first\r\n> old\r\n? 0\r\n# edited on another\n$ second\n? 1");
}

struct MalformedRow {
    std::string text;
    std::size_t line;
    std::string message;  // a part of it
};

struct ShellSyntaxRow {
    std::string line;
    std::string shown;  // the word the error names
};

// Shell syntax outside quotes would be passed on as text and the command
// would do something else than it reads: refused, naming the word and the
// way to write it.
TEST(CaseFileWords, ShellSyntaxOutsideQuotesIsRefusedWithWhatToWriteInstead) {
    const std::vector<ShellSyntaxRow> rows = {
        {"echo data > file.txt", "`>`"},
        {"echo data >file.txt", "`>file.txt`"},
        {"echo data >> log", "`>>`"},
        {"sort < in.txt", "`<`"},
        {"tool 2> errors", "`2>`"},
        {"tool 2>&1", "`2>&1`"},
        {"seq 3 | wc -l", "`|`"},
        {"make && make install", "`&&`"},
        {"false || true", "`||`"},
        {"cd /tmp; ls", "`/tmp;`"},
        {"sleep 10 &", "`&`"},
        {"rm -f /tmp/x??????", "`/tmp/x??????`"},
        {"ls *.txt", "`*.txt`"},
        {"ls 'a b'[ab]", "`'a b'[ab]`"},
    };
    for (const ShellSyntaxRow& row : rows) {
        auto words = split_words(row.line);
        ASSERT_FALSE(words.ok()) << row.line;
        EXPECT_NE(words.error().find(row.shown), std::string::npos) << row.line << ": " << words.error();
        EXPECT_NE(words.error().find("sh -c"), std::string::npos) << row.line << ": " << words.error();
        EXPECT_NE(words.error().find("quote the word"), std::string::npos) << row.line << ": " << words.error();
        auto parsed = parse_case_file("# a comment\n$ " + row.line + "\n? 0\n");
        ASSERT_FALSE(parsed.ok()) << row.line;
        EXPECT_EQ(parsed.error().line, 2u) << row.line;
    }
    // Quoted or escaped, the same characters are plain text.
    const std::vector<WordsRow> quoted = {
        {"echo 'data > file.txt' \\| \"a && b\"", {"echo", "data > file.txt", "|", "a && b"}, ""},
        {"rm -f '/tmp/x??????" "' \"*.txt\" \\[ab]", {"rm", "-f", "/tmp/x??????", "*.txt", "[ab]"}, ""},
        {"sh -c 'seq 3 | wc -l'", {"sh", "-c", "seq 3 | wc -l"}, ""},
    };
    for (const WordsRow& row : quoted) {
        auto words = split_words(row.line);
        ASSERT_TRUE(words.ok()) << row.line << ": " << words.error();
        EXPECT_EQ(words.value(), row.words) << row.line;
    }
}

TEST(CaseFileParse, EscapedWordsCdExportAndSignalsAreRead) {
    const std::string text =
        "$ printf '%s' 'two\\nlines\\ttab\\x41' 'a\\\\b' (esc)\n"
        "> two\n"
        "? 0\n"
        "$ cd sub/dir\n"
        "$ export GREETING='hi there' EMPTY=\n"
        "$ cd ..\n"
        "$ LANG=C tool\n"
        "? SIGABRT\n"
        "$ tool\n"
        "? signal 40\n"
        "$ tool\n"
        "? -1\n";
    auto parsed = parse_case_file(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().line << ": " << parsed.error().message;
    const std::vector<CaseCommand>& commands = parsed.value().commands;
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].args, (std::vector<std::string>{"%s", "two\nlines\ttabA", "a\\b"}));
    EXPECT_TRUE(commands[0].state_before.empty());
    const std::vector<StateChange>& changes = commands[1].state_before;
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].kind, StateChange::Kind::ChangeDirectory);
    EXPECT_EQ(changes[0].directory, "sub/dir");
    EXPECT_EQ(changes[0].line, 4u);
    EXPECT_EQ(changes[1].kind, StateChange::Kind::Export);
    ASSERT_EQ(changes[1].settings.size(), 2u);
    EXPECT_EQ(changes[1].settings[0].name, "GREETING");
    EXPECT_EQ(changes[1].settings[0].value, "hi there");
    EXPECT_EQ(changes[1].settings[1].value, "");
    EXPECT_EQ(changes[2].directory, "..");
    EXPECT_EQ(commands[1].program, "tool");
    EXPECT_EQ(commands[1].exit_code, -1);
    EXPECT_EQ(commands[1].exit_signal, "SIGABRT");
    EXPECT_EQ(commands[2].exit_signal, "signal 40");
    EXPECT_EQ(commands[3].exit_code, -1);
    EXPECT_EQ(commands[3].exit_signal, "");

    // A signal is matched by its name; the old "? -1" takes any signal, and
    // re-recording writes the name.
    const CommandResult killed{-1, "", "", "SIGKILL"};
    EXPECT_FALSE(command_matches(commands[1], killed));
    EXPECT_TRUE(command_matches(commands[1], CommandResult{-1, "", "", "SIGABRT"}));
    EXPECT_TRUE(command_matches(commands[3], killed));
    EXPECT_FALSE(command_matches(commands[3], CommandResult{0, "", "", ""}));
    const std::string approved =
        approved_text(parsed.value(), std::vector<CommandResult>{{0, "two\n", ""}, killed, {-1, "", "", "signal 40"}, killed});
    EXPECT_NE(approved.find("$ LANG=C tool\n? SIGKILL\n"), std::string::npos) << approved;
    EXPECT_NE(approved.find("$ tool\n? signal 40\n$ tool\n? -1\n"), std::string::npos) << approved;
}

TEST(CaseFileParse, AMalformedFileNamesTheLineAndWhatIsWrong) {
    const std::vector<MalformedRow> rows = {
        {"", 1, "has no command"},
        {"# only a comment\n", 1, "has no command"},
        {"> early\n$ vesk list\n", 1, "belongs to no command"},
        {"$ vesk list\n\n> after a blank\n", 3, "belongs to no command"},
        {"$ vesk list\n# note\n? 0\n", 3, "belongs to no command"},
        {"$ vesk list\n>no blank\n", 2, "one blank between '>'"},
        {"$ vesk list\n? zero\n", 2, "exit code `zero`"},
        {"$ vesk list\n? 2147483648\n", 2, "exit code"},
        {"$ vesk list\n? 0\n? 1\n", 3, "second exit code"},
        {"$ vesk list\n> a\n< late input\n", 3, "right after its command"},
        {"$ vesk list\n> a (no-eol)\n> b\n", 3, "(no-eol)"},
        {"$ vesk list\n! bad \\q (esc)\n", 2, "unknown escape \\q"},
        {"$ vesk list\n< bad \\x4 (esc)\n", 2, "unknown escape \\x"},
        {"$ vesk 'list\n", 1, "single quote is not closed"},
        {"$ A=1 B=2\n", 1, "names no program"},
        {"$\n", 1, "names no program"},
        {"$ vesk list\n? 0\nstray text\n", 3, "a line starts with $"},
        // A NUL byte can reach no program: the line is refused, quoted or not.
        {std::string("$ echo a\0b\n? 0\n", 15), 1, "NUL byte"},
        {std::string("$ echo 'a\0b'\n? 0\n", 17), 1, "NUL byte"},
        {"$ printf '%s' 'a\\x00b' (esc)\n? 0\n", 1, "NUL byte"},
        {"$ printf 'a\\qb' (esc)\n? 0\n", 1, "unknown escape \\q"},
        // cd and export run no program, so nothing may follow them.
        {"$ cd sub\n> out\n$ ls\n", 2, "follows a cd or export line"},
        {"$ export A=1\n? 0\n$ ls\n", 2, "follows a cd or export line"},
        {"$ ls\n? 0\n$ cd sub\n", 3, "no command follows"},
        {"$ cd\n$ ls\n", 1, "`$ cd DIR` with one directory"},
        {"$ cd a b\n$ ls\n", 1, "`$ cd DIR` with one directory"},
        {"$ export\n$ ls\n", 1, "at least one variable"},
        {"$ export PATH\n$ ls\n", 1, "`PATH` is not NAME=value"},
        {"$ A=1 cd sub\n$ ls\n", 1, "takes no NAME=value words"},
        {"$ vesk list\n? SIGkill\n", 2, "nor a signal"},
        {"$ vesk list\n? signal 0\n", 2, "nor a signal"},
    };
    for (const MalformedRow& row : rows) {
        auto parsed = parse_case_file(row.text);
        ASSERT_FALSE(parsed.ok()) << row.text;
        EXPECT_EQ(parsed.error().line, row.line) << row.text << parsed.error().message;
        EXPECT_NE(parsed.error().message.find(row.message), std::string::npos)
            << row.text << " -> " << parsed.error().message;
    }
}

PatternLine pattern_of(const std::string& line) {
    auto parsed = parse_case_file("$ x\n" + line + "\n? 0\n");
    EXPECT_TRUE(parsed.ok()) << line;
    if (!parsed.ok()) return {};
    const CaseCommand& command = parsed.value().commands[0];
    return line.starts_with('!') ? command.stderr_lines.at(0) : command.stdout_lines.at(0);
}

struct MatchRow {
    std::string pattern;  // a '>' line
    std::string actual;   // one line of output, with its line feed or without
    bool matches;
};

TEST(CaseFileMatch, LinesAndWildcards) {
    const std::vector<MatchRow> rows = {
        {"> alpha online", "alpha online\n", true},
        {"> alpha online", "alpha active\n", false},
        {"> alpha online", "alpha online", false},
        {"> alpha online (no-eol)", "alpha online", true},
        {"> alpha online (no-eol)", "alpha online\n", false},
        {">", "\n", true},
        {">", " \n", false},
        {"> home: [..]", "home: /tmp/.tmpAb12Cd\n", true},
        {"> home: [..]", "home: \n", true},
        {"> home: [..]", "hom: /x\n", false},
        {"> took [..] ms at [..]", "took 12 ms at 10:01\n", true},
        {"> took [..] ms at [..]", "took 12 s at 10:01\n", false},
        {"> [..]/vesk.exe", "C:/p/target/debug/vesk.exe\n", true},
        {"> [..]/vesk.exe", "/p/vesk\n", false},
        {"> a[..]a", "a\n", false},
        {"> a[..]a", "aa\n", true},
        {"> a[..]b[..]b", "abxb\n", true},
        {"> a\\x5b..] (esc)", "a[..]\n", true},
        {"> a\\x5b..] (esc)", "aXYZ\n", false},
        {"> crlf\\r (esc)", "crlf\r\n", true},
        {"> crlf", "crlf\r\n", false},
    };
    for (const MatchRow& row : rows) {
        std::vector<OutputLine> lines = output_lines(row.actual);
        ASSERT_EQ(lines.size(), 1u) << row.actual;
        EXPECT_EQ(line_matches(pattern_of(row.pattern), lines[0]), row.matches) << row.pattern << " vs " << row.actual;
    }
}

TEST(CaseFileMatch, ARenderedLineReadsBackAsExactlyThatLine) {
    const std::vector<std::string> outputs = {
        "plain text\n", "\n", "no line feed", "tab\tinside\n", "carriage\r\n", std::string("bell\a and nul\0!\n", 16),
        "not utf-8 \xff\xfe\n", "trailing blank \n", "literal [..] in output\n", "looks (esc)\n",
        "looks (no-eol)\n", "back\\slash\n", "caf\xc3\xa9 \xe2\x82\xac\n", "over\xc0\xafong\n",
    };
    for (const std::string& output : outputs) {
        std::vector<OutputLine> lines = output_lines(output);
        ASSERT_EQ(lines.size(), 1u);
        const std::string rendered = render_line('>', lines[0]);
        const PatternLine pattern = pattern_of(rendered);
        EXPECT_TRUE(line_matches(pattern, lines[0])) << rendered;
        EXPECT_EQ(pattern.pieces.size(), 1u) << rendered << ": a recorded line has no wildcard";
        std::string changed = output;
        changed[0] = changed[0] == 'x' ? 'y' : 'x';
        EXPECT_FALSE(line_matches(pattern, output_lines(changed)[0])) << rendered;
    }
    EXPECT_EQ(render_line('>', output_lines("plain\n")[0]), "> plain");
    EXPECT_EQ(render_line('!', output_lines("\n")[0]), "!");
    EXPECT_EQ(render_line('>', output_lines("end")[0]), "> end (no-eol)");
    EXPECT_EQ(render_line('>', output_lines("a\r\n")[0]), "> a\\r (esc)");
}

TEST(CaseFileRecord, ReRecordingKeepsEveryLineThatStillMatches) {
    auto parsed = parse_case_file(
        "# keep me\n"
        "$ vesk setup alpha\n"
        "? 0\n"
        "! READY:alpha\n"
        "\n"
        "# the listing\n"
        "$ vesk list --all\n"
        "> at [..]\n"
        "> alpha online\n"
        "> beta offline\n"
        "! done in [..] ms\n"
        "? 0\n"
        "$ vesk stop alpha\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const std::vector<CommandResult> results = {
        {0, "", "READY:alpha\n"},
        {0, "at /tmp/x\nalpha active\nbeta offline\n", "done in 3 ms\n"},
        {2, "", "STOPPED:alpha\n"},
    };
    EXPECT_EQ(approved_text(parsed.value(), results),
              "# keep me\n"
              "$ vesk setup alpha\n"
              "? 0\n"
              "! READY:alpha\n"
              "\n"
              "# the listing\n"
              "$ vesk list --all\n"
              "> at [..]\n"
              "> alpha active\n"
              "> beta offline\n"
              "! done in [..] ms\n"
              "? 0\n"
              "$ vesk stop alpha\n"
              "! STOPPED:alpha\n"
              "? 2\n");
}

TEST(CaseFileRecord, AFileThatStillMatchesIsLeftAsWritten) {
    const std::string text = "$ vesk list\n? +0\n!   [..]\n> x (no-eol)";
    auto parsed = parse_case_file(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const std::vector<CommandResult> results = {{0, "x", "  anything\n"}};
    EXPECT_TRUE(command_matches(parsed.value().commands[0], results[0]));
    EXPECT_EQ(approved_text(parsed.value(), results), text);
    // A changed exit code is re-recorded where the person put it, before the rest.
    const std::vector<CommandResult> changed = {{1, "x", "  anything\n"}};
    EXPECT_EQ(approved_text(parsed.value(), changed), "$ vesk list\n? 1\n!   [..]\n> x (no-eol)");
}

TEST(CaseFileRecord, TheDiffTextShowsOnlyRealDifferences) {
    PatternLine wild = pattern_of("> at [..]");
    PatternLine same = pattern_of("> alpha online");
    const std::vector<PatternLine> patterns = {wild, same};
    EXPECT_EQ(expected_text(patterns, "at /tmp/x\nalpha active\n"), "at /tmp/x\nalpha online\n");
    EXPECT_FALSE(stream_matches(patterns, "at /tmp/x\nalpha active\n"));
    EXPECT_TRUE(stream_matches(patterns, "at /tmp/y\nalpha online\n"));
    EXPECT_FALSE(stream_matches(patterns, "at /tmp/y\nalpha online\nmore\n"));
}

}  // namespace
}  // namespace golden::case_files
