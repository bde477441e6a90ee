/*
 * Builds the signed-in account pane as a settings form of three sections and keeps pointers to the
 * widgets that render() later changes. The constructor and the row builders create those widgets
 * once and connect their clicks, and the picker's choice, to the view's signals. render() then
 * sets their text, visibility and enabled state from a SignedIn model and can be called again with
 * each new model. It rebuilds the avatar and the picker's items only when they differ from what it
 * last showed.
 */
#include "account/AccountSignedInView.h"

#include "account/AccountTexts.h"
#include "account/SyncLogGroup.h"
#include "ui/Buttons.h"
#include "ui/Labels.h"
#include "ui/PersonAvatar.h"
#include "ui/PlatformTexts.h"
#include "ui/SettingsForm.h"
#include "ui/WrappingLabel.h"
#include "values/Utf8.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavro {

// The coloured dot before the status line.
class StatusDot final : public QWidget {
public:
    // The paint fills the whole rect, so this fixed size is the dot's diameter.
    StatusDot() { setFixedSize(7, 7); }
    void setColor(DynamicColor color) {
        color_ = color;
        // Schedules a repaint; without it the old colour stays until something else repaints the
        // dot.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Resolved against the current palette at every paint rather than stored as a fixed
        // QColor.
        painter.setBrush(color_.resolved(palette()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    // The colour shown until the first setColor().
    DynamicColor color_ = Theme::textTertiary;
};

namespace {

// Red text, as a button that ends something.
class DestructiveButton final : public QAbstractButton {
public:
    explicit DestructiveButton(const QString& text) {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The text's width plus 2 and the line's height plus 6. For example, text 60 px wide in a 16
    // px font gives 62 by 22, and the fixed size policy keeps the button at that size.
    QSize sizeHint() const override {
        const QFontMetrics metrics(Theme::Font::body());
        return QSize(metrics.horizontalAdvance(text()) + 2, metrics.height() + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = Theme::priorityHigh.resolved(palette());
        // Disabled takes precedence over pressed: a disabled button is 40% opaque even while held
        // down.
        if (!isEnabled())
            color.setAlphaF(0.4f);
        else if (isDown())
            color.setAlphaF(0.6f);
        painter.setPen(color);
        painter.setFont(Theme::Font::body());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

// A secondary button whose accessible name is its own text.
SecondaryButton* secondary(std::string_view text) {
    auto* button = new SecondaryButton(toQString(text));
    button->setAccessibleName(button->text());
    return button;
}

// Starts empty, and render() fills it in.
QLabel* wrapping(const QFont& font, DynamicColor color) {
    QLabel* label = themedLabel(QString(), font, color, nullptr);
    label->setWordWrap(true);
    return label;
}

} // namespace

AccountSignedInView::AccountSignedInView(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    layout->addWidget(form);

    FormSection* account = form->addSection();
    account->addRow(accountRow());
    account->addRow(statusRow());

    FormSection* workspace = form->addSection(toQString(AccountTexts::workspaceSection));
    // Grows with its longest workspace label instead of cutting it off.
    picker_ = new QComboBox;
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    workspace->addRow(SettingsRows::labelled(toQString(AccountTexts::fileNewCapturesIn), picker_));
    hint_ = SettingsRows::caption(toQString(PlatformTexts::everyWorkspaceSyncs));
    workspace->addRow(hint_);
    workspace->addRow(localRow());
    // activated is emitted only for the user's own choice, so render()'s setCurrentIndex does not
    // send workspaceChosen back. The item's data holds the workspace id that render() stored.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        emit workspaceChosen(toStdString(picker_->itemData(index).toString()));
    });

    FormSection* last = form->addSection();
    log_ = new SyncLogGroup;
    last->addRow(log_);
    signOut_ = new DestructiveButton(toQString(AccountTexts::signOut));
    last->addRow(signOut_);
    connect(signOut_, &QAbstractButton::clicked, this, &AccountSignedInView::signOutRequested);
}

QWidget* AccountSignedInView::accountRow() {
    auto* row = new QWidget;
    // Kept so that render() can swap the avatar inside this layout.
    accountLayout_ = new QHBoxLayout(row);
    accountLayout_->setContentsMargins(0, 0, 0, 0);
    accountLayout_->setSpacing(12);
    // A placeholder with no person. shownPerson_ starts empty, so the first render() always
    // replaces it.
    avatar_ = new PersonAvatar(std::nullopt, 36);
    accountLayout_->addWidget(avatar_, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = themedLabel(QString(), Theme::Font::headline(), Theme::textPrimary, nullptr);
    email_ = themedLabel(QString(), Theme::Font::caption(), Theme::textTertiary, nullptr);
    names->addWidget(name_);
    names->addWidget(email_);
    accountLayout_->addLayout(names, 0);
    // Pushes the open button to the row's right edge.
    accountLayout_->addStretch(1);
    auto* open =
        new SecondaryButton(toQString(AccountTexts::openWeb) + toQString(AccountTexts::webDomain));
    open->setAccessibleName(open->text());
    accountLayout_->addWidget(open, 0, Qt::AlignVCenter);
    connect(open, &QAbstractButton::clicked, this, &AccountSignedInView::openWebAppRequested);
    return row;
}

QWidget* AccountSignedInView::statusRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    dot_ = new StatusDot;
    layout->addWidget(dot_, 0, Qt::AlignVCenter);
    // It may carry a service's words, a word of them wider than the line.
    statusLine_ =
        new WrappingLabel(QString(), Theme::Font::callout(), Theme::textSecondary, nullptr);
    // Caps the label at two lines, and lines past that are cut off. For example, a line spacing of
    // 17 px gives at most 34 px.
    statusLine_->setMaximumHeight(2 * QFontMetrics(statusLine_->font()).lineSpacing());
    layout->addWidget(statusLine_, 1, Qt::AlignVCenter);
    syncNow_ = secondary(AccountTexts::syncNow);
    layout->addWidget(syncNow_, 0, Qt::AlignVCenter);
    connect(syncNow_, &QAbstractButton::clicked, this, &AccountSignedInView::syncNowRequested);
    return row;
}

QWidget* AccountSignedInView::localRow() {
    // Kept so that render() can hide the whole row when the model has no local captures.
    local_ = new QWidget;
    auto* layout = new QHBoxLayout(local_);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    localTitle_ = themedLabel(QString(), Theme::Font::callout(), Theme::textPrimary, nullptr);
    localDetail_ = wrapping(Theme::Font::caption(), Theme::textTertiary);
    texts->addWidget(localTitle_);
    texts->addWidget(localDetail_);
    layout->addLayout(texts, 1);
    move_ = secondary(AccountTexts::moveToWorkspace);
    // Keeps the button level with the title when the detail wraps onto several lines.
    layout->addWidget(move_, 0, Qt::AlignTop);
    connect(move_, &QAbstractButton::clicked, this, &AccountSignedInView::moveRequested);
    return local_;
}

void AccountSignedInView::render(const AccountPaneModel::SignedIn& content) {
    // Building a new avatar only for another person spares a rebuild on every render.
    if (content.person != shownPerson_) {
        auto* avatar = new PersonAvatar(content.person, 36);
        // The layout hands back the old avatar's item: ours to delete.
        delete accountLayout_->replaceWidget(avatar_, avatar);
        // The layout does not delete the widget itself; it is deleted here, and the member then
        // points at the new one.
        delete avatar_;
        avatar_ = avatar;
        shownPerson_ = content.person;
    }
    name_->setText(toQString(content.person.name));
    email_->setText(content.person.email ? toQString(*content.person.email) : QString());
    // Hidden when there is no email, so that an empty label takes no space.
    email_->setVisible(content.person.email.has_value());

    dot_->setColor(content.dot);
    statusLine_->setText(toQString(content.statusLine));
    syncNow_->setEnabled(content.canSyncNow);
    signOut_->setEnabled(content.canSignOut);

    // Rebuilt only when the list changes, so that a render with the same workspaces keeps the
    // combo's items as they are.
    if (content.workspaces != shownOptions_) {
        picker_->clear();
        for (const auto& option : content.workspaces)
            picker_->addItem(toQString(option.label), toQString(option.id));
        shownOptions_ = content.workspaces;
    }
    // The index into the workspaces. For example, 2 selects the third option, and no selection
    // gives -1, which shows none.
    picker_->setCurrentIndex(content.selectedWorkspace ? int(*content.selectedWorkspace) : -1);
    picker_->setEnabled(content.canChooseWorkspace);
    hint_->setVisible(content.workspaceHint);

    local_->setVisible(content.local.has_value());
    // Without local captures the hidden row keeps its last texts; they are replaced before it
    // shows again.
    if (content.local) {
        localTitle_->setText(toQString(content.local->title));
        localDetail_->setText(toQString(content.local->detail));
        move_->setEnabled(content.local->canMove);
    }
    log_->render(content.log);
}

} // namespace tavro
