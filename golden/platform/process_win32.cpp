// Starting children with CreateProcessW, each in a job object of its own, and
// reading both of their output pipes on the calling thread with overlapped
// reads. The output pipes are named pipes because only those read asynchronously: a
// read that must stop (grace period over, run cancelled) is cancelled rather
// than left blocked on a thread. Only the child's pipe ends are inherited,
// named in the start attributes, so a child started at the same time from
// another thread never holds our pipe ends.
#include "golden/platform/process.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <new>
#include <random>
#include <span>
#include <utility>

#include "golden/platform/launched_processes.hpp"
#include "golden/platform/windows_command_line.hpp"
#include "runner/platform/windows_text.hpp"

namespace golden::platform {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// The exit code of a tool ended by the time limit, the grace period or a
// cancellation: the status the system uses for a process that was ended.
constexpr UINT kEndedExitCode = 0xC000013Au;

// A handle, closed when released.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { close(); }

    HANDLE get() const { return handle_; }
    bool is_open() const { return handle_ != nullptr; }
    void close() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

struct Pipe {
    OwnedHandle read_end;
    OwnedHandle write_end;
};

// The child's standard input: an anonymous pipe whose write end we close at
// once. Neither end is inheritable yet.
IoResult<Pipe> make_input_pipe() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, nullptr, 0)) return Err{last_windows_error()};
    return Pipe{OwnedHandle(read_end), OwnedHandle(write_end)};
}

// Writes a command's input into the child's standard input from a thread of
// its own and closes it. A write that a process left behind by the child
// keeps blocked is cancelled when the writer is released; a child that exits
// unread makes the write fail, which ends the writing too.
class InputWriter {
public:
    InputWriter(OwnedHandle pipe, std::string bytes) : pipe_(std::move(pipe)), bytes_(std::move(bytes)) {
        thread_ = OwnedHandle(::CreateThread(nullptr, 0, &InputWriter::write_all, this, 0, nullptr));
        if (!thread_.get()) pipe_.close();
    }
    InputWriter(const InputWriter&) = delete;
    InputWriter& operator=(const InputWriter&) = delete;
    ~InputWriter() {
        if (!thread_.get()) return;
        if (::WaitForSingleObject(thread_.get(), 0) == WAIT_TIMEOUT) ::CancelSynchronousIo(thread_.get());
        ::WaitForSingleObject(thread_.get(), INFINITE);
    }

private:
    static DWORD WINAPI write_all(void* self) {
        auto* writer = static_cast<InputWriter*>(self);
        std::string_view rest = writer->bytes_;
        while (!rest.empty()) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 20));
            DWORD written = 0;
            if (!::WriteFile(writer->pipe_.get(), rest.data(), chunk, &written, nullptr)) break;
            rest.remove_prefix(written);
        }
        writer->pipe_.close();
        return 0;
    }

    OwnedHandle pipe_;
    std::string bytes_;
    OwnedHandle thread_;
};

std::atomic<unsigned long> pipe_counter{0};

// An output pipe: our read end opened for overlapped reads, the child's write
// end for ordinary ones, as a C runtime expects of its standard streams.
IoResult<Pipe> make_output_pipe() {
    static const unsigned long salt = std::random_device{}();
    std::wstring name = L"\\\\.\\pipe\\golden_vesk-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                        std::to_wstring(salt) + L"-" + std::to_wstring(pipe_counter.fetch_add(1));
    constexpr DWORD kBufferSize = 64 * 1024;
    HANDLE read_end = ::CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, kBufferSize, 0, nullptr);
    if (read_end == INVALID_HANDLE_VALUE) return Err{last_windows_error()};
    OwnedHandle owned_read(read_end);
    HANDLE write_end = ::CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (write_end == INVALID_HANDLE_VALUE) return Err{last_windows_error()};
    return Pipe{std::move(owned_read), OwnedHandle(write_end)};
}

