#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QScrollArea;
class QWidget;

namespace tavro {

// Keeps a scroll area still for its reader while what it holds grows or shrinks (an agent's
// comment arriving, a history line added). While the user types in the field it is given
// (`typing` says so), the field stays where it is on screen, so that new comments above it scroll
// the pane by their height instead of pushing it away; otherwise what shows at the top of the
// area stays where it is, so that the rows the user reads or reaches for do not slide away.
// Scrolling by the user moves what is kept.
class ScrollAnchor final : public QObject {
    Q_OBJECT

public:
    ScrollAnchor(QScrollArea& area, QWidget& field, std::function<bool()> typing);
    ScrollAnchor(const ScrollAnchor&) = delete;
    ScrollAnchor& operator=(const ScrollAnchor&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A widget of the content and its top in the viewport when last remembered.
    struct Mark {
        QPointer<QWidget> widget;
        int offset = 0;
        bool valid = false;
    };

    int topOf(const QWidget& widget) const;
    QWidget* widgetAtTop() const;
    void watch(QWidget* widget, std::vector<QPointer<QWidget>>& chain);
    void remember();
    void keep();

    QScrollArea& area_;
    std::function<bool()> typing_;
    Mark field_;
    Mark top_;
    // The widgets whose moves move a mark: each mark's widget and those between it and the
    // content.
    std::vector<QPointer<QWidget>> fieldChain_;
    std::vector<QPointer<QWidget>> topChain_;
    bool keeping_ = false;
    bool settling_ = false;
};

} // namespace tavro
