// Owners of handles that a C library hands out: a library handle owned by a std::unique_ptr whose
// deleter is the handle's release function, and a file descriptor closed on every path.
#pragma once

#include <memory>
#include <utility>

#include <unistd.h>

namespace ZelkorBased {

// A deleter that calls `Release` on a non-null handle.
template <auto Release>
struct Releaser {
    template <typename T>
    void operator()(T* handle) const noexcept
    {
        Release(handle);
    }
};

// A handle of type T* released by `Release` when its owner goes: Owned<FILE, fclose>.
template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

// One open file descriptor, closed when the owner goes unless release() handed it on. -1 means
// none. Moves, never copies.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) noexcept : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const noexcept { return descriptor_; }
    explicit operator bool() const noexcept { return descriptor_ >= 0; }

    // Gives the descriptor to the caller, who closes it from now on; the owner holds none.
    int release() noexcept { return std::exchange(descriptor_, -1); }

    // Closes the descriptor held (errors of close are not reported) and holds `descriptor`.
    void reset(int descriptor = -1) noexcept
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = descriptor;
    }

private:
    int descriptor_ = -1;
};

} // namespace ZelkorBased
