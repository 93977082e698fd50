// Regular-expression lines through PCRE2 (Perl-compatible syntax), or a
// clear refusal in a build without it.
#include "golden/case_files/line_regex.hpp"

#ifdef GOLDEN_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

namespace golden::case_files {

#ifdef GOLDEN_HAVE_PCRE2

bool regex_supported() { return true; }

struct LineRegex {
    pcre2_code* code = nullptr;
    ~LineRegex() { pcre2_code_free(code); }
};

Result<std::shared_ptr<const LineRegex>, std::string> compile_line_regex(std::string_view expression) {
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // Anchored at both ends: the expression stands for the whole line. UTF,
    // so '.' is one character; ill-formed bytes in a line are allowed and
    // match no part of the expression (they do not make matching fail).
    const uint32_t options = PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), options,
                                     &error_code, &error_offset, nullptr);
    if (code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error_code, message, sizeof message);
        return Err{"the regular expression `" + std::string(expression) + "` is not valid at offset " +
                   std::to_string(error_offset) + ": " + reinterpret_cast<const char*>(message)};
    }
    auto regex = std::make_shared<LineRegex>();
    regex->code = code;
    // Compiling to machine code is optional: without it matching is slower, not different.
    (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return std::shared_ptr<const LineRegex>(std::move(regex));
}

bool regex_matches(const LineRegex& regex, std::string_view text) {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(regex.code, nullptr);
    if (data == nullptr) return false;
    const int result =
        pcre2_match(regex.code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data, nullptr);
    pcre2_match_data_free(data);
    return result >= 0;
}

#else

bool regex_supported() { return false; }

struct LineRegex {};

Result<std::shared_ptr<const LineRegex>, std::string> compile_line_regex(std::string_view) {
    return Err{std::string("this build has no regular-expression support (the golden toolkit was built without PCRE2), "
                           "so a \" (re)\" line cannot be checked; use \"[..]\" or a \" (glob)\" line instead")};
}

bool regex_matches(const LineRegex&, std::string_view) { return false; }

#endif

}  // namespace golden::case_files
