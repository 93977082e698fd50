// setup, deliver, list, stop, session-resume and cleanup-session. Status
// markers such as READY:<id> go to standard error, one per line, for scripts
// that watch the tool.
#include "commands.hpp"

#include <optional>
#include <string_view>

#include "listener_id.hpp"
#include "listener_registry.hpp"
#include "output.hpp"
#include "platform.hpp"

namespace golden::vesk {

namespace {

// Turns a command line into operations on the listener registry and an exit status. run_command
// checks the command name, builds the registry from the environment, checks the argument count and
// then calls one handler. Handlers given an id validate it before touching the file system, while
// the bulk ones walk the listing from all_listeners and pick listeners by their online flag.
// Failed operations come back as error text, which failure() prints and turns into kExitFailure.
// Nothing is held in memory between runs, so the directories under the data root are the whole
// state.
constexpr std::string_view kUsage =
    "Usage: vesk <command> [arguments]\n"
    "\n"
    "Commands:\n"
    "  setup <id>               register the listener <id>\n"
    "  deliver <target> <from>  deliver the message on standard input to <target>\n"
    "  list [--all]             show online listeners; --all adds offline ones\n"
    "  stop <id> | --all        unregister one listener, or every online one\n"
    "  session-resume           bring offline listeners back online\n"
    "  cleanup-session          remove offline listeners and their messages\n";

int usage_error(std::string_view message) {
    write_stderr("error: " + std::string(message) + "\n\n");
    write_stderr(kUsage);
    return kExitUsage;
}

int failure(std::string_view message) {
    write_stderr("error: " + std::string(message) + "\n");
    return kExitFailure;
}

// The id, or the usage error that refuses it.
std::optional<int> refuse_id(std::string_view id) {
    if (auto problem = id_problem(id)) return usage_error(*problem);
    return std::nullopt;
}

// The marker is written only after registration has succeeded, so a script that sees it can
// already deliver to the id. Setting up an id that is online just rewrites its ready file.
int setup(const ListenerRegistry& registry, std::string_view id) {
    if (auto refused = refuse_id(id)) return *refused;
    if (auto error = register_listener(registry, id)) return failure(*error);
    write_stderr("READY:" + std::string(id) + "\n");
    return kExitOk;
}

// Both ids are checked because the target becomes part of a path and the sender goes into the
// message's header line, where a line feed would end the header early.
int deliver(const ListenerRegistry& registry, std::string_view target, std::string_view sender) {
    if (auto refused = refuse_id(target)) return *refused;
    if (auto refused = refuse_id(sender)) return *refused;
    // Tested before standard input is read, so a delivery to an offline target returns at once
    // instead of waiting for the message to end.
    if (!is_online(registry, target)) {
        write_stderr("NO_PERCH:" + std::string(target) + "\n");
        return kExitFailure;
    }
    InputRead message = read_standard_input();
    // Tests whether there is a text, not whether it is empty: empty input is a valid message and
    // gets delivered.
    if (!message.text) return failure("cannot read the message: " + message.error);
    if (auto error = leave_message(registry, target, sender, *message.text)) return failure(*error);
    write_stderr("SENT:" + std::string(target) + "\n");
    return kExitOk;
}

int list(const ListenerRegistry& registry, bool include_offline) {
    ListenerListing listing = all_listeners(registry);
    if (listing.error) return failure(*listing.error);
    std::string shown;
    for (const ListenerState& listener : listing.listeners) {
        if (listener.online) shown += listener.id + " online\n";
        else if (include_offline) shown += listener.id + " offline\n";
    }
    // The hint goes to standard error and the exit status stays kExitOk, so a script reading
    // standard output just gets no lines. With only an offline "b", plain list prints the hint,
    // while list --all prints "b offline".
    if (shown.empty()) {
        write_stderr(include_offline ? "No listeners.\n" : "No online listeners. Pass --all to include offline.\n");
    }
    write_stdout(shown);
    return kExitOk;
}

// An unknown or already offline id also ends in STOPPED, because removing a ready file that does
// not exist is no error.
int stop(const ListenerRegistry& registry, std::string_view id) {
    if (auto refused = refuse_id(id)) return *refused;
    if (auto error = unregister_listener(registry, id)) return failure(*error);
    write_stderr("STOPPED:" + std::string(id) + "\n");
    return kExitOk;
}

// The first failure ends the loop. Listeners before it stay stopped and have had their marker
// printed; later ones are untouched, and running the command again picks up those still online.
int stop_all(const ListenerRegistry& registry) {
    ListenerListing listing = all_listeners(registry);
    if (listing.error) return failure(*listing.error);
    for (const ListenerState& listener : listing.listeners) {
        if (!listener.online) continue;
        if (auto error = unregister_listener(registry, listener.id)) return failure(*error);
        write_stderr("STOPPED:" + listener.id + "\n");
    }
    return kExitOk;
}

// Registering again only recreates the ready file beside the existing inbox, so messages left
// before the listener went offline are still there.
int session_resume(const ListenerRegistry& registry) {
    ListenerListing listing = all_listeners(registry);
    if (listing.error) return failure(*listing.error);
    for (const ListenerState& listener : listing.listeners) {
        if (listener.online) continue;
        if (auto error = register_listener(registry, listener.id)) return failure(*error);
        write_stderr("RESUMED:" + listener.id + "\n");
    }
    return kExitOk;
}

// Works on the complement of stop_all: only listeners without a ready file are deleted, so
// stopping a listener first is what makes it eligible here.
int cleanup_session(const ListenerRegistry& registry) {
    ListenerListing listing = all_listeners(registry);
    if (listing.error) return failure(*listing.error);
    for (const ListenerState& listener : listing.listeners) {
        if (listener.online) continue;
        if (auto error = remove_listener(registry, listener.id)) return failure(*error);
        write_stderr("REMOVED:" + listener.id + "\n");
    }
    return kExitOk;
}

}  // namespace

int run_command(std::span<const std::string> args) {
    if (args.empty()) return usage_error("no command given");
    const std::string& command = args[0];
    std::span<const std::string> rest = args.subspan(1);
    auto wrong_arguments = [&] { return usage_error("wrong arguments for '" + command + "'"); };

    bool known = command == "setup" || command == "deliver" || command == "list" || command == "stop" ||
                 command == "session-resume" || command == "cleanup-session";
    // An unknown name is refused before the environment is consulted, so it gives kExitUsage even
    // when no data root can be found. The last return relies on this check too, as it takes
    // anything but session-resume to be cleanup-session.
    if (!known) return usage_error("unknown command '" + command + "'");

    auto registry = registry_from_environment();
    if (!registry) return failure("neither ZEB_HOME nor HOME is set");

    if (command == "setup") return rest.size() == 1 ? setup(*registry, rest[0]) : wrong_arguments();
    if (command == "deliver") return rest.size() == 2 ? deliver(*registry, rest[0], rest[1]) : wrong_arguments();
    if (command == "list") {
        if (rest.empty()) return list(*registry, false);
        if (rest.size() == 1 && rest[0] == "--all") return list(*registry, true);
        return wrong_arguments();
    }
    if (command == "stop") {
        if (rest.size() != 1) return wrong_arguments();
        // "--all" cannot hide a real listener, since id_problem refuses ids that start with '-'.
        return rest[0] == "--all" ? stop_all(*registry) : stop(*registry, rest[0]);
    }
    if (!rest.empty()) return wrong_arguments();
    return command == "session-resume" ? session_resume(*registry) : cleanup_session(*registry);
}

}  // namespace golden::vesk
