// Ctrl-C and Ctrl-Break on a console: the suite, started on this process's
// console with every case's tool hanging, is sent the console event. It must
// end its tools, remove their sandboxes and exit with STATUS_CONTROL_C_EXIT,
// the status of a console program that was interrupted.
//
// Console events reach only processes attached to the sender's console, so
// these tests need one: under Wine, scripts/wine-console-run.sh gives it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "golden/sandbox_home.hpp"
#include "runner/cases/check.hpp"
#include "golden/platform/windows_command_line.hpp"
#include "runner/platform/windows_text.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: a loaded machine never takes this long, a hang always does.
constexpr auto kNoHang = 60s;

bool have_console() { return GetConsoleWindow() != nullptr || GetStdHandle(STD_INPUT_HANDLE) != nullptr; }

bool attached_to_console() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) > 0;
}

std::size_t entries_in(const fs::path& directory) {
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(directory); it != fs::directory_iterator(); ++it) ++count;
    return count;
}

// The process ids the tools wrote, one line each, into `file`.
std::vector<DWORD> tool_ids(const fs::path& file) {
    std::vector<DWORD> ids;
    std::ifstream in(file);
    for (unsigned long id = 0; in >> id;) ids.push_back(static_cast<DWORD>(id));
    return ids;
}

bool process_ended(DWORD id) {
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr) return true;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// This process is on the same console and gets the event too: it lets it pass.
BOOL WINAPI let_event_pass(DWORD) { return TRUE; }

bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

#define REQUIRE_CONSOLE()                                                                                     \
    if (!attached_to_console() || !have_console()) {                                                          \
        if (std::getenv("GOLDEN_REQUIRE_CONSOLE") != nullptr)                                                 \
            FAIL() << "no console, though GOLDEN_REQUIRE_CONSOLE asks for one";                               \
        GTEST_SKIP() << "console events need a console (under Wine, a program on pipes has none; "            \
                        "scripts/wine-console-run.sh starts it with one)";                                     \
    }

// Starts the suite with every case's tool hanging, sends `event` once four
// tools run, and checks how the suite ended. Answers false when the event
// could not be sent.
bool interrupt_the_suite(DWORD event) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path temp = scratch.path() / "temp";
    fs::create_directory(temp);
    const fs::path started = scratch.path() / "started.txt";

    // Every case's tool writes its process id, then hangs. The suite's
    // sandboxes go to `temp`, where the test can count them.
    testing::ScopedEnvironmentVariable tmp("TMP", temp.string());
    testing::ScopedEnvironmentVariable temp_variable("TEMP", temp.string());
    testing::ScopedEnvironmentVariable started_file("GOLDEN_TEST_STARTED", started.string());
    // The suite, a child, reads VESK_BINARY from the environment it inherits.
    testing::ScopedEnvironmentVariable binary("VESK_BINARY", testing::fake_tool_path().string());
    testing::ScopedEnvironmentVariable actions("FAKE_TOOL_ACTIONS",
                                               testing::fake_actions({"append ${GOLDEN_TEST_STARTED} ${$}\\n", "sleep 600000"}));

    const std::string suite_path = (fs::path(GOLDEN_BINARY_DIR) / "golden_vesk.exe").string();
    std::wstring command_line =
        platform::wide_from_utf8(platform::windows_command_line(suite_path, {"--test-threads=4", "--skip", "golden_deliver"}));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION suite{};
    // The event goes to every process on the console, as a key pressed there does.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &suite)) {
        ADD_FAILURE() << "the suite could not be started: error " << GetLastError();
        return true;
    }

    const auto give_up = std::chrono::steady_clock::now() + kNoHang;
    while (tool_ids(started).size() < 4 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(tool_ids(started).size(), 4u) << "tools running at once";
    EXPECT_GE(entries_in(temp), 4u) << "sandboxes while the tools run";

    SetConsoleCtrlHandler(let_event_pass, TRUE);
    const bool sent = GenerateConsoleCtrlEvent(event, 0);
    const DWORD send_error = GetLastError();
    const DWORD waited = sent ? WaitForSingleObject(suite.hProcess, static_cast<DWORD>(kNoHang / 1ms)) : WAIT_TIMEOUT;
    SetConsoleCtrlHandler(let_event_pass, FALSE);
    if (waited != WAIT_OBJECT_0) {
        TerminateProcess(suite.hProcess, 1);
        WaitForSingleObject(suite.hProcess, INFINITE);
    }
    DWORD status = 0;
    GetExitCodeProcess(suite.hProcess, &status);
    CloseHandle(suite.hThread);
    CloseHandle(suite.hProcess);
    if (!sent) {
        if (!under_wine()) ADD_FAILURE() << "GenerateConsoleCtrlEvent failed with error " << send_error;
        return false;
    }

    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the suite did not end";
    EXPECT_EQ(status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
    for (DWORD id : tool_ids(started)) EXPECT_TRUE(process_ended(id)) << "tool " << id << " still runs";
    EXPECT_EQ(entries_in(temp), 0u) << "sandboxes left behind";
    return true;
}

TEST(ConsoleInterrupt, CtrlCEndsToolsRemovesSandboxesAndEndsAsInterrupted) {
    REQUIRE_CONSOLE();
    ASSERT_TRUE(interrupt_the_suite(CTRL_C_EVENT)) << "Ctrl-C could not be sent";
}

TEST(ConsoleInterrupt, CtrlBreakEndsToolsRemovesSandboxesAndEndsAsInterrupted) {
    REQUIRE_CONSOLE();
    if (!interrupt_the_suite(CTRL_BREAK_EVENT)) {
        GTEST_SKIP() << "Wine does not send Ctrl-Break (GenerateConsoleCtrlEvent fails there)";
    }
}

}  // namespace
}  // namespace golden::suite
