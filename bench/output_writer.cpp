// A stand-in for a tool that writes a lot: MIB mebibytes of text lines on
// standard output and as many on standard error, alternating in 64 KiB
// pieces, then exits with status 0. With "marker" the error stream ends with
// the line END, which the capture benchmark's passing case looks for; with
// "stdout" only standard output is written, MIB mebibytes of it.
//
//   golden_output_writer MIB [marker|stdout]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: golden_output_writer MIB [marker|stdout]\n");
        return 2;
    }
    std::size_t total = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10)) << 20;
    bool marker = argc > 2 && std::string_view(argv[2]) == "marker";
    bool stdout_only = argc > 2 && std::string_view(argv[2]) == "stdout";

    std::string piece;
    constexpr std::size_t kPiece = 64 * 1024;
    while (piece.size() < kPiece) piece += "the quick brown fox jumps over the lazy dog 0123456789 ~~~~~~~~~~~~~\n";
    piece.resize(kPiece - 1);
    piece += '\n';

    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    for (std::size_t written = 0; written < total; written += kPiece) {
        std::size_t count = std::min(kPiece, total - written);
        if (std::fwrite(piece.data(), 1, count, stdout) != count) return 1;
        if (!stdout_only && std::fwrite(piece.data(), 1, count, stderr) != count) return 1;
    }
    if (marker) std::fputs("END\n", stderr);
    return 0;
}
