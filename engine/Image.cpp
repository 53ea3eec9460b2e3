/*
 * Holds RGBA pictures of 8 bits a channel and decodes, shrinks and saves them. Decode reads the
 * size from the header and applies the limits before a decoder allocates pixels, then sends PNG
 * data to libpng and JPEG data to SDL_image. SavePNG encodes into memory first and only then
 * writes a file, which replaces the target in one step. Changes to the pixels through the class
 * take a fresh version from one process-wide counter, so a holder of an old number can tell that
 * the content is different.
 */
#include "engine/Image.h"

#include "engine/Log.h"
#include "engine/SafeFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bulwark::engine {

namespace {

// The counter is atomic, so images made on different threads still get distinct numbers. The first
// one given out is 1.
std::uint64_t NextVersion() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

enum class Format { Png, Jpeg };

// Sizes are 64-bit so that an unsigned 32-bit PNG field stays positive, and so that two sides
// already limited to the int range multiply without overflow.
struct Header {
    Format format;
    std::int64_t width = 0, height = 0;
};

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint32_t BigEndian16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }

// Reads the picture size from the file header without decoding anything.
std::optional<Header> ReadHeader(std::span<const std::uint8_t> b, std::string& why) {
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0) {
        // The 8-byte signature is followed by a 4-byte chunk length and the chunk type at offset
        // 12. Width and height sit at 16 and 20, hence the 24 bytes needed.
        if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) {
            why = "PNG header is truncated";
            return std::nullopt;
        }
        return Header{Format::Png, BigEndian32(b.data() + 16), BigEndian32(b.data() + 20)};
    }
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        // Starts at the marker right after the two-byte start of image and hops from segment to
        // segment until a frame header turns up.
        std::size_t pos = 2;
        while (pos + 4 <= b.size()) {
            if (b[pos] != 0xFF) break;
            const std::uint8_t marker = b[pos + 1];
            if (marker == 0xFF) { ++pos; continue; }                           // fill byte
            // These markers stand alone with no length field, so only their two bytes are skipped.
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { pos += 2; continue; }
            if (marker == 0xD9 || marker == 0xDA) break;                       // no frame header before data
            const std::uint32_t length = BigEndian16(b.data() + pos + 2);
            // The range C0 to CF holds the frame headers except for C4 (Huffman tables), C8
            // (reserved) and CC (arithmetic coding conditioning).
            const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                                     marker != 0xC8 && marker != 0xCC;
            if (frameHeader) {
                // Seven bytes cover the length field, the precision byte, the height and the
                // width. Counted from the marker, height is at 5 and width at 7, so 9 bytes must
                // be present.
                if (length < 7 || pos + 9 > b.size()) break;
                return Header{Format::Jpeg, BigEndian16(b.data() + pos + 7), BigEndian16(b.data() + pos + 5)};
            }
            if (length < 2) break;
            // The length counts its own two bytes but not the marker: a length of 16 moves pos on
            // by 18.
            pos += 2 + length;
        }
        why = "JPEG has no readable frame header";
        return std::nullopt;
    }
    why = "not a PNG or JPEG image";
    return std::nullopt;
}

} // namespace

Rgba8 ToRgba8(Color c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

Image::Image() : version_(NextVersion()) {}

Image::Image(int width, int height, Color fill) : version_(NextVersion()) { Resize(width, height, fill); }

Image::Image(const Image& other)
    : width_(other.width_), height_(other.height_), pixels_(other.pixels_), version_(NextVersion()) {}

// Moving does not reset the plain integers, so the source is emptied by hand; otherwise it would
// claim a size with no pixels behind it. Its content changed as well, so it also gets a new
// version.
Image::Image(Image&& other) noexcept
    : width_(other.width_), height_(other.height_), pixels_(std::move(other.pixels_)), version_(NextVersion()) {
    other.width_ = other.height_ = 0;
    other.pixels_.clear();
    other.version_ = NextVersion();
}

Image& Image::operator=(const Image& other) {
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        pixels_ = other.pixels_;
        version_ = NextVersion();
    }
    return *this;
}

Image& Image::operator=(Image&& other) noexcept {
    // Without this test a self-move would clear the image's own pixels.
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        pixels_ = std::move(other.pixels_);
        version_ = NextVersion();
        other.width_ = other.height_ = 0;
        other.pixels_.clear();
        other.version_ = NextVersion();
    }
    return *this;
}

