/*
 * Fills the share screen from one request and carries out its buttons. Show stores the request,
 * and the mail, copy and folder actions work from that stored request, so Show has to come first;
 * each action then reports its outcome in the status text. Wrapping is for display only: mail and
 * clipboard get the text without the added line breaks.
 */
#include "services/SharePanel.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/services/DesktopShare.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace bulwark {

void SharePanel::Show(const engine::ShareRequest& request) {
    request_ = request;
    if (auto* s = subjectText.Get()) s->SetText(request.subject);
    if (auto* m = messageText.Get()) m->SetText(WrapForDisplay(request.text, messageLineLength));
    SetStatus("");
    bool shown = false;
    if (auto* image = picture.Get()) {
        std::optional<engine::Image> decoded;
        if (!request.file.empty()) {
            std::ifstream in(request.file, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            decoded = engine::Image::Decode(bytes, kMaxPicturePixels);
        }
        if (decoded) {
            // The smaller ratio fits the whole picture in the box with its proportions kept:
            // 1600x900 in a 400x300 box gives min(0.25, 0.33), so 400x225. Smaller pictures are
            // enlarged the same way.
            const float scale = std::min(pictureBox.x / static_cast<float>(decoded->Width()),
                                         pictureBox.y / static_cast<float>(decoded->Height()));
            if (auto* rect = image->GetComponent<engine::RectTransform>())
                rect->SetSizeDelta({decoded->Width() * scale, decoded->Height() * scale});
            // Moving the image out leaves the optional engaged, so has_value() below still tells
            // that decoding worked.
            image->SetSprite(std::make_shared<const engine::Image>(std::move(*decoded)));
        } else if (!request.file.empty()) {
            engine::Log::Error("share: the picture " + request.file.string() + " could not be read");
        }
        shown = decoded.has_value();
        image->SetEnabled(shown);
    }
    if (auto* note = pictureNote.Get()) note->SetText(shown ? "" : "The picture could\nnot be made.");
    FlyIn();
}

namespace {

// Where a line over `limit` bytes is best cut: after the last space (which goes) or after
// an address's separator, so a word, a host or a package name ("com.example.game") stays
// whole; without either, inside the word, never inside a character. `skip` is set to
// the bytes dropped at the cut.
std::size_t CutPoint(std::string_view line, std::size_t limit, std::size_t& skip) {
    skip = 0;
    // Tries cuts from limit down to 1. A space exactly at limit counts, as it is dropped: "hello
    // world" with limit 5 splits into "hello" and "world".
    for (std::size_t i = limit + 1; i-- > 1;) {
        if (i < line.size() && line[i] == ' ') {
            skip = 1;
            return i;
        }
        // The separator stays at the end of the upper line: "a/bcd" with limit 3 is cut at 2, into
        // "a/" and "bcd".
        if (std::string_view("/?&=#-").find(line[i - 1]) != std::string_view::npos) return i;
    }
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to a character's first byte. Reading
    // line[limit] needs a line longer than limit, which the caller's loop ensures; stopping at 1
    // means that loop still advances.
    std::size_t cut = limit;
    while (cut > 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

} // namespace

std::string SharePanel::WrapForDisplay(const std::string& text, std::size_t lineLength) {
    // Zero turns wrapping off; in the loop below it would give cuts of 0 bytes and never finish.
    if (lineLength == 0) return text;
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        while (line.size() > lineLength) {
            std::size_t skip = 0;
            const std::size_t cut = CutPoint(line, lineLength, skip);
            out.append(line.substr(0, cut)).push_back('\n');
            line.remove_prefix(cut + skip);
        }
        out.append(line);
        // The last line gets no newline added, so the text's own line breaks, a trailing one
        // included, come out as they were.
        if (end == text.size()) break;
        out.push_back('\n');
        start = end + 1;
    }
    return out;
}

void SharePanel::EmailNow() {
    const bool ok = world().services().desktopShare->ComposeMail(request_.subject, request_.text, request_.file);
    SetStatus(ok ? "Opening your mail program..." : "No mail program could be started.");
}

void SharePanel::CopyTextNow() {
    const bool ok = world().services().desktopShare->CopyText(request_.text);
    SetStatus(ok ? "Message copied." : "The clipboard is not available.");
}

void SharePanel::ShowFileNow() {
    // An empty path has no folder to open, so this ends with a message before the opener is asked.
    if (request_.file.empty()) return SetStatus("There is no picture to show.");
    const bool ok = world().services().urlOpener->OpenFolder(request_.file.parent_path());
    SetStatus(ok ? "Opening the folder..." : "The folder could not be shown.");
}

void SharePanel::SetStatus(const char* text) {
    if (auto* s = statusText.Get()) s->SetText(text);
}

} // namespace bulwark
