// The least a program that runs a tool and keeps what it prints must do with
// the tool's two output pipes: read both as they fill, in a poll loop, into
// blocks grown with realloc. Shared by the capture floors, so that the
// end-to-end floor and the in-process one keep the bytes alike.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace golden::bench {

// One output pipe of the tool and the block its bytes are kept in.
struct KeptPipe {
    int fd = -1;
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;

    // Answers false when the block cannot grow.
    bool read_some() {
        constexpr std::size_t kRoom = 64 * 1024;
        if (capacity - size < kRoom) {
            const std::size_t wanted = std::max(kRoom, capacity * 2);
            void* grown = std::realloc(data, wanted);
            if (grown == nullptr) return false;
            data = static_cast<unsigned char*>(grown);
            capacity = wanted;
        }
        const ssize_t count = ::read(fd, data + size, capacity - size);
        if (count > 0) {
            size += static_cast<std::size_t>(count);
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            ::close(fd);
            fd = -1;
        }
        return true;
    }

    // Closes the pipe if it is still open and lets the block go.
    void release() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        std::free(data);
        data = nullptr;
        size = capacity = 0;
    }
};

enum class Kept { All, NoMemory, PollFailed };

// Reads both pipes until each has ended.
inline Kept keep_both(KeptPipe (&pipes)[2]) {
    for (KeptPipe& pipe : pipes) ::fcntl(pipe.fd, F_SETFL, O_NONBLOCK);
    while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
        pollfd fds[2];
        KeptPipe* open[2];
        nfds_t count = 0;
        for (KeptPipe& pipe : pipes) {
            if (pipe.fd < 0) continue;
            open[count] = &pipe;
            fds[count++] = {pipe.fd, POLLIN, 0};
        }
        if (::poll(fds, count, -1) < 0 && errno != EINTR) return Kept::PollFailed;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents != 0 && !open[i]->read_some()) return Kept::NoMemory;
        }
    }
    return Kept::All;
}

}  // namespace golden::bench
