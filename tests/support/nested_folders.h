// A chain of nested folders made level by level from each folder's descriptor, so that it can be
// deeper than a path may be long; and the count of the descriptors a process has open.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace marquill_test {

// Makes `levels` folders called `name` inside `root`, each inside the one before, with a file
// "f" of `fileBytes` bytes in each of them (none when 0). Returns false when a level could not be
// made.
inline bool MakeNestedFolders(const std::string& root, size_t levels, const std::string& name,
                              size_t fileBytes)
{
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string content(fileBytes, 'x');
    for (size_t level = 0; folder >= 0 && level < levels; ++level) {
        int next = -1;
        if (::mkdirat(folder, name.c_str(), 0755) == 0)
            next = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        if (folder >= 0 && fileBytes != 0) {
            const int file = ::openat(folder, "f", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const bool written = file >= 0 && ::write(file, content.data(), content.size()) ==
                                                  static_cast<ssize_t>(content.size());
            if (file >= 0)
                ::close(file);
            if (!written) {
                ::close(folder);
                return false;
            }
        }
    }
    if (folder < 0)
        return false;
    ::close(folder);
    return true;
}

// The number of descriptors the process has open (those in /proc/self/fd, less the one that
// lists them); -1 when they cannot be listed.
inline int OpenDescriptorCount()
{
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr)
        return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(listing);
    return count - 1;
}

} // namespace marquill_test
