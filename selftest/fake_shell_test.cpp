// golden_fake_shell, the stand-in for bash that the tests put on PATH where no
// bash can be started: it reads `echo WORD | PROGRAM ARG...` by a POSIX shell's
// quoting rules, feeds WORD and a line feed to PROGRAM, passes PROGRAM's exit
// code on, and refuses every other script without running anything. PROGRAM
// is golden_fake_tool, whose actions stand in the environment the stand-in
// runs in and must not change what it does.
#include <gtest/gtest.h>

#include "golden/child_process.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/tool_launcher.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::suite {
namespace {

// The fake tool as the pipeline names it: forward slashes, quoted for a shell
// when it needs to be.
std::string fake_tool_word() { return shell_word(slash_path(testing::fake_tool_path())); }

struct ShellRun {
    std::int32_t exit_code = -1;
    std::string out;
    std::string err;
};

ShellRun run_fake_shell(const std::vector<std::string>& args, const std::vector<std::string>& tool_actions) {
    auto ran = run_captured(Command{utf8_of(testing::fake_shell_path()), args,
                                    {{"FAKE_TOOL_ACTIONS", testing::fake_actions(tool_actions)}}});
    EXPECT_TRUE(ran.ok()) << describe(ran.error());
    if (!ran.ok()) return {};
    return {exit_code_of(ran.value()), std::string(bytes_text(ran.value().stdout_bytes)),
            std::string(bytes_text(ran.value().stderr_bytes))};
}

TEST(FakeShell, ReadsTheEchoedWordBackByTheShellsQuotingRules) {
    const std::pair<std::string, std::string> cases[] = {
        {"'hello world'", "hello world"},
        {"plain", "plain"},
        {"''", ""},
        {"'it'\\''s'", "it's"},
        {"\"double \\\"quoted\\\" \\\\ \\$ \\` \\x 'single'\"", "double \"quoted\" \\ $ ` \\x 'single'"},
        {"back\\ slash\\\\\\'\\\"", "back slash\\'\""},
        {"joined\"a b\"'c d'\\ e", "joineda bc d e"},
        {"'tab\there'", "tab\there"},
        {"'gr\xC3\xB6\xC3\x9F\x65 \xE2\x9C\x93'", "gr\xC3\xB6\xC3\x9F\x65 \xE2\x9C\x93"},
        {"\"gr\xC3\xB6\xC3\x9F\x65\"\\ \xE2\x9C\x93", "gr\xC3\xB6\xC3\x9F\x65 \xE2\x9C\x93"},
        {"'$HOME `x` * ; | & > #'", "$HOME `x` * ; | & > #"},
        {"--", "--"},
        {"-x", "-x"},
        {shell_word("/it's/ve\"sk \\ $PATH"), "/it's/ve\"sk \\ $PATH"},
    };
    for (const auto& [word, text] : cases) {
        SCOPED_TRACE(word);
        ShellRun run = run_fake_shell({"-c", "echo " + word + " | " + fake_tool_word()}, {"echo-input"});
        EXPECT_EQ(run.out, text + "\n");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exit_code, 0);
    }
}

TEST(FakeShell, RunsTheProgramWithItsArgumentsAndEndsWithItsExitCode) {
    struct Case {
        std::string args;  // after the program, as written in the script
        std::vector<std::string> actions;
        std::string out;
        std::int32_t exit_code;
    };
    const Case cases[] = {
        {" deliver recvr senderid", {"out ${*}\\n", "echo-input"}, "deliver recvr senderid\nhi\n", 0},
        {"  a 'b c'\t\"d\\\"\" e\\ f  ", {"out [${1}][${2}][${3}][${4}]"}, "[a][b c][d\"][e f]", 0},
        {"", {"exit 7"}, "", 7},
        {" list", {"out x", "exit 3"}, "x", 3},
        {" again", {"err why\\n", "exit 255"}, "", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ShellRun run = run_fake_shell({"-c", "echo hi | " + fake_tool_word() + c.args}, c.actions);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exit_code, c.exit_code);
    }
    // The program's standard error is the stand-in's own.
    EXPECT_EQ(run_fake_shell({"-c", "echo hi | " + fake_tool_word()}, {"err why\\n"}).err, "why\n");
}

TEST(FakeShell, RefusesEveryOtherScriptWithoutRunningAnything) {
    const std::string tool = fake_tool_word();
    const std::vector<std::string> refused[] = {
        {"-c", "echo hi; " + tool},
        {"-c", "echo hi && " + tool},
        {"-c", "echo hi || " + tool},
        {"-c", "echo $HOME | " + tool},
        {"-c", "echo \"$HOME\" | " + tool},
        {"-c", "echo `id` | " + tool},
        {"-c", "echo * | " + tool},
        {"-c", "echo hi | " + tool + " > out"},
        {"-c", "echo hi | " + tool + " | " + tool},
        {"-c", "echo hi | " + tool + "\necho more"},
        {"-c", "echo a b | " + tool},
        {"-c", "echo | " + tool},
        {"-c", "echo -n | " + tool},
        {"-c", "echo -neE | " + tool},
        {"-c", "printf hi | " + tool},
        {"-c", "echo 'not closed | " + tool},
        {"-c", "echo \"not closed | " + tool},
        {"-c", "echo hi\\"},
        {"-c", "echo hi | X=1 " + tool},
        {"-c", "echo hi |"},
        {"-c", "echo hi"},
        {"-c", tool},
        {"-c", ""},
        {"-x", "echo hi | " + tool},
        {"-c"},
        {"-c", "echo hi | " + tool, "name"},
        {},
    };
    for (const std::vector<std::string>& args : refused) {
        std::string shown;
        for (const std::string& arg : args) shown += "[" + arg + "]";
        SCOPED_TRACE(shown);
        ShellRun run = run_fake_shell(args, {"out ran"});
        EXPECT_EQ(run.exit_code, 126);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("golden_fake_shell (a test stand-in for bash): only `bash -c 'echo WORD | PROGRAM "
                               "ARG...'` is understood; refused ("),
                  std::string::npos)
            << run.err;
    }
}

TEST(FakeShell, AProgramThatCannotBeStartedEndsItWith127) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const std::string missing = slash_path(scratch.path() / "no-such-program");
    ShellRun run = run_fake_shell({"-c", "echo hi | " + shell_word(missing)}, {});
    EXPECT_EQ(run.exit_code, 127);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("golden_fake_shell: " + missing + ": ")) << run.err;
}

}  // namespace
}  // namespace golden::suite
