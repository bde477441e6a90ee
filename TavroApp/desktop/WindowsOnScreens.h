#pragma once

#include "desktop/WindowPlacement.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <map>
#include <vector>

class QScreen;

namespace tavro {

// Keeps the app's windows where a screen shows them. A window whose screen goes (a laptop
// leaving its dock) comes back whole on a screen that stays, and one whose screen shrinks or
// loses room to a panel is kept whole on it; windows on the other screens stay as the user put
// them. A minimised or hidden window stays off the screen, its place mended for when it shows.
// One that filled its screen fills one that stays, or the first that comes back where none
// stayed; while no monitor shows, windows are left as they are.
class WindowsOnScreens final : public QObject {
    Q_OBJECT

public:
    explicit WindowsOnScreens(QObject* parent = nullptr);
    WindowsOnScreens(const WindowsOnScreens&) = delete;
    WindowsOnScreens& operator=(const WindowsOnScreens&) = delete;

private:
    void watch(QScreen* screen);
    void leaving(QScreen* screen);
    void areaChanged(QScreen* screen, const QRect& area);
    // Takes note of the app's windows on `screen`, which showed on `former`, for the next pass.
    // A window is taken once a pass, as it was before its screen changed: the toolkit may
    // have handed it to another screen since.
    void noteWindowsOn(QScreen* screen, const QRect& former);
    bool noted(const QWidget* window) const;
    void placeAgainSoon();
    void placeAgain();

    // A window as it was on its screen. Taken before the toolkit hands the window to another
    // screen: one of another scale has its size in that screen's pixels for a while.
    struct Moved {
        QPointer<QWidget> window;
        QRect former;
        WindowPlacement::Window placement;
        Qt::WindowStates state;
    };
    bool placing_ = false;
    // The available area each screen had when last seen.
    std::map<QScreen*, QRect> areas_;
    std::vector<Moved> moved_;
};

} // namespace tavro
