// Left-to-right splitting of the command line against the option table.
#include "runner/cli/split_arguments.hpp"

#include <algorithm>

namespace golden {
namespace {

std::string unrecognized(std::string_view name) { return "Unrecognized option: '" + std::string(name) + "'"; }

std::string missing_argument(std::string_view name) {
    return "Argument to option '" + std::string(name) + "' missing";
}

std::string unwanted_argument(std::string_view name) {
    return "Option '" + std::string(name) + "' does not take an argument";
}

std::string given_twice(std::string_view name) {
    return "Option '" + std::string(name) + "' given more than once";
}

// The byte length of the UTF-8 character that starts with `lead`, so that a
// short option group names a non-ASCII letter whole in its error.
std::size_t character_length(unsigned char lead) {
    // The tests run from the highest range down, so each needs just a lower bound: a lead byte of
    // 0xC3 fails the first two and gives 2. ASCII and stray continuation bytes fall through to 1,
    // so the length is at least 1 and the loop in split_short_group moves on.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Walks the arguments once; `next` is the index of the argument after the one
// being split, which an option without an attached argument consumes.
class Splitter {
public:
    explicit Splitter(std::span<const std::string> arguments) : arguments_(arguments) {}

    Result<SplitCommandLine, std::string> run() {
        while (next_ < arguments_.size()) {
            // next_ moves on before the argument is split, so that take_option finds the following
            // argument at next_ and can consume it.
            const std::string& argument = arguments_[next_++];
            std::optional<std::string> error;
            // Has to be tested before the "--" prefix, which it also matches; split_long would
            // reject it as an option with an empty name.
            if (argument == "--") {
                take_rest_as_free();
            } else if (argument.starts_with("--")) {
                error = split_long(std::string_view(argument).substr(2));
            } else if (argument.size() > 1 && argument.front() == '-') {
                error = split_short_group(std::string_view(argument).substr(1));
            } else {
                // Also receives a lone "-" and an empty argument. A free argument does not end the
                // options: in `foo --list`, --list is still recognized.
                result_.free_arguments.push_back(argument);
            }
            if (error) return Err{std::move(*error)};
        }
        if (auto repeat = first_repeated_option()) return Err{given_twice(canonical_name(option_entry(*repeat)))};
        return std::move(result_);
    }

private:
    void take_rest_as_free() {
        while (next_ < arguments_.size()) result_.free_arguments.push_back(arguments_[next_++]);
    }

    std::optional<std::string> split_long(std::string_view text) {
        // The first equals sign divides, so `--skip=a=b` has the argument "a=b". Without one, find
        // gives npos and the name is the whole text.
        std::size_t equals = text.find('=');
        std::string_view name = text.substr(0, equals);
        auto option = find_long_option(name);
        if (!option) return unrecognized(name);
        const OptionEntry& entry = option_entry(*option);
        if (equals != std::string_view::npos) {
            if (!entry.takes_argument()) return unwanted_argument(name);
            // An attached argument may be empty: `--logfile=` records an empty text and does not
            // count as missing.
            result_.uses.push_back({*option, std::string(text.substr(equals + 1))});
            return std::nullopt;
        }
        return take_option(entry, name);
    }

    std::optional<std::string> split_short_group(std::string_view group) {
        std::size_t at = 0;
        while (at < group.size()) {
            // The cap keeps the slice inside the group when its last character is cut short.
            std::size_t length = std::min(character_length(static_cast<unsigned char>(group[at])), group.size() - at);
            std::string_view letter = group.substr(at, length);
            at += length;
            auto option = find_short_option(letter);
            if (!option) return unrecognized(letter);
            const OptionEntry& entry = option_entry(*option);
            // The rest of the group becomes the argument, so `-qZunstable-options` is q followed
            // by Z with "unstable-options". When the letter stands last, as in `-qZ`, take_option
            // fetches the next argument.
            if (entry.takes_argument() && at < group.size()) {
                result_.uses.push_back({*option, std::string(group.substr(at))});
                return std::nullopt;
            }
            if (auto error = take_option(entry, letter)) return error;
        }
        return std::nullopt;
    }

    // An option without an attached argument: one that needs an argument takes
    // the next one, whatever it looks like.
    std::optional<std::string> take_option(const OptionEntry& entry, std::string_view written_name) {
        if (!entry.takes_argument()) {
            result_.uses.push_back({entry.id, std::nullopt});
            return std::nullopt;
        }
        // Missing is reported only at the end of the line: `--skip --list` makes "--list" the text
        // to skip and does not list anything.
        if (next_ >= arguments_.size()) return missing_argument(written_name);
        result_.uses.push_back({entry.id, arguments_[next_++]});
        return std::nullopt;
    }

    // Counts by option and not by spelling, so `-q --quiet` is a repeat. Rows marked Repeatable,
    // such as skip, are passed over.
    std::optional<OptionId> first_repeated_option() const {
        for (const OptionEntry& entry : option_table()) {
            if (entry.occurrence != Occurrence::Once) continue;
            auto uses = std::count_if(result_.uses.begin(), result_.uses.end(),
                                      [&](const OptionUse& use) { return use.option == entry.id; });
            if (uses > 1) return entry.id;
        }
        return std::nullopt;
    }

    std::span<const std::string> arguments_;
    std::size_t next_ = 0;
    SplitCommandLine result_;
};

}  // namespace

bool SplitCommandLine::given(OptionId option) const {
    return std::any_of(uses.begin(), uses.end(), [option](const OptionUse& use) { return use.option == option; });
}

// A flag's use carries no argument, so the answer for a given flag looks the same as for one that
// was not given; ask given() about flags. For options marked Once, the repeat check has made the
// first use the sole one.
std::optional<std::string> SplitCommandLine::argument_of(OptionId option) const {
    for (const OptionUse& use : uses)
        if (use.option == option) return use.argument;
    return std::nullopt;
}

std::vector<std::string> SplitCommandLine::arguments_of(OptionId option) const {
    std::vector<std::string> arguments;
    for (const OptionUse& use : uses)
        if (use.option == option && use.argument) arguments.push_back(*use.argument);
    return arguments;
}

// Each call gets a fresh Splitter, because run() uses up its position and moves its result out.
Result<SplitCommandLine, std::string> split_arguments(std::span<const std::string> arguments) {
    return Splitter(arguments).run();
}

}  // namespace golden
