#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <utility>

namespace tavro::test {

struct SeenAlert {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QString informativeText;
    QStringList buttons; // sorted
};

// Reads the next modal alert when it shows, hands it to `shown`, and presses its button titled
// `press`; with no such button it closes the alert without a choice, as the app's end does.
class AlertReader final : public QObject {
public:
    explicit AlertReader(QString press, std::function<void(QMessageBox&)> shown = {})
        : press_(std::move(press))
        , shown_(std::move(shown)) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll_.stop();
            seen.icon = box->icon();
            seen.text = box->text();
            seen.informativeText = box->informativeText();
            for (QAbstractButton* button : box->buttons())
                seen.buttons.push_back(button->text());
            seen.buttons.sort();
            if (shown_)
                shown_(*box);
            for (QAbstractButton* button : box->buttons())
                if (button->text() == press_) {
                    button->click();
                    return;
                }
            box->done(QDialog::Rejected);
        });
        poll_.start(10);
    }

    SeenAlert seen;

private:
    QString press_;
    std::function<void(QMessageBox&)> shown_;
    QTimer poll_;
};

} // namespace tavro::test
