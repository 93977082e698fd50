// The terminal tests that need a POSIX system: the is-a-terminal test on a
// pipe and on a pseudo-terminal, and descriptions compiled with tic into a
// database of their own.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "runner/report/terminal/color_choice.hpp"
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

}  // namespace
}  // namespace golden
