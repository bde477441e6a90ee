#pragma once

#include <QObject>

namespace tavro {

class TerminationSignal;

// The app's one way to end, whatever asks for it: the Quit command (the menus, the tray, Ctrl+Q
// in the note box) and a session manager that ends the session, both of which reach the toolkit
// as a quit; SIGTERM and SIGHUP. What the app keeps at its end is kept at once, while every
// window still holds what the user left in it (ending()); then every event loop returns, a modal
// alert's, a file chooser's or a menu's included, whatever its buttons, and one begun afterwards
// returns at once. No window is asked whether it may close, so none can hold the end up. One per
// process, from before the first alert the app may show.
class AppEnding final : public QObject {
    Q_OBJECT

public:
    explicit AppEnding(QObject* parent = nullptr);
    ~AppEnding() override;
    AppEnding(const AppEnding&) = delete;
    AppEnding& operator=(const AppEnding&) = delete;

    void end();

signals:
    // Once, on the GUI thread, before any event loop returns.
    void ending();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TerminationSignal* termination_ = nullptr;
    bool ended_ = false;
};

} // namespace tavro
