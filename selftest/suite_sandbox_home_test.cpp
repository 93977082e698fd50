// SandboxHome: where it is made, what it holds, and that it goes away with
// everything in it.
#include "golden/sandbox_home.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "selftest/report_parsers.hpp"
#include "selftest/suite_test_support.hpp"
#include "runner/values/utf8_path.hpp"
#include "golden/tool_launcher.hpp"
#include "tests/golden_vesk_profile.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

// `dir` without a trailing separator: the system's temporary path ends in one
// on Windows.
fs::path without_trailing_separator(const fs::path& dir) { return dir.has_filename() ? dir : dir.parent_path(); }

// Both homes are alive at once, so the second cannot simply reuse a name that the first has given
// up.
TEST(SandboxHome, IsAFreshDotTmpDirectoryInTheTemporaryDirectory) {
    SandboxHome first = make_sandbox_home();
    SandboxHome second = make_sandbox_home();
    // Pointers let the loop visit both homes without copying or moving the objects that own the
    // directories.
    for (const SandboxHome* home : {&first, &second}) {
        EXPECT_TRUE(home->path().is_absolute());
        EXPECT_EQ(home->path().parent_path(), without_trailing_separator(fs::absolute(fs::temp_directory_path())));
        std::string name = home->path().filename().string();
        // Four characters of ".tmp" and six more that tell the homes apart.
        EXPECT_EQ(name.size(), 10u) << name;
        EXPECT_TRUE(name.starts_with(".tmp")) << name;
    }
    EXPECT_NE(first.path(), second.path());
}

TEST(SandboxHome, HonoursTmpdir) {
    SandboxHome outer = check_ok(create_temporary_directory());
    // Declared between the two homes on purpose: destruction runs in reverse, so the inner home
    // goes first, then the variable is restored, and the outer directory goes last.
    testing::ScopedEnvironmentVariable tmpdir(selftest::kTemporaryDirectoryVariable, outer.path().string());
    SandboxHome inner = make_sandbox_home();
    EXPECT_EQ(inner.path().parent_path(), outer.path());
}

TEST(SandboxHome, HoldsTheHostSettingsNamingTheDefaultTool) {
    SandboxHome home = make_sandbox_home();
    std::string tool = slash_path(default_tool_path());
    // The path is spliced in unescaped, which matches only while the default tool's path needs no
    // JSON escapes. The escaping itself is covered by the HostSettingsText test.
    EXPECT_EQ(testing::read_text(home.path() / ".claude/settings.json"),
              R"({"env":{"VESK":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})");
    // Nothing else is made up front.
    std::vector<fs::path> entries(fs::directory_iterator(home.path()), fs::directory_iterator());
    EXPECT_EQ(entries, std::vector<fs::path>{home.path() / ".claude"});
}

TEST(SandboxHome, SettingsNameTheDefaultToolWhateverVeskBinarySays) {
    // In force before the home is made, so a home that took its tool from this setting would show
    // /elsewhere/vesk in the file.
    ToolkitSettingsScope binary{testing::tool_path_setting("VESK_BINARY", "/elsewhere/vesk")};
    SandboxHome home = make_sandbox_home();
    EXPECT_EQ(testing::read_text(home.path() / ".claude/settings.json"),
              host_settings_text(slash_path(default_tool_path())));
}

TEST(HostSettingsText, OrdinaryPathsAreInsertedAsTheyAreOthersAreEscaped) {
    struct Row {
        std::string tool;
        std::string settings;
    };
    const Row rows[] = {
        {"/p/target/debug/vesk.exe",
         R"({"env":{"VESK":"/p/target/debug/vesk.exe","LIVE":"/p/target/debug/vesk.exe live"},"hooks":{}})"},
        {"/a \"b\"\\c\n\x01",
         R"({"env":{"VESK":"/a \"b\"\\c\n\u0001","LIVE":"/a \"b\"\\c\n\u0001 live"},"hooks":{}})"},
        // DEL is escaped as the JSON report escapes it; non-ASCII stays raw UTF-8.
        {"/t\x7f/gr\xC3\xBCn",
         "{\"env\":{\"VESK\":\"/t\\u007f/gr\xC3\xBCn\",\"LIVE\":\"/t\\u007f/gr\xC3\xBCn live\"},\"hooks\":{}}"},
    };
    for (const Row& row : rows) {
        const std::string settings = host_settings_text(row.tool);
        EXPECT_EQ(settings, row.settings) << row.tool;
        // Checks the text with a JSON parser as well, so a mistake shared by the code and the
        // expected string would still show. The newline ends the single line the parser is given.
        EXPECT_TRUE(fixture::parses_as_json_lines(settings + "\n")) << settings;
    }
}

