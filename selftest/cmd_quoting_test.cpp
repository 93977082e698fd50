// The command line shown for cmd.exe: words quoted so that cmd.exe hands them
// on and the C runtime splits them back unchanged, native separators in the
// program's path, and a note for each word cmd.exe cannot hold. Pure text, so
// it is checked on every system; the run through a real cmd.exe is in
// run_explanation_test.
#include "golden/cmd_quoting.hpp"

#include <gtest/gtest.h>

namespace golden::suite {
namespace {

// Compares generated cmd.exe text with fixed tables at three levels: one word, the reason a text
// cannot be carried, and a whole command line with its notes. The quoting has to satisfy two
// readers in turn, cmd.exe and then the C runtime, which disagree about a backslash before a
// quote. The last table also covers what single words cannot show, namely how the quotes of one
// argument affect the next.
TEST(CmdQuoting, WordsReachTheProgramThroughCmdUnchanged) {
    struct Row {
        const char* title;
        std::string word;
        std::string expected;
    };
    // For cmd.exe each quote switches between inside and outside, even after a backslash, while
    // the runtime reads \" as a literal quote. With a"b&c the opening quote goes inside and \"
    // goes outside again, so & needs a ^, which cmd.exe removes. With say "hi" & bye two inner
    // quotes cancel out and & stays protected. A trailing backslash is doubled because it would
    // otherwise escape the closing quote.
    const Row rows[] = {
        {"a plain word stays", "list", "list"},
        {"an empty word is two quotes", "", R"("")"},
        {"a blank needs quotes", "a b", R"("a b")"},
        {"a tab needs quotes", "tab\there", "\"tab\there\""},
        {"& would end the command", "a&b", R"("a&b")"},
        {"| would start a pipe", "x|y", R"("x|y")"},
        {"< and > would redirect", "<in>", R"("<in>")"},
        {"^ would escape", "a^b", R"("a^b")"},
        {"parentheses group", "(x)", "\"(x)\""},
        {"backslashes without quotes are literal", R"(C:\dir\)", R"(C:\dir\)"},
        {"trailing backslashes are doubled before the closing quote", R"(a&b\)", R"("a&b\\")"},
        {"quotes are escaped for the runtime; cmd sees & inside quotes", R"(say "hi" & bye)",
         R"("say \"hi\" & bye")"},
        {"after an odd quote cmd is outside quotes, so & gets a ^", R"(a"b&c)", R"("a\"b^&c")"},
        {"a lone & between quotes", R"("&")", R"("\"^&\"")"},
        {"% and ! are left for the note", "100%!", "100%!"},
    };
    for (const Row& row : rows) EXPECT_EQ(cmd_word(row.word), row.expected) << row.title;
}

TEST(CmdQuoting, WhatCmdCannotHold) {
    struct Row {
        std::string text;
        std::optional<std::string> hazard;
    };
    // No value means that quotes or ^ can carry the text, as for & and |. One reason is given per
    // text: %PATH%! has both % and !, and % is the one reported.
    const Row rows[] = {
        {"plain & (special) ^ | <>", std::nullopt},
        {"", std::nullopt},
        {"100%", "it expands % (variable references), in quotes too"},
        {"wow!", "it expands ! (variable references, with delayed expansion on), in quotes too"},
        {"two\nlines", "a line break ends its line"},
        {"carriage\rreturn", "a line break ends its line"},
        {"%PATH%!", "it expands % (variable references), in quotes too"},
    };
    for (const Row& row : rows) EXPECT_EQ(cmd_hazard(row.text), row.hazard) << row.text;
}

TEST(CmdQuoting, TheCommandLineWithEnvironmentProgramAndNotes) {
    struct Row {
        const char* title;
        Command command;
        std::string text;
        std::vector<std::string> notes;
    };
    // The quotes around NAME=value keep the blank before && out of the variable. Quote state runs
    // on across words: "a\"b^&c" holds three quotes, so cmd.exe is still inside when the next word
    // starts, and that word's opening quote takes it outside. This is why (z) becomes "^(z^)"
    // here, though a lone (x) needs no ^. Notes list variables before arguments, and arguments
    // count from 1 after the program, so 100% is argument 2. An argument with two hazards, such as
    // hi! with a line break, gets one note.
    const Row rows[] = {
        {"the program's path gets backslashes; the values stay as the tool gets them",
         Command{"Z:/src/proj/target\\debug\\vesk.exe",
                 {"stop", "--all"},
                 {{"HOME", "C:\\Temp\\.tmpAb"}, {"LIVE", "Z:/src/proj/target/debug/vesk.exe live"}}},
         R"(set "HOME=C:\Temp\.tmpAb" && set "LIVE=Z:/src/proj/target/debug/vesk.exe live" && )"
         R"(Z:\src\proj\target\debug\vesk.exe stop --all)",
         {}},
        {"a program path with a blank or a special character is quoted",
         Command{"C:/Program Files (x86)/vesk.exe", {"list"}, {}},
         R"("C:\Program Files (x86)\vesk.exe" list)",
         {}},
        {"a bare name stays; a script argument keeps its own quoting inside cmd's quotes",
         Command{"bash", {"-c", "echo 'hello world' | Z:/p/vesk.exe deliver a b"}, {}},
         R"(bash -c "echo 'hello world' | Z:/p/vesk.exe deliver a b")",
         {}},
        {"an argument with an odd number of quotes turns cmd.exe's quoting around for the next ones",
         Command{"vesk", {R"(a"b&c)", "x&y", "(z)"}, {}},
         R"q(vesk "a\"b^&c" "x^&y" "^(z^)")q",
         {}},
        {"each word cmd.exe cannot hold gets a note naming it",
         Command{"vesk", {"deliver", "100%", "ok", "hi!\n"}, {{"MSG", "say \"x\""}, {"RATE", "5%"}}},
         R"(set "MSG=say "x"" && set "RATE=5%" && vesk deliver 100% ok "hi!)" "\n\"",
         {"cmd.exe does not take the value of MSG as shown: a quote in it ends the quoted NAME=value of set",
          "cmd.exe does not take the value of RATE as shown: it expands % (variable references), in quotes too",
          "cmd.exe does not take argument 2 as shown: it expands % (variable references), in quotes too",
          "cmd.exe does not take argument 4 as shown: it expands ! (variable references, with delayed expansion "
          "on), in quotes too"}},
    };
    for (const Row& row : rows) {
        ShellLine line = cmd_command_line(row.command);
        EXPECT_EQ(line.text, row.text) << row.title;
        // Compared as a whole list, so a superfluous note fails the row just as a missing or
        // misplaced one does.
        EXPECT_EQ(line.notes, row.notes) << row.title;
    }
}

}  // namespace
}  // namespace golden::suite
