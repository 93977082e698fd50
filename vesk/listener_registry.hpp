// The per-user listener registry under the data root: each listener is a
// directory veskery/<id>, online while its file "ready" exists, with the
// messages delivered to it in its "inbox" directory.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "state_files.hpp"

namespace golden::vesk {

struct ListenerRegistry {
    std::filesystem::path data_root;
};

// ZEB_HOME when set and not empty, else $HOME/.zeb; nothing when neither is set.
std::optional<ListenerRegistry> registry_from_environment();

// Every operation below takes ids that passed id_problem(), so the paths it
// builds stay inside the data root.
std::filesystem::path listener_dir(const ListenerRegistry& registry, std::string_view id);
bool is_online(const ListenerRegistry& registry, std::string_view id);

// Makes the listener online, creating it when new.
ErrorText register_listener(const ListenerRegistry& registry, std::string_view id);
// Makes the listener offline; its inbox stays. Nothing to do for an unknown id.
ErrorText unregister_listener(const ListenerRegistry& registry, std::string_view id);
// Removes the listener and its inbox.
ErrorText remove_listener(const ListenerRegistry& registry, std::string_view id);

struct ListenerState {
    std::string id;
    bool online = false;
};

struct ListenerListing {
    std::vector<ListenerState> listeners;  // sorted by id
    ErrorText error;
};

ListenerListing all_listeners(const ListenerRegistry& registry);

// Leaves `message` from `sender` in the target's inbox as a file of its own.
ErrorText leave_message(const ListenerRegistry& registry, std::string_view target, std::string_view sender,
                        std::string_view message);

}  // namespace golden::vesk
