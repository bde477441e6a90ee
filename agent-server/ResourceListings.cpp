#include "ResourceListings.h"

#include "Formatting.h"
#include "store/CaptureStore.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tavro {

namespace {

CaptureQuery activeQuery() {
    CaptureQuery query;
    query.statuses = std::vector<CaptureStatus>(activeStatuses.begin(), activeStatuses.end());
    query.limit = -1;
    query.newestFirst = true;
    return query;
}

std::vector<std::string> activeIDs(const CaptureStore& store) {
    return store.captureIDs(activeQuery());
}

// Appends the active captures the listing does not hold yet; true when there were any.
bool extend(std::vector<std::string>& ids, const CaptureStore& store) {
    std::vector<std::string> added;
    {
        const std::unordered_set<std::string_view> known(ids.begin(), ids.end());
        for (auto& id : activeIDs(store))
            if (!known.contains(id))
                added.push_back(std::move(id));
    }
    ids.insert(ids.end(), std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
    return !added.empty();
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

const std::string neverGiven = "The cursor is not one this server gave: start again without it.";

} // namespace

std::string ResourceListings::cursorText(std::uint64_t serial, size_t at) {
    return "listing-" + std::to_string(serial) + "-at-" + std::to_string(at);
}

std::variant<std::pair<ResourceListings::Listing*, size_t>, ResourceListings::Refused>
ResourceListings::find(const JSON& cursor) {
    if (!cursor.is_string())
        return Refused{neverGiven};
    const std::string_view text = cursor.get_ref<const std::string&>();
    constexpr std::string_view head = "listing-", middle = "-at-";
    const auto split = text.find(middle);
    if (!text.starts_with(head) || split == std::string_view::npos)
        return Refused{neverGiven};
    const auto serial = number(text.substr(head.size(), split - head.size()));
    const auto at = number(text.substr(split + middle.size()));
    // Only the text this server writes: no leading zeros or signs.
    if (!serial || !at || cursorText(*serial, size_t(*at)) != text)
        return Refused{neverGiven};
    auto listing = std::find_if(listings_.begin(), listings_.end(),
                                [&](const Listing& kept) { return kept.serial == *serial; });
    if (listing == listings_.end()) {
        // Serials start at 1. One this connection let go cannot be told from another
        // connection's, so the refusal names both.
        if (*serial >= 1 && *serial < nextSerial_)
            return Refused{"That cursor's listing is not kept on this connection: a connection "
                           "keeps only the few listings it used last (" +
                           std::to_string(keptListings) +
                           " at most), and never another connection's. List the resources again "
                           "without a cursor."};
        return Refused{neverGiven};
    }
    if (!listing->cursors.contains(size_t(*at)))
        return Refused{neverGiven};
    // The listing in use is the last to be let go.
    Listing used = std::move(*listing);
    listings_.erase(listing);
    listings_.push_back(std::move(used));
    return std::pair{&listings_.back(), size_t(*at)};
}

void ResourceListings::trim() {
    size_t ids = 0;
    for (const auto& listing : listings_)
        ids += listing.ids.size();
    while (listings_.size() > keptListings || (listings_.size() > 1 && ids > keptIDs)) {
        ids -= listings_.front().ids.size();
        listings_.pop_front();
    }
}

std::variant<ResourceListings::Page, ResourceListings::Refused>
ResourceListings::page(const JSON& params, const CaptureStore& store, const Take& take) {
    Listing fresh;
    Listing* listing = &fresh;
    size_t at = 0;
    if (auto cursor = params.find("cursor"); cursor != params.end() && !cursor->is_null()) {
        auto found = find(*cursor);
        if (auto* refused = std::get_if<Refused>(&found))
            return std::move(*refused);
        std::tie(listing, at) = std::get<std::pair<Listing*, size_t>>(found);
    } else {
        fresh.ids = activeIDs(store);
    }
    auto& ids = listing->ids;
    // A listing taken for this page holds every active capture already; a kept one takes in
    // those that became active since, once it comes to its end.
    bool extended = listing == &fresh;
    size_t listed = 0;
    bool full = false;
    while (!full) {
        if (at == ids.size()) {
            if (std::exchange(extended, true) || !extend(ids, store))
                break;
        }
        // A page's worth of ids and one more at a time, read again as they are now.
        const size_t end = std::min(ids.size(), at + pageSize + 1);
        CaptureQuery query = activeQuery();
        query.ids.emplace(ids.begin() + std::ptrdiff_t(at), ids.begin() + std::ptrdiff_t(end));
        query.noteCharacters = Format::listedNoteCharacters;
        std::unordered_map<std::string, Capture> active;
        for (auto& capture : store.captures(query))
            active.emplace(capture.id, std::move(capture));
        for (; at < end; ++at) {
            // One that left the active captures since the listing was taken is passed over.
            auto capture = active.find(ids[at]);
            if (capture == active.end())
                continue;
            if (listed == pageSize || !take(capture->second)) {
                full = true;
                break;
            }
            ++listed;
        }
    }
    std::optional<std::string> next;
    if (at < ids.size()) {
        if (listing == &fresh) {
            fresh.serial = nextSerial_++;
            listings_.push_back(std::move(fresh));
            listing = &listings_.back();
        }
        listing->cursors.insert(at);
        next = cursorText(listing->serial, at);
    }
    trim();
    return next;
}

} // namespace tavro
