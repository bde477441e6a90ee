/*
 * Builds one client's row widget and keeps it in step with the model's Row. The constructor lays
 * out the symbol, the name, the not-detected chip, the status line and three controls, and each
 * press emits actionRequested with the row's fixed client and action. setRow shows only the
 * control for the row's action, moves focus onto it and disables the other buttons. The
 * parameterless actionButton works out which control is current from visibility, so it reflects
 * the last setRow.
 */
#include "agents/MCPClientRow.h"

#include "agents/AgentTexts.h"
#include "ui/Buttons.h"
#include "ui/Labels.h"
#include "ui/SymbolView.h"
#include "values/Utf8.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavro {

namespace {

// A capsule with a little text: the "not detected" chip.
QLabel* chip(const QString& text, QWidget* parent) {
    auto* label = themedLabel(text, Theme::Font::micro(), Theme::textTertiary, parent);
    // The height is the line height plus the 2px top and bottom padding, and half of it as the
    // radius rounds the ends fully: a 14px line gives an 18px chip with a 9px radius.
    const int height = label->fontMetrics().height() + 4;
    // The surface colour is resolved once, against the parent's palette, and baked into the style
    // sheet string, so the chip keeps that colour afterwards.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; "
                                        "padding: 2px 5px; }")
                             .arg(Theme::surface.resolved(parent->palette()).name())
                             .arg(height / 2));
    label->setFixedHeight(height);
    return label;
}

// Any tone other than connected and stale, tertiary included, falls through to the tertiary text
// colour.
DynamicColor toneColor(MCPConnectionModel::Tone tone) {
    switch (tone) {
    case MCPConnectionModel::Tone::connected:
        return Theme::statusResolved;
    case MCPConnectionModel::Tone::stale:
        return Theme::statusOpen;
    case MCPConnectionModel::Tone::tertiary:
        break;
    }
    return Theme::textTertiary;
}

} // namespace

MCPClientRow::MCPClientRow(MCPClient client, QWidget* parent)
    : QWidget(parent)
    , client_(client) {
    const MCPClientInfo& info = mcpClientInfo(client);
    const QString name = toQString(info.displayName);
    setAccessibleName(name);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* symbol = new SymbolView(info.icon, 26, Theme::textSecondary, this);
    symbol->setTile(Theme::surface, 7, 13);
    layout->addWidget(symbol);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(themedLabel(name, Theme::Font::headline(), Theme::textPrimary, this));
    // Created visible; setRow hides it unless the row is flagged as not detected.
    chip_ = chip(toQString(AgentTexts::notDetected), this);
    title->addWidget(chip_);
    title->addStretch(1);
    texts->addLayout(title);
    status_ = themedLabel(QString(), Theme::Font::caption(), Theme::textTertiary, this);
    status_->setWordWrap(true);
    texts->addWidget(status_);
    layout->addLayout(texts, 1);

    connect_ = new PrimaryButton(toQString(AgentTexts::connect), Theme::accent, this);
    // Each accessible name joins the action with the client's name, so a screen reader can tell
    // apart the same button in different rows.
    connect_->setAccessibleName(toQString(AgentTexts::connect) + u' ' + name);
    repair_ = new PrimaryButton(toQString(AgentTexts::repair), Theme::statusOpen, this);
    repair_->setAccessibleName(toQString(AgentTexts::repair) + u' ' + name);
    // The disconnect state is a group, a check mark beside the Disconnect button, shown and hidden
    // as one widget.
    connected_ = new QWidget(this);
    auto* connectedLayout = new QHBoxLayout(connected_);
    connectedLayout->setContentsMargins(0, 0, 0, 0);
    connectedLayout->setSpacing(6);
    connectedLayout->addWidget(
        new SymbolView(Icon::checkmarkCircleFill, 14, Theme::statusResolved, connected_));
    disconnect_ = new SecondaryButton(toQString(AgentTexts::disconnect), connected_);
    disconnect_->setAccessibleName(toQString(AgentTexts::disconnect) + u' ' + name);
    connectedLayout->addWidget(disconnect_);
    // Each button emits the action bound here, not the row's current action; setRow keeps only the
    // matching button enabled.
    const std::pair<QAbstractButton*, MCPConnectionModel::Action> actions[] = {
        {connect_, MCPConnectionModel::Action::connect},
        {repair_, MCPConnectionModel::Action::repair},
        {disconnect_, MCPConnectionModel::Action::disconnect},
    };
    for (const auto& [button, action] : actions) {
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [this, action = action] { emit actionRequested(client_, action); });
        // The row filters each button's events so that it can swallow double clicks (see
        // eventFilter).
        button->installEventFilter(this);
    }
    layout->addWidget(connect_);
    layout->addWidget(repair_);
    layout->addWidget(connected_);
}

