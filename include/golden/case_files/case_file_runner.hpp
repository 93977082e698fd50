// Golden case files as cases of the suite. GOLDEN_CASE_FILES names a directory;
// each file in it ending in ".case" is the case "golden_file_<stem>". All of
// them run through one case function fixed at build time, which finds its file
// from the name of the case being run (the runner names the case's thread
// after it).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "golden/case_files/case_file_format.hpp"
#include "runner/values/result.hpp"
#include "runner/base/case_descriptor.hpp"
#include "runner/base/environment.hpp"

namespace golden::case_files {

inline constexpr std::string_view kCaseNamePrefix = "golden_file_";
inline constexpr std::string_view kCaseFileExtension = ".case";

// Why a name ending in ".case" is no case file to run ("a symbolic link
// loop", "a fifo, not a regular file"), for the file at `index`. Its case
// fails with it.
struct CaseFileProblem {
    std::size_t index = 0;
    std::string text;
};

// The case files of one directory: each is the case "golden_file_<stem>"
// and the file <stem>.case of the directory. The directory is kept once and
// the stems one after another in one block of text, so that a listed file
// costs little more than its name; only a file with a problem keeps more.
// find_case_files and install_case_files keep them sorted by stem, which is
// the order of their case names.
struct CaseFiles {
    std::filesystem::path directory;
    std::string stems = {};                      // every stem, UTF-8, without separators
    std::vector<std::size_t> stem_ends = {};     // where each stem ends in `stems`
    std::vector<CaseFileProblem> problems = {};  // by index, for the few files that have one
};

[[nodiscard]] inline std::size_t case_file_count(const CaseFiles& files) { return files.stem_ends.size(); }

// The stem of the file at `index`: its name without ".case".
[[nodiscard]] std::string_view case_file_stem(const CaseFiles& files, std::size_t index);

// The case of the file at `index`: "golden_file_<stem>".
[[nodiscard]] std::string case_file_name(const CaseFiles& files, std::size_t index);

// The file at `index`: the directory and "<stem>.case", as the directory
// listed it.
[[nodiscard]] std::filesystem::path case_file_path(const CaseFiles& files, std::size_t index);

// Why the file at `index` is no case file to run; empty for a regular file.
[[nodiscard]] std::string_view case_file_problem(const CaseFiles& files, std::size_t index);

// Adds the file <stem>.case (with why it is no file to run, if it is none)
// after the others, in any order; install_case_files sorts them.
void add_case_file(CaseFiles& files, std::string_view stem, std::string problem = {});

// The names ending in ".case" in `directory`, sorted by name; other files
// are left alone. One that is no regular file (a dangling link, a loop, a
// fifo, a directory) comes with its problem, so that it fails rather than
// drops out of the run.
[[nodiscard]] Result<CaseFiles, std::string> find_case_files(const std::filesystem::path& directory);

// The case files of the directory GOLDEN_CASE_FILES names in `environment`;
// none when the variable is unset or empty; an error text when it names
// no directory.
[[nodiscard]] Result<CaseFiles, std::string> case_files_from_environment(const Environment& environment);

// Makes `files` the case files that run_named_case_file finds. Called once
// before the run starts; read-only while cases run.
void install_case_files(CaseFiles files);

// One integration case per file, with run_named_case_file as its function
// and the file as its source, sorted by name.
std::vector<CaseDescriptor> case_file_descriptors(const CaseFiles& files);

// `cases` and the case files' cases together, sorted by name.
std::vector<CaseDescriptor> with_case_files(std::span<const CaseDescriptor> cases, const CaseFiles& files);

// The case function of every case file: runs the installed file whose case
// name is the name of the case being run.
FailureText run_named_case_file();

// Runs the case file at `file`: its commands one after another in one sandbox
// home, each compared with what the file records. GOLDEN_APPROVE=1 records
// what they did into the file instead; GOLDEN_EXPLAIN=1 adds each run and the
// difference of every stream to a failure. A failure, or a file that cannot be
// read or is malformed, fails the calling case with the file and line.
void run_case_file(const std::filesystem::path& file);

// The failure text for `command` of the file at `path` when `result` does not
// match it: the first difference, or with `every_stream` each of them, as a
// unified diff for a stream.
std::string mismatch_text(const std::string& path, const CaseCommand& command, const CommandResult& result,
                          bool every_stream);

}  // namespace golden::case_files
