// The terminal tests that need a POSIX system: the is-a-terminal test on a
// pipe and on a pseudo-terminal, and descriptions compiled with tic into a
// database of their own.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "golden_build_paths.hpp"
#include "runner/report/terminal/color_choice.hpp"
#include "runner/report/terminal/compiled_description.hpp"
#include "runner/report/terminal/escape_terminal.hpp"
#include "runner/report/terminal/terminfo_library.hpp"

namespace golden {
namespace {

// Points file descriptor 1 at `fd` for the length of one call; asserts come
// after the descriptor is back so that test output is never lost.
template <class F>
auto with_stdout_on(int fd, F f) {
    int saved = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    auto result = f();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return result;
}

TEST(StdoutIsTerminal, TellsAPipeFromAPseudoTerminal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    bool on_pipe = with_stdout_on(fds[1], [] { return stdout_is_terminal(); });
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(on_pipe);

    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0) ::close(master);
        GTEST_SKIP() << "no pseudo-terminals here";
    }
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    bool on_pty = with_stdout_on(slave, [] { return stdout_is_terminal(); });
    ::close(slave);
    ::close(master);
    EXPECT_TRUE(on_pty);
}

// Compiles `source` with tic into a fresh database and points TERMINFO at it
// for as long as the guard lives.
class CompiledDescriptions {
public:
    explicit CompiledDescriptions(const std::string& source) {
        char pattern[] = "/tmp/golden-terminfo-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        std::string file = dir_ + "/source.ti";
        std::FILE* out = std::fopen(file.c_str(), "w");
        std::fputs(source.c_str(), out);
        std::fclose(out);
        std::string command = "tic -o " + dir_ + "/db " + file + " 2>/dev/null";
        compiled_ = std::system(command.c_str()) == 0;
        const char* previous = std::getenv("TERMINFO");
        if (previous) previous_ = previous;
        ::setenv("TERMINFO", (dir_ + "/db").c_str(), 1);
    }
    ~CompiledDescriptions() {
        if (previous_) ::setenv("TERMINFO", previous_->c_str(), 1);
        else ::unsetenv("TERMINFO");
        std::filesystem::remove_all(dir_);
    }
    bool compiled() const { return compiled_; }

private:
    std::string dir_;
    std::optional<std::string> previous_;
    bool compiled_ = false;
};

TEST(TermDatabase, GenericAndHardCopyDescriptionsAreStillRead) {
    CompiledDescriptions database(
        // Marked generic, but able to address the cursor: the library installs
        // it and still answers failure.
        "golden-generic|generic test description,\n\tgn, colors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, "
        "sgr0=\\E[0m, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J,\n"
        "golden-hardcopy|hard-copy test description,\n\thc, colors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, "
        "sgr0=\\E[0m,\n");
    if (!database.compiled()) GTEST_SKIP() << "tic is not available";
    for (const char* name : {"golden-generic", "golden-hardcopy"}) {
        auto description = read_term_description(name);
        ASSERT_TRUE(description) << name;
        EXPECT_EQ(description->number("colors"), 8) << name;
        auto output = std::make_shared<MemoryOutput>();
        EscapeTerminal terminal(output, *description);
        EXPECT_TRUE(terminal.set_foreground(2).ok()) << name;
        EXPECT_TRUE(terminal.write("ok").ok()) << name;
        EXPECT_TRUE(terminal.reset_colors().ok()) << name;
        EXPECT_EQ(output->bytes(), "\x1b[32mok\x1b[0m") << name;
    }
}

TEST(TermDatabase, GenericDescriptionsThatCannotAddressTheCursorAreNotFound) {
    CompiledDescriptions database("golden-vague|truly generic test description,\n\tgn, colors#8, setaf=\\E[3%p1%dm,\n");
    if (!database.compiled()) GTEST_SKIP() << "tic is not available";
    EXPECT_FALSE(read_term_description("golden-vague"));
}

// A database directory of its own with TERMINFO pointing at it for as long
// as the guard lives; `install` puts bytes in as an entry.
class PrivateDatabase {
public:
    PrivateDatabase() {
        char pattern[] = "/tmp/golden-terminfo-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        if (const char* previous = std::getenv("TERMINFO")) previous_ = previous;
        ::setenv("TERMINFO", dir_.c_str(), 1);
    }
    ~PrivateDatabase() {
        if (previous_) ::setenv("TERMINFO", previous_->c_str(), 1);
        else ::unsetenv("TERMINFO");
        std::filesystem::remove_all(dir_);
    }
    // Where the entry `name` goes.
    std::filesystem::path entry(const std::string& name) const {
        std::filesystem::path folder = std::filesystem::path(dir_) / name.substr(0, 1);
        std::filesystem::create_directories(folder);
        return folder / name;
    }
    void install(const std::string& name, const std::string& bytes) const {
        std::ofstream(entry(name), std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    std::string dir_;
    std::optional<std::string> previous_;
};

TEST(TermDatabase, OnlyRegularFilesAreRead) {
    PrivateDatabase database;
    // A fifo nobody writes would block the reader for ever; a directory or a
    // device is no description either.
    ASSERT_EQ(::mkfifo(database.entry("fifoterm").c_str(), 0600), 0);
    std::filesystem::create_directory(database.entry("dirterm"));
    ::symlink("/dev/zero", database.entry("zeroterm").c_str());
    for (const char* name : {"fifoterm", "dirterm", "zeroterm"}) EXPECT_FALSE(read_term_description(name)) << name;

    auto xterm = find_compiled_description("xterm");
    if (!xterm) GTEST_SKIP() << "no xterm entry in the terminal database";
    std::ifstream in(*xterm, std::ios::binary);
    database.install("copyterm", std::string(std::istreambuf_iterator<char>(in), {}));
    auto copy = read_term_description("copyterm");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->names.front(), "xterm");
    EXPECT_EQ(copy->number("colors"), 8);
}

// Every input the fuzzer keeps for the description reader, the ones that
// once crashed it included, is read or refused without touching memory it
// does not own (the sanitizer builds see any such read).
TEST(TermDatabase, FuzzCorpusIsReadOrRefusedSafely) {
    PrivateDatabase database;
    const std::filesystem::path corpus = std::filesystem::path(GOLDEN_SOURCE_DIR) / "fuzz/corpus/term_description_fuzz";
    std::size_t seen = 0;
    for (const auto& input : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(input.path().filename().string());
        std::ifstream in(input.path(), std::ios::binary);
        database.install("fuzzterm", std::string(std::istreambuf_iterator<char>(in), {}));
        if (auto description = read_term_description("fuzzterm")) {
            for (const auto& [name, value] : description->strings) (void)expand_capability(name, value, {1, 2});
        }
        ++seen;
    }
    EXPECT_GT(seen, 0u);
}

}  // namespace
}  // namespace golden
