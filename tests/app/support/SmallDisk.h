#pragma once

#include "TempLibrary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace tavro::test {

// A disk of `bytes` of its own (tmpfs), which every temporary folder made while it lives is on.
class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t bytes)
        : tmp_("TMPDIR", folder_.path().string()) {
        const std::string size = "size=" + std::to_string(bytes) + ",mode=0700";
        if (::mount("tavro-small-disk", folder_.path().c_str(), "tmpfs", 0, size.c_str()) != 0)
            ADD_FAILURE() << "could not mount a small disk: " << std::strerror(errno);
    }
    ~SmallDisk() { ::umount2(folder_.path().c_str(), MNT_DETACH); }

    // Writes a file of its own until not one byte more fits, then gives `left` bytes back.
    void fill(off_t left = 0) {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> chunk(1 << 20, 'x');
        for (std::size_t size = chunk.size(); size > 0;)
            if (::write(fd, chunk.data(), size) < 0)
                size /= 2;
        ASSERT_EQ(::ftruncate(fd, ::lseek(fd, 0, SEEK_END) - left), 0);
        ::close(fd);
    }
    // The user frees some space.
    void free() { std::filesystem::remove(filler()); }

private:
    std::filesystem::path filler() const { return folder_.path() / "filler"; }

    TempFolder folder_;
    ScopedEnv tmp_;
};

} // namespace tavro::test
