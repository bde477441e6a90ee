#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace tavro {

// Makes a column of items one Tab stop, as a list is used: Tab reaches the current item alone,
// the arrow keys, Home and End move the focus from item to item inside the list (scrolled into
// view), and the item that takes the focus some other way (a click in it) becomes current.
class ListFocus final : public QObject {
    Q_OBJECT

public:
    explicit ListFocus(QObject* parent = nullptr);
    ListFocus(const ListFocus&) = delete;
    ListFocus& operator=(const ListFocus&) = delete;

    // The items in the order they are drawn. The current one stays current while it is among
    // them; else the first one is.
    void setItems(std::vector<QWidget*> items);
    QWidget* current() const { return current_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeCurrent(QWidget* item);
    void moveTo(int index);
    int indexOf(const QWidget* item) const;

    // Guarded: an item may go before the next setItems().
    std::vector<QPointer<QWidget>> items_;
    QPointer<QWidget> current_;
};

} // namespace tavro
