#!/usr/bin/env python3
"""The example checker behind scripts/check-docs.sh.

Reads the fenced blocks of Markdown files and checks each by its language:
C++ is compiled, case files are run by the suite, shell commands are
syntax-checked, their scripts, programs, options and variables looked up,
and the ones marked `run` are run against the build. Outside the blocks,
variables, paths and links named in the text must exist. Every fault is
reported as FILE:LINE: what is wrong.
"""

import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# What each fence language accepts after it.
KINDS = {
    "cpp": {"", "body", "suite"},
    "case": {"", "approve"},
    "sh": {"", "run"},
    "cmake": {""},
    "text": {""},
}

# The code that names the variables, programs and commands the docs may use:
# a name counts as real when one of these files holds it as a word.
CODE_DIRS = ["runner", "golden", "include", "tests", "cmake", "scripts", "examples", "vesk", "bench", "fuzz"]
CODE_FILES = ["CMakeLists.txt"]
# Variables of other programs that commands in the docs set.
FOREIGN_VARIABLES = {"PKG_CONFIG_PATH", "PATH", "HOME", "TMPDIR", "TERM", "CC", "CXX"}
# Top-level folders whose paths, named in the text, must exist.
PATH_ROOTS = ("runner/", "golden/", "include/", "tests/", "selftest/", "scripts/", "cmake/", "vesk/",
              "examples/", "bench/", "fuzz/", "docs/", ".ci/")

# A program a build directory of the project holds.
BUILT_PROGRAM = r"target/(?:debug|release|windows|asan|tsan|examples)/[A-Za-z0-9_]+(?:\.exe)?"

# Seconds one compile, one run of the case files or one shell block may take.
STEP_TIME_LIMIT = 600


@dataclass
class Block:
    path: Path
    line: int  # of the opening fence
    language: str
    word: str
    text: str


