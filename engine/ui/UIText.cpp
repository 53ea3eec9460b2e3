/*
 * Draws a label by settling its pixel height first and its string second: shrinking and the size
 * group may lower the height, and the ellipsis cut is then made for the height that is left. Both
 * results are cached with the text, width and height they were made for, so an unchanged label is
 * not measured again. A group member's fit is also worked out while another member draws, through
 * the same cache that its own draw uses.
 */
#include "engine/ui/UIText.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <vector>

namespace bulwark::engine {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

} // namespace

const std::string& UIText::Fitted(RenderBackend& backend, float width, float pixelHeight) {
    if (text_ == fittedFrom_ && width == fittedWidth_ && pixelHeight == fittedHeight_) return fitted_;
    fittedFrom_ = text_;
    fittedWidth_ = width;
    fittedHeight_ = pixelHeight;
    const std::string_view line = std::string_view(text_).substr(0, text_.find('\n'));
    const auto fits = [&](std::string_view s) { return backend.MeasureText(s, pixelHeight, bold).x <= width; };
    // A text with a line break is cut even when its first line fits, so the ellipsis also marks
    // dropped lines: "ab\ncd" becomes "ab…".
    if (line.size() == text_.size() && fits(line)) {
        fitted_ = text_;
        return fitted_;
    }
    // Binary search over the character boundaries: the longest prefix that fits with "…".
    std::vector<std::size_t> cuts{0};
    // A UTF-8 continuation byte has the form 10xxxxxx, and no cut may fall before one. The
    // two-byte "é" gives the cuts 0 and 2, never 1.
    for (std::size_t i = 1; i <= line.size(); ++i)
        if (i == line.size() || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) cuts.push_back(i);
    std::size_t lo = 0, hi = cuts.size() - 1;
    while (lo < hi) {
        // Rounds up so that lo = mid makes progress: with lo 2 and hi 3, rounding down would pick
        // 2 forever. Cut 0 is never measured; it is the fallback, the ellipsis alone.
        const std::size_t mid = lo + (hi - lo + 1) / 2;
        if (fits(std::string(line.substr(0, cuts[mid])) + std::string(kEllipsis))) lo = mid;
        else hi = mid - 1;
    }
    lo = cuts[lo];
    fitted_ = std::string(line.substr(0, lo)) + std::string(kEllipsis);
    return fitted_;
}

float UIText::ShrunkHeight(RenderBackend& backend, float width, float pixelHeight) {
    if (text_ == shrunkFrom_ && width == shrunkWidth_ && pixelHeight == shrunkHeight_) return shrunk_;
    shrunkFrom_ = text_;
    shrunkWidth_ = width;
    shrunkHeight_ = pixelHeight;
    shrunk_ = pixelHeight;
    // Glyph widths do not scale exactly with the height: shrink, then check again.
    for (int i = 0; i < 4; ++i) {
        const float w = backend.MeasureText(text_, shrunk_, bold).x;
        if (w <= width || w <= 0) break;
        // A text 200 wide at height 40 in a width of 100 goes to 40 * 0.5 * 0.99 = 19.8; the one
        // percent leaves room for rounding.
        shrunk_ *= width / w * 0.99f;
    }
    return shrunk_;
}

void UIText::JoinSizeGroup(const std::shared_ptr<UITextSizeGroup>& group) {
    // Leaving first keeps a single entry when a text joins the group it is already in.
    if (sizeGroup_) std::erase_if(sizeGroup_->members, [this](const Ref<UIText>& m) { return m.Get() == this; });
    sizeGroup_ = group;
    if (group) group->members.emplace_back(this);
}

float UIText::GroupHeight(RenderBackend& backend, float own) const {
    float height = own;
    // The caller must have checked sizeGroup_, as Draw does.
    for (const Ref<UIText>& ref : sizeGroup_->members) {
        UIText* m = ref.Get();
        if (!m || m == this || !m->isActiveAndEnabled() || m->text_.empty()) continue;
        const auto* rect = m->GetComponent<RectTransform>();
        if (!rect) continue;
        // Its own drawn rectangle and scale, as its Draw will see them.
        const RectF screen = rect->ScreenRect();
        const RectF layout = rect->Rect();
        if (screen.w <= 0 || screen.h <= 0 || layout.h <= 0) continue;
        const float pixelHeight = m->fontSize * screen.h / layout.h;
        // A member without shrinkToFit still counts, with its plain height, and so can lower the
        // others.
        height = std::min(height, m->shrinkToFit ? m->ShrunkHeight(backend, screen.w, pixelHeight) : pixelHeight);
    }
    return height;
}

void UIText::Draw(const UIDrawArgs& args) {
    if (text_.empty()) return;
    const Color c = DrawColor(args.alpha);
    float pixelHeight = fontSize * args.pixelsPerUnit.y;
    if (c.a <= 0 || pixelHeight <= 0) return;
    const RectF& r = args.rect;
    if (shrinkToFit && r.w > 0) {
        pixelHeight = ShrunkHeight(args.backend, r.w, pixelHeight);
        if (sizeGroup_) pixelHeight = GroupHeight(args.backend, pixelHeight);
    }
    Vec2 anchor{r.x, r.y};
    if (alignment == TextAlign::Center) anchor.x += r.w * 0.5f;
    else if (alignment == TextAlign::Right) anchor.x += r.w;
    if (verticalAlignment == TextVAlign::Middle) anchor.y += r.h * 0.5f;
    else if (verticalAlignment == TextVAlign::Bottom) anchor.y += r.h;
    const std::string& shown = ellipsize ? Fitted(args.backend, r.w, pixelHeight) : text_;
    args.backend.DrawText(shown, anchor, pixelHeight, c, alignment, verticalAlignment, bold);
}

} // namespace bulwark::engine
