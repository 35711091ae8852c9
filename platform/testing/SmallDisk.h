#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// A real small file system for the tests of what a disk that refuses its writes does: a tmpfs
// mounted in a mount namespace of a child process, so nothing of it is seen outside the child.
namespace SmallDisk {

    enum class Fault { ReadOnly, Full };

    // Runs `body` in a child process whose mounts are its own and answers what it answered (an empty
    // text when every check held, else what failed), or what ended the child (a signal, an exit).
    // Nothing where this machine allows no mount: the test is skipped then.
    std::optional<std::string> runInChild(const std::function<std::string()>& body);
    // The same in a child that shares this process's mounts, for a test whose state (a home it
    // fixes) must not be left to the tests after it; it runs wherever a process can be forked.
    std::string runInPlainChild(const std::function<std::string()>& body);

    // In such a child: a fresh tmpfs of `bytes` at `folder` (made when missing) while the object
    // lives. A refused mount ends the child as a machine without mounts.
    class Mounted {
    public:
        explicit Mounted(std::filesystem::path folder, uint64_t bytes = 4 * 1024 * 1024);
        ~Mounted();
        Mounted(const Mounted&) = delete;
        Mounted& operator=(const Mounted&) = delete;

        // Turns the fault on: remounted read-only (no file may be open for writing in it then), or
        // filled up to its last block. False when that failed.
        bool refuse(Fault);

    private:
        std::filesystem::path m_folder;
    };

    // The bytes of every file under `folder` by path, to show that a run left them as they were.
    std::string contentsOf(const std::filesystem::path& folder);

} // namespace SmallDisk

} // namespace platform
