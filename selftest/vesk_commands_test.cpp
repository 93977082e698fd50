// The stand-in tool, run as a child in a sandbox home: its commands, their
// markers and exit statuses, and its refusal of ids that would leave the data
// root.
#include <gtest/gtest.h>

#include "selftest/suite_test_support.hpp"
#include "golden/child_process.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/tool_launcher.hpp"
#include "tests/golden_vesk_profile.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    // Kept when run_captured itself fails; the tests look for 0 or 2, so a run that never happened
    // does not pass for either.
    int exit_code = -2;
    std::string out;
    std::string err;
};

// GoogleTest builds a new fixture object for each test, so every test starts with its own home.
// Within one test all runs share that home, which is how a later `list` sees what an earlier
// `setup` registered.
class VeskTool : public ::testing::Test {
protected:
    // Joined at compile time from adjacent literals, so both macros must expand to string
    // literals.
    static constexpr const char* kTool = GOLDEN_BINARY_DIR "/vesk" GOLDEN_EXECUTABLE_SUFFIX;

    // Every run ends here. A failed launch is recorded with EXPECT, since ASSERT cannot be used in
    // a function that returns a value; the test then goes on with a default ToolRun.
    ToolRun finish(const Command& command) {
        auto result = run_captured(command);
        EXPECT_TRUE(result.ok());
        if (!result.ok()) return {};
        const CommandOutput& output = result.value();
        return ToolRun{exit_code_of(output), std::string(bytes_text(output.stdout_bytes)),
                       std::string(bytes_text(output.stderr_bytes))};
    }

    ToolRun vesk(std::vector<std::string> args) {
        return finish(Command{kTool, std::move(args), sandbox_environment(home_.path(), kTool)});
    }

    // The tool with `input` on its standard input.
    ToolRun vesk_fed(const std::string& input, std::vector<std::string> args) {
        Command command{kTool, std::move(args), sandbox_environment(home_.path(), kTool)};
        command.input = input;
        return finish(command);
    }

    fs::path listener(const std::string& id) const { return home_.path() / ".zeb/veskery" / id; }

    // Throws if the home cannot be read. The order of entries is unspecified, so sort them before
    // comparing with a list of more than one.
    std::vector<fs::path> home_entries() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(home_.path())) found.push_back(entry.path());
        return found;
    }

    SandboxHome home_ = check_ok(create_temporary_directory());
};

