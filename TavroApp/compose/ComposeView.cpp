/*
 * Builds the note box's content and keeps every edit in its ComposeState: a header, the note
 * editor with its context row, the group picker, priority and tags, a hidden failure line, and a
 * footer with Discard and Save. The header has one of two forms. With no selected image it is a
 * text-only header that offers to add a screenshot. Otherwise it is a preview above a strip of the
 * pending images. Each widget writes its value straight into the state. Every outcome leaves
 * through the optional ComposeCallbacks, each checked before it is called. Saving first runs
 * createNamedGroup, so a group still being named is made through onCreateGroup before onSave ever
 * runs.
 */
#include "compose/ComposeView.h"

#include "compose/ComposeControls.h"
#include "compose/ComposeHeader.h"
#include "compose/ComposeTexts.h"
#include "library/FailureText.h"
#include "ui/Buttons.h"
#include "ui/Divider.h"
#include "ui/Labels.h"
#include "ui/NameMenu.h"
#include "ui/NoteEditors.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace tavro {

namespace {

// Focus moves wait for the layout that a state change brings.
constexpr int groupFieldFocusDelayMs = 50;

// Paints the footer band in the raised surface colour, set apart from the plain surface that
// ComposeView::paintEvent fills behind the rest of the box.
class Footer final : public QWidget {
public:
    explicit Footer(QWidget* parent)
        : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::surfaceRaised.resolved(palette()));
    }
};

