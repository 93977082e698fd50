// Golden case files as cases of the suite. GOLDEN_CASE_FILES names a directory;
// each file in it ending in ".case" is the case "golden_file_<stem>". All of
// them run through one case function fixed at build time, which finds its file
// from the name of the case being run (the runner names the case's thread
// after it).
#pragma once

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

struct CaseFileEntry {
    std::string name;  // golden_file_<stem>
    // The file's path in the system's own form: kept as text rather than as
    // a path, which would hold a list of its components for every file.
    std::filesystem::path::string_type file;
    // Why the name is no case file to run ("a symbolic link loop", "a fifo,
    // not a regular file"); empty for a regular file. Its case fails with it.
    std::string problem = {};
};

// The names ending in ".case" in `directory`, sorted by name; other files
// are left alone. One that is no regular file (a dangling link, a loop, a
// fifo, a directory) comes with its problem, so that it fails rather than
// drops out of the run.
[[nodiscard]] Result<std::vector<CaseFileEntry>, std::string> find_case_files(const std::filesystem::path& directory);

// The case files of the directory GOLDEN_CASE_FILES names in `environment`;
// nothing when the variable is unset or empty; an error text when it names
// no directory.
[[nodiscard]] Result<std::vector<CaseFileEntry>, std::string> case_files_from_environment(
    const Environment& environment);

// Makes `entries` the case files that run_named_case_file finds. Called once
// before the run starts; read-only while cases run.
void install_case_files(std::vector<CaseFileEntry> entries);

// One integration case per entry, with run_named_case_file as its function
// and the file as its source, sorted by name.
std::vector<CaseDescriptor> case_file_descriptors(const std::vector<CaseFileEntry>& entries);

// `cases` and the case files' cases together, sorted by name.
std::vector<CaseDescriptor> with_case_files(std::span<const CaseDescriptor> cases,
                                            const std::vector<CaseFileEntry>& entries);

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
