// shell_word's quoting read back by a real POSIX shell: whatever the text
// holds, bash takes the quoted word as that text. (The quoting itself, and
// the test stand-in for bash used where none can be started:
// suite_tool_launcher_test.cpp and fake_shell_test.cpp.)
#include <gtest/gtest.h>

#include "golden/child_process.hpp"

namespace golden::suite {
namespace {

TEST(ShellWord, TheShellReadsTheQuotedWordBackAsTheOriginalText) {
    for (std::string text : {"/my dir/vesk", "/it's/ve\"sk", "/$HOME/`echo x`/*;|&", "tab\there", "back\\slash\\",
                             "gr\xC3\xB6\xC3\x9F\x65 \xE2\x9C\x93", ""}) {
        auto out = run_captured(Command{"bash", {"-c", "printf '%s' " + shell_word(text)}, {}});
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(bytes_text(out.value().stdout_bytes), text);
    }
}

}  // namespace
}  // namespace golden::suite
