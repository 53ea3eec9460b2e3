/*
 * Assembles themed widgets from the kit's plain pieces. Each themed widget gets a
 * MenuCustomizeObject whose lists say which parts take the primary, secondary and tertiary
 * colours; the pieces start in the default theme's colours or in fixed ones. AddPictureButton
 * builds on AddMenuButton, which builds on AddLabel, so a change to the inner ones reaches the
 * others. Clicks go through PlayClick before the caller's callback.
 */
#include "content/ui/Widgets.h"

#include "content/sounds/GameSounds.h"
#include "content/ui/Theme.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "scenes/LevelManager.h"
#include "scenes/MenuButton.h"
#include "scenes/MenuCustomizeObject.h"
#include "scenes/MenuText.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace bulwark::content {

using engine::Color;
using engine::GameObject;
using engine::World;

namespace {

constexpr float kCaptionSize = 64;

Color ThemeSecondary() { return theme::Default().secondary; }

} // namespace

void AddBackdrop(World& world, GameObject& parent, std::string name) {
    auto& img = AddFullScreen(world, std::move(name), parent).gameObject().AddComponent<engine::UIImage>();
    img.color = theme::kScreenDim;
}

engine::UIText& AddLabel(World& world, std::string name, GameObject& parent, std::string_view text, Vec2 position,
                         float fontSize, MenuCustomizeObject* element, Vec2 size) {
    // A height of zero or less means one line: a font size of 50 gives 70.
    if (size.y <= 0) size.y = fontSize * 1.4f;
    // A label never hides the field or a button from a tap (the kit's texts take none).
    auto& label = kit::AddText(world, std::move(name), parent, text, position, size, fontSize,
                               element ? ThemeSecondary() : theme::kTextDim);
    label.gameObject().AddComponent<MenuText>();
    // Without an element the label is in no colour list and starts in the dim text colour.
    if (element) element->secondaryTexts.push_back(&label);
    return label;
}

engine::Button& AddMenuButton(World& world, GameObject& parent, std::string name, std::string_view caption,
                              Vec2 position, Vec2 size, std::function<void()> onClick) {
    const theme::MenuTheme& t = theme::Default();
    // The name is copied here, not moved, because the accent and the caption derive theirs from
    // it.
    auto& face = kit::AddFill(world, name, parent, position, size, t.primary, size.y * 0.3f);
    GameObject& o = face.gameObject();
    auto& button = o.AddComponent<engine::Button>();
    // The element has to exist before the caption, since AddLabel enters the label in its
    // secondary list.
    auto& element = o.AddComponent<MenuCustomizeObject>();
    // The bar's centre lies 16 above the bottom edge, whatever the button's height.
    auto& accent = kit::AddFill(world, name + "Accent", o, {0, -size.y * 0.5f + 16}, {size.x * 0.32f, 8}, t.tertiary, 4);
    accent.raycastTarget = false;
    // The caption keeps clear of the rounded ends (a corner radius on each side); one too
    // long for what is left is drawn smaller.
    auto& label = AddLabel(world, name + "Caption", o, caption, {0, size.y * 0.05f},
                           std::min(kCaptionSize, size.y * 0.42f), &element, {size.x - 2 * face.cornerRadius, 0});
    label.shrinkToFit = true;
    auto& marker = o.AddComponent<MenuButton>();
    marker.buttonImage = &face;
    marker.buttonSymbol = &accent;
    // Only the primary and tertiary lists are assigned. The secondary list already holds the
    // caption and must not be overwritten.
    element.primaryObjects = {&face};
    element.tertiaryObjects = {&accent};
    // The world is captured by reference, so it must outlive the button. The sound comes first
    // because the callback may change the scene. An empty callback leaves a button that only
    // clicks.
    button.onClick.Add([&world, cb = std::move(onClick)] {
        PlayClick(world);
        if (cb) cb();
    });
    return button;
}

void ShareCaptionSize(std::initializer_list<GameObject*> rows) {
    auto group = std::make_shared<engine::UITextSizeGroup>();
    std::vector<engine::UIText*> texts;
    for (GameObject* row : rows)
        if (row) row->GetComponentsInChildren(texts, true);
    // Texts not marked shrinkToFit stay out of the group and keep their own size.
    for (engine::UIText* text : texts)
        if (text->shrinkToFit) text->JoinSizeGroup(group);
}

engine::UIImage& AddPictureButton(World& world, GameObject& parent, const std::string& name,
                                  std::function<void()> onClick, Vec2 size) {
    auto& button = AddMenuButton(world, parent, name, "", {0, 0}, size, std::move(onClick));
    // At 120 x 120 the picture is 75.6 wide and raised by about 8, so its lower edge at -29.8
    // stays clear of the accent bar, whose top is at -40.
    auto& picture = kit::AddFill(world, name + "Picture", button.gameObject(), {0, size.y * 0.067f}, size * 0.63f,
                                 theme::Default().secondary);
    picture.raycastTarget = false;
    // Appended rather than assigned, to keep the caption that AddMenuButton registered.
    if (auto* element = button.GetComponent<MenuCustomizeObject>()) element->secondaryObjects.push_back(&picture);
    return picture;
}

MenuCustomizeObject& AddCard(World& world, GameObject& parent, std::string name, Vec2 position, Vec2 size) {
    const theme::MenuTheme& t = theme::Default();
    GameObject& o = kit::AddFill(world, name, parent, position, size, theme::kCard, 48).gameObject();
    auto& element = o.AddComponent<MenuCustomizeObject>();
    auto& strip = kit::AddFill(world, name + "Strip", o, {0, size.y * 0.5f - 30}, {size.x * 0.28f, 10}, t.tertiary, 5);
    strip.raycastTarget = false;
    // The card's face is left out of the lists, so it keeps the fixed card colour when the theme
    // is applied.
    element.tertiaryObjects = {&strip};
    return element;
}

void PlayClick(const World& world) {
    LevelManager* manager = world.Instance<LevelManager>();
    // Without a LevelManager or its audio source the click is silent, and the button's callback
    // still runs.
    if (!manager) return;
    if (auto* source = manager->GetComponent<engine::AudioSource>())
        source->PlayOneShot(GameSounds::Get().buttonClick);
}

} // namespace bulwark::content
