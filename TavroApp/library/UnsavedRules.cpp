/*
 * Checks a capture or screenshot kept on disk against the board's limits before it becomes rows,
 * and returns the first broken rule as a sentence for the log. The capture overload of breaks()
 * tests the note, then the tags, then the capture's own file names, then each screenshot row in
 * order. The screenshot overload tests only its row. File names go through breaksName, which
 * requires a name to be located inside its folder and, unless it is one of `unwritten`, to have a
 * byte count there. unwrittenNames builds that set from the kept rows.
 */
#include "library/UnsavedRules.h"

#include "files/LibraryFiles.h"
#include "library/UnsavedCaptures.h"
#include "model/Annotation.h"
#include "model/TextLimits.h"

namespace tavro::UnsavedRules {

namespace {

using Folder = LibraryFiles::Folder;

std::optional<std::string> breaksName(Folder folder, const std::string& name,
                                      const std::set<std::string>& unwritten) {
    // An empty name stands for no file, so it passes without any lookup.
    if (name.empty())
        return std::nullopt;
    // A name that locate cannot place in its folder is reported as leaving the library, whether or
    // not such a file exists.
    if (!LibraryFiles::locate(folder, name))
        return "it names the file \"" + name + "\", which leaves the library";
    // Names in `unwritten` skip the disk check because their files are written only when the rows
    // are stored. For example, "a.png" in the set passes even when captures holds no a.png.
    if (!unwritten.count(name) && !LibraryFiles::byteCount(folder, name))
        return "it names the file " + name + ", which the library lacks";
    return std::nullopt;
}

// An absent name passes, like an empty one.
std::optional<std::string> breaksName(Folder folder, const std::optional<std::string>& name,
                                      const std::set<std::string>& unwritten) {
    return name ? breaksName(folder, *name, unwritten) : std::nullopt;
}

// The original and the annotated copy are looked up under captures and the thumbnail under thumbs;
// the first failing check is returned.
std::optional<std::string> breaksRow(const CaptureImage& row,
                                     const std::set<std::string>& unwritten) {
    if (auto why = breaksName(Folder::captures, row.imagePath, unwritten))
        return why;
    if (auto why = breaksName(Folder::captures, row.annotatedPath, unwritten))
        return why;
    if (auto why = breaksName(Folder::thumbs, row.thumbPath, unwritten))
        return why;
    // A row with no mark-up passes. Otherwise the mark-up's length is compared with
    // Annotation::maxEncodedBytes.
    if (row.annotationJSON && row.annotationJSON->size() > Annotation::maxEncodedBytes)
        return "the mark-up of the screenshot " + row.id + " is larger than the board takes";
    return std::nullopt;
}

} // namespace

// Only imagePath and thumbPath go into the set, so a kept annotatedPath must already be in
// captures.
std::set<std::string> unwrittenNames(const std::vector<CaptureImage>& keptRows) {
    std::set<std::string> names;
    for (const CaptureImage& row : keptRows) {
        names.insert(row.imagePath);
        if (row.thumbPath)
            names.insert(*row.thumbPath);
    }
    return names;
}

std::optional<std::string> breaks(const UnsavedCapture& kept,
                                  const std::set<std::string>& unwritten) {
    const Capture& capture = kept.capture;
    if (auto why = TextLimits::tooLong("The note", capture.note, TextLimits::noteCharacters))
        return why;
    if (auto why = TextLimits::tagsRefusal(kept.tags))
        return why;
    if (auto why = breaksName(Folder::captures, capture.imagePath, unwritten))
        return why;
    if (auto why = breaksName(Folder::thumbs, capture.thumbPath, unwritten))
        return why;
    for (const CaptureImage& row : kept.screenshots)
        if (auto why = breaksRow(row, unwritten))
            return why;
    return std::nullopt;
}

std::optional<std::string> breaks(const UnsavedScreenshot& screenshot) {
    // Its own original and thumbnail are named anew when they are written.
    const CaptureImage& row = screenshot.row;
    // annotatedPath is not in this set, so the annotated copy must already be on disk.
    return breaksRow(row, {row.imagePath, row.thumbPath.value_or(std::string())});
}

} // namespace tavro::UnsavedRules
