#pragma once
// Our share sheet's panel: the shared picture, the subject and the message, and the
// desktop's three ways on: E-mail (the mail program, picture attached), Copy text (the
// message to the clipboard) and Show file (the cache folder in the file manager). Flies
// in from the right. The scene builds the widgets; InGameShareSheet fills them.
#include "engine/Math.h"
#include "engine/Object.h"
#include "services/ServiceScreen.h"
#include "engine/services/ShareSheet.h"

#include <cstddef>
#include <string>

namespace bulwark {

namespace engine {
class UIImage;
class UIText;
} // namespace engine

class SharePanel : public ServiceScreen {
public:
    // The largest picture the panel decodes (a screen's worth).
    static constexpr int kMaxPicturePixels = 8192 * 8192;

    // settings (from the scene)
    engine::Ref<engine::UIImage> picture;
    engine::Ref<engine::UIText> subjectText;
    engine::Ref<engine::UIText> messageText;
    engine::Ref<engine::UIText> statusText;  // what the last button did
    engine::Ref<engine::UIText> pictureNote;  // in the picture's place when none could be made
    // The message is shown in lines of at most this many bytes, broken at a space or
    // after an address's separator (/ ? & = # -), never inside a host or package name;
    // only a word longer than a line is cut inside.
    std::size_t messageLineLength = 56;
    // The picture is fitted into this box (canvas units), keeping its proportions.
    engine::Vec2 pictureBox{320, 569};

    void Show(const engine::ShareRequest& request);
    void EmailNow();
    void CopyTextNow();
    void ShowFileNow();

    const engine::ShareRequest& Request() const { return request_; }

    static std::string WrapForDisplay(const std::string& text, std::size_t lineLength);

private:
    void SetStatus(const char* text);
    engine::ShareRequest request_;
};

} // namespace bulwark
