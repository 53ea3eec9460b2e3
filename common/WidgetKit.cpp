/*
 * Builds UI objects in layers. AddRect makes a named, placed rectangle; the fill, text and picture
 * helpers call it, add their one component to the new object and return that component, so a
 * caller can adjust it further. AddButton stacks a fill and a text, while AddCanvas makes the
 * object the others hang under.
 */
#include "common/WidgetKit.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"

namespace bulwark::kit {

using engine::GameObject;
using engine::World;

engine::RectTransform& AddRect(World& world, std::string name, GameObject& parent, Vec2 position, Vec2 size) {
    auto& rect = engine::RectTransform::Create(world, std::move(name), &parent);
    rect.SetAnchoredPosition(position);
    rect.SetSizeDelta(size);
    return rect;
}

engine::RectTransform& AddFullScreen(World& world, std::string name, GameObject& parent) {
    auto& rect = engine::RectTransform::Create(world, std::move(name), &parent);
    rect.Stretch();
    return rect;
}

GameObject& AddCanvas(World& world, std::string name, int sortingOrder, GameObject* parent) {
    GameObject& o = world.CreateObject(std::move(name), parent);
    o.SetLayer(engine::kUILayer);
    o.AddComponent<engine::Canvas>().sortingOrder = sortingOrder;
    return o;
}

// With a corner of 0 the shape and radius keep the component's own defaults. Unlike AddText and
// AddPicture, this leaves raycastTarget alone.
engine::UIImage& AddFill(World& world, std::string name, GameObject& parent, Vec2 position, Vec2 size, Color color,
                         float corner) {
    auto& image = AddRect(world, std::move(name), parent, position, size).gameObject().AddComponent<engine::UIImage>();
    image.color = color;
    if (corner > 0) {
        image.shape = engine::ImageShape::RoundedRect;
        image.cornerRadius = corner;
    }
    return image;
}

engine::UIText& AddText(World& world, std::string name, GameObject& parent, std::string_view text, Vec2 position,
                        Vec2 size, float fontSize, Color color, engine::TextAlign align) {
    auto& label = AddRect(world, std::move(name), parent, position, size).gameObject().AddComponent<engine::UIText>();
    label.SetText(text);
    label.fontSize = fontSize;
    label.color = color;
    label.bold = true;
    label.alignment = align;
    label.raycastTarget = false;
    return label;
}

engine::RawImage& AddPicture(World& world, std::string name, GameObject& parent, Vec2 position, Vec2 size,
                             const std::shared_ptr<const engine::Image>& image) {
    auto& raw = AddRect(world, std::move(name), parent, position, size).gameObject().AddComponent<engine::RawImage>();
    raw.SetTexture(image);
    raw.raycastTarget = false;
    return raw;
}

// The Button goes on the face's own object and the caption becomes its child, with the same size
// and no offset, so the text is laid out across the whole face. The corner radius follows the
// height: a button 160 high gets corners of 48. The name is copied into AddFill, not moved,
// because the label's name is built from it afterwards.
engine::Button& AddButton(World& world, std::string name, GameObject& parent, std::string_view caption, Vec2 position,
                          Vec2 size, Color face, Color ink, float fontSize) {
    engine::UIImage& image = AddFill(world, name, parent, position, size, face, size.y * 0.3f);
    auto& button = image.gameObject().AddComponent<engine::Button>();
    AddText(world, name + "Label", image.gameObject(), caption, {0, 0}, size, fontSize, ink);
    return button;
}

} // namespace bulwark::kit
