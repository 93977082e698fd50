// The golden case file format: splitting a command into words, reading a file
// (and naming the line of what is wrong with it), matching output against its
// lines and wildcards, and re-recording it with what a command did.
#include "golden/case_files/case_file_format.hpp"

#include "golden/case_files/line_regex.hpp"
#include "golden/unified_diff.hpp"

#include <gtest/gtest.h>

namespace golden::case_files {
namespace {

// Puts case file texts and command outputs through the format's functions, mostly as tables of
// rows, and checks values, error wording and rewritten text. Text goes through parse_case_file
// into commands whose pattern lines are compared with output by line_matches, stream_matches or
// command_matches; approved_text and rerecord_stream then write lines back, and several tests
// parse that text again to show that it matches. pattern_of and patterns_of wrap expectation lines
// in a tiny file, so the patterns come from the real parser. WordsRow lines with an empty error
// must be accepted.
struct WordsRow {
    std::string line;
    std::vector<std::string> words;
    std::string error;  // a part of the error, when the line is refused
};

// Inside single quotes a backslash is plain, inside double quotes it escapes a quote or another
// backslash but stays in front of n, and outside quotes it keeps the next character. Touching
// pieces join, so pre'mid dle'"post" is one word, and empty quotes still make an empty word.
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
            // Streamed text is evaluated on failure alone, so error() is not asked of a result
            // that holds words. The assertion also stops the test before value() is read from a
            // failed one.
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
    // Assignments are taken from the front up to the program's name; A=b comes after vesk and so
    // stays an argument.
    EXPECT_EQ(first.args, (std::vector<std::string>{"deliver", "x y", "A=b"}));
    // An input line ends in a line feed unless it is marked (no-eol), and (esc) turns the written
    // \t into a tab.
    EXPECT_EQ(first.input, "first line\ntab\there");
    ASSERT_EQ(first.stdout_lines.size(), 2u);
    // Pieces are the literal text around the wildcards: one [..] splits the line in two, and a
    // bare '>' has one empty piece, which stands for an empty line.
    EXPECT_EQ(first.stdout_lines[0].pieces, (std::vector<std::string>{"out ", " end"}));
    EXPECT_EQ(first.stdout_lines[1].pieces, (std::vector<std::string>{""}));
    ASSERT_EQ(first.stderr_lines.size(), 1u);
    EXPECT_EQ(first.stderr_lines[0].pieces, (std::vector<std::string>{"errA"}));
    EXPECT_EQ(first.exit_code, -3);
    // Counted from 0, the expectation lines have indexes 5 to 8, so 5 and 9 bound a half-open
    // range. The command's own line, 3, is counted from 1; mixing the two shifts a rewrite by one
    // line.
    EXPECT_EQ(first.expectations_first, 5u);
    EXPECT_EQ(first.expectations_last, 9u);
    // Kinds are listed in order of first appearance: two '>' lines give one Stdout entry.
    EXPECT_EQ(first.order, (std::vector<Expectation>{Expectation::Stdout, Expectation::Stderr, Expectation::ExitCode}));
    EXPECT_EQ(file.commands[1].program, "cat");
    EXPECT_TRUE(file.commands[1].args.empty());
    EXPECT_EQ(file.commands[1].exit_code, 0);
}

TEST(CaseFileParse, AFileWithCarriageReturnsReadsTheSame) {
    auto parsed = parse_case_file("$ vesk list\r\n> a\r\n? 1\r\n");
    ASSERT_TRUE(parsed.ok());
    // The carriage return belongs to the line's ending, so it shows up here and is absent from the
    // pieces and from the number after '?'.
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
    // The first command now prints two lines where one was expected. Both recorded lines end in CR
    // LF like their command, although the file's first line ends in a bare line feed.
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

// A carriage return ends a line only before a line feed: on a last line
// without one it is text, kept through any number of re-recordings.
TEST(CaseFileRecord, ACarriageReturnOnTheLastLineIsKept) {
    const std::string text = "$ first\r\n? 0\r\n# edited\r$ not a command\r\r";
    auto parsed = parse_case_file(text);
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value().lines.back(), "# edited\r$ not a command\r\r");
    // Carriage returns inside the last line split nothing, so "$ not a command" starts no second
    // command and one result is enough. A default result, with exit code 0 and no output, is what
    // the file expects.
    const std::vector<CommandResult> results(1);
    const std::string approved = approved_text(parsed.value(), results);
    EXPECT_EQ(approved, text);
    auto again = parse_case_file(approved);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(approved_text(again.value(), results), text);
}

// Recording output after such a last line puts a line feed after it: the
// carriage return stays text, before a carriage return and line feed.
TEST(CaseFileRecord, ACarriageReturnKeptAsTextSurvivesALineAfterIt) {
    const std::string text = "$ echo hi\r";
    auto parsed = parse_case_file(text);
    ASSERT_TRUE(parsed.ok());
    std::vector<CommandResult> results(1);
    results[0].stdout_bytes = "hi\r\n";
    const std::string approved = approved_text(parsed.value(), results);
    // With a bare line feed after it, the command's own carriage return would be read as part of
    // the ending. Writing CR LF leaves it in the text. The carriage return in the output is
    // treated differently: it is spelled \r with (esc).
    EXPECT_EQ(approved, "$ echo hi\r\r\n> hi\\r (esc)\n? 0");
    auto again = parse_case_file(approved);
    ASSERT_TRUE(again.ok()) << again.error().message;
    ASSERT_EQ(again.value().commands.size(), 1u);
    EXPECT_EQ(again.value().lines.front(), "$ echo hi\r");
    EXPECT_TRUE(command_matches(again.value().commands[0], results[0]));
    EXPECT_EQ(approved_text(again.value(), results), approved);
}

struct MalformedRow {
    std::string text;
    std::size_t line;
    std::string message;  // a part of it
};

// The shown text includes the backquotes and the whole word as written, quotes and all: `'a
// b'[ab]` or `/tmp;`, not the bare operator.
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
    // Seven '$' lines give four commands: cd and export run nothing and are stored as changes for
    // the next command.
    ASSERT_EQ(commands.size(), 4u);
    // The (esc) suffix applies to the command line and is not an argument itself: \n, \t and \x41
    // become a line feed, a tab and A, and a doubled backslash becomes one.
    EXPECT_EQ(commands[0].args, (std::vector<std::string>{"%s", "two\nlines\ttabA", "a\\b"}));
    EXPECT_TRUE(commands[0].state_before.empty());
    // Changes keep the order they were written in, and the order matters: sub/dir and then ..
    // leads to sub, while the other way round leads to ../sub/dir.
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
    // A signal is stored as exit code -1 plus its name. A written "? -1" gives the same code with
    // an empty name, so the name tells the two apart.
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
    // Results line up with the four commands, with none for cd or export. The second command
    // expected SIGABRT and is rewritten to SIGKILL; the fourth also got SIGKILL, but its "? -1"
    // matches and stays as written.
    const std::string approved =
        approved_text(parsed.value(), std::vector<CommandResult>{{0, "two\n", ""}, killed, {-1, "", "", "signal 40"}, killed});
    EXPECT_NE(approved.find("$ LANG=C tool\n? SIGKILL\n"), std::string::npos) << approved;
    EXPECT_NE(approved.find("$ tool\n? signal 40\n$ tool\n? -1\n"), std::string::npos) << approved;
}

