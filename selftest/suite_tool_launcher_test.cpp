// Which tool runs and with what: VESK_BINARY, the sandbox environment, and the
// pipeline script that always names the default tool.
#include "golden/tool_launcher.hpp"
#include "tests/golden_vesk_profile.hpp"

#include <gtest/gtest.h>

#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/toolkit_settings.hpp"
#include "runner/base/environment.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironmentVariable;

// `home` joined with `name` by the platform's separator, as ZEB_HOME is.
std::string joined(const std::string& home, const std::string& name) {
    // Only the joining separator follows the platform; `home` is kept as given. So `/h` and `.zeb`
    // give `/h/.zeb` on POSIX and `/h\.zeb` on Windows.
    return home + fs::path("/").make_preferred().string() + name;
}

// Keeps the order and any repeated names of the command's environment, so comparing the result
// with a list also pins the order of the entries, which a map would lose.
std::vector<std::pair<std::string, std::string>> entries(const Command& command) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const EnvironmentEntry& entry : command.env) result.emplace_back(entry.name, entry.value);
    return result;
}

TEST(ToolPath, DefaultIsTheProjectsDebugBuild) {
    EXPECT_EQ(default_tool_path(), fs::path(GOLDEN_SOURCE_DIR) / (std::string("target/debug/vesk") + GOLDEN_EXECUTABLE_SUFFIX));
}