// The version changes when the pointer is handed out, before the caller has written anything. Call
// MarkChanged after the writes if someone may have read the version in between. Resizing or
// assigning to the image can invalidate the pointer.
std::uint8_t* Image::MutablePixels() {
    version_ = NextVersion();
    return pixels_.data();
}

void Image::MarkChanged() { version_ = NextVersion(); }

void Image::Resize(int width, int height, Color fill) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // One zero side makes both zero, so an image without pixels never reports a width or height.
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
    // The sides are widened before multiplying, since the byte count can exceed an int. Fill then
    // overwrites every pixel, old ones included, and sets the version.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
    Fill(fill);
}

void Image::Fill(Color color) {
    const Rgba8 v = ToRgba8(color);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = v.r;
        pixels_[i + 1] = v.g;
        pixels_[i + 2] = v.b;
        pixels_[i + 3] = v.a;
    }
    version_ = NextVersion();
}

Rgba8 Image::PixelAt(int x, int y) const {
    // Coordinates outside the picture read as a default Rgba8; SetPixel ignores them and leaves
    // the version alone.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Image::SetPixel(int x, int y, Rgba8 value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    p[0] = value.r;
    p[1] = value.g;
    p[2] = value.b;
    p[3] = value.a;
    version_ = NextVersion();
}

namespace {

// SDL_image encodes through an SDL_RWops; this one appends to a byte vector, so the file
// itself is written (and every write checked) by WriteWhole.
SDL_RWops* VectorWriter(std::vector<std::uint8_t>& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    // The writer keeps only a pointer, so the vector must outlive it.
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* c) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(c->hidden.unknown.data1)->size());
    };
    // Seeking and reading report failure because the encoder only needs to append.
    rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* c, const void* data, size_t size, size_t count) -> size_t {
        auto* v = static_cast<std::vector<std::uint8_t>*>(c->hidden.unknown.data1);
        const auto* p = static_cast<const std::uint8_t*>(data);
        v->insert(v->end(), p, p + size * count);
        // SDL expects the number of items written, not bytes.
        return count;
    };
    rw->close = [](SDL_RWops* c) -> int {
        SDL_FreeRW(c);
        return 0;
    };
    return rw;
}

// A single write may take only part of the data: if 4,096 of 10,000 bytes go out, the next call
// starts at byte 4,096. An interrupted call is simply repeated.
bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes, std::string& why) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "nothing was written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Written beside the target and renamed over it, so a failed write never leaves a
// cut-off picture or destroys the previous one; nothing but a regular file is replaced.
bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& why) {
    std::filesystem::path temp;
    const int fd = SafeFile::CreateBeside(path, temp, why);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes, why);
    // The data is flushed before the rename, so that after a crash the final name does not point
    // at content that never reached the disk.
    if (ok && ::fsync(fd) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    // Closes the descriptor even after an earlier failure, but a close error is reported only if
    // nothing failed before it, so why keeps the first cause.
    if (::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    return SafeFile::Replace(temp, path, why);
}

} // namespace

bool Image::SavePNG(const std::string& path) const {
    if (Empty()) {
        Log::Error("Image: cannot save an empty image to " + path);
        return false;
    }
    // SDL only reads through the pointer; the const_cast is for its C signature.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(pixels_.data()), width_, height_, 32, width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        Log::Error(std::string("Image: cannot wrap pixels for PNG encoding: ") + SDL_GetError());
        return false;
    }
    std::vector<std::uint8_t> png;
    // A starting guess of a quarter of the raw size, not a limit: 100x100 pixels are 40,000 bytes
    // and reserve 11,024.
    png.reserve(pixels_.size() / 4 + 1024);
    SDL_RWops* out = VectorWriter(png);
    // The final 1 makes SDL_image close the writer, which frees it; the vector stays.
    const int rc = out ? IMG_SavePNG_RW(surface, out, 1) : -1;
    // The surface only borrowed the pixels, so freeing it leaves the image intact.
    SDL_FreeSurface(surface);
    if (rc != 0 || png.empty()) {
        Log::Error("Image: cannot encode PNG for " + path + ": " + IMG_GetError());
        return false;
    }
    std::string why;
    if (!WriteWhole(path, png, why)) {
        Log::Error("Image: cannot write PNG " + path + ": " + why);
        return false;
    }
    return true;
}