@dataclass
class Checker:
    build: Path
    work: Path
    faults: list = field(default_factory=list)
    _code_text: str = ""
    _help_options: set = None

    def fault(self, path, line, message):
        self.faults.append(f"{display(path)}:{line}: {message}")

    # ---- what the project holds ----

    def code_text(self):
        if not self._code_text:
            parts = []
            for name in CODE_DIRS:
                for file in sorted((ROOT / name).rglob("*")):
                    if file.is_file() and file.suffix in {".cpp", ".hpp", ".cmake", ".sh", ".txt", ".in", ".py"}:
                        parts.append(file.read_text(errors="replace"))
            for name in CODE_FILES:
                parts.append((ROOT / name).read_text(errors="replace"))
            self._code_text = "\n".join(parts)
        return self._code_text

    def code_names(self, word):
        return re.search(r"(?<![A-Za-z0-9_])" + re.escape(word) + r"(?![A-Za-z0-9_])", self.code_text()) is not None

    def built_programs(self):
        names = set()
        found = [file for file in ROOT.glob("*/**/CMakeLists.txt") if file.relative_to(ROOT).parts[0] != "target"]
        for file in [ROOT / "CMakeLists.txt", *sorted(found)]:
            names.update(re.findall(r"add_executable\(\s*([A-Za-z0-9_]+)", file.read_text()))
        return names

    def runner_options(self):
        if self._help_options is None:
            result = subprocess.run([str(self.build / "golden_vesk"), "--help"], capture_output=True, text=True,
                                    timeout=STEP_TIME_LIMIT)
            self._help_options = set(re.findall(r"(?<![\w-])(--?[A-Za-z][\w-]*)", result.stdout))
        return self._help_options

    # ---- C++ ----

    def compile_cpp(self, block, index):
        source = self.work / f"example_{index}.cpp"
        doc = display(block.path)
        start = f'#line {block.line + 1} "{doc}"\n'
        includes = [f"-I{self.build / 'include'}", f"-I{ROOT / 'include'}"]
        if block.word == "":
            text = start + block.text
        elif block.word == "body":
            text = public_prelude() + (
                "[[maybe_unused]] static int docs_example([[maybe_unused]] int argc, [[maybe_unused]] char** argv,\n"
                "    [[maybe_unused]] const std::filesystem::path& directory,\n"
                "    [[maybe_unused]] const std::filesystem::path& golden_dir) {\n"
                + start + block.text + "\nreturn 0;\n}\n")
        else:  # suite: as tests/golden_vesk.cpp writes its cases
            includes.append(f"-I{ROOT}")
            text = ("#include <filesystem>\n#include <string>\n#include <string_view>\n"
                    '#include "runner/base/lossy_text.hpp"\n#include "runner/cases/case_markers.hpp"\n'
                    '#include "runner/cases/check.hpp"\n#include "golden/child_process.hpp"\n'
                    '#include "golden/golden_compare.hpp"\n#include "golden/golden_files.hpp"\n'
                    '#include "golden/sandbox_home.hpp"\n#include "tests/golden_vesk_profile.hpp"\n'
                    "namespace golden::suite {\n" + start + block.text + "\n}\n")
        source.write_text(text)
        command = [compiler(self.build), "-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Werror",
                   *includes, str(source)]
        result = subprocess.run(command, capture_output=True, text=True, timeout=STEP_TIME_LIMIT)
        if result.returncode != 0:
            first = next((line for line in result.stderr.splitlines() if "error" in line), result.stderr.strip())
            self.fault(block.path, block.line, f"the C++ example does not compile: {first}")

    # ---- case files ----

    def run_case_files(self, blocks, approving):
        directory = self.work / ("cases_approve" if approving else "cases")
        directory.mkdir()
        by_case = {}
        for block in blocks:
            stem = re.sub(r"[^a-z0-9]+", "_", f"{block.path.stem}_{block.line}".lower())
            (directory / f"{stem}.case").write_text(block.text)
            by_case[f"golden_file_{stem}"] = block
        environment = clean_environment()
        environment["GOLDEN_CASE_FILES"] = str(directory)
        environment["GOLDEN_EXPLAIN"] = "1"
        if approving:
            environment["GOLDEN_APPROVE"] = "1"
        result = subprocess.run([str(self.build / "golden_vesk"), "golden_file_"], capture_output=True, text=True,
                                env=environment, cwd=self.work, timeout=STEP_TIME_LIMIT)
        passed = set(re.findall(r"^test (golden_file_\S+) \.\.\. ok$", result.stdout, re.M))
        for name, block in by_case.items():
            if name not in passed:
                what = "recorded" if approving else "passing as written"
                self.fault(block.path, block.line,
                           f"the case file example is not {what} (case {name}):\n{excerpt(result.stdout, name)}")

    # ---- shell ----

    def check_shell(self, block):
        syntax = subprocess.run(["bash", "-n"], input=block.text, capture_output=True, text=True)
        if syntax.returncode != 0:
            self.fault(block.path, block.line, f"the shell example does not parse: {syntax.stderr.strip()}")
            return False
        ok = True
        programs = self.built_programs()
        for offset, command in shell_commands(block.text):
            line = block.line + 1 + offset
            words = list(command)
            assigned = []
            if words and words[0] == "export":
                assigned = [word.split("=", 1)[0] for word in words[1:]]
                words = []
            while words and re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*=.*", words[0], re.S):
                assigned.append(words.pop(0).split("=", 1)[0])
            for name in assigned:
                if name not in FOREIGN_VARIABLES and not self.code_names(name):
                    self.fault(block.path, line, f"the variable {name} is read nowhere in the code")
                    ok = False
            if not words:
                continue
            program = words[0]
            if program in {"bash", "sh"} and len(words) > 1 and not words[1].startswith("-"):
                program, words = words[1], words[1:]
            if program.startswith(("scripts/", ".ci/")):
                if not (ROOT / program).is_file():
                    self.fault(block.path, line, f"there is no script {program}")
                    ok = False
            elif program.startswith("target/"):
                name = Path(program).name.removesuffix(".exe")
                if name not in programs:
                    self.fault(block.path, line, f"no CMakeLists.txt of the project builds {name} ({program})")
                    ok = False
                elif name in {"golden_vesk", "golden_fixture"}:
                    for word in words[1:]:
                        option = word.split("=", 1)[0]
                        if option.startswith("-") and option not in self.runner_options():
                            self.fault(block.path, line, f"{name} has no option {option} (see its --help)")
                            ok = False
            elif subprocess.run(["bash", "-c", 'type -t "$1" >/dev/null', "-", program]).returncode != 0:
                self.fault(block.path, line, f"there is no command {program}")
                ok = False
            for word in words[1:]:
                if re.fullmatch(BUILT_PROGRAM, word):
                    name = Path(word).name.removesuffix(".exe")
                    if name not in programs:
                        self.fault(block.path, line, f"no CMakeLists.txt of the project builds {name} ({word})")
                        ok = False
        return ok

    def run_shell(self, block, index):
        # A directory laid out like the project, whose target/debug is the build under test.
        place = self.work / f"run_{index}"
        place.mkdir()
        for entry in ROOT.iterdir():
            if entry.name not in {"target", ".git"}:
                (place / entry.name).symlink_to(entry)
        (place / "target").mkdir()
        (place / "target" / "debug").symlink_to(self.build.resolve())
        script = place / "example.sh"
        script.write_text("set -euo pipefail\n" + block.text)
        try:
            result = subprocess.run(["bash", str(script)], capture_output=True, text=True, cwd=place,
                                    env=clean_environment(), timeout=STEP_TIME_LIMIT)
        except subprocess.TimeoutExpired:
            self.fault(block.path, block.line, f"the shell example ran longer than {STEP_TIME_LIMIT} s")
            return
        if result.returncode != 0:
            output = (result.stdout + result.stderr).strip().splitlines()
            self.fault(block.path, block.line,
                       f"the shell example ended with status {result.returncode}:\n" + "\n".join(output[-15:]))

    # ---- CMake ----

    def check_cmake(self, block):
        cmake_text = "\n".join(file.read_text() for file in sorted((ROOT / "cmake").glob("*.cmake")))
        for offset, text in enumerate(block.text.splitlines()):
            line = block.line + 1 + offset
            for command in re.findall(r"\b(golden_[a-z_]+)\s*\(", text):
                if not re.search(r"function\(\s*" + command + r"\b", cmake_text):
                    self.fault(block.path, line, f"the package defines no CMake command {command}")
            for target in re.findall(r"\bgolden::([a-z_]+)", text):
                if not re.search(r"EXPORT_NAME\s+" + target + r"\)", cmake_text):
                    self.fault(block.path, line, f"the package exports no target golden::{target}")

    # ---- the text around the blocks ----

    def check_prose(self, path, lines, in_block):
        for number, text in enumerate(lines, 1):
            if in_block[number - 1]:
                continue
            for span in re.findall(r"`([^`]+)`", text):
                for name in re.findall(r"\b((?:GOLDEN|TEST|VESK)_[A-Z0-9_]+)\b", span):
                    if not self.code_names(name):
                        self.fault(path, number, f"the variable or name {name} is found nowhere in the code")
                for word in span.split():
                    self.check_path_word(path, number, word)
            # A table row that starts with options, as the README's table of
            # options and variables does, names options of the runner.
            if text.startswith("|"):
                first_cell = text.split("|")[1]
                for span in re.findall(r"`([^`]+)`", first_cell):
                    for word in span.split():
                        option = word.split("=", 1)[0]
                        if re.fullmatch(r"--?[A-Za-z][\w-]*", option) and option not in self.runner_options():
                            self.fault(path, number, f"golden_vesk has no option {option} (see its --help)")
            for target in re.findall(r"\]\(([^)\s]+)\)", text):
                self.check_link(path, number, target)

    def check_path_word(self, path, number, word):
        word = word.strip(",;:()")
        if re.fullmatch(BUILT_PROGRAM, word):
            name = Path(word).name.removesuffix(".exe")
            if name not in self.built_programs():
                self.fault(path, number, f"no CMakeLists.txt of the project builds {name} ({word})")
            return
        if not word.startswith(PATH_ROOTS) or re.search(r"[<>{}$?\[]|\.\.\.", word):
            return
        if "*" in word:
            if not any(ROOT.glob(word)):
                self.fault(path, number, f"the pattern {word} matches no file")
            return
        # A path names what exists (in the project, or as the package installs
        # its headers), or a new file in a folder that exists (an example's).
        places = [ROOT / word, ROOT / "include" / word, self.build / "include" / word]
        if not any(place.exists() or place.parent.is_dir() for place in places):
            self.fault(path, number, f"the path {word} does not exist")

    def check_link(self, path, number, target):
        if re.match(r"[a-z]+:", target):
            return
        file_part, _, anchor = target.partition("#")
        linked = (path.parent / file_part).resolve() if file_part else path.resolve()
        if not linked.exists():
            self.fault(path, number, f"the link {target} leads to no file")
            return
        if anchor and linked.suffix == ".md":
            slugs = {slug(heading) for heading in re.findall(r"^#+ (.*)$", linked.read_text(), re.M)}
            if anchor not in slugs:
                self.fault(path, number, f"the link {target} names no heading of {display(linked)}")


