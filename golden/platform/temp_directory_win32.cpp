// Unique temporary directories on Windows: a random name tried with
// CreateDirectoryW until one is free, with an access list that lets only the
// current user in.
#include "golden/platform/temp_directory.hpp"

#include <windows.h>
#include <sddl.h>

#include <random>
#include <string>
#include <system_error>

#include "runner/values/utf8_path.hpp"
#include "runner/platform/windows_text.hpp"

namespace golden::platform {


namespace {

using GetTempPath2Function = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W where the system has it (it gives a process running as
// SYSTEM a directory of its own); GetTempPathW elsewhere, Wine included.
std::wstring temp_path() {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto get_temp_path2 =
        kernel != nullptr
            ? reinterpret_cast<GetTempPath2Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, "GetTempPath2W")))
            : nullptr;
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = get_temp_path2 != nullptr ? get_temp_path2(MAX_PATH + 1, buffer) : ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) return L".";
    return std::wstring(buffer, length);
}

// ".tmp" and six characters drawn from letters and digits.
std::wstring random_name() {
    static constexpr wchar_t kCharacters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 2);
    std::wstring name = L".tmp";
    for (int i = 0; i < 6; ++i) name += kCharacters[pick(generator)];
    return name;
}

// A security descriptor that grants the current user everything, inherited
// by what is made inside, and nobody else anything. None when the user
// cannot be found out: the directory then takes the usual permissions of
// the temporary directory, which is the user's own on a normal system.
class PrivateSecurity {
public:
    PrivateSecurity() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string storage(size, '\0');
        wchar_t* sid_text = nullptr;
        if (size != 0 && ::GetTokenInformation(token, TokenUser, storage.data(), size, &size) &&
            ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(storage.data())->User.Sid, &sid_text)) {
            std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid_text) + L")";
            ::LocalFree(sid_text);
            if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_,
                                                                       nullptr)) {
                attributes_.nLength = sizeof attributes_;
                attributes_.lpSecurityDescriptor = descriptor_;
                attributes_.bInheritHandle = FALSE;
            }
        }
        ::CloseHandle(token);
    }
    ~PrivateSecurity() {
        if (descriptor_ != nullptr) ::LocalFree(descriptor_);
    }
    PrivateSecurity(const PrivateSecurity&) = delete;
    PrivateSecurity& operator=(const PrivateSecurity&) = delete;

    SECURITY_ATTRIBUTES* attributes() { return descriptor_ != nullptr ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

std::filesystem::path system_temp_directory() { return std::filesystem::path(temp_path()); }

IoResult<TempDirectory> create_unique_temp_directory_in(const std::filesystem::path& given_base) {
    std::error_code code;
    const std::filesystem::path base = std::filesystem::absolute(given_base, code);
    if (code) return Err{IoError::custom(IoErrorKind::Other, code.message())};
    PrivateSecurity security;
    // 62^6 names: a few tries find a free one unless something is wrong.
    constexpr int kAttempts = 100;
    DWORD error = ERROR_ALREADY_EXISTS;
    for (int attempt = 0; attempt < kAttempts && error == ERROR_ALREADY_EXISTS; ++attempt) {
        TempDirectory made{base / random_name(), kNoFile};
        if (::CreateDirectoryW(made.path.c_str(), security.attributes())) return made;
        error = ::GetLastError();
    }
    IoError failure = windows_error(error);
    failure.message = "cannot create a sandbox directory in " + utf8_of(base) + ": " + failure.message;
    return Err{std::move(failure)};
}

IoResult<TempDirectory> create_unique_temp_directory() { return create_unique_temp_directory_in(system_temp_directory()); }

// No lock files on Windows: a sandbox of a runner that was killed stays
// behind there (see guard_win32.cpp).
void unlock_temp_directory(const std::filesystem::path&, NativeFile, bool) noexcept {}
void remove_abandoned_temp_directories() noexcept {}
void remove_abandoned_temp_directories_in(const std::filesystem::path&) noexcept {}

}  // namespace golden::platform