bool equal_ignoring_case(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The extensions a bare name is tried with: PATHEXT's, except batch files,
// which the system would hand to cmd.exe, whose command line follows other
// quoting rules than the C runtime's.
std::vector<std::wstring> program_extensions() {
    std::vector<std::wstring> extensions;
    const wchar_t* configured = ::_wgetenv(L"PATHEXT");
    std::wstring_view list = configured != nullptr && *configured != L'\0' ? configured : L".COM;.EXE";
    while (!list.empty()) {
        auto semicolon = list.find(L';');
        std::wstring_view extension = list.substr(0, semicolon);
        if (!extension.empty() && !equal_ignoring_case(extension, L".BAT") &&
            !equal_ignoring_case(extension, L".CMD")) {
            extensions.emplace_back(extension);
        }
        if (semicolon == std::wstring_view::npos) break;
        list.remove_prefix(semicolon + 1);
    }
    return extensions;
}

bool names_a_path(const std::wstring& program) {
    return program.empty() || program.find_first_of(L"/\\:") != std::wstring::npos;
}

// PATH's entries in order, the empty ones left out.
std::vector<std::wstring> search_directories() {
    std::vector<std::wstring> directories;
    const wchar_t* search = ::_wgetenv(L"PATH");
    std::wstring_view dirs = search != nullptr ? search : L"";
    while (!dirs.empty()) {
        auto semicolon = dirs.find(L';');
        std::wstring_view dir = dirs.substr(0, semicolon);
        if (!dir.empty()) directories.emplace_back(dir);
        if (semicolon == std::wstring_view::npos) break;
        dirs.remove_prefix(semicolon + 1);
    }
    return directories;
}

// The paths tried in order: a program that names a path is taken as it is;
// a bare name is looked for in each PATH entry, as it is and with each of
// the program extensions. The current directory is not searched unless
// PATH names it.
std::vector<std::wstring> candidate_paths(const std::wstring& program) {
    if (names_a_path(program)) return {program};
    std::vector<std::wstring> candidates;
    const std::vector<std::wstring> extensions = program_extensions();
    for (std::wstring base : search_directories()) {
        if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
        base += program;
        candidates.push_back(base);
        for (const std::wstring& extension : extensions) candidates.push_back(base + extension);
    }
    return candidates;
}

bool is_file(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The name of an environment entry: up to the first "=" after the first
// character, since the hidden per-drive entries begin with "=".
std::wstring_view entry_name(std::wstring_view entry) {
    auto equals = entry.find(L'=', 1);
    return entry.substr(0, equals);
}

// The inherited environment with the command's entries applied in order,
// sorted by name without regard to case, as the system keeps it; a block of
// "name=value" strings each ended by a NUL, and one more NUL at the end.
std::wstring environment_block(const std::vector<EnvironmentEntry>& overrides) {
    std::vector<std::wstring> entries;
    if (wchar_t* inherited = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = inherited; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
            entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsW(inherited);
    }
    for (const EnvironmentEntry& item : overrides) {
        std::wstring name = wide_from_utf8(item.name);
        std::wstring text = name + L"=" + wide_from_utf8(item.value);
        bool replaced = false;
        for (std::wstring& existing : entries) {
            if (equal_ignoring_case(entry_name(existing), name)) {
                existing = text;
                replaced = true;
            }
        }
        if (!replaced) entries.push_back(std::move(text));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        std::wstring_view left = entry_name(a);
        std::wstring_view right = entry_name(b);
        return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                      static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// Start attributes that name the only handles the child inherits.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
    ~InheritedHandles() {
        if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    IoResult<LPPROC_THREAD_ATTRIBUTE_LIST> attributes() {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return Err{last_windows_error()};
        list_ = list;
        if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            return Err{last_windows_error()};
        }
        return list;
    }

private:
    std::vector<HANDLE> handles_;
    std::vector<unsigned char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

IoStatus make_inheritable(HANDLE handle) {
    if (!::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return last_windows_error();
    return {};
}

// A job whose processes all end when its last handle is closed: if the suite
// itself ends, nothing it started outlives it.
IoResult<OwnedHandle> make_job() {
    OwnedHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.is_open()) return Err{last_windows_error()};
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        return Err{last_windows_error()};
    }
    return job;
}

// After a tool ended normally, what it left running in the background is
// its own business, as on POSIX: closing the job must not end it then.
void keep_job_processes_on_close(HANDLE job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    (void)::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

struct Started {
    OwnedHandle process;
    OwnedHandle job;
};

// Starts the first candidate that exists, suspended, puts it into a new job
// and lets it run, so that everything it starts belongs to the job too.
IoResult<Started> start_child(const ProcessCommand& command, HANDLE input, HANDLE output, HANDLE errors) {
    const std::wstring program = wide_from_utf8(command.program);
    std::wstring found;
    const std::wstring start_directory = wide_from_utf8(command.working_directory);
    for (std::wstring candidate : candidate_paths(program)) {
        // A relative path is taken from where the child starts.
        if (!start_directory.empty() && std::filesystem::path(candidate).is_relative()) {
            candidate = start_directory + L"\\" + candidate;
        }
        if (is_file(candidate)) {
            found = candidate;
            break;
        }
    }
    if (found.empty()) return Err{windows_error(ERROR_FILE_NOT_FOUND)};

    for (HANDLE handle : {input, output, errors}) {
        if (IoStatus made = make_inheritable(handle); made.failed()) return Err{std::move(made).error()};
    }
    InheritedHandles inherited({input, output, errors});
    auto attributes = inherited.attributes();
    if (!attributes) return Err{attributes.error()};

    auto job = make_job();
    if (!job) return Err{job.error()};

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = attributes.value();

    std::wstring command_line = wide_from_utf8(windows_command_line(command.program, command.args));
    std::wstring environment = environment_block(command.env);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(found.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                              CREATE_NO_WINDOW,
                          environment.data(), start_directory.empty() ? nullptr : start_directory.c_str(),
                          &startup.StartupInfo, &info)) {
        return Err{last_windows_error()};
    }
    OwnedHandle process(info.hProcess);
    OwnedHandle thread(info.hThread);
    if (!process.is_open() || !thread.is_open()) {
        // Wine runs a Unix program this way, already started and without a
        // handle to wait for it or to learn its exit code.
        return Err{IoError::custom(IoErrorKind::Unsupported,
                                   "the system started " + command.program +
                                       " without a process handle, so it cannot be waited for")};
    }
    if (!::AssignProcessToJobObject(job.value().get(), process.get())) {
        IoError error = last_windows_error();
        ::TerminateProcess(process.get(), kEndedExitCode);
        return Err{std::move(error)};
    }
    if (::ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
        IoError error = last_windows_error();
        ::TerminateJobObject(job.value().get(), kEndedExitCode);
        return Err{std::move(error)};
    }
    return Started{std::move(process), std::move(job).value()};
}

// One output stream of the child, read with overlapped reads straight into
// its growing buffer. A read is always outstanding while the stream is open;
// its event turns signalled when it completes.
class StreamReader {
public:
    explicit StreamReader(OwnedHandle pipe) : pipe_(std::move(pipe)), event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!event_.is_open()) {
            failed_ = true;
            pipe_.close();
        }
    }
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;
    ~StreamReader() { stop(); }

    bool open() const { return pipe_.is_open(); }
    HANDLE event() const { return event_.get(); }

    // Starts the next read. Throws std::bad_alloc when the buffer cannot grow.
    void start_read() {
        static constexpr std::size_t kFirstCapacity = 64 * 1024;
        while (open() && !pending_) {
            if (filled_ == bytes_.size()) bytes_.resize(std::max(kFirstCapacity, bytes_.size() * 2));
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = event_.get();
            DWORD room = static_cast<DWORD>(std::min<std::size_t>(bytes_.size() - filled_, 1u << 30));
            if (::ReadFile(pipe_.get(), bytes_.data() + filled_, room, nullptr, &overlapped_) ||
                ::GetLastError() == ERROR_IO_PENDING) {
                pending_ = true;
            } else {
                end(::GetLastError());
            }
        }
    }

    // Takes in the read whose event is signalled, then starts the next.
    void finish_read() {
        if (!pending_) return;
        DWORD count = 0;
        BOOL done = ::GetOverlappedResult(pipe_.get(), &overlapped_, &count, FALSE);
        if (!done && ::GetLastError() == ERROR_IO_INCOMPLETE) return;
        pending_ = false;
        if (done) {
            filled_ += count;
            start_read();
        } else {
            end(::GetLastError());
        }
    }

    // Cancels an outstanding read and waits until the system lets go of the
    // buffer, which it writes into until then.
    void stop() {
        if (pending_) {
            ::CancelIoEx(pipe_.get(), &overlapped_);
            DWORD count = 0;
            if (::GetOverlappedResult(pipe_.get(), &overlapped_, &count, TRUE)) filled_ += count;
            pending_ = false;
        }
        pipe_.close();
    }

    // The vector the overlapped reads fill is copied out once at the end.
    ByteBuffer take() && {
        stop();
        if (failed_) return {};
        return ByteBuffer::copy_of(std::span<const std::uint8_t>(bytes_.data(), filled_));
    }

private:
    // The writers have all closed their ends (a broken pipe), or a read error:
    // the stream then comes back empty.
    void end(DWORD error) {
        if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) failed_ = true;
        pipe_.close();
    }

    OwnedHandle pipe_;
    OwnedHandle event_;
    OVERLAPPED overlapped_{};
    Bytes bytes_;
    std::size_t filled_ = 0;
    bool pending_ = false;
    bool failed_ = false;
};