def display(path):
    try:
        return str(Path(path).resolve().relative_to(ROOT))
    except ValueError:
        return str(path)


def slug(heading):
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def compiler(build):
    cache = build / "CMakeCache.txt"
    if cache.is_file():
        found = re.search(r"^CMAKE_CXX_COMPILER:[A-Z]+=(.*)$", cache.read_text(), re.M)
        if found and found.group(1):
            return found.group(1)
    return os.environ.get("CXX", "g++")


def public_prelude():
    headers = ["golden/runner/cases/case_markers.hpp", "golden/runner/cases/check.hpp",
               "golden/runner/cases/suite_cases.hpp", "golden/runner/execution/run_suite.hpp",
               "golden/runner/capture/output_capture.hpp"]
    headers += sorted(str(file.relative_to(ROOT / "include")) for file in (ROOT / "include").rglob("*.hpp"))
    return "#include <chrono>\n#include <filesystem>\n#include <utility>\n#include <vector>\n" + "".join(
        f"#include <{header}>\n" for header in headers)


def clean_environment():
    # The examples run as a user would run them: without the settings of the
    # run that checks them (CTest's, a developer's GOLDEN_APPROVE).
    return {name: value for name, value in os.environ.items()
            if not name.startswith(("GOLDEN_", "TEST_", "VESK_", "XML_OUTPUT_FILE"))}


