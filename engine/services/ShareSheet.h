#pragma once
// Hands a picture with a subject and a text to the player's ways of sharing. Nothing
// reports whether the player shared: Share returns once the sheet was asked to open.
// The file stays the caller's (it lives in the game's cache folder); an empty file means
// the picture could not be made and the text goes alone. Main thread only.
#include <filesystem>
#include <string>
#include <vector>

namespace bulwark::engine {

struct ShareRequest {
    std::filesystem::path file;
    std::string subject;
    std::string text;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void Share(const ShareRequest& request) = 0;
};

// Records and logs each request; opens nothing. The default of every World.
class RecordingShareSheet final : public ShareSheet {
public:
    void Share(const ShareRequest& request) override;
    std::vector<ShareRequest> requests;  // oldest first
};

} // namespace bulwark::engine
