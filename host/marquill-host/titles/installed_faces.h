// Whether the faces that titles name are installed: asked of fontconfig as the module resolves a
// face name, so that a title drawn in a substitute font can be reported with the face drawn.
// This file alone of the host program sees fontconfig.
#pragma once

#include <optional>
#include <string>

namespace marquill_host {

// The family the module draws in for the face name `face` when no installed face answers to
// it; nothing when one does. A face answers to it when its PostScript name or full name is
// `face`, or when the family fontconfig picks for `face` (a list of families, separated by
// commas) is one of those it lists, names compared as fontconfig compares them (ignoring case
// and blanks). An empty name and the generic families (sans-serif, serif, monospace, ...) always
// answer. Reads the configuration FONTCONFIG_FILE names when fontconfig first starts.
std::optional<std::string> FaceDrawnInstead(const std::string& face);

} // namespace marquill_host
