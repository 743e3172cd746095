#pragma once

#include <map>
#include <optional>
#include <string>

namespace pnc::provisioning {

// The files of SoftHSM2's token folders that tell which objects a token has,
// read at one go, each under SoftHSM2's own shared lock (TokenFileReader):
// each token's generation, which SoftHSM2 counts up once it has made or
// removed an object file, and its object files, each of which starts with a
// count of its own writes. SoftHSM2 changes an object in several writes with
// no lock held from one to the next, so one snapshot may catch a change
// halfway; two equal snapshots, one taken after the other, show files that
// stood unchanged from the first to the second: a state the token had.
class TokenFilesSnapshot {
public:
    struct TokenFolder {
        // Nothing for a token folder that has none yet.
        std::optional<std::string> generation;
        // The bytes of each object file, by file name.
        std::map<std::string, std::string> objects;
        bool operator==(const TokenFolder& other) const {
            return generation == other.generation && objects == other.objects;
        }
    };

    // Each token folder (<token_directory>/<uuid>) by its name: its
    // generation first, then its object files. Throws std::runtime_error
    // naming what cannot be read.
    static TokenFilesSnapshot Take(const std::string& token_directory);

    const std::map<std::string, TokenFolder>& TokenFolders() const { return m_token_folders; }
    bool operator==(const TokenFilesSnapshot& other) const { return m_token_folders == other.m_token_folders; }
    bool operator!=(const TokenFilesSnapshot& other) const { return !(*this == other); }

private:
    std::map<std::string, TokenFolder> m_token_folders;
};

}  // namespace pnc::provisioning
