#pragma once

#include "detail/NoteAutosave.h"
#include "values/RestartableTimer.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QTextEdit;

namespace tavro {

class Library;
class NoteDocument;
class NoteTextEdit;

// The note of the capture detail pane: its editor saves itself 600 ms after the last change and
// when the pane closes, and shows a note changed elsewhere while nothing typed here is unsaved.
// What it saves is the note as it was, character for character, with the user's changes, and
// never longer than a note may be.
class NoteSection final : public QWidget {
    Q_OBJECT

public:
    NoteSection(Library& library, const std::string& captureID, QWidget* parent = nullptr);
    // With the countdown of the autosave given, so that tests can run it out.
    NoteSection(Library& library, const std::string& captureID,
                std::unique_ptr<RestartableTimer> timer, QWidget* parent = nullptr);
    ~NoteSection() override;

    // Writes an unsaved edit now; the pane calls it when it closes or goes back to the board.
    void flush();
    // The text typed here that is not stored; nothing when all of it is.
    std::optional<std::string> unsavedNote() const;
    QTextEdit* editor() const;
    NoteDocument& note() const;
    QLabel* failure() const { return failure_; }
    // "A note holds at most …", shown while the note is full.
    QLabel* fullNote() const { return fullNote_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showPublishedNote();
    void fitEditorToText();

    std::unique_ptr<RestartableTimer> timer_;
    NoteAutosave autosave_;
    NoteTextEdit* editor_ = nullptr;
    void showOutcome(const std::string& failure);
    // After a write of the note answered: empty on success.
    void written(const std::string& failure);

    QLabel* fullNote_ = nullptr;
    // Why the last write failed, under the note, until a write succeeds.
    QLabel* failure_ = nullptr;
};

} // namespace tavro
