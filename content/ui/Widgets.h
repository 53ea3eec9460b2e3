#pragma once
// The scenes' themed widgets, made of the widget kit (common/WidgetKit.h), in canvas
// units (y up; positions are offsets from the parent's centre). They carry
// MenuCustomizeObject and MenuText, so the theme's MenuCustomizer colours them. Every
// button plays the click sound. Widget names are unique per scene (scripts tap them by
// name).
#include "common/WidgetKit.h"
#include "engine/Math.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace bulwark::engine {
class Button;
class GameObject;
class RectTransform;
class UIImage;
class UIText;
class World;
} // namespace bulwark::engine

namespace bulwark {
class MenuCustomizeObject;
}

namespace bulwark::content {

using engine::Vec2;

// The plain pieces, as the kit has them.
using kit::AddCanvas;
using kit::AddFullScreen;
using kit::AddRect;

// A full-screen dim that also keeps taps away from what lies under a modal panel.
void AddBackdrop(engine::World& world, engine::GameObject& parent, std::string name);
// A bold label; pass `element` to let the theme colour it (secondary).
engine::UIText& AddLabel(engine::World& world, std::string name, engine::GameObject& parent, std::string_view text,
                         Vec2 position, float fontSize, MenuCustomizeObject* element = nullptr,
                         Vec2 size = {960, 0});
// A rounded themed button with a caption and an accent bar; onClick runs after the
// click sound starts. Every caption keeps a corner radius of room at both ends and is
// drawn smaller when it would not fit.
engine::Button& AddMenuButton(engine::World& world, engine::GameObject& parent, std::string name,
                              std::string_view caption, Vec2 position, Vec2 size, std::function<void()> onClick);
// The buttons under `rows` (the objects of one row of buttons, null ones skipped) draw
// their captions at one size: the smallest that fits any of them.
void ShareCaptionSize(std::initializer_list<engine::GameObject*> rows);
// A round themed button (120 x 120 by default) with a picture on it, tinted by the
// theme's secondary colour; returns the picture.
engine::UIImage& AddPictureButton(engine::World& world, engine::GameObject& parent, const std::string& name,
                                  std::function<void()> onClick, Vec2 size = {120, 120});
// A themed card (rounded panel face with an accent strip on top) and its element.
MenuCustomizeObject& AddCard(engine::World& world, engine::GameObject& parent, std::string name, Vec2 position,
                             Vec2 size);
// The click sound, through the persistent LevelManager's object, so a click that
// changes scene is still heard.
void PlayClick(const engine::World& world);

} // namespace bulwark::content
