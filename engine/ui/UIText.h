#pragma once
// A text label in a UI rectangle. fontSize is in canvas units (the drawn pixel height
// is fontSize times the canvas scale and the local scales); the text is placed in its
// rectangle by `alignment` and `verticalAlignment` (centred by default), lines split
// at '\n', nothing wraps and nothing is clipped. SetText with the same text is free.
// With `ellipsize`, text from outside (a feed, a database) stays inside: the first line
// only, cut with "…" where it would pass the rectangle's width. With `shrinkToFit`, a
// text wider than its rectangle is drawn smaller until it fits (a caption on a button).
// Texts that share a UITextSizeGroup shrink together: each is drawn at the smallest size
// that any shown member's fit gives, so the captions of one row of buttons match.
#include "engine/Object.h"
#include "engine/RenderBackend.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bulwark::engine {

class UIText;

struct UITextSizeGroup {
    std::vector<Ref<UIText>> members;
};

class UIText : public Graphic {
public:
    float fontSize = 40;
    TextAlign alignment = TextAlign::Center;
    TextVAlign verticalAlignment = TextVAlign::Middle;
    bool bold = false;
    bool ellipsize = false;
    bool shrinkToFit = false;

    const std::string& text() const { return text_; }
    void SetText(std::string_view text) {
        if (text != text_) text_.assign(text);
    }

    void Draw(const UIDrawArgs& args) override;

    // Joins `group` (leaving any other): from then on it shrinks with the group's texts.
    void JoinSizeGroup(const std::shared_ptr<UITextSizeGroup>& group);
    const std::shared_ptr<UITextSizeGroup>& sizeGroup() const { return sizeGroup_; }

    // What Draw showed last (the ellipsized text with `ellipsize`).
    const std::string& shownText() const { return ellipsize ? fitted_ : text_; }

private:
    const std::string& Fitted(RenderBackend& backend, float width, float pixelHeight);
    float ShrunkHeight(RenderBackend& backend, float width, float pixelHeight);
    // The smallest fitted pixel height among the group's shown members, `own` included.
    float GroupHeight(RenderBackend& backend, float own) const;

    std::string text_;
    // The ellipsized text and what it was fitted for: measured again only on a change.
    std::string fitted_, fittedFrom_;
    float fittedWidth_ = -1, fittedHeight_ = -1;
    // The shrunk pixel height and what it was measured for.
    std::string shrunkFrom_;
    float shrunkWidth_ = -1, shrunkHeight_ = -1, shrunk_ = 0;
    std::shared_ptr<UITextSizeGroup> sizeGroup_;
};

} // namespace bulwark::engine
