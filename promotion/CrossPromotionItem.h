#pragma once
// The view of one promoted app: title, icon and screenshot frames in which the app's
// screenshots follow each other by cross-fading; a tap opens its store page.
//
// Each front frame has a frame behind it at the same place. Placements alternate
// between the two sets (by the parity of fadeCount) while the front set fades in or
// out, every 2.5 s after a first switch 2 to 3.5 s after start, so items created
// together do not switch together. A placement gives each of k front positions the
// next screenshot in turn, wrapping at the end of the array.
//
// Events "CrossPromotionShown" (every SetContent), "CrossPromotionStoreLinkOpened"
// (every tap) and "CrossPromotionReenteredAfterStore" (the first resume of the game
// after a tap; a SetContent in between cancels it), each with "GameTitle" and
// "MassAppPromotion".
#include "engine/Component.h"
#include "engine/Object.h"
#include "promotion/CrossPromotionItemContent.h"

#include <string>
#include <vector>

namespace bulwark::engine {
class Button;
class RawImage;
class UIText;
} // namespace bulwark::engine

namespace bulwark {

class CrossPromotionItem : public engine::Component {
public:
    // Settings.
    bool isPartOfMassAppPromotion = true;
    engine::Ref<engine::Button> crossPromotionButton;
    engine::Ref<engine::RawImage> icon_Image;       // optional
    engine::Ref<engine::UIText> gameNameTextMesh;   // optional
    std::vector<engine::Ref<engine::RawImage>> screenshotPortrait_Image;
    std::vector<engine::Ref<engine::RawImage>> screenshotPortrait_ImageBehind;  // at least as long
    std::vector<engine::Ref<engine::RawImage>> screenshotLandscape_Image;
    std::vector<engine::Ref<engine::RawImage>> screenshotLandscape_ImageBehind;  // at least as long

    // Content (SetContent writes it; a scene may preset it).
    std::string appIdentifierForPlayStore;
    std::string appStoreID;
    std::string gameName;
    PromotionTexture icon;
    std::vector<PromotionTexture> screenshotsPortrait;
    std::vector<PromotionTexture> screenshotsLandscape;

    void SetContent(const CrossPromotionItemContent& promotionItem);
    void SetContent(std::string appIdentifierForPlayStore, std::string appStoreID, std::string gameName,
                    PromotionTexture icon, std::vector<PromotionTexture> portraitScreenshots,
                    std::vector<PromotionTexture> landscapeScreenshots);
    void ShowNextScreenshots();
    void OpenStoreLink();

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

    // Read by tests and the views.
    int fadeCount() const { return fadeCount_; }
    bool isFadingIn() const { return isFadingIn_; }
    bool storeLinkOpened() const { return storeLinkOpened_; }
    float nextFadeTimer() const { return nextFadeTimer_; }

private:
    void SwitchFade();
    void NextPortraitScreenshots();
    void NextLandscapeScreenshots();
    void FadeFrontOut() { fadeT_ = 0; }
    void FadeFrontIn() { fadeT_ = 0; }
    void Place(const std::vector<PromotionTexture>& shots, std::vector<engine::Ref<engine::RawImage>>& front,
               std::vector<engine::Ref<engine::RawImage>>& behind, int& index);
    void SendEvent(const char* name);

    float nextFadeTimer_ = 2;
    float fadeT_ = 1;
    bool isFadingIn_ = true;
    int fadeCount_ = 0;
    int currentPortraitIndex_ = -1;
    int currentLandscapeIndex_ = -1;
    bool storeLinkOpened_ = false;
};

} // namespace bulwark