DWORD wait_timeout_ms(std::optional<Clock::time_point> until, Clock::time_point now) {
    if (!until) return INFINITE;
    if (*until <= now) return 0;
    // Rounded up, so that a wake-up never comes before the instant.
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*until - now).count();
    return static_cast<DWORD>(std::min<long long>(wait, 24 * 60 * 60 * 1000));
}

}  // namespace

struct ChildProcess::State {
    State(Started started, OwnedHandle output, OwnedHandle errors)
        : process(std::move(started.process)),
          job(std::move(started.job)),
          out(std::move(output)),
          err(std::move(errors)) {}

    ProcessGroupHandle group() const { return reinterpret_cast<ProcessGroupHandle>(job.get()); }

    OwnedHandle process;
    OwnedHandle job;
    StreamReader out;
    StreamReader err;
    bool exited = false;
    bool tree_ended = false;
    bool waited = false;
    // Writes the command's input while the child runs; joined before the
    // state goes.
    std::optional<InputWriter> writer;
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

// A child dropped before it was waited for is ended with its job.
ChildProcess::~ChildProcess() {
    if (!state_ || state_->waited) return;
    end_process_group(state_->group());
    untrack_process_group(state_->group());
    ::WaitForSingleObject(state_->process.get(), INFINITE);
}

IoResult<ChildProcess> start_process(const ProcessCommand& command) {
    auto input = make_input_pipe();
    if (!input) return Err{input.error()};
    auto output = make_output_pipe();
    if (!output) return Err{output.error()};
    auto errors = make_output_pipe();
    if (!errors) return Err{errors.error()};

    auto started = start_child(command, input.value().read_end.get(), output.value().write_end.get(),
                               errors.value().write_end.get());
    // Our copies of the child's ends must go, or the outputs never end. The
    // child's input ends once the command's input is written; at once when
    // there is none.
    input.value().read_end.close();
    output.value().write_end.close();
    errors.value().write_end.close();
    if (!started || command.input.empty()) input.value().write_end.close();
    if (!started) return Err{started.error()};
    auto state = std::make_unique<ChildProcess::State>(std::move(started).value(), std::move(output.value().read_end),
                                                       std::move(errors.value().read_end));
    if (!track_process_group(state->group())) end_process_group(state->group());
    ChildProcess child(std::move(state));
    child.state().out.start_read();
    child.state().err.start_read();
    if (!command.input.empty()) child.state().writer.emplace(std::move(input.value().write_end), command.input);
    return child;
}

bool has_exited(const ChildProcess& child) { return child.state().exited; }

bool outputs_open(const ChildProcess& child) { return child.state().out.open() || child.state().err.open(); }

WaitOutcome wait_or_read_until(ChildProcess& process, std::optional<Clock::time_point> until) {
    ChildProcess::State& child = process.state();
    const auto cancel_event = reinterpret_cast<HANDLE>(cancellation_file());
    HANDLE handles[4];
    StreamReader* readers[2] = {nullptr, nullptr};
    DWORD count = 0;
    for (StreamReader* reader : {&child.out, &child.err}) {
        if (!reader->open()) continue;
        readers[count] = reader;
        handles[count++] = reader->event();
    }
    const DWORD streams = count;
    if (!child.exited) handles[count++] = child.process.get();
    if (cancel_event != reinterpret_cast<HANDLE>(kNoFile) && cancel_event != nullptr) handles[count++] = cancel_event;

    DWORD ready = ::WaitForMultipleObjects(count, handles, FALSE, wait_timeout_ms(until, Clock::now()));
    if (ready == WAIT_FAILED) return WaitOutcome::Cancelled;
    if (run_cancelled()) return WaitOutcome::Cancelled;
    // One signalled handle is reported at a time; the others are looked at on
    // the way too, so that a busy stream never starves the rest.
    for (DWORD i = 0; i < streams; ++i) readers[i]->finish_read();
    if (!child.exited && ::WaitForSingleObject(child.process.get(), 0) == WAIT_OBJECT_0) child.exited = true;
    return WaitOutcome::Progress;
}

void end_process_tree(ChildProcess& child) {
    child.state().tree_ended = true;
    end_process_group(child.state().group());
}

IoResult<ExitStatus> wait_for_exit(ChildProcess& process) {
    ChildProcess::State& child = process.state();
    // After a tool ended normally, what it left running in the background is
    // its own business, as on POSIX: closing the job must not end it then.
    if (!child.tree_ended) keep_job_processes_on_close(child.job.get());
    untrack_process_group(child.group());
    child.waited = true;
    // The tool itself has exited or is being ended; its exit code follows.
    DWORD exit_code = 0;
    std::optional<IoError> failure;
    if (::WaitForSingleObject(child.process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(child.process.get(), &exit_code)) {
        failure = last_windows_error();
    }
    child.writer.reset();
    // The outputs are let go of before the job closes.
    child.out.stop();
    child.err.stop();
    child.job.close();
    if (failure) return Err{std::move(*failure)};
    return ExitStatus{static_cast<std::int32_t>(exit_code), 0};
}

ByteBuffer take_stdout(ChildProcess& child) { return std::move(child.state().out).take(); }
ByteBuffer take_stderr(ChildProcess& child) { return std::move(child.state().err).take(); }

// Windows ends processes with status codes, not signals.
std::optional<std::string> signal_name(int) { return std::nullopt; }

std::optional<ProgramSearch> program_search(const std::string& program) {
    if (names_a_path(wide_from_utf8(program))) return std::nullopt;
    ProgramSearch search{"PATH", {}, {}};
    for (const std::wstring& dir : search_directories()) search.directories.push_back(utf8_from_wide(dir));
    for (const std::wstring& extension : program_extensions()) search.extensions.push_back(utf8_from_wide(extension));
    return search;
}

NativeShell native_shell() { return NativeShell::Cmd; }

}  // namespace golden::platform
