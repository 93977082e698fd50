// The terminfo parameter language: a small stack machine over the capability
// text, followed by the removal of padding. Where the language leaves
// something open (an empty stack, division by zero, a NUL character) this
// does what the terminfo library does, so both platforms write the same bytes.
#include "runner/report/terminal/parameter_expansion.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <limits>

namespace golden {

namespace {

IoError expansion_error(std::string_view capability, std::string_view reason) {
    return IoError::custom(IoErrorKind::InvalidData,
                           "cannot expand terminal capability " + std::string(capability) + ": " +
                               std::string(reason));
}

// The library's stack holds 20 numbers; pushing onto a full one is ignored
// and popping an empty one gives 0.
class NumberStack {
public:
    void push(int value) {
        if (size_ < values_.size()) values_[size_++] = value;
    }
    int pop() { return size_ > 0 ? values_[--size_] : 0; }

private:
    std::array<int, 20> values_{};
    std::size_t size_ = 0;
};

bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Skips from just after %t (or %e) to just after the %e (when `to_else`) or
// %; that ends the branch at this nesting level, or to the end of the text.
std::size_t skip_branch(std::string_view text, std::size_t at, bool to_else) {
    int level = 0;
    while (at < text.size()) {
        if (text[at] == '%' && at + 1 < text.size()) {
            const char op = text[at + 1];
            at += 2;
            if (op == '?') {
                ++level;
            } else if (op == ';') {
                if (level == 0) return at;
                --level;
            } else if (op == 'e' && level == 0 && to_else) {
                return at;
            }
            continue;
        }
        ++at;
    }
    return at;
}

// Removes padding as the library's output routine does at a line speed of 0:
// "$<" followed by a digit or "." and with a ">" somewhere after it starts a
// delay (digits, "." and one more digit, then "*" and "/"), and the character
// after the delay (normally the ">") goes too.
std::string without_padding(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '$') {
            out += text[at++];
            continue;
        }
        ++at;
        if (at >= text.size() || text[at] != '<') {
            out += '$';
            if (at < text.size()) out += text[at++];
            continue;
        }
        ++at;
        if ((at >= text.size() || (!is_digit(text[at]) && text[at] != '.')) ||
            text.find('>', at) == std::string_view::npos) {
            out += "$<";
            continue;
        }
        while (at < text.size() && is_digit(text[at])) ++at;
        if (at < text.size() && text[at] == '.') {
            ++at;
            while (at < text.size() && is_digit(text[at])) ++at;
        }
        while (at < text.size() && (text[at] == '*' || text[at] == '/')) ++at;
        if (at < text.size()) ++at;
    }
    return out;
}

}  // namespace

