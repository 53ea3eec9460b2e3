#pragma once
// The desktop's ways of passing a share on: an e-mail with the picture attached (the
// player's mail program, started with an argument vector; an empty attachment sends the
// text alone) and the clipboard. Both
// return whether the request was handed on; neither waits for the player. The
// recording twin hands nothing on and is the default of every World. Main thread only.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

class DesktopShare {
public:
    virtual ~DesktopShare() = default;
    virtual bool ComposeMail(std::string_view subject, std::string_view body, const std::filesystem::path& attachment) = 0;
    virtual bool CopyText(std::string_view text) = 0;
};

class RecordingDesktopShare final : public DesktopShare {
public:
    struct Mail {
        std::string subject, body;
        std::filesystem::path attachment;
    };
    bool ComposeMail(std::string_view subject, std::string_view body, const std::filesystem::path& attachment) override;
    bool CopyText(std::string_view text) override;
    std::vector<Mail> mails;
    std::vector<std::string> copied;
};

} // namespace bulwark::engine