def shell_commands(text):
    """The simple commands of a script as word lists, each with the line it starts on."""
    joined = []
    start = 0
    pending = ""
    for number, line in enumerate(text.splitlines()):
        if not pending:
            start = number
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        joined.append((start, pending + line))
        pending = ""
    for number, line in joined:
        lexer = shlex.shlex(line, posix=True, punctuation_chars=";&|()<>")
        lexer.whitespace_split = True
        lexer.commenters = "#"
        try:
            tokens = list(lexer)
        except ValueError:
            continue
        # A command substitution, $(...), is a command of its own inside the
        # one around it, which goes on after it.
        outer = []
        command = []
        previous = ""
        for token in tokens:
            if token == "(" and previous.endswith("$"):
                outer.append(command)
                command = []
            elif token == ")" and outer:
                if command:
                    yield number, command
                command = outer.pop()
            elif token and set(token) <= set(";&|()<>"):
                if command:
                    yield number, command
                command = []
            else:
                command.append(token)
            previous = token
        if command:
            yield number, command


def excerpt(output, name):
    lines = output.splitlines()
    for index, line in enumerate(lines):
        if line.startswith(f"---- {name} "):
            return "\n".join(lines[index:index + 25])
    return "\n".join(lines[-15:])


def read_blocks(checker, path):
    lines = path.read_text().splitlines()
    in_block = [False] * len(lines)
    blocks = []
    index = 0
    while index < len(lines):
        opening = re.fullmatch(r"( *)```(.*)", lines[index])
        if not opening:
            index += 1
            continue
        indent = len(opening.group(1))
        info = opening.group(2).split()
        end = index + 1
        while end < len(lines) and not re.fullmatch(r" *```\s*", lines[end]):
            end += 1
        for covered in range(index, min(end + 1, len(lines))):
            in_block[covered] = True
        if end == len(lines):
            checker.fault(path, index + 1, "a fence that is never closed")
        body = "\n".join(line[indent:] if line[:indent].strip() == "" else line for line in lines[index + 1:end])
        language = info[0] if info else ""
        word = info[1] if len(info) > 1 else ""
        if not language:
            checker.fault(path, index + 1, "a fence without a language: say how the example is checked")
        elif language not in KINDS or word not in KINDS[language] or len(info) > 2:
            checker.fault(path, index + 1, f"an unknown fence '{' '.join(info)}'")
        else:
            blocks.append(Block(path, index + 1, language, word, body + "\n"))
        index = end + 1
    # An indented code block would be an example nobody checks.
    for number, text in enumerate(lines):
        if in_block[number] or not text.startswith("    ") or not text.strip() or number == 0:
            continue
        if lines[number - 1].strip():
            continue
        earlier = next((index for index in range(number - 1, -1, -1) if lines[index].strip()), None)
        if earlier is None or in_block[earlier]:
            continue
        # After a list item, or its indented continuation, an indented line continues the list.
        if not re.match(r"\s|[-*+] |\d+\. ", lines[earlier]):
            checker.fault(path, number + 1, "an indented code block: fence it with a language")
    checker.check_prose(path, lines, in_block)
    return blocks


