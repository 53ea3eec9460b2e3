/*
 * Puts together the text of a share and runs one screenshot capture as a routine. OnEnable builds
 * the text, and a press on ShareScreenshot fixes it in text_, hides the listed elements and starts
 * Capture. Capture resumes once the frame is finished, saves the picture and passes it on with the
 * text. The flag isProcessing_ ties these together: the press sets it, and either Capture's guard
 * or OnDisable clears it and shows the elements again.
 */
#include "services/NativeShareScript.h"

#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Paths.h"
#include "engine/PlatformInfo.h"
#include "engine/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererComponent.h"
#include "engine/services/Analytics.h"
#include "engine/services/ShareSheet.h"
#include "engine/ui/UIImage.h"
#include "services/StoreAddress.h"

#include <algorithm>

namespace bulwark {

using engine::Log;

void NativeShareScript::OnEnable() {
    if (composed_) return;
    composed_ = true;
    // Must be taken before the links are appended, since MessageNow cuts the text here. The
    // default message is 24 bytes long, so a headline replaces the first 24 bytes and the links
    // stay.
    headLength_ = shareMessage.size();
    shareMessage += "\nLink to Play Store(Android): " + OwnStorePage();
    if (!appStoreID.empty()) shareMessage += "\nLink to App Store(iOS): " + StorePageForNumericAppId(appStoreID);
    if (!hashtag.empty()) shareMessage += "\n#" + hashtag;
}

void NativeShareScript::OnDisable() {
    // A capture cut short (its routine ends with the object) must not hide things for good.
    if (!isProcessing_) return;
    isProcessing_ = false;
    ActivateRenderers();
}

std::filesystem::path NativeShareScript::CapturePath() const {
    std::string name = screenshotName;
    const bool plain = !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                       name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
    if (!plain) {
        Log::Error("NativeShareScript: screenshotName '" + name + "' is not a plain file name; using " +
                   kDefaultScreenshotName);
        name = kDefaultScreenshotName;
    }
    return engine::Paths::CacheDir() / name;
}

std::string NativeShareScript::MessageNow() const {
    std::string line = headline ? headline() : std::string();
    if (line.empty()) return shareMessage;
    // Until the first OnEnable headLength_ is npos, and substr throws for a start past the end;
    // the min turns that into an empty tail.
    return line + shareMessage.substr(std::min(headLength_, shareMessage.size()));
}

void NativeShareScript::DeactivateRenderers() {
    for (auto& r : renderersToDeactivateOnScreenshot)
        if (auto* p = r.Get()) p->SetEnabled(false);
    for (auto& i : imagesToDeactivateOnScreenshot)
        if (auto* p = i.Get()) p->SetEnabled(false);
}

void NativeShareScript::ActivateRenderers() {
    for (auto& r : renderersToDeactivateOnScreenshot)
        if (auto* p = r.Get()) p->SetEnabled(true);
    for (auto& i : imagesToDeactivateOnScreenshot)
        if (auto* p = i.Get()) p->SetEnabled(true);
}

void NativeShareScript::ShareScreenshot() {
    if (isProcessing_) return;  // one capture at a time
    isProcessing_ = true;
    // Fixed before the wait, so a score that changes before the frame ends does not alter this
    // share.
    text_ = MessageNow();
    DeactivateRenderers();
    world().services().analytics->LogEvent("shareEvent", {{"Type", "Screenshot Share Attempt"}});
    StartRoutine(Capture());
}

engine::Routine NativeShareScript::Capture() {
    co_await engine::EndOfFrame{};
    // The destructor runs on every way out below. A routine dropped while still waiting above has
    // not built this guard yet, which is the case OnDisable covers.
    struct Done {
        NativeShareScript& self;
        ~Done() {
            self.ActivateRenderers();
            self.isProcessing_ = false;
        }
    } done{*this};
    engine::Renderer* renderer = world().GetSystem<engine::Renderer>();
    engine::Image picture;
    if (!renderer || !renderer->CaptureFrame(picture) || picture.Empty()) {
        Log::Error("NativeShareScript: the frame could not be read; sharing the text alone");
        world().services().shareSheet->Share({{}, subject, text_});
        co_return;
    }
    // The share carries no transparency.
    std::uint8_t* px = picture.MutablePixels();
    // Alpha is every fourth byte: a picture of 2 x 1 pixels has n = 8 and sets bytes 3 and 7.
    for (std::size_t i = 3, n = static_cast<std::size_t>(picture.Width()) * picture.Height() * 4; i < n; i += 4)
        px[i] = 255;
    picture.MarkChanged();
    const std::filesystem::path path = CapturePath();
    if (!engine::Paths::EnsureDir(path.parent_path()) || !picture.SavePNG(path.string())) {
        Log::Error("NativeShareScript: the screenshot could not be written to " + path.string() +
                   "; sharing the text alone");
        world().services().shareSheet->Share({{}, subject, text_});
        co_return;
    }
    world().services().shareSheet->Share({path, subject, text_});
}

} // namespace bulwark