// The PNG library's simplified reader keeps its warnings in the image record instead of
// printing them, and writes the pixels where it is told.
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, int maxPixels, int maxSide, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = std::string("damaged PNG: ") + png.message;
        png_image_free(&png);
        return std::nullopt;
    }
    const std::int64_t w = png.width, h = png.height;
    // The limits are applied again to the size libpng itself reports, before memory for the pixels
    // is taken.
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide || w * h > maxPixels) {
        error = "decoded size " + std::to_string(w) + "x" + std::to_string(h) + " is above the limit";
        png_image_free(&png);
        return std::nullopt;
    }
    // Asking for this format makes libpng convert palette, grey and 16-bit pictures to four bytes
    // a pixel, matching the layout of Image. The row stride of 0 below means tightly packed rows.
    png.format = PNG_FORMAT_RGBA;
    Image image(static_cast<int>(w), static_cast<int>(h));
    if (!png_image_finish_read(&png, nullptr, image.MutablePixels(), 0, nullptr)) {
        error = std::string("damaged PNG: ") + png.message;
        png_image_free(&png);
        return std::nullopt;
    }
    image.MarkChanged();
    return image;
}

// Shrinks by averaging all source pixels that fall on each target pixel, and never enlarges. A
// picture that already fits, or a box with a side of 0 or less, hands the source back unchanged.
Image Image::FitWithin(Image&& source, IVec2 box) {
    const int sw = source.Width(), sh = source.Height();
    if (box.x <= 0 || box.y <= 0 || (sw <= box.x && sh <= box.y)) return std::move(source);
    // The tighter side decides, which keeps the proportions: 400x200 into 100x100 takes the
    // smaller of 0.25 and 0.5 and gives 100x50.
    const double scale = std::min(static_cast<double>(box.x) / sw, static_cast<double>(box.y) / sh);
    // Very thin pictures keep at least one pixel a side: 1000x1 into 100x100 would otherwise round
    // to a height of 0.
    const int dw = std::max(1, static_cast<int>(std::lround(sw * scale)));
    const int dh = std::max(1, static_cast<int>(std::lround(sh * scale)));
    Image out(dw, dh);
    std::uint8_t* dst = out.MutablePixels();
    const std::uint8_t* src = source.Pixels();
    // Four running totals for each target column: alpha-weighted red, green and blue, then the
    // number of source pixels.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(dw) * 4);
    std::vector<std::uint32_t> alphas(static_cast<std::size_t>(dw));
    std::vector<int> column(static_cast<std::size_t>(sw));
    // Works out once which target column each source column feeds: five columns into two give 0,
    // 0, 0, 1, 1. The target is never wider than the source, so no column goes without input.
    for (int x = 0; x < sw; ++x) column[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<std::int64_t>(x) * dw / sw);
    for (int dy = 0; dy < dh; ++dy) {
        const int y0 = static_cast<int>(static_cast<std::int64_t>(dy) * sh / dh);
        // The end of one band is the start of the next, so no source row is skipped or counted
        // twice: five rows into two give 0 to 1 and 2 to 4.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(dy + 1) * sh / dh));
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(alphas.begin(), alphas.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = src + static_cast<std::size_t>(y) * sw * 4;
            for (int x = 0; x < sw; ++x) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
                const std::size_t d = static_cast<std::size_t>(column[static_cast<std::size_t>(x)]);
                // Weighted by alpha, so transparent pixels lend no colour to the edge.
                sums[d * 4 + 0] += std::uint64_t{p[0]} * p[3];
                sums[d * 4 + 1] += std::uint64_t{p[1]} * p[3];
                sums[d * 4 + 2] += std::uint64_t{p[2]} * p[3];
                sums[d * 4 + 3] += 1;
                alphas[d] += p[3];
            }
        }
        std::uint8_t* out_row = dst + static_cast<std::size_t>(dy) * dw * 4;
        for (int dx = 0; dx < dw; ++dx) {
            const std::size_t d = static_cast<std::size_t>(dx);
            const std::uint64_t count = sums[d * 4 + 3], a = alphas[d];
            std::uint8_t* q = out_row + d * 4;
            // Colour is divided by the alpha sum and alpha by the pixel count, each with half the
            // divisor added for rounding. A red 200 at alpha 255 beside a clear pixel sums to
            // 51,000 over 255, so red stays 200 while alpha becomes 128. A fully clear group gives
            // black, avoiding a division by zero.
            for (int c = 0; c < 3; ++c) q[c] = a ? static_cast<std::uint8_t>((sums[d * 4 + c] + a / 2) / a) : 0;
            q[3] = count ? static_cast<std::uint8_t>((a + count / 2) / count) : 0;
        }
    }
    out.MarkChanged();
    return out;
}

