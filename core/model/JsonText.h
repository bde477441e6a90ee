#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

// Checks of JSON text that hold none of it: for replies whose one large string would cost a
// parser's copy of it, and more while that copy grows.
namespace tavro::JsonText {

// Whether `text`, valid UTF-8, is one JSON value as nlohmann::json::accept() decides: RFC 8259's
// grammar, strings without raw control characters and with paired surrogate escapes, and
// numbers that are finite as doubles.
bool accepts(std::string_view text);

// The value of `text`, which accepts() took, as nlohmann::json::parse() gives it (a key named
// twice takes its last value), with each string made once at about its size: no buffer grows as
// a string is read, and none is copied after.
nlohmann::json parse(std::string_view text);
// The same, but the string whose opening quote is at `donatedAt` in `text` has the value
// `donation`, taken as it is, whatever the text holds there: a string too large to be held twice
// is handed in rather than read.
nlohmann::json parse(std::string_view text, std::size_t donatedAt, std::string donation);

// Each \u escape of half a surrogate pair whose other half does not follow or precede it (a
// JavaScript string may hold one) made the escape of U+FFFD, as ill-formed UTF-8 reads: in
// place, the escapes being of one length. Gives whether there was one.
bool replaceLoneSurrogates(std::string& text);
// Whether `text` holds such an escape.
bool holdsLoneSurrogate(std::string_view text);

// The value of the string that spans [from, to) of `text`, quotes included, which accepts()
// took: made in `text`'s own memory, which it takes over, so the string is never held twice.
std::string stringInPlace(std::string text, std::size_t from, std::size_t to);

} // namespace tavro::JsonText
