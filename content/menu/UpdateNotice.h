#pragma once
// The menu's update notice: opens once through its AnimationManager (UpdateInfoPanel),
// closed by its GOT IT button; hidden and unclickable while closed.
#include <string>

namespace bulwark::engine {
class GameObject;
class World;
} // namespace bulwark::engine

namespace bulwark::content {

engine::GameObject& AddUpdateNoticePanel(engine::World& world, engine::GameObject& canvas,
                                         std::string preferenceKey = "Update_Topic", float waitingTime = 5.0f);

} // namespace bulwark::content