void MCPClientRow::setRow(const MCPConnectionModel::Row& row) {
    chip_->setVisible(row.notDetected);
    status_->setText(toQString(row.statusLine));
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText, toneColor(row.tone).resolved(this->palette()));
    status_->setPalette(palette);
    // The button that replaces a focused one takes the focus over before that one hides, or the
    // focus would move on to the next client's button.
    QAbstractButton* before = actionButton();
    // Read before any visibility changes, because the parameterless actionButton infers the
    // current control from what is shown.
    const bool focused = before->hasFocus();
    const std::pair<QWidget*, bool> shown[] = {
        {connect_, row.action == MCPConnectionModel::Action::connect},
        {repair_, row.action == MCPConnectionModel::Action::repair},
        {connected_, row.action == MCPConnectionModel::Action::disconnect},
    };
    for (const auto& [widget, visible] : shown)
        if (visible)
            widget->setVisible(true);
    QAbstractButton* after = actionButton(row.action);
    // Enabling must come before setFocus, since a disabled button cannot take focus, and this one
    // may have been disabled by an earlier call.
    after->setEnabled(true);
    if (focused && after != before)
        after->setFocus(Qt::OtherFocusReason);
    for (const auto& [widget, visible] : shown)
        if (!visible)
            widget->setVisible(false);
    // A hidden button is out of reach of screen readers too. A busy row's button stays: what it
    // asks for runs once the running action has ended.
    for (auto* button :
         {static_cast<QAbstractButton*>(connect_), static_cast<QAbstractButton*>(repair_),
          static_cast<QAbstractButton*>(disconnect_)})
        if (button != after)
            button->setEnabled(false);
}

// Drops every double-click event on the three buttons and passes all other events to the default
// handling, so a fast double click counts as one press.
bool MCPClientRow::eventFilter(QObject* watched, QEvent* event) {
    // The second press of a double click lands on the button that replaced the one clicked:
    // a Disconnect that the user never meant to press.
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    return QWidget::eventFilter(watched, event);
}

// Maps an action to its button; connect gives Connect, and so does any value not listed.
QAbstractButton* MCPClientRow::actionButton(MCPConnectionModel::Action action) const {
    switch (action) {
    case MCPConnectionModel::Action::repair:
        return repair_;
    case MCPConnectionModel::Action::disconnect:
        return disconnect_;
    case MCPConnectionModel::Action::connect:
        break;
    }
    return connect_;
}

QString MCPClientRow::statusText() const {
    return status_->text();
}

// Uses isHidden rather than isVisible, so the answer holds even while the row itself is off
// screen.
bool MCPClientRow::showsNotDetected() const {
    return !chip_->isHidden();
}

// Checks repair first, then the connected group, with Connect as the fallback, so Connect is also
// returned when every control is hidden.
QAbstractButton* MCPClientRow::actionButton() const {
    if (!repair_->isHidden())
        return repair_;
    if (!connected_->isHidden())
        return disconnect_;
    return connect_;
}

} // namespace tavro
