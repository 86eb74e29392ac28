// --fonts-dir DIR: a folder of fonts the module finds beside the installed ones, such as the
// fonts a delivery comes with. fontconfig reads its configuration from FONTCONFIG_FILE when it
// starts, so a configuration that takes the one in force and adds the folder is written and
// named there before the module (or the host's own font query) first uses fontconfig.
#pragma once

#include <memory>
#include <string>

#include "output/temporary_folder.h"

namespace marquill_host {

// The configuration that adds `folder` (an absolute path) to the fonts of the configuration
// file `inForce`: fontconfig's XML, `inForce` included, `folder` a <dir> and its files accepted
// whatever `inForce` rejects.
std::string FontConfigurationAdding(const std::string& folder, const std::string& inForce);

// The configuration file in force: FONTCONFIG_FILE when set (made absolute when it names a file
// from the working folder), else the system's /etc/fonts/fonts.conf.
std::string FontConfigurationInForce();

class AddedFonts {
public:
    // With an empty `folder`, nothing. Otherwise writes the configuration adding `folder` into a
    // temporary folder and sets FONTCONFIG_FILE to it. Throws UsageError when `folder` is no
    // folder, HostError when the file cannot be written.
    explicit AddedFonts(const std::string& folder);
    // Removes the file (FONTCONFIG_FILE keeps naming it: the module is unloaded by then).
    ~AddedFonts();
    AddedFonts(const AddedFonts&) = delete;
    AddedFonts& operator=(const AddedFonts&) = delete;

private:
    std::unique_ptr<TemporaryFolder> folder_;
};

} // namespace marquill_host