TEST_F(VeskTool, SetupRegistersAndListShowsTheListener) {
    ToolRun setup = vesk({"setup", "testid"});
    EXPECT_EQ(setup.exit_code, 0);
    EXPECT_EQ(setup.err, "READY:testid\n");
    EXPECT_EQ(setup.out, "");
    EXPECT_TRUE(fs::is_regular_file(listener("testid") / "ready"));

    ToolRun list = vesk({"list"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(list.out, "testid online\n");
    EXPECT_EQ(list.err, "");
}

TEST_F(VeskTool, ListWithNobodyRegisteredHintsAtAll) {
    ToolRun list = vesk({"list"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err, "No online listeners. Pass --all to include offline.\n");
}

TEST_F(VeskTool, DeliverLeavesTheMessageWithItsSenderInTheInbox) {
    // Delivery needs a registered target that is online; without this step the answer would be
    // NO_PERCH.
    ASSERT_EQ(vesk({"setup", "recvr"}).exit_code, 0);
    ToolRun sent = vesk_fed("hello world\n", {"deliver", "recvr", "senderid"});
    EXPECT_EQ(sent.exit_code, 0);
    EXPECT_EQ(sent.err, "SENT:recvr\n");
    std::vector<fs::path> messages(fs::directory_iterator(listener("recvr") / "inbox"), fs::directory_iterator());
    ASSERT_EQ(messages.size(), 1u);
    // The sender line and an empty line come first, then the standard input unchanged, its line
    // feed included.
    EXPECT_EQ(testing::read_text(messages[0]), "from: senderid\n\nhello world\n");
}

TEST_F(VeskTool, DeliverToAnUnregisteredTargetFails) {
    ToolRun refused = vesk_fed("msg\n", {"deliver", "nosuchid", "fromid"});
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_EQ(refused.err, "NO_PERCH:nosuchid\n");
    // A refused delivery must not create the target's directory as a side effect.
    EXPECT_FALSE(fs::exists(listener("nosuchid")));
}

TEST_F(VeskTool, StopTakesAListenerOfflineAndSessionCommandsActOnOfflineOnes) {
    ASSERT_EQ(vesk({"setup", "a"}).exit_code, 0);
    ToolRun stop = vesk({"stop", "a"});
    EXPECT_EQ(stop.exit_code, 0);
    EXPECT_EQ(stop.err, "STOPPED:a\n");
    EXPECT_EQ(vesk({"list"}).out, "");
    EXPECT_EQ(vesk({"list", "--all"}).out, "a offline\n");
    // A stopped listener still has its directory, yet delivery answers as it does for an id never
    // registered.
    EXPECT_EQ(vesk_fed("x", {"deliver", "a", "b"}).err, "NO_PERCH:a\n");

    ToolRun resume = vesk({"session-resume"});
    EXPECT_EQ(resume.exit_code, 0);
    EXPECT_EQ(resume.err, "RESUMED:a\n");
    EXPECT_EQ(vesk({"list"}).out, "a online\n");

    // The resume above put the listener online again, so it is stopped once more to let cleanup
    // meet an offline one.
    ASSERT_EQ(vesk({"stop", "a"}).exit_code, 0);
    ToolRun cleanup = vesk({"cleanup-session"});
    EXPECT_EQ(cleanup.exit_code, 0);
    EXPECT_EQ(cleanup.err, "REMOVED:a\n");
    EXPECT_FALSE(fs::exists(listener("a")));
}

TEST_F(VeskTool, StopAllStopsEveryOnlineListener) {
    // Registered in reverse, so the expected output, a before b, shows sorting by id and not the
    // order of registration.
    ASSERT_EQ(vesk({"setup", "b"}).exit_code, 0);
    ASSERT_EQ(vesk({"setup", "a"}).exit_code, 0);
    ToolRun stop = vesk({"stop", "--all"});
    EXPECT_EQ(stop.exit_code, 0);
    EXPECT_EQ(stop.err, "STOPPED:a\nSTOPPED:b\n");
    EXPECT_EQ(vesk({"list", "--all"}).out, "a offline\nb offline\n");
}

TEST_F(VeskTool, CommandsWithNothingToDoSucceedQuietly) {
    // The first element spells out its type so that the list's element type can be deduced; the
    // other braces convert to it.
    for (std::vector<std::string> args : {std::vector<std::string>{"stop", "--all"}, {"session-resume"},
                                          {"cleanup-session"}}) {
        ToolRun run = vesk(args);
        EXPECT_EQ(run.exit_code, 0) << args[0];
        EXPECT_EQ(run.out + run.err, "") << args[0];
    }
    // Unlike `stop --all`, stopping a named id reports it even when nobody registered it, and must
    // leave no directory behind.
    ToolRun stop = vesk({"stop", "nosuchid"});
    EXPECT_EQ(stop.exit_code, 0);
    EXPECT_EQ(stop.err, "STOPPED:nosuchid\n");
    EXPECT_FALSE(fs::exists(listener("nosuchid")));
}

TEST_F(VeskTool, CommandLinesThatMakeNoSenseExitWithUsage) {
    const std::vector<std::string> lines[] = {
        {}, {"foobar"}, {"setup"}, {"setup", "a", "b"}, {"deliver", "a"}, {"list", "--bogus"},
        {"stop"}, {"session-resume", "x"},
    };
    for (const auto& args : lines) {
        ToolRun run = vesk(args);
        // An empty command line has no args[0] to name in a failure message.
        std::string shown = args.empty() ? "(none)" : args[0];
        EXPECT_EQ(run.exit_code, 2) << shown;
        EXPECT_TRUE(run.err.starts_with("error: ")) << run.err;
        EXPECT_NE(run.err.find("\nUsage: "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << shown;
    }
    EXPECT_NE(vesk({"foobar"}).err.find("'foobar'"), std::string::npos);
}

TEST_F(VeskTool, IdsThatWouldLeaveTheDataRootAreRefused) {
    const std::string ids[] = {"", ".", "..", "a/b", "../escape", "/abs", "-x", "a\nb", "tab\there", "\x7f"};
    for (const std::string& id : ids) {
        // Each id is tried in every position that takes one, 10 ids by 4 lines making 40 runs. In
        // the last line the target `to` is not registered either, so the sender must be checked
        // before the target is looked up, or NO_PERCH would come first.
        const std::vector<std::string> lines[] = {
            {"setup", id}, {"stop", id}, {"deliver", id, "from"}, {"deliver", "to", id}};
        for (const auto& args : lines) {
            ToolRun run = vesk(args);
            EXPECT_EQ(run.exit_code, 2) << args[0] << " '" << id << "'";
            EXPECT_TRUE(run.err.starts_with("error: a listener id must not")) << run.err;
        }
    }
    // Checked once after all the runs: not even the `.zeb` directory may have been created.
    EXPECT_EQ(home_entries(), std::vector<fs::path>{});
}

TEST_F(VeskTool, EmptyZebHomeFallsBackToHome) {
    // The environment is written out here instead of taken from sandbox_environment, so that
    // ZEB_HOME is present but empty.
    ToolRun setup = finish(Command{kTool, {"setup", "x"}, {{"HOME", home_.path().string()}, {"ZEB_HOME", ""}}});
    EXPECT_EQ(setup.exit_code, 0);
    EXPECT_TRUE(fs::exists(home_.path() / ".zeb/veskery/x/ready"));
}

}  // namespace
}  // namespace golden::suite