IoResult<std::string> expand_parameters(std::string_view capability, std::string_view value,
                                        std::initializer_list<int> parameters) {
    if (parameters.size() > 9) return Err(expansion_error(capability, "more than nine parameters"));
    if (value.find('\0') != std::string_view::npos) {
        return Err(expansion_error(capability, "the text holds a NUL byte"));
    }
    std::array<int, 9> p{};
    std::size_t count = 0;
    for (int parameter : parameters) p[count++] = parameter;
    std::array<int, 26> variables{};
    NumberStack stack;
    std::string out;

    std::size_t at = 0;
    while (at < value.size()) {
        if (value[at] != '%') {
            out += value[at++];
            continue;
        }
        ++at;
        if (at >= value.size()) return Err(expansion_error(capability, "the text ends inside a % operator"));

        // A printf conversion: %[[:]flags][width[.precision]][doxX].
        const char first = value[at];
        if (first == ':' || first == '#' || first == ' ' || first == '.' || is_digit(first) || first == 'd' ||
            first == 'o' || first == 'x' || first == 'X') {
            std::string format = "%";
            // After ":" the flags may include "-", which otherwise is an
            // operator. The library takes no "+" flag, even after ":".
            const bool minus_allowed = value[at] == ':';
            if (minus_allowed) ++at;
            while (at < value.size() &&
                   (value[at] == '#' || value[at] == ' ' || (minus_allowed && value[at] == '-'))) {
                format += value[at++];
            }
            std::size_t digits = 0;
            bool dot = false;
            while (at < value.size() && (is_digit(value[at]) || (value[at] == '.' && !dot))) {
                dot = dot || value[at] == '.';
                format += value[at++];
                if (++digits > 8) return Err(expansion_error(capability, "a printf width beyond reason"));
            }
            if (at >= value.size()) return Err(expansion_error(capability, "the text ends inside a % operator"));
            const char conversion = value[at++];
            if (conversion == 's' || conversion == 'l') {
                return Err(expansion_error(capability, "the text takes a string parameter"));
            }
            if (conversion != 'd' && conversion != 'o' && conversion != 'x' && conversion != 'X') {
                return Err(expansion_error(capability, "an unknown printf conversion"));
            }
            format += conversion;
            char text[128];
            const int length = std::snprintf(text, sizeof text, format.c_str(), stack.pop());
            if (length < 0 || static_cast<std::size_t>(length) >= sizeof text) {
                return Err(expansion_error(capability, "a printf conversion the expansion cannot hold"));
            }
            out.append(text, static_cast<std::size_t>(length));
            continue;
        }

        const char op = value[at++];
        switch (op) {
            case '%': out += '%'; break;
            case 'c': {
                // The library writes a NUL character as 0x80, which terminals
                // take for NUL, so that the text stays a C string.
                const int c = stack.pop();
                out += c == 0 ? '\x80' : static_cast<char>(c);
                break;
            }
            case 's':
            case 'l': return Err(expansion_error(capability, "the text takes a string parameter"));
            case 'p': {
                if (at >= value.size() || value[at] < '1' || value[at] > '9') {
                    return Err(expansion_error(capability, "%p names no parameter 1 to 9"));
                }
                stack.push(p[static_cast<std::size_t>(value[at++] - '1')]);
                break;
            }
            case 'P':
            case 'g': {
                if (at >= value.size() || value[at] < 'a' || value[at] > 'z') {
                    // Static variables (A to Z) keep their values from one
                    // expansion to the next in the library; none kept here.
                    return Err(expansion_error(capability, "a variable other than a to z"));
                }
                int& variable = variables[static_cast<std::size_t>(value[at++] - 'a')];
                if (op == 'P') variable = stack.pop();
                else stack.push(variable);
                break;
            }
            case '\'': {
                if (at + 1 >= value.size() || value[at + 1] != '\'') {
                    return Err(expansion_error(capability, "a character constant without its closing quote"));
                }
                stack.push(static_cast<unsigned char>(value[at]));
                at += 2;
                break;
            }
            case '{': {
                int number = 0;
                std::size_t start = at;
                while (at < value.size() && is_digit(value[at])) {
                    if (at - start >= 9) return Err(expansion_error(capability, "an integer constant beyond reason"));
                    number = number * 10 + (value[at++] - '0');
                }
                if (at >= value.size() || value[at] != '}') {
                    return Err(expansion_error(capability, "an integer constant without its closing brace"));
                }
                ++at;
                stack.push(number);
                break;
            }
            case 'i':
                ++p[0];
                ++p[1];
                break;
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '|':
            case '^':
            case '=':
            case '<':
            case '>':
            case 'A':
            case 'O': {
                const int y = stack.pop();
                const int x = stack.pop();
                // Unsigned arithmetic wraps as the library's does on every
                // machine it runs on, without overflow being undefined here.
                const auto ux = static_cast<unsigned>(x);
                const auto uy = static_cast<unsigned>(y);
                int result = 0;
                switch (op) {
                    case '+': result = static_cast<int>(ux + uy); break;
                    case '-': result = static_cast<int>(ux - uy); break;
                    case '*': result = static_cast<int>(ux * uy); break;
                    // The library answers 0 for division by zero.
                    case '/': result = y != 0 && !(x == std::numeric_limits<int>::min() && y == -1) ? x / y : 0; break;
                    case 'm': result = y != 0 && !(x == std::numeric_limits<int>::min() && y == -1) ? x % y : 0; break;
                    case '&': result = x & y; break;
                    case '|': result = x | y; break;
                    case '^': result = x ^ y; break;
                    case '=': result = x == y; break;
                    case '<': result = x < y; break;
                    case '>': result = x > y; break;
                    case 'A': result = x && y; break;
                    case 'O': result = x || y; break;
                }
                stack.push(result);
                break;
            }
            case '!': stack.push(!stack.pop()); break;
            case '~': stack.push(~stack.pop()); break;
            case '?':
            case ';': break;
            case 't':
                if (stack.pop() == 0) at = skip_branch(value, at, true);
                break;
            case 'e': at = skip_branch(value, at, false); break;
            default: return Err(expansion_error(capability, "an unknown % operator"));
        }
    }
    return without_padding(out);
}

}  // namespace golden
