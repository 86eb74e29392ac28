#include "commands/added_fonts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/errors.h"
#include "titles/markup_template.h"

namespace marquill_host {

std::string FontConfigurationAdding(const std::string& folder, const std::string& inForce)
{
    // A configuration that rejects the files it does not name (as a test set-up or a kiosk's
    // may) would reject the folder's too: they are accepted by name, which wins over any reject.
    const std::string path = EscapeMarkup(folder);
    return "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<fontconfig>\n"
           "  <include ignore_missing=\"no\">" +
           EscapeMarkup(inForce) +
           "</include>\n"
           "  <dir>" +
           path +
           "</dir>\n"
           "  <selectfont><acceptfont><glob>" +
           path +
           "/*</glob></acceptfont></selectfont>\n"
           "</fontconfig>\n";
}

std::string FontConfigurationInForce()
{
    const char* named = std::getenv("FONTCONFIG_FILE");
    if (named == nullptr || *named == '\0')
        return "/etc/fonts/fonts.conf";
    // fontconfig looks for a relative name in its own folders too; one that names a file from
    // here is that file, wherever the generated configuration lies.
    std::error_code error;
    const std::filesystem::path path(named);
    if (path.is_relative() && std::filesystem::is_regular_file(path, error))
        return std::filesystem::absolute(path, error).string();
    return named;
}

AddedFonts::AddedFonts(const std::string& folder)
{
    if (folder.empty())
        return;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw UsageError("--fonts-dir: " + folder + " is not a folder");
    // Absolute and without a trailing '/', so that "DIR/*" matches its files.
    std::filesystem::path absolute = std::filesystem::absolute(folder, error).lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path())
        absolute = absolute.parent_path();
    folder_ = std::make_unique<TemporaryFolder>("marquill-fonts-");
    const std::string file = folder_->path() + "/fonts.conf";
    std::ofstream out(file, std::ios::binary);
    out << FontConfigurationAdding(absolute.string(), FontConfigurationInForce());
    out.close();
    if (!out)
        ThrowSystemError("writing the font configuration " + file);
    ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
}

AddedFonts::~AddedFonts() = default;

} // namespace marquill_host
