#pragma once
// The widget kit every screen is built of: plain UI objects in canvas units (y up; a
// position is the offset of the rectangle's centre from its parent's centre). Pictures
// and texts never take a tap from what lies under them; a filled rectangle does, as a
// button's face or a modal's backdrop must. The menu's themed widgets
// (content/ui/Widgets.h) and the house ads' screens are made of these.
#include "engine/Math.h"
#include "engine/ui/UIText.h"

#include <memory>
#include <string>
#include <string_view>

namespace bulwark::engine {
class Button;
class GameObject;
class Image;
class RawImage;
class RectTransform;
class UIImage;
class World;
} // namespace bulwark::engine

namespace bulwark::kit {

using engine::Color;
using engine::Vec2;

engine::RectTransform& AddRect(engine::World& world, std::string name, engine::GameObject& parent, Vec2 position,
                               Vec2 size);
engine::RectTransform& AddFullScreen(engine::World& world, std::string name, engine::GameObject& parent);
// A canvas object of its own, drawn in sortingOrder; a root object unless a parent is given.
engine::GameObject& AddCanvas(engine::World& world, std::string name, int sortingOrder,
                              engine::GameObject* parent = nullptr);
// A filled rectangle, its corners rounded by `corner` units when above 0.
engine::UIImage& AddFill(engine::World& world, std::string name, engine::GameObject& parent, Vec2 position, Vec2 size,
                         Color color, float corner = 0);
// A bold text in one colour.
engine::UIText& AddText(engine::World& world, std::string name, engine::GameObject& parent, std::string_view text,
                        Vec2 position, Vec2 size, float fontSize, Color color,
                        engine::TextAlign align = engine::TextAlign::Center);
engine::RawImage& AddPicture(engine::World& world, std::string name, engine::GameObject& parent, Vec2 position,
                             Vec2 size, const std::shared_ptr<const engine::Image>& image);
// A rounded face with its caption ("<name>Label").
engine::Button& AddButton(engine::World& world, std::string name, engine::GameObject& parent, std::string_view caption,
                          Vec2 position, Vec2 size, Color face, Color ink, float fontSize);

} // namespace bulwark::kit
