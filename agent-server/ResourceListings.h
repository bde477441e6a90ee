#pragma once

#include "JSONRPC.h"
#include "model/Capture.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tavro {

class CaptureStore;

// The pages of "resources/list" on one connection. The first page takes the order of the active
// captures as it stands; each cursor names that listing and a place in it, so that a capture
// active from the first page to the last is listed exactly once, whatever is resolved, deleted,
// re-prioritised or added between pages. A capture that leaves the active ones before its place
// is reached is passed over; captures that become active later come after the listing's own.
class ResourceListings {
public:
    static constexpr size_t pageSize = 100;
    // The listings a connection keeps: the ones it used last, and no more ids in all than this
    // (the one in use is kept whatever its size). A cursor of a listing let go is refused.
    static constexpr size_t keptListings = 8;
    static constexpr size_t keptIDs = 500'000;

    // Takes each capture of the page in turn, or answers false for one that does not fit, which
    // ends the page before it. The page's first is always taken.
    using Take = std::function<bool(const Capture&)>;
    struct Refused {
        std::string message;
    };
    // The cursor of the next page, or nothing when this one ends the listing.
    using Page = std::optional<std::string>;

    // One page from the cursor in `params`, or from the start without one. Throws what the
    // store throws.
    std::variant<Page, Refused> page(const JSON& params, const CaptureStore& store,
                                     const Take& take);

private:
    struct Listing {
        std::uint64_t serial = 0;
        std::vector<std::string> ids;
        std::set<size_t> cursors; // the places of the cursors given
    };

    // The listing a cursor names, made the one used last, and the place it names.
    std::variant<std::pair<Listing*, size_t>, Refused> find(const JSON& cursor);
    // Lets the listings used longest ago go, down to the bounds.
    void trim();
    static std::string cursorText(std::uint64_t serial, size_t at);

    std::deque<Listing> listings_; // the one used last at the back
    std::uint64_t nextSerial_ = 1;
};

} // namespace tavro
