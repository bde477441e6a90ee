/*
 * Fixed English texts for the agent panel; several are fragments that read as a sentence only when
 * joined with other text.
 */
#pragma once

#include <string_view>

namespace tavro::AgentTexts {

inline constexpr std::string_view connect = "Connect";
inline constexpr std::string_view repair = "Repair";
inline constexpr std::string_view disconnect = "Disconnect";
inline constexpr std::string_view connected = "Connected";
// The ellipsis is one non-ASCII character, so the view's size counts its UTF-8 bytes, not the
// characters shown.
inline constexpr std::string_view connecting = "Connecting…";
inline constexpr std::string_view disconnecting = "Disconnecting…";
inline constexpr std::string_view stale = "Points at an older copy of Tavro";
inline constexpr std::string_view otherLibrary = "Points at another Tavro library";
// Followed by what is wrong with the file ("isn't plain JSON …").
inline constexpr std::string_view brokenFile = "Its config file ";
inline constexpr std::string_view serverGone = "The Tavro server it names is missing";
// Lowercase and ending in a space: this continues a sentence and is followed by more text.
inline constexpr std::string_view serverNotThere = "no Tavro server to start at ";
inline constexpr std::string_view notDetected = "not detected";
// This and `updateFailed` end in a space and `configFailedTail` begins with "'s", so together they
// read "Couldn't write <name>'s config: <reason>".
inline constexpr std::string_view writeFailed = "Couldn't write ";
inline constexpr std::string_view updateFailed = "Couldn't update ";
inline constexpr std::string_view configFailedTail = "'s config: ";
inline constexpr std::string_view manualToggle = "Set it up manually instead";
// The dash here is a non-ASCII character as well.
inline constexpr std::string_view manualCommandCaption = "Claude Code — run this once:";
inline constexpr std::string_view manualSnippetCaption = "Or add this to your client's MCP config:";
inline constexpr std::string_view restartHint =
    "Restart your agent after connecting so it picks up the new server.";
inline constexpr std::string_view title = "Model Context Protocol";
inline constexpr std::string_view toolsSection = "What your agent can do";
inline constexpr std::string_view tabLabel = "Agent";

} // namespace tavro::AgentTexts