// VESK_BINARY as the suite's main reads it with the toolkit's settings names
// the tool: set to UTF-8 text (empty text too), never otherwise.
TEST(ToolPath, VeskBinaryIsReadWithTheSettingsAndIgnoredWhenNotUtf8) {
    // `text` false means that the variable ends up holding bytes that are not text, whatever
    // `value` says.
    struct Row {
        const char* title;
        std::optional<std::string> value;  // none: unset
        bool text;
        fs::path expected;
    };
    // The last two rows start from the same empty string but end differently: text that is empty
    // counts as set and yields an empty path, while a value that is not UTF-8 falls back to the
    // default as if unset.
    const Row rows[] = {
        {"unset", std::nullopt, true, default_tool_path()},
        {"a path", std::string("/first/vesk"), true, fs::path("/first/vesk")},
        {"not UTF-8", std::string(), false, default_tool_path()},
        {"empty", std::string(), true, fs::path("")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // Made for the non-text row too, since its destructor is what puts the old value back
        // after the next line has overwritten the variable.
        ScopedEnvironmentVariable binary("VESK_BINARY", row.value);
        if (!row.text) selftest::set_non_text_environment_variable("VESK_BINARY");
        // The environment is read only here, so the variable must have its final value by now. A
        // value that is not UTF-8 must not make the reading fail, which the assertion checks for
        // that row as well.
        auto settings = read_toolkit_settings(Environment::from_process());
        ASSERT_TRUE(settings.ok()) << settings.error();
        // Declared after `binary`, so it is released first: the former settings are back in force
        // before the variable is restored.
        ToolkitSettingsScope installed{std::move(settings).value()};
        EXPECT_EQ(resolve_tool_path(), row.expected);
    }
}

TEST(SlashPath, ReplacesBackslashesOnly) {
    EXPECT_EQ(slash_path("/p/target/debug/vesk"), "/p/target/debug/vesk");
    // A path that mixes both separators comes out with forward slashes throughout, and the drive
    // prefix `C:` is left alone.
    EXPECT_EQ(slash_path("C:\\p\\target/debug\\vesk.exe"), "C:/p/target/debug/vesk.exe");
}

TEST(ToolCommand, RunsTheResolvedToolWithTheSandboxEnvironmentInOrder) {
    // Changes the settings in force directly, without touching the process environment, so the
    // expected values below can come only from the settings.
    ToolkitSettingsScope binary{testing::tool_path_setting("VESK_BINARY", "/other/vesk")};
    Command command = tool_command("/tmp/.tmpAbCdEf");
    EXPECT_EQ(command.program, "/other/vesk");
    EXPECT_TRUE(command.args.empty());
    // The vectors compare element by element, so a missing, extra or reordered entry fails. LIVE
    // is the same tool path as VESK followed by the word `live`.
    EXPECT_EQ(entries(command), (std::vector<std::pair<std::string, std::string>>{
                                    {"HOME", "/tmp/.tmpAbCdEf"},
                                    {"USERPROFILE", "/tmp/.tmpAbCdEf"},
                                    {"ZEB_HOME", joined("/tmp/.tmpAbCdEf", ".zeb")},
                                    {"VESK", "/other/vesk"},
                                    {"LIVE", "/other/vesk live"},
                                }));
}

TEST(PipelineCommand, EchoesTheInputIntoTheDefaultToolWhateverVeskBinarySays) {
    // Another tool is set on purpose: if the pipeline took its tool from the settings,
    // `/other/vesk` would show up in the script or in VESK and LIVE below.
    ToolkitSettingsScope binary{testing::tool_path_setting("VESK_BINARY", "/other/vesk")};
    // Forward slashes matter because the path becomes part of a bash script, where an unquoted
    // backslash is an escape character and would vanish from a Windows path.
    std::string tool = slash_path(default_tool_path());
    Command command = pipeline_command("/h", "hello world", "deliver recvr senderid");
    EXPECT_EQ(command.program, "bash");
    // The input holds a blank and so appears as one single-quoted word, while the tool's arguments
    // are pasted in as they are and split by bash into `deliver`, `recvr` and `senderid`.
    EXPECT_EQ(command.args,
              (std::vector<std::string>{"-c", "echo 'hello world' | " + tool + " deliver recvr senderid"}));
    EXPECT_EQ(entries(command), (std::vector<std::pair<std::string, std::string>>{
                                    {"HOME", "/h"},
                                    {"USERPROFILE", "/h"},
                                    {"ZEB_HOME", joined("/h", ".zeb")},
                                    {"VESK", tool},
                                    {"LIVE", tool + " live"},
                                }));
}

TEST(ShellWord, OrdinaryPathsStayAsTheyAreOthersAreSingleQuoted) {
    // Inside single quotes bash expands nothing, which covers `$`, backquotes and `*`. A single
    // quote cannot stand there itself, so the word is closed, an escaped quote added and the word
    // reopened: `/it's/vesk` becomes `'/it'\''s/vesk'`. Empty text needs `''`, or the word would
    // disappear from the command line.
    const std::pair<std::string, std::string> cases[] = {
        {"/p/target/debug/vesk", "/p/target/debug/vesk"},
        {"/a-b_c/v+1.2:x@y%z,w=v", "/a-b_c/v+1.2:x@y%z,w=v"},
        {"/my dir/vesk", "'/my dir/vesk'"},
        {"/it's/vesk", "'/it'\\''s/vesk'"},
        {"/$HOME/`x`/*", "'/$HOME/`x`/*'"},
        {"", "''"},
    };
    for (const auto& [text, word] : cases) EXPECT_EQ(shell_word(text), word) << text;
}

TEST(ToolCommand, TheChildSeesTheSandboxEnvironmentAndItsArguments) {
    // The doubled backslashes leave `\n` in the action for the fake tool to turn into line feeds,
    // so this stays one action on one line. The tool fills in the `${...}` parts from what it
    // really received.
    testing::ScopedFakeVesk fake_vesk({"out ${HOME}\\n${USERPROFILE}\\n${ZEB_HOME}\\n${VESK}\\n${LIVE}\\n${*}\\n"});
    const fs::path fake = testing::fake_tool_path();
    SandboxHome home = make_sandbox_home();
    Command command = tool_command(home.path());
    command.args = {"stop", "--all"};
    auto out = run_captured(command);
    // Fatal, because the lines below read the output, which exists only if the run succeeded.
    ASSERT_TRUE(out.ok());
    std::string h = home.path().string();
    // Both the fourth and the fifth line hold the fake tool's path, which shows that the path from
    // the settings reaches the child's environment as well as being the program started.
    EXPECT_EQ(bytes_text(out.value().stdout_bytes),
              h + "\n" + h + "\n" + joined(h, ".zeb") + "\n" + fake.string() + "\n" + fake.string() + " live\nstop --all\n");
}

}  // namespace
}  // namespace golden::suite