TEST(CaseFileParse, AMalformedFileNamesTheLineAndWhatIsWrong) {
    // Expectations that a comment or blank line cuts off from their command belong to none.
    // 2147483648 is one more than a 32-bit int holds. The two texts with a raw NUL byte are built
    // with explicit lengths, 15 and 17, because a string made from the literal alone would stop at
    // the NUL.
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
        {"$ vesk list\n> trailing\\ (glob)\n", 2, "a backslash ends the glob"},
        {"$ vesk list\n> \\q (esc) (glob)\n", 2, "unknown escape \\q"},
    };
    for (const MalformedRow& row : rows) {
        auto parsed = parse_case_file(row.text);
        ASSERT_FALSE(parsed.ok()) << row.text;
        EXPECT_EQ(parsed.error().line, row.line) << row.text << parsed.error().message;
        EXPECT_NE(parsed.error().message.find(row.message), std::string::npos)
            << row.text << " -> " << parsed.error().message;
    }
}

// Wraps one expectation line in a minimal file and hands back its pattern. A '!' line is looked up
// in stderr_lines and others in stdout_lines, and at(0) throws if that list is empty. ASSERT_TRUE
// would need a function returning void, so a failed parse is noted with EXPECT_TRUE and the caller
// gets a default PatternLine.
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
    // Literal pieces may not overlap: a[..]a needs two a's, so "a" fails and "aa" passes with an
    // empty wildcard. In a[..]b[..]b against "abxb" the last piece takes the final b. Writing the
    // bracket as \x5b makes it plain text instead of a wildcard. In a glob, '?' takes one UTF-8
    // character, so it covers the two bytes of \xc3\xa9, and [..] has no special meaning.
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
        // Globs: '*', '?' one character, '\\' keeps the next one.
        {"> file-??.txt (glob)", "file-01.txt\n", true},
        {"> file-??.txt (glob)", "file-1.txt\n", false},
        {"> file-?.txt (glob)", "file-\xc3\xa9.txt\n", true},
        {"> * at *:* (glob)", "up at 10:01\n", true},
        {"> * at *:* (glob)", "up at 1001\n", false},
        {"> a*b*c (glob)", "aXbYbZc\n", true},
        {"> a*b*c (glob)", "aXbYbZ\n", false},
        {"> 100\\% sure\\? (glob)", "100% sure?\n", true},
        {"> why\\? (glob)", "whyX\n", false},
        {"> stars \\* (glob)", "stars *\n", true},
        {"> stars \\* (glob)", "stars x\n", false},
        {"> [..] (glob)", "[..]\n", true},
        {"> [..] (glob)", "x\n", false},
        // Before these suffixes, a line ending so is text as it always was.
        {"> x (re) (esc)", "x (re)\n", true},
        {"> [....]", "[....]\n", true},
        // "[...]" alone stands for any line (and, in a stream, any number).
        {"> [...]", "anything at all\n", true},
    };
    for (const MatchRow& row : rows) {
        std::vector<OutputLine> lines = output_lines(row.actual);
        ASSERT_EQ(lines.size(), 1u) << row.actual;
        EXPECT_EQ(line_matches(pattern_of(row.pattern), lines[0]), row.matches) << row.pattern << " vs " << row.actual;
    }
}

