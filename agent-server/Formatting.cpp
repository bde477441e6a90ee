/*
 * Builds the text agents read about captures: a two-line entry for lists and a detail page. The
 * detail page is built as DetailParts (head lines, dated comments, dated history and file lines),
 * so FittedDetail can shorten comments and history before DetailParts::text joins everything with
 * line breaks. Smaller helpers quote paths only when they hold bytes that need escaping, write
 * sizes in decimal units, write ages such as "3h ago", and shorten IDs, tags and fields to
 * shownCharacters and shownBytes.
 */
#include "Formatting.h"

#include "model/Annotation.h"
#include "model/Paths.h"
#include "model/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tavro::Format {

namespace {

constexpr std::string_view middleDot = " \u00B7 ";

std::vector<std::string> oneLineEach(const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    out.reserve(fields.size());
    for (const auto& field : fields)
        out.push_back(oneLine(field));
    return out;
}
// The detail shows only the last 12 activity events. With 20 events, indexes 8 to 19 are shown.
constexpr size_t historyLimit = 12;

bool isASCII(std::string_view text) {
    // The cast keeps bytes at or above 0x80 from comparing as negative chars.
    return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

// A stored path shown to the agent; nothing when it would leave the library.
std::string filePath(const std::optional<std::filesystem::path>& file) {
    return file ? path(file->string()) : std::string("(not available on this computer)");
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t sequenceBytes(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // A continuation byte (0x80–0xBF) as lead gives 0, as does a sequence that isValidUTF8
    // rejects. Either way the caller treats the byte as stray.
    const size_t bytes = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 0;
    return bytes > 0 && text::isValidUTF8(text.substr(at, bytes)) ? bytes : 0;
}

std::string hexEscape(const char* form, unsigned value) {
    char code[16];
    // The 16-byte buffer holds any of the forms used here, which produce at most six characters.
    std::snprintf(code, sizeof code, form, value);
    return code;
}

// The escape a quoted path writes for the code point (or stray byte) at `at`, if it needs one.
std::optional<std::string> escaped(std::string_view text, size_t at, size_t bytes) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (bytes == 0)
        return hexEscape("\\x%02X", byte);
    if (byte == '\n')
        return "\\n";
    if (byte == '\r')
        return "\\r";
    if (byte == '\t')
        return "\\t";
    if (byte < 0x20 || byte == 0x7F)
        return hexEscape("\\u%04X", byte);
    // C1 controls, and the line and paragraph separators that some readers break lines at.
    const auto next = bytes > 1 ? static_cast<unsigned char>(text[at + 1]) : 0u;
    if (bytes == 2 && byte == 0xC2 && next < 0xA0)
        return hexEscape("\\u%04X", next);
    if (bytes == 3 && byte == 0xE2 && next == 0x80 &&
        (text[at + 2] == '\xA8' || text[at + 2] == '\xA9'))
        return hexEscape("\\u%04X", 0x2000u + (static_cast<unsigned char>(text[at + 2]) - 0x80u));
    return std::nullopt;
}

std::string screenshotLine(const Capture& capture, const std::vector<CaptureImage>& images) {
    std::string mode(displayName(capture.captureMode));
    // With two or more images, the line gives their count and how many carry annotations, and no
    // size.
    if (images.size() >= 2) {
        auto marked = std::count_if(images.begin(), images.end(), hasAnnotations);
        std::string line = "Mode: " + mode + "   " + std::to_string(images.size()) + " screenshots";
        if (marked)
            line += " (" + std::to_string(marked) + " marked up)";
        return line;
    }
    // No images and no stored image path means the capture was typed rather than captured.
    if (images.empty() && capture.imagePath.empty())
        return "Mode: Text only   No screenshot \u2014 this issue was typed, not captured. Go by "
               "the note.";
    // With a single image, or only a stored path, the size and dimensions come from the capture
    // itself.
    std::string line = "Mode: " + mode + "   Image: " + std::to_string(capture.imageWidth) +
                       "\u00D7" + std::to_string(capture.imageHeight) + "px, " +
                       fileSize(capture.imageBytes);
    if (images.size() == 1 && hasAnnotations(images.front()))
        line += "   (marked up by the user)";
    return line;
}

// The tags a list line has room for, whole, and how many more there are.
std::string tagList(const std::vector<std::string>& tags) {
    std::string out;
    size_t characters = 0;
    size_t shown = 0;
    // The first tag is always shown. Each later tag is added only while the running character
    // count, which includes one for each separating comma, stays within shownCharacters and the
    // bytes stay within shownBytes.
    for (; shown < tags.size(); ++shown) {
        auto tag = oneLine(shortened(tags[shown]));
        characters += text::characterCount(tag) + 1;
        if (shown > 0 && (characters > shownCharacters || out.size() + tag.size() > shownBytes))
            break;
        out += (shown ? "," : "") + tag;
    }
    if (shown < tags.size())
        out += ",\u2026 (" + std::to_string(tags.size() - shown) + " more)";
    return out;
}

} // namespace

std::string oneLine(std::string_view field) {
    return text::singleLine(field);
}

std::string path(std::string_view path) {
    std::string quoted = "\"";
    bool needed = false;
    // The loop steps a whole UTF-8 sequence at a time, and max(bytes, 1) moves one byte past a
    // stray byte.
    for (size_t at = 0; at < path.size();) {
        const size_t bytes = sequenceBytes(path, at);
        if (auto escape = escaped(path, at, bytes)) {
            needed = true;
            quoted += *escape;
        } else {
            // Quotes and backslashes are escaped in the quoted form, but they alone do not make
            // quoting needed.
            if (path[at] == '"' || path[at] == '\\')
                quoted += '\\';
            quoted += path.substr(at, bytes);
        }
        at += std::max<size_t>(bytes, 1);
    }
    // A path is returned as given unless some byte needed an escape: "a b" stays as it is, while a
    // path containing a tab comes back quoted with \t.
    return needed ? quoted + '"' : std::string(path);
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += separator;
        out += items[i];
    }
    return out;
}

