/*
 * Holds the editor's fixed English texts and small helpers that build its tooltips, hint line and
 * alert messages. The colour and width name tables are indexed like AnnotationPalette's colours
 * and widths, so entry i names the palette's entry i.
 */
#pragma once

#include "model/Annotation.h"

#include <array>
#include <string>
#include <string_view>

namespace tavro::MarkupTexts {

inline constexpr std::string_view windowTitle = "Mark up screenshot";
inline constexpr std::string_view undo = "Undo";
inline constexpr std::string_view redo = "Redo";
inline constexpr std::string_view clear = "Clear all marks";
inline constexpr std::string_view cancel = "Cancel";
inline constexpr std::string_view save = "Save marks";
inline constexpr std::string_view saveKeys = "Ctrl+↩";
inline constexpr std::string_view missingTitle = "That screenshot is missing";
inline constexpr std::string_view missingPrefix = "Tavro couldn't find ";
inline constexpr std::string_view damagedTitle = "That screenshot can't be opened";
inline constexpr std::string_view damagedPrefix = "Tavro couldn't read ";
inline constexpr std::string_view saveFailed = "Your marks couldn't be saved.";
inline constexpr std::string_view markedCopyUnwritten =
    "The marked copy of the screenshot could not be written";
inline constexpr std::string_view captureGone =
    "This capture was deleted meanwhile, so the marks have nowhere to go. They stay here until "
    "you close the editor.";
inline constexpr std::string_view screenshotGone =
    "This screenshot was deleted from its capture meanwhile, so the marks have nowhere to go. "
    "They stay here until you close the editor.";

// What a screen reader and the tooltip call each palette colour and stroke width.
inline constexpr std::array<std::string_view, AnnotationPalette::colors.size()> colorNames = {
    "Red", "Yellow", "Green", "Blue", "Purple", "White", "Black"};
inline constexpr std::array<std::string_view, AnnotationPalette::widths.size()> widthNames = {
    "Small", "Medium", "Large"};

// A colour outside the palette is called by its text.
inline std::string colorName(std::string_view colorHex) {
    // Matching is on exact text, so a hex that differs from a palette entry only in letter case is
    // not named.
    for (size_t i = 0; i < colorNames.size(); ++i)
        if (AnnotationPalette::colors[i] == colorHex)
            return std::string(colorNames[i]);
    return std::string(colorHex);
}

// The line under the canvas for the current tool.
inline std::string hint(AnnotationTool tool) {
    switch (tool) {
    case AnnotationTool::pen:
        return "Drag to draw freehand.";
    case AnnotationTool::highlight:
        return "Drag across text to highlight it.";
    case AnnotationTool::blur:
        return "Drag over anything you don't want an agent to see — it's pixelated for real, "
               "not covered up.";
    case AnnotationTool::arrow:
    case AnnotationTool::rectangle:
    case AnnotationTool::ellipse:
        break;
    }
    // The arrow, rectangle and ellipse share one sentence built from the tool's display name in
    // ASCII lower case, e.g. a display name "Rectangle" gives "Drag to place a rectangle."
    std::string name(displayName(tool));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return "Drag to place a " + name + ".";
}

// "Tavro couldn't find <file>."
inline std::string missingMessage(std::string_view file) {
    return std::string(missingPrefix) + std::string(file) + ".";
}

// "Tavro couldn't read <file>: the file is damaged."
inline std::string damagedMessage(std::string_view file) {
    return std::string(damagedPrefix) + std::string(file) + ": the file is damaged.";
}

} // namespace tavro::MarkupTexts