// The widget is the timer's context, so the call is dropped if the widget dies first; the QPointer
// check skips the move again if it is gone by the time the lambda runs.
void focusLater(QWidget* widget, int delayMs) {
    QTimer::singleShot(delayMs, widget, [target = QPointer<QWidget>(widget)] {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace

// The drag threshold comes from the platform's start-drag distance, so a short click on the
// background never starts a window move.
ComposeView::ComposeView(const PendingCapture& pending, const std::vector<CaptureGroup>& groups,
                         const std::optional<std::string>& defaultGroupID, ThumbnailLoader& loader,
                         ComposeCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , state_(pending, groups)
    , callbacks_(std::move(callbacks))
    , drag_(QApplication::startDragDistance()) {
    // The draft is restored before any widget is built, because buildHeader and buildEditor read
    // the selection, note, group, priority and tags from the state to fill their fields.
    state_.restoreDraft(defaultGroupID);
    setFixedWidth(boxWidth);
    setAccessibleName(ComposeTexts::windowTitle());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(loader));
    column->addWidget(new Divider(this));
    column->addWidget(buildEditor());
    // Starts hidden; showFailure shows it only while its text is non-empty.
    failure_ = themedLabel(QString(), Theme::Font::caption(), Theme::priorityHigh, this);
    failure_->setObjectName(QStringLiteral("composeFailure"));
    failure_->setAccessibleName(QStringLiteral("Failure"));
    failure_->setWordWrap(true);
    failure_->setContentsMargins(16, 0, 16, 12);
    failure_->hide();
    column->addWidget(failure_);
    column->addWidget(new Divider(this));
    column->addWidget(buildFooter());

    // Both the main Return key and the keypad Enter save; the window context lets the shortcut
    // fire while any widget in the box has the focus.
    for (const char* keys : {"Ctrl+Return", "Ctrl+Enter"}) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &ComposeView::save);
    }
    // The box has no menu bar: the Quit command's key works here too, and quitting keeps the
    // capture as typed.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    quit->setContext(Qt::WindowShortcut);
    // Queued, so the quit starts only after the shortcut's own event handling has returned.
    connect(quit, &QShortcut::activated, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

QPlainTextEdit* ComposeView::noteEditor() const {
    return noteEditor_;
}

NoteDocument& ComposeView::note() const {
    return noteEditor_->note();
}

// Which header is built depends on whether the state has a selected image; in the text-only case
// preview_ and strip_ stay null, and showSelection checks for that.
QWidget* ComposeView::buildHeader(ThumbnailLoader& loader) {
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!state_.selected()) {
        textOnly_ = new TextOnlyHeader(
            [this] {
                if (callbacks_.onAddScreenshot)
                    callbacks_.onAddScreenshot(state_.currentDraft());
            },
            header);
        column->addWidget(textOnly_);
        return header;
    }
    preview_ = new PreviewArea(loader, header);
    connect(preview_, &QAbstractButton::clicked, this, [this] {
        // The selection is read at click time, since tile clicks in the strip may have changed it
        // since the preview was built.
        const PendingImage* image = state_.selected();
        if (image && callbacks_.onAnnotate)
            callbacks_.onAnnotate(*image, state_.currentDraft());
    });
    column->addWidget(preview_);
    strip_ = new PendingStrip(loader, state_.pending().images, header);
    connect(strip_, &PendingStrip::tileClicked, this, [this](const QString& id) {
        // Selects by the tile's id, then redraws the preview and the strip's highlight from the
        // new selection.
        state_.select(toStdString(id));
        showSelection();
    });
    connect(strip_, &PendingStrip::addClicked, this, [this] {
        if (callbacks_.onAddScreenshot)
            callbacks_.onAddScreenshot(state_.currentDraft());
    });
    column->addWidget(strip_);
    // Runs after the strip exists, so the restored selection is shown in both the preview and the
    // strip.
    showSelection();
    return header;
}

QWidget* ComposeView::buildEditor() {
    auto* editor = new QWidget(this);
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    contextRow_ = new ContextRow(state_.pending().context, editor);
    column->addWidget(contextRow_);

    auto* note = new NoteField(state_.selected() != nullptr, editor);
    noteEditor_ = note->editor();
    // The stored note is loaded before the edited signal is connected, so loading the first text
    // never reaches onNoteEdited through this handler.
    noteEditor_->note().load(toQString(state_.note));
    connect(&noteEditor_->note(), &NoteDocument::edited, this, [this] {
        state_.note = toStdString(noteEditor_->note().stored());
        if (callbacks_.onNoteEdited)
            callbacks_.onNoteEdited(state_.note);
    });
    column->addWidget(note);
    fullNote_ = fullNoteLabel(noteEditor_->note(), editor);
    column->addWidget(fullNote_);

    auto* choices = new QHBoxLayout;
    choices->setSpacing(8);
    pill_ = new GroupPill(editor);
    menu_ = new NameMenu(pill_);
    menu_->setAccessibleName(QStringLiteral("Groups"));
    pill_->setMenu(menu_);
    // The menu is rebuilt each time it opens, so groups made and choices changed since the last
    // opening appear in it.
    connect(menu_, &QMenu::aboutToShow, this, &ComposeView::rebuildGroupMenu);
    groupField_ = new NewGroupField(editor);
    // showGroupPicker writes the name back only when it differs from the field, so this handler is
    // not driven by the box's own write-back of an unchanged name.
    connect(groupField_->lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { state_.newGroupName = toStdString(text); });
    connect(groupField_, &NewGroupField::commitRequested, this, &ComposeView::commitNewGroup);
    connect(groupField_, &NewGroupField::cancelRequested, this, [this] {
        state_.cancelNamingGroup();
        showGroupPicker();
    });
    priority_ = new PrioritySelector(editor);
    priority_->setPriority(state_.priority);
    connect(priority_, &PrioritySelector::chosen, this,
            [this](CapturePriority priority) { state_.priority = priority; });
    choices->addWidget(pill_, 0, Qt::AlignVCenter);
    choices->addWidget(groupField_, 0, Qt::AlignVCenter);
    choices->addWidget(priority_, 0, Qt::AlignVCenter);
    choices->addStretch(1);
    column->addLayout(choices);
    // Fills the menu once and shows either the pill or the name field, matching the restored
    // state.
    rebuildGroupMenu();
    showGroupPicker();

    auto* tags = new TagsField(editor);
    tagsEditor_ = tags->lineEdit();
    tagsEditor_->setText(toQString(state_.tagText));
    connect(tagsEditor_, &QLineEdit::textChanged, this,
            [this](const QString& text) { state_.tagText = toStdString(text); });
    column->addWidget(tags);
    return editor;
}

QWidget* ComposeView::buildFooter() {
    auto* footer = new Footer(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    // Escape reaches the box through the panel's one key filter, never through this button.
    discardButton_ = new SecondaryButton(ComposeTexts::discard(), footer);
    discardButton_->setAccessibleName(ComposeTexts::discard());
    connect(discardButton_, &QAbstractButton::clicked, this, &ComposeView::discard);
    row->addWidget(discardButton_);
    row->addStretch(1);
    row->addWidget(new KeyHint(ComposeTexts::saveKeys(), footer), 0, Qt::AlignVCenter);
    saveButton_ = new PrimaryButton(ComposeTexts::saveToBoard(), Theme::accent, footer);
    saveButton_->setAccessibleName(ComposeTexts::saveToBoard());
    connect(saveButton_, &QAbstractButton::clicked, this, &ComposeView::save);
    row->addWidget(saveButton_);
    return footer;
}

// Rebuilds the menu from the state each time: a "no group" entry, a separator only when groups
// exist, one entry per group, then a separator and the new-group entry. The current mark goes on
// the chosen group, or on "no group" when nothing is chosen.
void ComposeView::rebuildGroupMenu() {
    menu_->clear();
    const auto chosen = state_.selectedGroup();
    QAction* none = menu_->addAction(ComposeTexts::noGroup(), this, [this] {
        state_.chooseGroup(std::nullopt);
        showGroupPicker();
    });
    if (!chosen)
        menu_->setCurrent(none);
    const auto groups = state_.allGroups();
    if (!groups.empty())
        menu_->addSeparator();
    for (const CaptureGroup& group : groups) {
        QAction* entry = menu_->addName(toQString(group.name), GroupPill::nameWidthLimit);
        if (chosen && chosen->id == group.id)
            menu_->setCurrent(entry);
        // The group id is captured by value, so the entry picks that group whatever the menu or
        // state hold later.
        connect(entry, &QAction::triggered, this, [this, id = group.id] {
            state_.chooseGroup(id);
            showGroupPicker();
        });
    }
    menu_->addSeparator();
    menu_->addAction(ComposeTexts::newGroup(), this, [this] {
        state_.beginNamingGroup();
        showGroupPicker();
        // showGroupPicker has just made the field visible; the delayed focus lands once the layout
        // has placed it.
        focusLater(groupField_->lineEdit(), groupFieldFocusDelayMs);
    });
}

// The pill and the name field are never shown together: isNamingGroup picks one of them.
void ComposeView::showGroupPicker() {
    pill_->setGroup(state_.selectedGroup());
    pill_->setVisible(!state_.isNamingGroup);
    groupField_->setVisible(state_.isNamingGroup);
    const QString name = toQString(state_.newGroupName);
    if (groupField_->lineEdit()->text() != name)
        groupField_->lineEdit()->setText(name);
}

// Does nothing in the text-only header, where preview_ is null, or when no image is selected.
void ComposeView::showSelection() {
    const PendingImage* image = state_.selected();
    if (!image || !preview_)
        return;
    preview_->setImage(*image);
    strip_->setSelected(image->id);
}

void ComposeView::commitNewGroup() {
    // Keys typed while the group is being stored belong to the note, not to a field on its way
    // out; a failure shows the field again with the name and the reason.
    if (state_.groupToCreate())
        noteEditor_->setFocus();
    // After a successful creation the note takes the focus only if the state has left naming mode;
    // a failure never reaches this step.
    createNamedGroup([this] {
        if (!state_.isNamingGroup)
            focusNoteSoon(groupFieldFocusDelayMs);
    });
}

void ComposeView::createNamedGroup(std::function<void()> next) {
    // While an answer is pending, further calls are dropped rather than queued, so a Ctrl+Return
    // pressed meanwhile saves nothing.
    if (creatingGroup_)
        return;
    const std::optional<std::string> name = state_.groupToCreate();
    // With nothing to create, `next` runs at once; for example, a save with no new group goes
    // straight to onSave.
    if (!name) {
        next();
        return;
    }
    // Without onCreateGroup, the state gets a failed result with an empty error and `next` never
    // runs, so the save does not go ahead.
    if (!callbacks_.onCreateGroup) {
        state_.groupCreated(WriteResult<CaptureGroup>::failure({}));
        showGroupPicker();
        return;
    }
    creatingGroup_ = true;
    saveButton_->setEnabled(false);
    // The answer can come later than this call, after the view has been destroyed; the guarded
    // pointer lets the callback notice that and return.
    QPointer<ComposeView> self(this);
    // The name is copied into the callback because the state's name is changed by groupCreated and
    // may be restored afterwards.
    callbacks_.onCreateGroup(*name, [self, name = *name, next = std::move(next)](
                                        const WriteResult<CaptureGroup>& created) {
        if (!self)
            return;
        self->creatingGroup_ = false;
        self->saveButton_->setEnabled(true);
        self->state_.groupCreated(created);
        // On failure the state goes back to naming with the typed name, the field shows again, the
        // reason is shown, and `next` is not run.
        if (!created) {
            // Nothing is saved without the group the user asked for; the name stays to try again.
            self->state_.beginNamingGroup();
            self->state_.newGroupName = name;
            self->showGroupPicker();
            self->showFailure(toQString(userFacingFailure(created.error())));
            return;
        }
        // Clears the reason left by an earlier failed attempt before continuing.
        self->showFailure(QString());
        self->showGroupPicker();
        next();
    });
}

void ComposeView::showFailure(const QString& reason) {
    failure_->setText(reason);
    failure_->setVisible(!reason.isEmpty());
}

QString ComposeView::failure() const {
    return failure_->text();
}

void ComposeView::focusNoteSoon(int delayMs) {
    focusLater(noteEditor_, delayMs);
}

void ComposeView::save() {
    // For example, with "Bugs" typed in the new-group field, Save calls onCreateGroup("Bugs", …)
    // and disables the button; only after a successful answer are the save arguments read, with
    // the new group among them, and passed to onSave.
    createNamedGroup([this] {
        const auto arguments = state_.saveArguments();
        if (callbacks_.onSave)
            callbacks_.onSave(arguments.note, arguments.priority, arguments.groupID,
                              arguments.tags);
    });
}

bool ComposeView::leaveGroupField() {
    QWidget* focused = QApplication::focusWidget();
    // Returns false unless a group is being named and the focus is inside the name field, so the
    // caller can treat Escape otherwise.
    if (!state_.isNamingGroup || !focused || !groupField_->isAncestorOf(focused))
        return false;
    state_.cancelNamingGroup();
    showGroupPicker();
    noteEditor_->setFocus(Qt::OtherFocusReason);
    return true;
}

void ComposeView::discard() {
    if (callbacks_.onDiscard)
        callbacks_.onDiscard();
}

void ComposeView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Theme::surface.resolved(palette()));
}

void ComposeView::mousePressEvent(QMouseEvent* event) {
    // The box has no title bar: dragging its background moves it.
    if (event->button() != Qt::LeftButton) {
        // Only the left button drags; other buttons go on to the base handler.
        QWidget::mousePressEvent(event);
        return;
    }
    // The press is recorded in global coordinates, which stay fixed while the window itself moves;
    // accepting it keeps the following moves coming to this widget.
    drag_.press(event->globalPosition().toPoint());
    event->accept();
}

void ComposeView::mouseMoveEvent(QMouseEvent* event) {
    // Once drag_ reports a drag from the global position and the held left button, the window
    // system takes over the move; windowHandle is checked because a window may have no native
    // handle.
    if (drag_.move(event->globalPosition().toPoint(), event->buttons() & Qt::LeftButton) &&
        window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    QWidget::mouseMoveEvent(event);
}

void ComposeView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release ends the drag tracking begun in mousePressEvent.
    if (event->button() == Qt::LeftButton)
        drag_.release();
    QWidget::mouseReleaseEvent(event);
}

} // namespace tavro