TEST(CaseFileMatch, RegularExpressionsMatchTheWholeLine) {
    if (!regex_supported()) {
        // A build without PCRE2 refuses the line, naming what is missing.
        auto parsed = parse_case_file("$ x\n> took [0-9]+ ms (re)\n? 0\n");
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().line, 2u);
        EXPECT_NE(parsed.error().message.find("no regular-expression support"), std::string::npos)
            << parsed.error().message;
        return;
    }
    // Anchoring covers the expression as a whole: a|b must not match "ab", which it would if the
    // start were tied to a alone and the end to b alone. Matching works on characters, so one dot
    // covers the two-byte \xc3\xa9, and a byte that is not UTF-8 makes even .* fail.
    const std::vector<MatchRow> rows = {
        // Regular expressions: the whole line, Perl-compatible.
        {"> took [0-9]+ ms (re)", "took 15 ms\n", true},
        {"> took [0-9]+ ms (re)", "took 15 ms and more\n", false},
        {"> took [0-9]+ ms (re)", "it took 15 ms\n", false},
        {"> took [0-9]+ ms (re)", "took 15 ms", false},
        {"> took [0-9]+ ms (re) (no-eol)", "took 15 ms", true},
        {"> (alpha|beta) \\w+ (re)", "beta online\n", true},
        {"> caf. (re)", "caf\xc3\xa9\n", true},
        {"> a\\tb (esc) (re)", "a\tb\n", true},
        // Bytes that are not UTF-8 match no part of an expression.
        {"> .* (re)", "not utf-8 \xff\n", false},
        {"> .* (re)", "\n", true},
        {"> a|b (re)", "ab\n", false},
    };
    for (const MatchRow& row : rows) {
        std::vector<OutputLine> lines = output_lines(row.actual);
        ASSERT_EQ(lines.size(), 1u) << row.actual;
        EXPECT_EQ(line_matches(pattern_of(row.pattern), lines[0]), row.matches) << row.pattern << " vs " << row.actual;
    }
    // A broken expression is reported when the file is read, before there is any output to match,
    // and the message shows it without its (re) suffix.
    auto bad = parse_case_file("$ vesk list\n> ok\n> a(b (re)\n");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().line, 3u);
    EXPECT_NE(bad.error().message.find("regular expression `a(b` is not valid"), std::string::npos)
        << bad.error().message;
}

