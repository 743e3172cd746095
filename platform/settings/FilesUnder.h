#pragma once

#include <set>
#include <string>

namespace pnc::platform {

// The regular files under a folder, in it and in its subfolders, whose names
// end in `extension` (".object"); none when the folder cannot be read.
std::set<std::string> FilesUnder(const std::string& folder, const std::string& extension);

}  // namespace pnc::platform