std::string shortID(std::string_view captureID) {
    // ASCII IDs take their first 8 bytes. Others take 8 characters so no multi-byte sequence is
    // split.
    if (isASCII(captureID))
        return std::string(captureID.substr(0, 8));
    return text::prefixCharacters(captureID, 8);
}

std::string_view statusTag(CaptureStatus status) {
    switch (status) {
    case CaptureStatus::open:
        return "OPEN";
    case CaptureStatus::inProgress:
        return "IN-PROGRESS";
    case CaptureStatus::resolved:
        return "RESOLVED";
    case CaptureStatus::archived:
        return "ARCHIVED";
    }
    // Reached only for a value outside the listed enumerators.
    return "OPEN";
}

std::string iso(Seconds date) {
    // The shared writer gives milliseconds; whole seconds are wanted here.
    std::string text = formatISO8601(std::isfinite(date) ? std::floor(date) : 0);
    if (auto dot = text.find('.'); dot != std::string::npos)
        text.erase(dot, text.size() - 1 - dot);
    return text;
}

std::string relative(Seconds date, Seconds now) {
    double elapsed = now - date;
    // NaN comes from either date being NaN.
    if (std::isnan(elapsed))
        return "just now";
    // Truncated toward zero, and kept within what an integer holds.
    auto s = static_cast<std::int64_t>(std::trunc(std::clamp(elapsed, -1.0, 1e15)));
    if (s < 0)
        return "just now";
    if (s < 60)
        return std::to_string(std::max<std::int64_t>(s, 1)) + "s ago";
    if (s < 3600)
        return std::to_string(s / 60) + "m ago";
    if (s < 86400)
        return std::to_string(s / 3600) + "h ago";
    if (s < 2592000)
        return std::to_string(s / 86400) + "d ago";
    return std::to_string(s / 2592000) + "mo ago";
}

