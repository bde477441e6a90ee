#include "detail/NoteSection.h"

#include "detail/PaneTexts.h"
#include "detail/SectionParts.h"
#include "library/FailureText.h"
#include "library/Library.h"
#include "model/TextLimits.h"
#include "ui/FramelessField.h"
#include "ui/Labels.h"
#include "ui/NoteEditors.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavro {

namespace {

constexpr int wellPadding = 6;
constexpr int minimumEditorHeight = 80;
// Past this the editor scrolls instead of growing.
constexpr int maximumEditorHeight = 320;

// The rounded sunken well the editor sits in.
class NoteWell final : public QWidget {
public:
    explicit NoteWell(QWidget* parent)
        : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Theme::surfaceSunken.resolved(palette()));
        painter.setPen(QPen(Theme::border.resolved(palette()), 0.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 9.75, 9.75);
    }
};

// Where the cursor at `position` in `before` stands in `after`: beside the same text when the
// change lies elsewhere, so that typing goes on where it was; after the new text when the cursor
// was inside what changed.
int keptPosition(QStringView before, QStringView after, int position) {
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < common && before[start] == after[start])
        ++start;
    // A character of two UTF-16 units is changed whole: a cursor between its units would split
    // it at the next key.
    if (start > 0 && before[start - 1].isHighSurrogate())
        --start;
    if (position <= start)
        return position;
    qsizetype end = 0;
    while (end < common - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    if (end > 0 && after[after.size() - end].isLowSurrogate())
        --end;
    return static_cast<int>(after.size() - std::min<qsizetype>(end, before.size() - position));
}

} // namespace

NoteSection::NoteSection(Library& library, const std::string& captureID, QWidget* parent)
    : NoteSection(library, captureID, std::make_unique<QtRestartableTimer>(NoteAutosave::delayMs),
                  parent) {}

NoteSection::NoteSection(Library& library, const std::string& captureID,
                         std::unique_ptr<RestartableTimer> timer, QWidget* parent)
    : QWidget(parent)
    , timer_(std::move(timer))
    , autosave_(library, captureID, *timer_) {
    auto* layout = sectionStack(this);
    layout->addWidget(new SectionLabel(toQString(PaneTexts::note), this));

    auto* well = new NoteWell(this);
    auto* wellLayout = new QVBoxLayout(well);
    wellLayout->setContentsMargins(wellPadding, wellPadding, wellPadding, wellPadding);
    // A text edit rather than a plain one: it lays out each paragraph the way its own text runs,
    // a right-to-left one from the right edge, and measures lines by the fonts they are drawn in.
    editor_ = new NoteTextEdit(TextLimits::noteCharacters, well);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setPlaceholderText(toQString(PaneTexts::notePlaceholder));
    editor_->setAccessibleName(toQString(PaneTexts::note));
    editor_->setTabChangesFocus(true);
    framelessField(editor_, Theme::Font::body());
    editor_->viewport()->setAutoFillBackground(false);
    wellLayout->addWidget(editor_);
    layout->addWidget(well);
    fullNote_ = fullNoteLabel(editor_->note(), this);
    layout->addWidget(fullNote_);
    failure_ = themedLabel({}, Theme::Font::caption(), Theme::priorityHigh, this);
    failure_->setWordWrap(true);
    failure_->hide();
    layout->addWidget(failure_);
    autosave_.setWriteReport([this](const std::string& failure) { written(failure); });
    // Quitting, SIGTERM included, and a session that ends keep what was typed.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &NoteSection::flush);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &NoteSection::flush);

    showPublishedNote();
    connect(&editor_->note(), &NoteDocument::edited, this,
            [this] { autosave_.edit(toStdString(editor_->note().stored())); });
    connect(editor_->document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged, this, &NoteSection::fitEditorToText);
    connect(&library, &Library::changed, this, [this](LibraryProperty property) {
        if (property == LibraryProperty::captures && autosave_.takeUpPublishedNote())
            showPublishedNote();
    });
    fitEditorToText();
}

NoteSection::~NoteSection() = default;

QTextEdit* NoteSection::editor() const {
    return editor_;
}

NoteDocument& NoteSection::note() const {
    return editor_->note();
}

std::optional<std::string> NoteSection::unsavedNote() const {
    if (!autosave_.hasUnsavedEdits())
        return std::nullopt;
    return autosave_.note();
}

void NoteSection::flush() {
    // A failure keeps the text in the editor, and says why; the next edit or close tries again.
    reportWrite(autosave_.flush(), this, [this](const std::string& failure) { written(failure); });
}

void NoteSection::written(const std::string& failure) {
    showOutcome(failure);
    // The board may have been published with the note as written before the write answered.
    if (failure.empty() && autosave_.takeUpPublishedNote())
        showPublishedNote();
}

void NoteSection::showOutcome(const std::string& failure) {
    failure_->setText(failure.empty() ? QString()
                                      : toQString(PaneTexts::noteNotSaved) + QStringLiteral(" ") +
                                            toQString(userFacingFailure(failure)));
    failure_->setVisible(!failure.empty());
}

void NoteSection::hideEvent(QHideEvent* event) {
    // Going away with the pane, or with the window: nothing typed may be left behind.
    flush();
    QWidget::hideEvent(event);
}

void NoteSection::showPublishedNote() {
    const QString text = toQString(autosave_.note());
    NoteDocument& note = editor_->note();
    if (note.stored() == text)
        return;
    const QString before = editor_->document()->toRawText();
    const int position = editor_->textCursor().position();
    note.takeUp(text);
    QTextCursor cursor = editor_->textCursor();
    cursor.setPosition(std::min(keptPosition(before, editor_->document()->toRawText(), position),
                                static_cast<int>(editor_->document()->characterCount() - 1)));
    editor_->setTextCursor(cursor);
}

void NoteSection::fitEditorToText() {
    const double text = editor_->document()->documentLayout()->documentSize().height();
    const int wanted = static_cast<int>(std::ceil(text)) + 2 * editor_->frameWidth();
    editor_->setFixedHeight(std::clamp(wanted, minimumEditorHeight, maximumEditorHeight));
}

} // namespace tavro
