/*
 * Fits one capture's detail text into a byte budget for a reply. The constructor strips control
 * characters and measures everything once: the whole text, the fixed part that is never shortened,
 * and the room kept for notices. text() then hands the remaining room to comments and history from
 * their ends, shortens the first line that does not fit, and replaces all older ones with a single
 * summary line. When even the fixed part will not fit, cutWhole truncates the whole text instead.
 */
#include "FittedDetail.h"

#include "ReplyBudget.h"
#include "model/Text.h"

#include <cstdint>

namespace tavro {

namespace {

// Room kept for each line that says what is left out, and for the end of a shortened line.
constexpr size_t noticeRoom = 256;
// With less room than this, a comment or an event is left out rather than shown as a scrap.
constexpr size_t shortestPart = 512;

// A line's bytes with the line break before it.
size_t lineBytes(const std::string& line) {
    // The 2 is the line break written as "\n" inside a JSON string.
    return ReplyBudget::textBytes(line) + 2;
}

std::string limit() {
    // The shift turns bytes into whole MiB, for example 2097152 >> 20 = 2.
    return "a reply holds at most " + std::to_string(ReplyBudget::lineBytes >> 20) + " MiB";
}

std::string askAlone(bool alone) {
    return alone ? "" : "; ask for this capture on its own to see more";
}

std::string leftOut(size_t count, size_t bytes, const char* one, const char* many, bool alone) {
    return "(" + std::to_string(count) + " earlier " + (count == 1 ? one : many) + ", " +
           Format::fileSize(std::int64_t(bytes)) + ", not shown: " + limit() + askAlone(alone) +
           ".)";
}

void clean(std::string& line) {
    line = text::withoutControlCharacters(line);
}

// Those of `lines` from `kept` on, after the line saying what came before them was left out and
// the one shortened, if any.
std::vector<Format::DatedLine> fitted(const std::vector<Format::DatedLine>& lines, size_t kept,
                                      std::optional<std::string> shortened, const char* one,
                                      const char* many, bool alone) {
    std::vector<Format::DatedLine> out;
    // `kept` is the index from which lines are kept, counting the shortened one. For five comments
    // where indexes 3 and 4 fit and 2 is shortened, kept is 3 and dropped is 2: one notice for
    // indexes 0 and 1, the shortened index 2, then 3 and 4 whole.
    const size_t dropped = kept - (shortened ? 1 : 0);
    if (dropped > 0) {
        size_t bytes = 0;
        for (size_t i = 0; i < dropped; ++i)
            bytes += lines[i].text.size();
        // The notice carries the first dropped line's date. The bytes it reports are the raw text
        // sizes, not JSON sizes.
        out.push_back({lines[0].at, leftOut(dropped, bytes, one, many, alone)});
    }
    if (shortened)
        out.push_back({lines[dropped].at, std::move(*shortened)});
    out.insert(out.end(), lines.begin() + std::ptrdiff_t(kept), lines.end());
    return out;
}

} // namespace

FittedDetail::FittedDetail(Format::DetailParts parts)
    : parts_(std::move(parts)) {
    for (auto& line : parts_.head)
        clean(line);
    for (auto& line : parts_.files)
        clean(line);
    size_t shortenable = 0;
    // Only comments and history can be shortened, so their bytes, line breaks included, are summed
    // apart from the rest.
    for (auto* lines : {&parts_.comments, &parts_.history})
        for (auto& line : *lines) {
            clean(line.text);
            shortenable += lineBytes(line.text);
        }
    wholeBytes_ = ReplyBudget::textBytes(parts_.text());
    // Head, files and section headings form the base, which is never shortened.
    baseBytes_ = wholeBytes_ - shortenable;
    // One notice room is kept for each non-empty list, plus one for the end of a shortened line.
    // With both lists non-empty that is 768 bytes.
    noticeBytes_ = (parts_.comments.empty() ? 0 : noticeRoom) +
                   (parts_.history.empty() ? 0 : noticeRoom) + (shortenable ? noticeRoom : 0);
}

std::string FittedDetail::text(size_t room, bool alone) const {
    if (room >= wholeBytes_)
        return parts_.text();
    // If the base and the notices cannot fit, nothing is gained by dropping lines, so the whole
    // text is cut.
    if (room < baseBytes_ + noticeBytes_)
        return cutWhole(room);
    const auto& comments = parts_.comments;
    const auto& history = parts_.history;
    size_t left = room - baseBytes_ - noticeBytes_;
    size_t c = comments.size();
    size_t h = history.size();
    std::optional<std::string> shortComment, shortEvent;
    while (c > 0 || h > 0) {
        // Compares the last remaining line of each list and takes the later one, so both lists are
        // filled from their ends. A tie goes to the comment.
        const bool comment = h == 0 || (c > 0 && comments[c - 1].at >= history[h - 1].at);
        const auto& line = comment ? comments[c - 1].text : history[h - 1].text;
        if (const size_t bytes = lineBytes(line); bytes <= left) {
            left -= bytes;
            --(comment ? c : h);
            continue;
        }
        // The noticeRoom set aside for a shortened line's ending is added back here. Whether or
        // not a shortened line comes back, the loop stops, so every older line in both lists is
        // left out even if a shorter one would fit.
        if (auto shortened = shortenedLine(line, left + noticeRoom, alone)) {
            (comment ? shortComment : shortEvent) = std::move(shortened);
            --(comment ? c : h);
        }
        break;
    }
    // commentCount keeps the full count, so the comments heading still shows the total.
    Format::DetailParts parts{parts_.head, parts_.commentCount, {}, {}, parts_.files};
    const size_t keptComments = c + (shortComment ? 1 : 0);
    const size_t keptEvents = h + (shortEvent ? 1 : 0);
    parts.comments =
        fitted(comments, keptComments, std::move(shortComment), "comment", "comments", alone);
    parts.history = fitted(history, keptEvents, std::move(shortEvent), "event", "events", alone);
    return parts.text();
}

std::optional<std::string> FittedDetail::shortenedLine(const std::string& line, size_t room,
                                                       bool alone) const {
    // Below 768 bytes of room (noticeRoom + shortestPart), no scrap is shown.
    if (room < noticeRoom + shortestPart)
        return std::nullopt;
    // Room is reduced by the ending's notice room and the 2-byte line break. The prefix is limited
    // only by bytes, never by a character count.
    const size_t kept =
        text::prefixLength(line, SIZE_MAX, ReplyBudget::bytesWithin(line, room - noticeRoom - 2));
    return line.substr(0, kept) + "\u2026 (" + Format::fileSize(std::int64_t(line.size() - kept)) +
           " more of it not shown" + askAlone(alone) + ")";
}

std::string FittedDetail::cutWhole(size_t room) const {
    const std::string whole = parts_.text();
    const size_t kept = text::prefixLength(
        whole, SIZE_MAX,
        ReplyBudget::bytesWithin(whole, room > noticeRoom ? room - noticeRoom : 0));
    return whole.substr(0, kept) + "\u2026 (" +
           Format::fileSize(std::int64_t(whole.size() - kept)) +
           " more of this capture's text not shown: " + limit() + ".)";
}

} // namespace tavro
