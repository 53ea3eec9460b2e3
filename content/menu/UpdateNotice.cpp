/*
 * Builds the notice panel and the animator controller that shows and hides it. The panel starts at
 * zero scale, UpdateInfoPanel receives the preference key and the waiting time, and the button
 * closes it through AnimationManager, whose isOpen flag moves the controller between its states.
 * The object stays in place when closed.
 */
#include "content/menu/UpdateNotice.h"

#include "content/ui/Widgets.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "scenes/AnimationManager.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/UpdateInfoPanel.h"

#include <memory>

namespace bulwark::content {

using engine::AnimState;
using engine::AnimTrack;
using engine::GameObject;
using engine::Ref;
using engine::World;

namespace {

// Hidden (shrunk to nothing: neither drawn nor hit) -> Open (fades in, the card grows a
// little) -> Closing (fades out, then shrinks to nothing). "isOpen" drives it.
std::shared_ptr<const engine::AnimatorController> NoticeController() {
    // Built on the first call and then shared: it is const, so several panels can use the same
    // one.
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        auto c = std::make_shared<engine::AnimatorController>();
        c->AddBool(std::string(AnimationManager::kIsOpen), false);
        AnimState hidden;
        hidden.name = "Hidden";
        hidden.tracks = {AnimTrack::UniformScale({{0, 0}}), AnimTrack::Alpha({{0, 0}})};
        AnimState open;
        open.name = "Open";
        // Tracks without a name act on the panel itself; the named one acts on the child card, so
        // the name must match the one given to AddCard below.
        open.tracks = {AnimTrack::UniformScale({{0, 1}}), AnimTrack::Alpha({{0, 0}, {0.2f, 1}}),
                       AnimTrack::UniformScale({{0, 0.85f}, {0.25f, 1}}, "UpdateNoticeCard")};
        // Applies to the last track alone, the card's growth, and must therefore follow the list
        // above.
        open.tracks.back().curve = engine::AnimCurve::Smooth;
        AnimState closing;
        closing.name = "Closing";
        // The scale holds at 1 until 0.15, when the fade reaches 0, and drops to 0 by 0.16.
        // Shrinking sooner would cut the fade short.
        closing.tracks = {AnimTrack::UniformScale({{0, 1}, {0.15f, 1}, {0.16f, 0}}),
                          AnimTrack::Alpha({{0, 1}, {0.15f, 0}}),
                          AnimTrack::UniformScale({{0, 1}, {0.15f, 0.92f}}, "UpdateNoticeCard")};
        c->AddState(hidden);
        c->AddState(open);
        c->AddState(closing);
        c->AddTransition("Hidden", "Open", {{std::string(AnimationManager::kIsOpen), true}});
        c->AddTransition("Open", "Closing", {{std::string(AnimationManager::kIsOpen), false}});
        // A closed notice rests at the end of Closing, scaled to nothing as in Hidden, so no way
        // back to Hidden is needed and it can reopen from here.
        c->AddTransition("Closing", "Open", {{std::string(AnimationManager::kIsOpen), true}});
        return c;
    }();
    return controller;
}

} // namespace

GameObject& AddUpdateNoticePanel(World& world, GameObject& canvas, std::string preferenceKey, float waitingTime) {
    GameObject& panel = AddFullScreen(world, "UpdateNotice", canvas).gameObject();
    panel.AddComponent<engine::CanvasGroup>();
    // The controller's first state also has scale 0; setting it here covers the time before the
    // animator first runs.
    panel.transform().SetLocalScale({0, 0, 1});  // hidden from the first frame
    panel.AddComponent<engine::Animator>().SetController(NoticeController());
    auto& manager = panel.AddComponent<AnimationManager>();
    auto& notice = panel.AddComponent<UpdateInfoPanel>();
    notice.playerPrefUpdateString = std::move(preferenceKey);
    notice.initialWaitingTime = waitingTime;

    AddBackdrop(world, panel, "UpdateNoticeBackdrop");
    MenuCustomizeObject& card = AddCard(world, panel, "UpdateNoticeCard", {0, 0}, {880, 1040});
    GameObject& c = card.gameObject();
    AddLabel(world, "UpdateNoticeTitle", c, "WHAT'S NEW", {0, 390}, 90, &card);
    AddLabel(world, "UpdateNoticeBody", c,
             "Your best score now waits\non the main menu.\n\nHold Escape (or Back) in a game\nto pause it.",
             {0, 90}, 46, nullptr, {800, 380});
    AddMenuButton(world, c, "UpdateNoticeCloseButton", "GOT IT", {0, -370}, {560, 150},
                  [m = Ref<AnimationManager>(manager)] {
                      if (auto* p = m.Get()) p->ClosePanel();
                  });
    return panel;
}

} // namespace bulwark::content
