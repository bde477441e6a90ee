/*
 * Wraps a frameless line edit in a rounded, raised box that draws its own border, accented and
 * thicker while the edit has focus. The widget watches the edit's focus changes to repaint and
 * hands its own focus to the edit.
 */
#include "detail/RoundedTextField.h"

#include "ui/FramelessField.h"
#include "ui/PlainLineEdit.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace tavro {

RoundedTextField::RoundedTextField(const QString& placeholder, const QFont& font, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 5, 7, 5);
    edit_ = new PlainLineEdit(this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(placeholder);
    edit_->setTextMargins(0, 0, 0, 0);
    framelessField(edit_, font);
    // The filter lets this widget repaint when the edit gains or loses focus, since the border it
    // paints depends on that.
    edit_->installEventFilter(this);
    layout->addWidget(edit_);
    setFocusProxy(edit_);
}

bool RoundedTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void RoundedTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = edit_->hasFocus();
    painter.setBrush(Theme::surfaceRaised.resolved(palette()));
    painter.setPen(QPen((focused ? Theme::accent : Theme::borderStrong).resolved(palette()),
                        focused ? 1.5 : 1));
    // The inset is half the pen width, so the whole stroke stays inside the widget: a 1.5 pen
    // gives 0.75.
    const double inset = focused ? 0.75 : 0.5;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 6, 6);
}

} // namespace tavro