def main(arguments):
    if not arguments or arguments[0].startswith("-"):
        print("usage: scripts/check-docs.sh BUILD_DIR [FILE.md...]", file=sys.stderr)
        return 2
    build = Path(arguments[0]).resolve()
    if not (build / "golden_vesk").is_file():
        print(f"error: {build} holds no built golden_vesk", file=sys.stderr)
        return 2
    files = [Path(name).resolve() for name in arguments[1:]] or [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]
    with tempfile.TemporaryDirectory(prefix="check-docs.") as work:
        checker = Checker(build, Path(work))
        blocks = []
        for file in files:
            if not file.is_file():
                checker.fault(file, 0, "no such file")
                continue
            blocks += read_blocks(checker, file)
        cpp = [block for block in blocks if block.language == "cpp"]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            list(pool.map(checker.compile_cpp, cpp, range(len(cpp))))
        for approving in (False, True):
            cases = [block for block in blocks if block.language == "case" and (block.word == "approve") == approving]
            if cases:
                checker.run_case_files(cases, approving)
        for index, block in enumerate(blocks):
            if block.language == "sh" and checker.check_shell(block) and block.word == "run":
                checker.run_shell(block, index)
            elif block.language == "cmake":
                checker.check_cmake(block)
        counts = {}
        for block in blocks:
            key = f"{block.language} {block.word}".strip()
            counts[key] = counts.get(key, 0) + 1
    for fault in checker.faults:
        print(fault)
    summary = ", ".join(f"{count} {kind}" for kind, count in sorted(counts.items()))
    print(f"checked {len(files)} files: {summary}; {len(checker.faults)} faults")
    return 1 if checker.faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