std::string fileSize(std::int64_t bytes) {
    if (bytes == 0)
        return "Zero KB";
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1000)
        return std::to_string(bytes) + " bytes";
    struct Unit {
        const char* name;
        double size;
        int digits;
    };
    static constexpr Unit units[] = {
        {"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}, {"PB", 1e15, 2}};
    size_t index = 0;
    // Picks the largest unit not bigger than the size.
    while (index + 1 < std::size(units) && double(bytes) >= units[index + 1].size)
        ++index;
    char buffer[64];
    for (;;) {
        const Unit& unit = units[index];
        double value = double(bytes) / unit.size;
        double scale = std::pow(10.0, unit.digits);
        double rounded = std::round(value * scale) / scale;
        // Rounding can reach 1000 in the smaller unit. 999950 bytes rounds to 1000 KB, moves up to
        // 0.99995 MB, rounds to 1.0 and prints as "1 MB".
        if (rounded >= 1000 && index + 1 < std::size(units)) {
            ++index;
            continue;
        }
        std::snprintf(buffer, sizeof buffer, "%.*f", unit.digits, rounded);
        std::string number = buffer;
        // Trailing zeros and a bare dot are dropped, so "2.50" becomes "2.5" and "1.0" becomes
        // "1".
        if (number.find('.') != std::string::npos) {
            number.erase(number.find_last_not_of('0') + 1);
            if (number.back() == '.')
                number.pop_back();
        }
        return number + " " + unit.name;
    }
}

std::optional<std::string> distinctWindowTitle(const Capture& capture) {
    if (!capture.windowTitle)
        return std::nullopt;
    std::string title = text::trimmed(*capture.windowTitle, text::Whitespace::AndNewlines);
    // A title that is empty after trimming, or that matches the app name ignoring case, adds
    // nothing and is not returned.
    if (title.empty() || text::lowercased(title) == text::lowercased(capture.appName.value_or("")))
        return std::nullopt;
    return title;
}

bool hasAnnotations(const CaptureImage& image) {
    return image.hasAnnotations();
}

std::string shortened(std::string_view text) {
    // The ellipsis is added only when the text was actually cut.
    const size_t kept = text::prefixLength(text, shownCharacters, shownBytes);
    if (kept >= text.size())
        return std::string(text);
    return std::string(text.substr(0, kept)) + "\u2026";
}

std::string title(const Capture& capture) {
    // Only the start of the note, 4 × listedNoteCharacters bytes, reaches captureTitle. The result
    // is then shortened again.
    const std::string beginning = capture.note.substr(0, 4 * listedNoteCharacters);
    return shortened(
        captureTitle(beginning, capture.hasImage(), capture.appName ? &*capture.appName : nullptr));
}

std::string listLine(const Capture& capture, const std::optional<std::string>& groupName,
                     const std::vector<std::string>& tags, std::int64_t comments,
                     std::int64_t images, Seconds now) {
    // The first line holds ID, status, priority and title. The indented second line joins the
    // other fields with middle dots.
    std::string heading = "[" + shortID(capture) + "] " + std::string(statusTag(capture.status));
    if (capture.priority == CapturePriority::high)
        heading += " !high";
    heading += " " + oneLine(title(capture)) + "\n    ";

    auto field = [](std::string_view text) {
        return oneLine(shortened(text));
    };
    std::vector<std::string> items;
    if (capture.appName)
        items.push_back(field(*capture.appName));
    if (auto title = distinctWindowTitle(capture))
        items.push_back("\u201C" + field(*title) + "\u201D");
    if (capture.url && !capture.url->empty())
        items.push_back(field(*capture.url));
    if (groupName)
        items.push_back("group:" + field(*groupName));
    if (!tags.empty())
        items.push_back("tags:" + tagList(tags));
    if (capture.claimedBy)
        items.push_back("claimed-by:" + field(*capture.claimedBy));
    // The screenshot count is listed only from two images up, and "no screenshot" only when there
    // are no images and no stored path either.
    if (images >= 2)
        items.push_back(std::to_string(images) + " screenshots");
    else if (images == 0 && capture.imagePath.empty())
        items.push_back("no screenshot");
    if (comments >= 1)
        items.push_back(std::to_string(comments) + (comments == 1 ? " comment" : " comments"));
    items.push_back(relative(capture.createdAt, now));
    return heading + join(items, middleDot);
}

std::string describe(const ActivityEvent& event) {
    std::string d = text::trimmed(event.detail, text::Whitespace::Horizontal);
    const std::string& a = event.actor;
    const std::string& kind = event.kind;
    // Known kinds get their own wording. Any other kind is written as actor, kind and, when
    // present, detail.
    if (kind == "created") {
        if (d == "no screenshot")
            return "filed by " + a + " without a screenshot";
        return d.empty() ? "captured by " + a : "captured by " + a + " (" + d + ")";
    }
    if (kind == "claimed")
        return a + " claimed it";
    if (kind == "resolved")
        return d.empty() ? a + " resolved it" : a + " resolved it \u2014 " + d;
    if (kind == "commented")
        return a + " commented";
    if (kind == "status_changed")
        return a + " changed status: " + d;
    if (kind == "updated")
        return a + " updated " + d;
    return d.empty() ? a + " " + kind : a + " " + kind + ": " + d;
}

DetailParts detailParts(const Capture& capture, const std::optional<std::string>& groupName,
                        const std::vector<std::string>& tags, const std::vector<Comment>& comments,
                        const std::vector<ActivityEvent>& activity,
                        const std::vector<CaptureImage>& images, Seconds now) {
    DetailParts parts;
    auto& lines = parts.head;
    lines.push_back("Capture " + capture.id);
    lines.push_back("Status: " + std::string(statusTag(capture.status)) +
                    "   Priority: " + std::string(displayName(capture.priority)));
    lines.push_back("Captured: " + iso(capture.createdAt) + " (" +
                    relative(capture.createdAt, now) + ")");
    lines.push_back(screenshotLine(capture, images));
    lines.push_back("");

    lines.push_back("\u2500\u2500 Where it was seen \u2500\u2500");
    std::string app = "App: " + oneLine(capture.appName.value_or("unknown"));
    if (capture.appBundleID)
        app += " (" + oneLine(*capture.appBundleID) + ")";
    lines.push_back(app);
    if (auto title = distinctWindowTitle(capture))
        lines.push_back("Window: " + oneLine(*title));
    if (capture.url && !capture.url->empty())
        lines.push_back("URL: " + oneLine(*capture.url));
    if (capture.displayName)
        lines.push_back("Display: " + oneLine(*capture.displayName));
    if (groupName)
        lines.push_back("Group: " + oneLine(*groupName));
    if (!tags.empty())
        lines.push_back("Tags: " + join(oneLineEach(tags), ", "));
    lines.push_back("");

    lines.push_back("\u2500\u2500 Note \u2500\u2500");
    // The note is not passed through oneLine, so it keeps its own line breaks.
    lines.push_back(capture.note.empty() ? "(no note written)" : capture.note);
    if (capture.claimedBy) {
        lines.push_back("");
        std::string claim = "Claimed by " + oneLine(*capture.claimedBy);
        if (capture.claimedAt)
            claim += " " + relative(*capture.claimedAt, now);
        lines.push_back(claim);
    }
    if (capture.status == CaptureStatus::resolved) {
        std::string resolved = "Resolved";
        if (capture.resolvedAt)
            resolved += " " + relative(*capture.resolvedAt, now);
        if (capture.resolutionRef && !capture.resolutionRef->empty())
            resolved += " \u2014 " + oneLine(*capture.resolutionRef);
        lines.push_back(resolved);
    }
    // The total is kept apart from the list, so the comments heading still shows it after
    // FittedDetail drops entries.
    parts.commentCount = comments.size();
    for (const auto& comment : comments)
        parts.comments.push_back({comment.createdAt, "[" + relative(comment.createdAt, now) + "] " +
                                                         oneLine(comment.author) + ": " +
                                                         comment.body});
    size_t first = activity.size() > historyLimit ? activity.size() - historyLimit : 0;
    for (size_t i = first; i < activity.size(); ++i)
        parts.history.push_back({activity[i].createdAt, "[" + relative(activity[i].createdAt, now) +
                                                            "] " + oneLine(describe(activity[i]))});

    // A capture with only a stored path gets one file line. Listed images are numbered from 1.
    if (images.empty()) {
        if (!capture.imagePath.empty())
            parts.files.push_back("Local file: " + filePath(capture.imageFilePath()));
    } else {
        parts.files.push_back("Local files:");
        for (size_t i = 0; i < images.size(); ++i) {
            const auto& image = images[i];
            std::string line =
                "  " + std::to_string(i + 1) + ". " + filePath(image.displayFilePath());
            if (hasAnnotations(image))
                line += "  (annotated; original at " +
                        path(std::filesystem::path(image.imagePath).filename().string()) + ")";
            parts.files.push_back(line);
        }
    }
    return parts;
}

std::string DetailParts::text() const {
    std::string out;
    bool first = true;
    auto add = [&](std::string_view line) {
        // std::exchange puts a line break before every line except the first.
        if (!std::exchange(first, false))
            out += '\n';
        out += line;
    };
    for (const auto& line : head)
        add(line);
    // The comments section depends on the count, not on the list, so it still appears when fitting
    // has turned its entries into a notice. History appears only when it has entries.
    if (commentCount > 0) {
        add("");
        add("\u2500\u2500 Comments (" + std::to_string(commentCount) + ") \u2500\u2500");
        for (const auto& comment : comments)
            add(comment.text);
    }
    if (!history.empty()) {
        add("");
        add("\u2500\u2500 History \u2500\u2500");
        for (const auto& event : history)
            add(event.text);
    }
    // The blank line before the files is always written, even when there are no file lines.
    add("");
    for (const auto& line : files)
        add(line);
    return out;
}

std::string detail(const Capture& capture, const std::optional<std::string>& groupName,
                   const std::vector<std::string>& tags, const std::vector<Comment>& comments,
                   const std::vector<ActivityEvent>& activity,
                   const std::vector<CaptureImage>& images, Seconds now) {
    // The full text with nothing shortened, built from the same parts FittedDetail fits.
    return detailParts(capture, groupName, tags, comments, activity, images, now).text();
}

} // namespace tavro::Format
