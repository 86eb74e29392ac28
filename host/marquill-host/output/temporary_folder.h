// A folder of the program's own under the system's temporary folder, for files that live only
// while a command runs (the strips that burn hands to ffmpeg, a generated font configuration):
// removed with everything in it when its owner ends, by a return, a throw or Ctrl-C.
#pragma once

#include <string>

namespace marquill_host {

class TemporaryFolder {
public:
    // Makes a new folder named `prefix` and six random characters in $TMPDIR (or /tmp). Throws
    // HostError with the system's reason when it cannot be made.
    explicit TemporaryFolder(const std::string& prefix);
    // Removes the folder and what it holds; what cannot be removed is left.
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace marquill_host
