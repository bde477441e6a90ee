#pragma once

#include <functional>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tavro::test {

// Runs `body` on a thread of its own that meets file permissions as a user does: as root, the
// thread goes without the capabilities that override them, so a closed folder stops it too
// (access(2) included, which a root process checks with its permitted capabilities).
// Capabilities are a thread's own: the caller keeps its.
inline void asAUser(const std::function<void()>& body) {
    std::exception_ptr failure;
    std::thread user([&] {
        try {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct caps[2]{};
            if (syscall(SYS_capget, &header, caps) != 0)
                throw std::runtime_error("capget failed");
            const unsigned overriding = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
            caps[0].effective &= ~overriding;
            caps[0].permitted &= ~overriding;
            if (syscall(SYS_capset, &header, caps) != 0)
                throw std::runtime_error("capset failed");
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    user.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tavro::test