TEST(SandboxHome, ReleaseRemovesTheDirectoryWithEverythingInIt) {
    fs::path path;
    {
        SandboxHome home = make_sandbox_home();
        path = home.path();
        fs::create_directories(path / ".zeb/veskery/testid");
        std::ofstream(path / ".zeb/veskery/testid/ready") << "x";
        // The Windows build's std::filesystem (mingw) makes no symbolic links;
        // everywhere else the link must be made.
        std::error_code link_error;
        // Removal must delete this link and not follow it, or it would start on the root
        // directory. The error_code overload keeps a system without links from throwing.
        fs::create_symlink("/", path / "root-link", link_error);
        ASSERT_TRUE(!link_error || link_error == std::errc::function_not_supported) << link_error.message();
    }
    // symlink_status does not follow links, so anything left under this name would be found, even
    // a dangling link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_TRUE(fs::exists("/"));
}

TEST(SandboxHome, MovingHandsOverTheDirectory) {
    SandboxHome home = make_sandbox_home();
    fs::path path = home.path();
    {
        SandboxHome taken = std::move(home);
        EXPECT_EQ(taken.path(), path);
        // An empty path marks the object that no longer owns anything, so its own destruction
        // leaves the directory alone.
        EXPECT_TRUE(home.path().empty());
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));

    SandboxHome target = make_sandbox_home();
    fs::path replaced = target.path();
    SandboxHome source = make_sandbox_home();
    fs::path kept = source.path();
    // Move assignment has two duties: to remove the directory the target held, which nothing would
    // own afterwards, and to keep the one it takes over. Both objects are still alive at the
    // checks, so the removal happened in the assignment itself.
    target = std::move(source);
    EXPECT_FALSE(fs::exists(replaced));
    EXPECT_TRUE(fs::exists(kept));
}

TEST(SandboxHome, UnusableTemporaryDirectoryFailsTheCaseAsAnErrorUsedAsAValue) {
    SandboxHome outer = check_ok(create_temporary_directory());
    // The directory "missing" is not created, so making a home inside it has to fail.
    testing::ScopedEnvironmentVariable tmpdir(selftest::kTemporaryDirectoryVariable,
                                              (outer.path() / "missing").string());
    auto message = testing::failure_message_of([] { make_sandbox_home(); });
    ASSERT_TRUE(message.has_value());
    // Only the start is compared, because the rest describes the error in detail.
    EXPECT_TRUE(message->starts_with(std::string(kErrorUsedAsValue) + ": ")) << *message;
}

// Preparing the layout fails for anyone, root included, when a path it makes
// is taken by the wrong kind of entry; the error names that path, which the
// system's message ("File exists", "No space left on device") does not.
TEST(SandboxHome, APreparationErrorNamesTheDirectoryOrFile) {
    struct Row {
        const char* title;
        std::function<void(const fs::path& home)> spoil;
        fs::path named;  // relative to the home
        std::string what;
    };
    // Each row stops the preparation at a different step. In the first, .claude cannot become a
    // directory; in the second it already is one, so the preparation gets past it and fails at
    // writing settings.json.
    const Row rows[] = {
        {"the directory .claude is a file", [](const fs::path& home) { std::ofstream(home / ".claude") << "x"; },
         ".claude", "cannot create the directory "},
        {"settings.json is a directory",
         [](const fs::path& home) { fs::create_directories(home / ".claude" / "settings.json"); },
         fs::path(".claude") / "settings.json", "cannot write "},
    };
    for (const Row& row : rows) {
        // A bare temporary directory, because make_sandbox_home would already have prepared the
        // layout and left nothing to spoil.
        SandboxHome home = check_ok(create_temporary_directory());
        row.spoil(home.path());
        IoStatus prepared = prepare_sandbox_home(home.path());
        ASSERT_TRUE(prepared.failed()) << row.title;
        EXPECT_TRUE(prepared.error().message.starts_with(row.what + utf8_of(home.path() / row.named) + ": "))
            << row.title << ": " << prepared.error().message;
        // The system's code is kept beside the text, so adding the path to the message does not
        // lose the cause.
        EXPECT_TRUE(prepared.error().os_code.has_value()) << row.title;
    }
}

}  // namespace
}  // namespace golden::suite
