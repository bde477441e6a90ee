/*
 * Turns a screenshot file into Base64 PNG text for an agent, and writes the messages that say why
 * one cannot be shown. The one-edge prepare opens the file through TavroPaths::openForReading and
 * decodes it scaled down with readDownscaledPNG. When decoding fails, it rereads the header to
 * tell a too-large image from an unreadable one. The budgeted prepare calls it again at the
 * smaller edges ReplyBudget::smallerEdge gives until the Base64 fits.
 */
#include "ImageEncoder.h"

#include "Formatting.h"
#include "ReplyBudget.h"

#include "model/DownscaledRead.h"
#include "model/ImageCodecs.h"
#include "model/LibraryOpen.h"
#include "model/Paths.h"

#include <algorithm>
#include <cerrno>

namespace tavro::ImageEncoder {

std::string base64(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Sized for whole groups of four and filled with '=' beforehand, so a short last group's
    // padding is already in place: 5 bytes give 4 * ((5 + 2) / 3) = 8 characters.
    std::string out(4 * ((bytes.size() + 2) / 3), '=');
    char* to = out.data();
    const std::uint8_t* from = bytes.data();
    // The bytes that make whole groups of three: for 5 bytes, 3, leaving a rest of 2.
    const size_t whole = bytes.size() / 3 * 3;
    for (size_t i = 0; i < whole; i += 3, to += 4) {
        const std::uint32_t group =
            std::uint32_t(from[i]) << 16 | std::uint32_t(from[i + 1]) << 8 | from[i + 2];
        to[0] = digits[group >> 18];
        to[1] = digits[(group >> 12) & 63];
        to[2] = digits[(group >> 6) & 63];
        to[3] = digits[group & 63];
    }
    // A rest of 1 writes two digits and keeps "==", a rest of 2 writes three and keeps one "=".
    if (const size_t rest = bytes.size() - whole) {
        const std::uint32_t group = std::uint32_t(from[whole]) << 16 |
                                    (rest == 2 ? std::uint32_t(from[whole + 1]) << 8 : 0);
        to[0] = digits[group >> 18];
        to[1] = digits[(group >> 12) & 63];
        if (rest == 2)
            to[2] = digits[(group >> 6) & 63];
    }
    return out;
}

std::string shownPath(const std::optional<std::filesystem::path>& file, std::string_view stored) {
    return Format::path(file ? file->string()
                             : TavroPaths::capturesRoot().string() + "/" + std::string(stored));
}

std::string tooLargeReason(DeclaredSize size) {
    return std::to_string(size.width) + " \u00D7 " + std::to_string(size.height) + " pixels";
}

std::string tooLargeDiagnostic(const std::string& path, DeclaredSize size) {
    return "image too large to decode at " + path + " (" + tooLargeReason(size) + ")";
}

std::string refusedDiagnostic(const std::string& path, const std::string& link) {
    return "refused image at " + path + ": " + TavroPaths::refusedLinkText(link);
}

Prepared prepare(const std::filesystem::path& file, int maxEdge) {
    const auto opened = TavroPaths::openForReading(file);
    if (!opened.file) {
        // An open that failed with ELOOP and names a link is reported with that link, for
        // refusedDiagnostic.
        if (opened.error == ELOOP && !opened.link.empty())
            return {Prepared::Status::linkRefused, {}, {}, opened.link};
        if (opened.error == ENOENT || opened.error == ENOTDIR)
            return {Prepared::Status::missing, {}};
        return {Prepared::Status::unreadable, {}};
    }
    FILE* stream = opened.file.get();
    const auto png = readDownscaledPNG(stream, maxEdge);
    if (!png) {
        // Decoding has moved the stream, so it is rewound for declaredSize to read the header from
        // the start; a failed rewind, no declared size or one within the limits all count as
        // unreadable.
        if (std::fseek(stream, 0, SEEK_SET) == 0)
            if (auto declared = codec::declaredSize(stream);
                declared && !withinImageLimits(declared->width, declared->height))
                return {Prepared::Status::tooLarge, {}, *declared};
        return {Prepared::Status::unreadable, {}};
    }
    // Width and height stand in the header chunk, big-endian, from byte 16.
    auto field = [&](size_t at) {
        return int(std::uint32_t((*png)[at]) << 24 | std::uint32_t((*png)[at + 1]) << 16 |
                   std::uint32_t((*png)[at + 2]) << 8 | (*png)[at + 3]);
    };
    // A PNG shorter than the header's fields gives 0 rather than reading past its end.
    const int width = png->size() >= 24 ? field(16) : 0;
    const int height = png->size() >= 24 ? field(20) : 0;
    // edge is the longer side, from which the budgeted prepare asks for a smaller one.
    return {Prepared::Status::ready, base64(*png), {}, {}, std::max(width, height), width, height};
}

Prepared prepare(const std::filesystem::path& file, int maxEdge, size_t maxBase64) {
    auto prepared = prepare(file, maxEdge);
    // Each pass decodes the file again at the smaller edge; the loop also ends when a pass is no
    // longer ready, and that status is returned.
    while (prepared.status == Prepared::Status::ready && prepared.base64PNG.size() > maxBase64) {
        auto edge = ReplyBudget::smallerEdge(prepared.edge, prepared.base64PNG.size(), maxBase64);
        if (!edge)
            return {Prepared::Status::overBudget, {}};
        prepared = prepare(file, *edge);
        prepared.shrunk = true;
    }
    return prepared;
}

} // namespace tavro::ImageEncoder
