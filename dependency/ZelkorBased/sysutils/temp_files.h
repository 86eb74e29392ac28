// Temporary files: CTmpFile hands out the full path of a new temporary file and, when asked,
// deletes the file with the object. It only names the file; the owner creates and writes it
// (with file_create, for instance) and decides with SetOwned whether it goes with the object.
#pragma once

#include <string>

namespace ZelkorBased {

class CTmpFile {
public:
    // A new temporary name (see CreateTempFile) in `folder`, or in the default temporary folder
    // when `folder` is empty, followed by `suffix`. Throws 10021008 "Unexpected error" when no
    // name can be made.
    CTmpFile(const std::string& folder, const std::string& suffix);

    // Without a name, as CTmpFile("", suffix). With one, the path is the resolved default
    // temporary folder with its trailing '/', then `name`, then the extension of `suffix` (if it
    // has one): fixed by the caller, so not unique. Throws 10021010 "Temporary file name can't
    // contain '/', name = <name>" for a name that would lead out of that folder, besides the
    // failures of the other constructor and 10021008 "Can't expand path, path = <path>" when the
    // folder cannot be resolved.
    //
    // Two string literals choose this constructor: CTmpFile(".wav", "capture") names
    // <temporary folder>/capture.wav. For a folder and a suffix, pass a std::string.
    CTmpFile(const std::string& suffix, const char* name);

    CTmpFile(const CTmpFile&) = delete;
    CTmpFile& operator=(const CTmpFile&) = delete;

    // Deletes the file at the path if the object owns it; a missing file is no error. Never
    // throws.
    virtual ~CTmpFile();

    // A temporary path that no file had when it was made: the folder, then "/tmpf" and six random
    // letters and digits, then `suffix` unchanged (pass an extension with its dot). The folder is
    // that of TMPDIR when it names an existing folder, else `folder` when it is not empty and
    // names one, else "/tmp". Throws 10021008 "Unexpected error" when no folder is available or
    // no free name is found. Does not read or change the object.
    std::string CreateTempFile(const std::string& folder, const std::string& suffix);

    // The path, the same object on every call; changing it changes the file the destructor
    // deletes.
    std::string& GetFilePathName();

    // Whether the destructor deletes the file; false until set.
    void SetOwned(bool deleteWithObject);

private:
    std::string path_name;
    bool owned;
};

} // namespace ZelkorBased