// Sets no limit of its own on the sides and logs a failure; the overload below leaves reporting to
// its caller.
std::optional<Image> Image::Decode(std::span<const std::uint8_t> bytes, int maxPixels) {
    std::string error;
    std::optional<Image> image = Decode(bytes, maxPixels, INT32_MAX, error);
    if (!image) Log::Error("Image: " + error);
    return image;
}

std::optional<Image> Image::Decode(std::span<const std::uint8_t> bytes, int maxPixels, int maxSide,
                                   std::string& error) {
    if (bytes.empty()) {
        error = "cannot decode an empty buffer";
        return std::nullopt;
    }
    std::string why;
    const std::optional<Header> header = ReadHeader(bytes, why);
    if (!header) {
        error = "cannot decode " + std::to_string(bytes.size()) + " bytes: " + why;
        return std::nullopt;
    }
    const std::string size = std::to_string(header->width) + "x" + std::to_string(header->height);
    if (header->width <= 0 || header->height <= 0) {
        error = "header gives an empty size " + size;
        return std::nullopt;
    }
    if (header->width > maxSide || header->height > maxSide) {
        error = size + " is above the limit of " + std::to_string(maxSide) + " pixels a side; not decoded";
        return std::nullopt;
    }
    // Both sides are within the int range by now, so the 64-bit product cannot overflow. A
    // negative maxPixels counts as 0 and refuses every picture.
    if (header->width * header->height > std::max(maxPixels, 0)) {
        error = size + " is above the limit of " + std::to_string(maxPixels) + " pixels; not decoded";
        return std::nullopt;
    }

    if (header->format == Format::Png) return DecodePng(bytes, maxPixels, maxSide, error);

    // SDL takes the length as an int, so it is capped at INT32_MAX rather than left to wrap
    // negative.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
    // The 1 passes ownership of the reader to SDL_image, which closes it whether or not decoding
    // succeeds.
    SDL_Surface* decoded = rw ? IMG_LoadTyped_RW(rw, 1, "JPG") : nullptr;
    if (!decoded) {
        error = std::string("damaged JPEG: ") + IMG_GetError();
        return std::nullopt;
    }
    // The decoder's own idea of the size wins; it must still respect the bounds.
    if (static_cast<std::int64_t>(decoded->w) * decoded->h > maxPixels || decoded->w > maxSide ||
        decoded->h > maxSide) {
        error = "decoded size " + std::to_string(decoded->w) + "x" + std::to_string(decoded->h) + " is above the limit";
        SDL_FreeSurface(decoded);
        return std::nullopt;
    }
    // Converted straight into the image: no third copy of a large picture.
    Image image(decoded->w, decoded->h);
    const bool locked = SDL_MUSTLOCK(decoded) && SDL_LockSurface(decoded) == 0;
    // Source rows may carry padding, so the surface's pitch is used for them, while the image's
    // rows are exactly width times 4 bytes.
    const int rc = SDL_ConvertPixels(decoded->w, decoded->h, decoded->format->format, decoded->pixels, decoded->pitch,
                                     SDL_PIXELFORMAT_RGBA32, image.MutablePixels(), decoded->w * 4);
    if (locked) SDL_UnlockSurface(decoded);
    SDL_FreeSurface(decoded);
    // The result is looked at only after the surface is unlocked and freed, so both outcomes
    // release it.
    if (rc != 0) {
        error = std::string("cannot convert decoded pixels: ") + SDL_GetError();
        return std::nullopt;
    }
    return image;
}

} // namespace bulwark::engine
