#pragma once

#include <nlohmann/json.hpp>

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

} // namespace tavro::JsonText
