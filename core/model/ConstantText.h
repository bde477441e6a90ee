#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tavro {

// Text put together at compile time from constant pieces (SQL from a table of columns): a
// constant has no destructor, so a thread may read it until the process is gone.
template <std::size_t N> struct ConstantText {
    std::array<char, N + 1> chars{};
    std::size_t size = 0;

    constexpr ConstantText& operator<<(std::string_view piece) {
        for (const char c : piece)
            chars[size++] = c;
        return *this;
    }
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

namespace detail {

struct TextLength {
    std::size_t size = 0;

    constexpr TextLength& operator<<(std::string_view piece) {
        size += piece.size();
        return *this;
    }
};

} // namespace detail

// The text that `write` (a function of a stream taking `<<` of string views) writes.
template <auto write> constexpr auto constantText() {
    constexpr std::size_t size = [] {
        detail::TextLength length;
        write(length);
        return length.size;
    }();
    ConstantText<size> text;
    write(text);
    return text;
}

} // namespace tavro
