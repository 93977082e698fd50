// Listener registration, listing and message delivery on the file system.
#include "listener_registry.hpp"

#include <chrono>
#include <system_error>

#include "listener_id.hpp"
#include "platform.hpp"

namespace golden::vesk {

// Maps listeners onto directories and files, so that separate runs of the tool share state through
// the file system alone. Registering makes the inbox and then the ready file, unregistering
// deletes only the ready file, and removing deletes the whole directory. Listing derives the
// online flag afresh from the ready file for each directory with a valid id. Delivery writes one
// new file into the target's inbox and leaves the online check to its caller.
std::optional<ListenerRegistry> registry_from_environment() {
    std::optional<std::string> zeb_home = environment_variable("ZEB_HOME");
    if (zeb_home && !zeb_home->empty()) return ListenerRegistry{path_from_utf8(*zeb_home)};
    std::optional<std::string> home = environment_variable("HOME");
    if (home && !home->empty()) return ListenerRegistry{path_from_utf8(*home) / ".zeb"};
    return std::nullopt;
}

std::filesystem::path listener_dir(const ListenerRegistry& registry, std::string_view id) {
    return registry.data_root / "veskery" / std::string(id);
}

bool is_online(const ListenerRegistry& registry, std::string_view id) {
    std::error_code ignored;
    // A ready file that cannot be examined counts as missing, so the listener is treated as
    // offline.
    return std::filesystem::is_regular_file(listener_dir(registry, id) / "ready", ignored);
}

ErrorText register_listener(const ListenerRegistry& registry, std::string_view id) {
    std::filesystem::path dir = listener_dir(registry, id);
    // The inbox comes before the ready file, so a listener does not show as online before it has
    // somewhere to receive messages.
    if (auto error = make_directories(dir / "inbox")) return error;
    return write_file_atomically(dir / "ready", std::string(id) + "\n");
}

ErrorText unregister_listener(const ListenerRegistry& registry, std::string_view id) {
    std::error_code code;
    std::filesystem::remove(listener_dir(registry, id) / "ready", code);
    if (code) return "cannot unregister " + std::string(id) + ": " + code.message();
    return std::nullopt;
}

ErrorText remove_listener(const ListenerRegistry& registry, std::string_view id) {
    std::error_code code;
    std::filesystem::remove_all(listener_dir(registry, id), code);
    if (code) return "cannot remove " + std::string(id) + ": " + code.message();
    return std::nullopt;
}

ListenerListing all_listeners(const ListenerRegistry& registry) {
    DirectoryListing dirs = subdirectory_names(registry.data_root / "veskery");
    ListenerListing listing;
    // An error does not empty the listing: names read before it are still processed below, so
    // callers must look at error first.
    listing.error = dirs.error;
    for (const std::string& id : dirs.names) {
        // Directories someone else put there are not listeners.
        if (id_problem(id)) continue;
        listing.listeners.push_back(ListenerState{id, is_online(registry, id)});
    }
    return listing;
}

ErrorText leave_message(const ListenerRegistry& registry, std::string_view target, std::string_view sender,
                        std::string_view message) {
    // Only the inbox itself is made: a listener removed since it was found
    // online must not be brought back by a late delivery.
    std::filesystem::path inbox = listener_dir(registry, target) / "inbox";
    std::error_code code;
    // An inbox that already exists is no error here, but a missing listener directory is, as only
    // the last path component is created.
    std::filesystem::create_directory(inbox, code);
    if (code) return "cannot create " + utf8_of(inbox) + ": " + code.message();
    // Time and process id keep names of concurrent deliveries apart.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::string name = std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + "-" +
                       std::to_string(process_id()) + ".msg";
    // A blank line ends the header: sender "ann" with message "hi" is stored as "from: ann\n\nhi".
    std::string contents = "from: " + std::string(sender) + "\n\n" + std::string(message);
    return write_file_atomically(inbox / name, contents);
}

}  // namespace golden::vesk
