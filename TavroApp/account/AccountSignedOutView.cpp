/*
 * Builds the signed-out account pane: a title and pitch, notes on an expired session and on why,
 * then either the sign-in buttons or a device code waiting for approval in the browser, and an
 * error line. The constructor creates each widget once, wires the buttons to signals and renders a
 * default model, so the optional parts start as that model sets them. render() switches between
 * the buttons and the code view on whether a code is present, and it shortens a long code before
 * showing it.
 */
#include "account/AccountSignedOutView.h"

#include "account/AccountTexts.h"
#include "account/ActivityIndicator.h"
#include "ui/Buttons.h"
#include "ui/Labels.h"
#include "ui/PlatformTexts.h"
#include "ui/RoundedPanel.h"
#include "ui/SettingsForm.h"
#include "ui/WrappingLabel.h"
#include "values/Utf8.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavro {

namespace {

QLabel* wrapping(const QString& text, const QFont& font, DynamicColor color) {
    QLabel* label = themedLabel(text, font, color, nullptr);
    label->setWordWrap(true);
    return label;
}

// A fixed-pitch system font at 28 px, demibold, with 4 px between letters, so the code reads
// letter by letter.
QFont codeFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(28);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    return font;
}

// In UTF-16 code units; a longer code is cut to this many and ends in an ellipsis.
constexpr qsizetype shownCodeLength = 40;

// A template, so the caller keeps the button's own type, such as PrimaryButton* for signIn_.
template <typename Button> Button* named(Button* button) {
    button->setAccessibleName(button->text());
    return button;
}

} // namespace

AccountSignedOutView::AccountSignedOutView(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    layout->addWidget(form);

    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    column->addWidget(
        themedLabel(toQString(AccountTexts::syncWith) + toQString(AccountTexts::webDomain),
                    Theme::Font::title(), Theme::textPrimary, nullptr));
    column->addWidget(
        wrapping(toQString(AccountTexts::pitch), Theme::Font::callout(), Theme::textSecondary));
    expired_ = wrapping(toQString(AccountTexts::sessionExpired), Theme::Font::caption(),
                        Theme::statusOpen);
    column->addWidget(expired_);
    // Texts that may carry a service's words wrap inside a word too long for the line.
    why_ = new WrappingLabel(QString(), Theme::Font::caption(), Theme::statusOpen, nullptr);
    column->addWidget(why_);

    buttons_ = new QWidget;
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Kept as a member, unlike the create button, which is only wired here and never changed by
    // render().
    signIn_ = named(new PrimaryButton(toQString(AccountTexts::signIn), Theme::accent));
    auto* create = named(new SecondaryButton(toQString(AccountTexts::createAccount)));
    row->addWidget(signIn_, 0, Qt::AlignVCenter);
    row->addWidget(create, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(buttons_);
    // Built once here; render() decides whether it shows.
    codeView_ = codeView();
    column->addWidget(codeView_);
    error_ = new WrappingLabel(QString(), Theme::Font::caption(), Theme::priorityHigh, nullptr);
    column->addWidget(error_);
    form->addSection()->addRow(block);
    form->addSection()->addRow(
        SettingsRows::caption(toQString(PlatformTexts::nothingLeavesUntilSignIn)));

    connect(signIn_, &QAbstractButton::clicked, this, &AccountSignedOutView::signInRequested);
    connect(create, &QAbstractButton::clicked, this, &AccountSignedOutView::createAccountRequested);
    // Must come last: render() reads every member that the lines above assign.
    render({});
}

QWidget* AccountSignedOutView::codeView() {
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(wrapping(toQString(PlatformTexts::approveInBrowser), Theme::Font::callout(),
                               Theme::textSecondary));

    auto* panel = new RoundedPanel(Theme::surfaceSunken, 10);
    auto* inside = new QHBoxLayout(panel);
    inside->setContentsMargins(14, 8, 14, 8);
    code_ = themedLabel(QString(), codeFont(), Theme::textPrimary, nullptr);
    // Selectable, so that the user can copy the code into the browser.
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The description carries the instruction, and render() sets the accessible name to the code
    // itself.
    code_->setAccessibleDescription(toQString(PlatformTexts::approveInBrowser));
    inside->addWidget(code_);
    column->addWidget(panel, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new ActivityIndicator(14), 0, Qt::AlignVCenter);
    row->addWidget(themedLabel(toQString(AccountTexts::waitingForApproval), Theme::Font::caption(),
                               Theme::textTertiary, nullptr),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* again = named(new SecondaryButton(toQString(AccountTexts::openBrowserAgain)));
    auto* cancel = named(new SecondaryButton(toQString(AccountTexts::cancel)));
    row->addWidget(again, 0, Qt::AlignVCenter);
    row->addWidget(cancel, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // The again and cancel buttons are only wired here, since render() does not change them.
    connect(again, &QAbstractButton::clicked, this, &AccountSignedOutView::openApprovalRequested);
    connect(cancel, &QAbstractButton::clicked, this, &AccountSignedOutView::cancelSignInRequested);
    return view;
}

void AccountSignedOutView::render(const AccountPaneModel::SignedOut& content) {
    expired_->setVisible(content.expiredNote);
    why_->setText(content.why ? toQString(*content.why) : QString());
    why_->setVisible(content.why.has_value());
    // Exclusive: while a code is present the code view shows and the sign-in buttons hide, and
    // without one the reverse holds.
    buttons_->setVisible(!content.userCode);
    codeView_->setVisible(content.userCode.has_value());
    // The service names the code: a code is a few letters, and no more of one is laid out.
    QString code = content.userCode ? toQString(*content.userCode) : QString();
    if (code.size() > shownCodeLength)
        code = code.left(shownCodeLength) + QChar(0x2026);
    code_->setText(code);
    // Follows the shown text, ellipsis included.
    code_->setAccessibleName(code_->text());
    error_->setText(content.error ? toQString(*content.error) : QString());
    error_->setVisible(content.error.has_value());
}

} // namespace tavro