TEST(CaseFileMatch, ARenderedLineReadsBackAsExactlyThatLine) {
    // Many of these would be misread if copied plainly: text that looks like a wildcard or a
    // suffix, control characters, bytes that are not UTF-8, and \xc0\xaf, an overlong form that
    // UTF-8 forbids. The length 16 keeps the NUL and what follows it in the string.
    const std::vector<std::string> outputs = {
        "plain text\n", "\n", "no line feed", "tab\tinside\n", "carriage\r\n", std::string("bell\a and nul\0!\n", 16),
        "not utf-8 \xff\xfe\n", "trailing blank \n", "literal [..] in output\n", "looks (esc)\n",
        "looks (no-eol)\n", "looks (re)\n", "looks (glob)\n", "[...]\n", "back\\slash\n", "caf\xc3\xa9 \xe2\x82\xac\n", "over\xc0\xafong\n",
    };
    for (const std::string& output : outputs) {
        std::vector<OutputLine> lines = output_lines(output);
        ASSERT_EQ(lines.size(), 1u);
        const std::string rendered = render_line('>', lines[0]);
        const PatternLine pattern = pattern_of(rendered);
        EXPECT_TRUE(line_matches(pattern, lines[0])) << rendered;
        // Piece count and kind are checked too, since a pattern with a wildcard could match this
        // line and others as well.
        EXPECT_EQ(pattern.pieces.size(), 1u) << rendered << ": a recorded line has no wildcard";
        EXPECT_EQ(pattern.kind, PatternKind::Text) << rendered << ": a recorded line is literal text";
        std::string changed = output;
        // One changed byte must break the match. An x would become y so that the byte really
        // differs, and for the lone "\n" the change removes the line feed, giving "x" without an
        // ending.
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
    // In the second command "alpha online" alone is replaced; wildcards that match stay, rather
    // than being overwritten with /tmp/x or 3. The last command had no expectations whose order
    // could be followed, so its stderr line is recorded before the exit code.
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

// Output that now ends without a line feed can have nothing after its last
// line: a trailing wildcard that takes no line is left out of the record,
// one in the middle stays.
TEST(CaseFileRecord, NothingIsRecordedAfterALastLineWithoutALineFeed) {
    // The first [...] takes no line, header matches, and old gives way to new. As new has no line
    // feed, and the parser refuses an output line after one marked (no-eol), the last [...] has to
    // go for the record to be readable.
    auto parsed = parse_case_file("$ vesk list\n> [...]\n> header\n> old\n> [...]\n? 0\n");
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const std::vector<CommandResult> results = {{0, "header\nnew", ""}};
    const std::string approved = approved_text(parsed.value(), results);
    EXPECT_EQ(approved, "$ vesk list\n> [...]\n> header\n> new (no-eol)\n? 0\n");
    auto again = parse_case_file(approved);
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_TRUE(command_matches(again.value().commands[0], results[0]));
}

TEST(CaseFileRecord, AFileThatStillMatchesIsLeftAsWritten) {
    // Spellings that differ from what is recorded elsewhere: +0 reads as 0, and after '!' one
    // blank separates while the other two belong to the pattern, so it matches "  anything".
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
    // A pattern that matches is shown as the printed line, here "at /tmp/x", and one that does not
    // as its own text. A diff of this against the output then has alpha online against alpha
    // active as its one change.
    EXPECT_EQ(expected_text(patterns, "at /tmp/x\nalpha active\n"), "at /tmp/x\nalpha online\n");
    EXPECT_FALSE(stream_matches(patterns, "at /tmp/x\nalpha active\n"));
    EXPECT_TRUE(stream_matches(patterns, "at /tmp/y\nalpha online\n"));
    EXPECT_FALSE(stream_matches(patterns, "at /tmp/y\nalpha online\nmore\n"));
}


// Does what pattern_of does for several '>' lines at once. The result comes from stdout_lines, so
// a '!' line passed in would not be in it; the pairing test compares the sizes for that reason. An
// empty vector comes back after a failed parse.
std::vector<PatternLine> patterns_of(const std::vector<std::string>& lines) {
    std::string text = "$ x\n";
    for (const std::string& line : lines) text += line + "\n";
    auto parsed = parse_case_file(text + "? 0\n");
    EXPECT_TRUE(parsed.ok()) << text << (parsed.ok() ? "" : parsed.error().message);
    if (!parsed.ok()) return {};
    return parsed.value().commands[0].stdout_lines;
}

// A literal expectation that is no longer printed still appears in diff_side, while rerecorded
// drops it. Lines printed beyond the expectations go the other way: they show up in rerecorded but
// not in diff_side.
struct PairingRow {
    const char* title;
    std::vector<std::string> expected;  // the '>' lines of the file
    std::string output;                 // what the command printed
    std::string diff_side;              // expected_text: what the diff shows as expected
    std::vector<std::string> rerecorded;
};

// A re-record keeps every pattern line that matches the line at its place and
// writes exactly the others; the diff shows a changed line as changed.
TEST(CaseFilePairing, EachExpectationPairsWithTheLineAtItsPlace) {
    // Wildcards make the pairing ambiguous. In the first row [..] could take "error: new wording",
    // which would leave the old literal without its partner; pairing by place sets the literal
    // against the reworded line. When the counts differ, the line that nothing fits is left over:
    // among start 1, new, a and end 2 that is new, so both wildcards and a keep their lines.
    const std::vector<PairingRow> rows = {
        {"a changed literal line before a wildcard stays pinned; the wildcard keeps its place",
         {"> error: old wording", "> [..]"}, "error: new wording\necho of the program\n",
         "error: old wording\necho of the program\n", {"> error: new wording", "> [..]"}},
        {"the same with the wildcard first", {"> [..]", "> error: old wording"},
         "echo of the program\nerror: new wording\n", "echo of the program\nerror: old wording\n",
         {"> [..]", "> error: new wording"}},
        {"a changed literal line and a wildcard, one line more printed",
         {"> error: old wording", "> [..]"}, "error: new wording\necho\nextra\n",
         "error: old wording\necho\n", {"> error: new wording", "> [..]", "> extra"}},
        {"a line printed in the middle leaves the wildcards on both sides",
         {"> start [..]", "> a", "> end [..]"}, "start 1\nnew\na\nend 2\n", "start 1\na\nend 2\n",
         {"> start [..]", "> new", "> a", "> end [..]"}},
        {"a line no longer printed goes; the wildcard after it stays",
         {"> a", "> gone", "> at [..]"}, "a\nat y\n", "a\ngone\nat y\n", {"> a", "> at [..]"}},
        {"a line printed first shifts the wildcards, which keep matching",
         {"> [..] one", "> [..] two"}, "zero\nA one\nB two\n", "A one\nB two\n",
         {"> zero", "> [..] one", "> [..] two"}},
        {"one changed line among many changes that line alone",
         {"> l1", "> l2 [..]", "> l3", "> l4 [..]", "> l5"}, "l1\nl2 x\nL3\nl4 y\nl5\n",
         "l1\nl2 x\nl3\nl4 y\nl5\n", {"> l1", "> l2 [..]", "> L3", "> l4 [..]", "> l5"}},
        {"a matching regular expression is kept, the changed line beside it replaced",
         {"> took [0-9]+ ms (re)", "> status: ok"}, "took 15 ms\nstatus: failed\n",
         "took 15 ms\nstatus: ok\n", {"> took [0-9]+ ms (re)", "> status: failed"}},
        {"a regular expression that no longer matches is replaced", {"> took [0-9]+ ms (re)"},
         "took many ms\n", "took [0-9]+ ms (re)\n", {"> took many ms"}},
        {"a matching glob is kept", {"> file-??.txt (glob)", "> done"}, "file-01.txt\nnot done\n",
         "file-01.txt\ndone\n", {"> file-??.txt (glob)", "> not done"}},
        {"any lines: kept, taking what stands between; the changed last line replaced",
         {"> start", "> [...]", "> end"}, "start\n1\n2\n3\nfinish\n", "start\n1\n2\n3\nend\n",
         {"> start", "> [...]", "> finish"}},
        {"any lines that take no line are kept", {"> [...]", "> a", "> b"}, "a\nB\n", "a\nb\n",
         {"> [...]", "> a", "> B"}},
        {"any lines between two changed lines", {"> head", "> [...]", "> tail"}, "HEAD\nx\ny\nTAIL\n",
         "head\nx\ny\ntail\n", {"> HEAD", "> [...]", "> TAIL"}},
    };
    for (const PairingRow& row : rows) {
        // Titles double as a tag: a row with a (re) line needs "regular expression" in its title,
        // or it runs in a build that refuses such lines.
        if (!regex_supported() && std::string(row.title).find("regular expression") != std::string::npos) continue;
        const std::vector<PatternLine> patterns = patterns_of(row.expected);
        ASSERT_EQ(patterns.size(), row.expected.size()) << row.title;
        EXPECT_FALSE(stream_matches(patterns, row.output)) << row.title;
        EXPECT_EQ(expected_text(patterns, row.output), row.diff_side) << row.title;
        EXPECT_EQ(rerecord_stream('>', patterns, row.output), row.rerecorded) << row.title;
        // What is re-recorded matches what was printed.
        EXPECT_TRUE(stream_matches(patterns_of(row.rerecorded), row.output)) << row.title;
    }
}

struct StreamRow {
    std::vector<std::string> expected;
    std::string output;
    bool matches;
};

TEST(CaseFilePairing, TheFailureShowsAChangedLineBesideAWildcardAsChanged) {
    const std::vector<PatternLine> patterns = patterns_of({"> error: old wording", "> [..]"});
    const std::string output = "error: new wording\necho of the program\n";
    // Run through the diff, the pairing gives a '-' and '+' pair for the reworded line and leaves
    // the wildcard's line as context. Were [..] shown by its own text, the second line would be a
    // false change.
    EXPECT_EQ(suite::unified_diff(expected_text(patterns, output), output, "expected", "printed"),
              "--- expected\n+++ printed\n@@ -1,2 +1,2 @@\n-error: old wording\n+error: new wording\n"
              " echo of the program\n");
}

TEST(CaseFilePairing, AnyLinesStandsForAnyNumberOfLines) {
    // Between fixed lines, [...] may take nothing or run past an earlier candidate: in x, p, y, r,
    // y the run covers p, y and r so that the last y ends the stream. A printed line satisfies
    // just one fixed expectation, so a, [...], a needs two lines. A fixed line between two runs is
    // still required, so "a\nz\n" fails for want of m.
    const std::vector<StreamRow> rows = {
        {{"> [...]"}, "", true},
        {{"> [...]"}, "a\nb\n", true},
        {{"> a", "> [...]"}, "a\n", true},
        {{"> a", "> [...]"}, "a\nb\nc", true},
        {{"> a", "> [...]"}, "b\n", false},
        {{"> [...]", "> z"}, "x\ny\nz\n", true},
        {{"> [...]", "> z"}, "x\nz\ny\n", false},
        {{"> a", "> [...]", "> m [..]", "> [...]", "> z"}, "a\n1\nm 5\n2\nz\n", true},
        {{"> a", "> [...]", "> m [..]", "> [...]", "> z"}, "a\nm 5\nz\n", true},
        {{"> a", "> [...]", "> m", "> [...]", "> z"}, "a\nz\n", false},
        {{"> a", "> [...]", "> a"}, "a\n", false},
        {{"> x", "> [...]", "> y"}, "x\np\ny\nr\ny\n", true},
        // The lines at the end are found from the end: line feeds and empty
        // lines count there as anywhere, and no line serves two runs.
        {{"> [...]", "> z (no-eol)"}, "x\nz", true},
        {{"> [...]", "> z"}, "x\nz", false},
        {{"> [...]", ">"}, "x\n\n", true},
        {{">", "> [...]", ">"}, "\n", false},
        {{">", "> [...]", ">"}, "\n\n", true},
        {{"> a", "> [...]", "> b", "> [...]", "> b"}, "a\nb\n", false},
        {{"> a", "> [...]", "> b", "> [...]", "> b"}, "a\nb\nb\n", true},
    };
    for (const StreamRow& row : rows) {
        const std::vector<PatternLine> patterns = patterns_of(row.expected);
        EXPECT_EQ(stream_matches(patterns, row.output), row.matches) << row.expected.size() << " lines vs " << row.output;
        // A stream that matches is re-recorded exactly as written.
        if (row.matches) {
            std::vector<std::string> sources;
            for (const PatternLine& pattern : patterns) sources.push_back(pattern.source);
            EXPECT_EQ(rerecord_stream('>', patterns, row.output), sources) << row.output;
        }
    }
}

TEST(CaseFilePairing, ALongOutputAgainstAFewLinesIsPairedWithinTheBound) {
    // 200,000 lines against three expectations: far past the search's bound,
    // so the lines are paired in turn, and re-recording still keeps the
    // wildcard that matches its line.
    std::string output;
    for (int i = 1; i <= 200000; ++i) output += std::to_string(i) + "\n";
    const std::vector<PatternLine> patterns = patterns_of({"> 1", "> [..]", "> three"});
    const std::vector<std::string> recorded = rerecord_stream('>', patterns, output);
    // Taken in turn, 1 fits the literal, 2 goes to [..], 3 replaces three, and the other 199,997
    // lines are added after them.
    ASSERT_EQ(recorded.size(), 200000u);
    EXPECT_EQ(recorded[0], "> 1");
    EXPECT_EQ(recorded[1], "> [..]");
    EXPECT_EQ(recorded[2], "> 3");
    EXPECT_EQ(recorded[199999], "> 200000");
    EXPECT_EQ(expected_text(patterns, output), "1\n2\nthree\n");
}

TEST(CaseFileMatch, ALongLineThatDiffersNamesTheColumnWithAnExcerpt) {
    const std::string long_line(10'000'000, 'x');
    const std::vector<PatternLine> patterns = patterns_of({"> short", "> " + long_line});
    // The printed line drops one x and gains a y at the end, so it is just as long and differs in
    // the last column alone.
    const std::string notes = long_line_differences(patterns, "short\n" + long_line.substr(1) + "y\n");
    // Columns count from 1. An excerpt holds 24 characters before the difference and up to 24 from
    // it on, with an ellipsis where text is cut off. Here one character remains from the
    // difference on, which gives 25 x's against 24 and a y. In the shorter line below, the
    // expected text goes on well past column 101, so 24 + 24 makes 48.
    EXPECT_EQ(notes, "  output line 2 first differs at column 10000000: expected \"\u2026" + std::string(25, 'x') +
                         "\", got \"\u2026" + std::string(24, 'x') + "y\"\n");
    // A shorter line printed: the expected text goes on where the line ends.
    EXPECT_EQ(long_line_differences(patterns, "short\n" + long_line.substr(0, 100) + "\n"),
              "  output line 2 first differs at column 101: expected \"\u2026" + std::string(48, 'x') +
                  "\u2026\", got \"\u2026" + std::string(24, 'x') + "\" (the line ends)\n");
    // Short lines say nothing beyond their diff.
    EXPECT_EQ(long_line_differences(patterns_of({"> a"}), "b\n"), "");
}

}  // namespace
}  // namespace golden::case_files
