/*
 * Carries out what the board's capture menu offers: opening a capture, revealing its file,
 * assigning, marking it resolved and deleting it. popupMenu builds the menu for one capture from
 * captureMenuItems and binds each entry to a method here. Library writes come back as pending
 * results, and a failed write is shown as a window-modal alert over the board window. The object
 * is a child of that window.
 */
#include "board/BoardActions.h"

#include "board/BoardModel.h"
#include "desktop/FileRevealer.h"
#include "library/FailureText.h"
#include "library/Library.h"
#include "ui/Icons.h"
#include "ui/MenuText.h"
#include "ui/NameMenu.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tavro {

// The open callable may be empty, in which case open does nothing. A null revealer makes
// showInFolder do nothing until setRevealer supplies one.
BoardActions::BoardActions(Library& library, std::unique_ptr<FileRevealer> revealer, Open open,
                           QWidget* window)
    : QObject(window)
    , library_(library)
    , revealer_(std::move(revealer))
    , open_(std::move(open))
    , window_(window) {}

BoardActions::~BoardActions() = default;

void BoardActions::setRevealer(std::unique_ptr<FileRevealer> revealer) {
    revealer_ = std::move(revealer);
}

void BoardActions::alert(const char* text, const std::string& detail) const {
    // The box is window-modal over the board, opens without blocking and deletes itself when
    // closed. Plain text format keeps the message from being read as markup.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavro"),
                                QString::fromUtf8(text), QMessageBox::Ok, window_);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(toQString(userFacingFailure(detail)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void BoardActions::open(const std::string& captureID) const {
    if (open_)
        open_(captureID);
}

void BoardActions::resolve(const std::string& captureID) const {
    alertOnFailure(library_.setStatus(CaptureStatus::resolved, captureID),
                   BoardTexts::resolveFailed);
}

void BoardActions::remove(const std::string& captureID) const {
    alertOnFailure(library_.deleteCapture(captureID), BoardTexts::deleteFailed);
}

void BoardActions::assign(const std::optional<std::string>& personID,
                          const std::string& captureID) const {
    alertOnFailure(library_.assign(personID, captureID), BoardTexts::assignFailed);
}

void BoardActions::alertOnFailure(PendingWrite<> pending, const char* title) const {
    // The write's result arrives later. Only a failed result raises an alert, titled with the
    // given text and carrying the error detail.
    std::move(pending).then(this, [this, title](const WriteResult<>& done) {
        if (!done)
            alert(title, done.error());
    });
}

void BoardActions::showInFolder(const std::filesystem::path& file) {
    if (!revealer_)
        return;
    // The reveal answers later, possibly after the window and this object are gone; the guarded
    // pointer turns such a late answer into nothing.
    QPointer<BoardActions> self(this);
    revealer_->reveal(file, [self, file](RevealOutcome outcome) {
        if (!self)
            return;
        // A missing file is reported with the file's path. A failed reveal is reported with its
        // parent folder, the place that would have been opened.
        if (outcome == RevealOutcome::missing)
            self->alert(BoardTexts::showFailed, BoardTexts::fileMissing + file.string());
        else if (outcome == RevealOutcome::failed)
            self->alert(BoardTexts::showFailed,
                        BoardTexts::nothingOpened + file.parent_path().string());
    });
}

QMenu* BoardActions::popupMenu(const std::string& captureID, QPoint globalPosition) {
    // A capture that is no longer in the library gets no menu, and the caller receives nullptr.
    const std::optional<Capture> found = library_.capture(captureID);
    if (!found)
        return nullptr;
    // The menu is parented to the board window and deleted when it closes. popup does not block,
    // so the returned pointer stays valid only until the menu closes.
    auto* menu = new QMenu(window_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Capture"));
    using Action = CaptureMenuItem::Action;
    for (const CaptureMenuItem& item :
         captureMenuItems(*found, library_.currentUserID(), library_.people())) {
        const QString title = literalMenuText(toQString(item.title));
        switch (item.action) {
        case Action::open:
            // Each entry captures the ID by value, so it stays valid however long the menu is
            // open.
            menu->addAction(title, this, [this, captureID] { open(captureID); });
            break;
        case Action::showInFolder:
            menu->addAction(title, this, [this, file = *item.file] { showInFolder(file); });
            break;
        case Action::assignTo: {
            auto* people = new NameMenu(menu);
            people->setTitle(title);
            // The current assignee is passed to the name menu. The chosen entry, which may be no
            // person at all, goes on to assign.
            addAssigneeEntries(
                *people, item.assignees,
                [this, captureID](const std::optional<std::string>& person) {
                    assign(person, captureID);
                },
                found->assigneeID);
            menu->addMenu(people);
            break;
        }
        case Action::divider:
            menu->addSeparator();
            break;
        case Action::markResolved:
            menu->addAction(title, this, [this, captureID] { resolve(captureID); });
            break;
        case Action::remove:
            // Destructive: drawn in the warning colour's symbol.
            menu->addAction(
                iconImage(Icon::trash, Theme::priorityHigh.resolved(menu->palette()), 14), title,
                this, [this, captureID] { remove(captureID); });
            break;
        }
    }
    menu->popup(globalPosition);
    return menu;
}

} // namespace tavro
