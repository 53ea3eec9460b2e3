#pragma once
// Shares a screenshot of the game with a composed message.
//
// The message is composed once, when the component is first enabled: shareMessage, then
// a line with the game's store page, a line with the second store's page when
// appStoreID is set, and "#hashtag" when hashtag is set. ShareScreenshot hides the
// listed renderers and images, sends "shareEvent", and at the end of that frame reads
// the finished picture, writes it as a PNG into the cache folder (under screenshotName,
// a plain file name: anything with a path separator or ".." is refused and the default
// used), hands it to the share sheet and shows the hidden elements again. A press while
// a capture is under way is ignored. A capture or write that fails is logged and shares
// the text without a picture (an empty file), so the sheet can say so; the elements
// show again either way. When `headline` is set, what it gives at the press (the score
// just played, say) takes the place of shareMessage's own first line in that share.
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Routine.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bulwark {

namespace engine {
class RendererComponent;
class UIImage;
} // namespace engine

class NativeShareScript : public engine::Component {
public:
    static constexpr const char* kDefaultScreenshotName = "screenshot.png";

    // settings
    std::string subject = "Share a screenshot";
    std::string shareMessage = "Hi! We have a new score!";
    std::string appStoreID;
    std::string hashtag;
    std::string screenshotName = kDefaultScreenshotName;
    std::vector<engine::Ref<engine::RendererComponent>> renderersToDeactivateOnScreenshot;
    std::vector<engine::Ref<engine::UIImage>> imagesToDeactivateOnScreenshot;
    std::function<std::string()> headline;

    void ShareScreenshot();
    void DeactivateRenderers();
    void ActivateRenderers();

    bool IsProcessing() const { return isProcessing_; }
    // The text a share made now would carry.
    std::string MessageNow() const;
    // The file a share writes: the cache folder and the checked screenshotName.
    std::filesystem::path CapturePath() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine Capture();

    bool composed_ = false;
    bool isProcessing_ = false;
    std::size_t headLength_ = std::string::npos;  // shareMessage as the scene set it, before the links
    std::string text_;            // what the capture under way shares
};

} // namespace bulwark
