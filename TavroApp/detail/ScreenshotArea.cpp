/*
 * Shows a capture's screenshot on one of three pages of a stacked layout: a placeholder inviting
 * the user to add one, the screenshot fitted inside the padding with a markup button over its
 * lower-left corner, or the screenshot at a given size in a scroll area. showScreenshot picks the
 * fit or scroll page from the Shown value and keeps a revision per view, so an image rewritten at
 * the same path is reloaded. showNoScreenshot picks the placeholder. A click on the fitted image
 * and on the markup button both emit markupRequested; the placeholder's button emits
 * addScreenshotRequested.
 */
#include "detail/ScreenshotArea.h"

#include "compose/CaptureImageView.h"
#include "detail/DetailPaneState.h"
#include "detail/PaneTexts.h"
#include "ui/Buttons.h"
#include "ui/Icons.h"
#include "ui/Labels.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace tavro {

namespace {

// Padding in whole pixels, used around the fitted image and around the scrolled one alike.
constexpr int pad = int(DetailPaneState::imagePadding);
constexpr int markupInset = 12;

// "Mark up" over the screenshot: white on a dark capsule, readable on any picture.
class MarkupButton final : public QAbstractButton {
public:
    explicit MarkupButton(QWidget* parent)
        : QAbstractButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(Theme::Font::caption());
        // The width is 9 on the left, the 11-wide icon, a 5 gap, the text and 9 on the right; the
        // height is the font's line plus 5 above and below. Text 40 wide gives a width of 74.
        return QSize(int(std::ceil(9 + 11 + 5 + metrics.horizontalAdvance(text()) + 9)),
                     int(std::ceil(metrics.height() + 10)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The capsule is darker while pressed.
        painter.setBrush(QColor(0, 0, 0, isDown() ? 170 : 140));
        const QRectF bounds(rect());
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        // The icon is centred vertically: at a height of 26 its top sits at 7.5.
        paintIcon(painter, Icon::pencilTipCropCircle, QRectF(9, (bounds.height() - 11) / 2, 11, 11),
                  Qt::white, 1.1);
        painter.setFont(Theme::Font::caption());
        painter.setPen(Qt::white);
        // The text starts after the icon and its gap, at 25, matching the width in sizeHint.
        painter.drawText(bounds.adjusted(9 + 11 + 5, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }
};

// The fitted screenshot: the area less its padding, the whole frame taking the click.
class FitPage final : public QWidget {
public:
    // Creates both children and hands them back through the reference arguments, so the area can
    // reach them directly.
    FitPage(CaptureImageView*& image, QAbstractButton*& markup, ThumbnailLoader& loader,
            std::function<void()> onClick, QWidget* parent)
        : QWidget(parent)
        , onClick_(std::move(onClick)) {
        image_ = image = new CaptureImageView(loader, ContentMode::fit, this);
        // The image lets mouse events through, so the page's own press and release handlers see
        // clicks on it.
        image_->setAttribute(Qt::WA_TransparentForMouseEvents);
        image_->setCursor(Qt::PointingHandCursor);
        markup_ = markup = new MarkupButton(this);
    }

    QRect imageRect() const {
        // The image takes the frame fitFrame gives for the page's size, placed at the padding's
        // corner.
        const QSizeF frame = fitFrame(QSizeF(size()));
        return QRect(pad, pad, int(frame.width()), int(frame.height()));
    }

    void placeChildren() {
        image_->setGeometry(imageRect());
        const QSize button = markup_->sizeHint();
        markup_->setGeometry(markupInset, height() - markupInset - button.height(), button.width(),
                             button.height());
        // Raised above the image, so the button stays on top and clickable.
        markup_->raise();
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeChildren(); }
    void mousePressEvent(QMouseEvent* event) override {
        // A press counts only with the left button inside the image.
        pressed_ = event->button() == Qt::LeftButton && imageRect().contains(event->pos());
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A click needs both press and release inside the image, so a drag that ends outside it
        // does nothing.
        const bool click =
            pressed_ && event->button() == Qt::LeftButton && imageRect().contains(event->pos());
        pressed_ = false;
        if (click && onClick_)
            onClick_();
    }

private:
    CaptureImageView* image_ = nullptr;
    QAbstractButton* markup_ = nullptr;
    std::function<void()> onClick_;
    bool pressed_ = false;
};

} // namespace

ScreenshotArea::ScreenshotArea(ThumbnailLoader& loader, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(QStringLiteral("Screenshot"));
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);

    placeholder_ = makePlaceholder();
    pages_->addWidget(placeholder_);

    fitPage_ = new FitPage(
        fitImage_, markup_, loader, [this] { emit markupRequested(); }, this);
    // The button and a click on the image both ask for markup.
    connect(markup_, &QAbstractButton::clicked, this, &ScreenshotArea::markupRequested);
    pages_->addWidget(fitPage_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    actualImage_ = new CaptureImageView(loader, ContentMode::fit, canvas);
    // Inset by the padding inside the canvas, which showScreenshot sizes to the frame plus padding
    // on each side.
    actualImage_->move(pad, pad);
    scroll_->setWidget(canvas);
    // setWidget() fills the widget with the window colour: the padding would show as a light
    // band around the image instead of the area's own colour.
    canvas->setAutoFillBackground(false);
    // The canvas keeps the size showScreenshot gives it, so the scroll bars appear only when it is
    // larger than the viewport.
    scroll_->setWidgetResizable(false);
    pages_->addWidget(scroll_);
}

QWidget* ScreenshotArea::makePlaceholder() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(12);
    column->addStretch(1);

    auto* symbol = new QLabel(page);
    QColor faint = Theme::textTertiary.resolved(palette());
    faint.setAlphaF(0.7f);
    symbol->setPixmap(iconImage(Icon::textAlignleft, faint, 30).pixmap(30, 30));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(themedLabel(toQString(PaneTexts::noScreenshot), Theme::Font::title(),
                                  Theme::textSecondary, page),
                      0, Qt::AlignHCenter);
    QLabel* message = themedLabel(toQString(PaneTexts::noScreenshotMessage), Theme::Font::callout(),
                                  Theme::textTertiary, page);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    // As wide as 340 where there is room, narrower in a narrow column, centred either way: in a
    // row of its own, a box layout asks the wrapped text for its height at the width it gives.
    message->setMaximumWidth(340);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // With stretch factors 1, 100 and 1, the message takes nearly all spare width up to its
    // maximum, and what is left splits evenly on both sides to centre it.
    row->addWidget(message, 100);
    row->addStretch(1);
    column->addLayout(row);

    auto* add = new SecondaryButton(toQString(PaneTexts::addScreenshot), page);
    add->setSymbol(Icon::plus);
    add->setAccessibleName(toQString(PaneTexts::addScreenshot));
    add->setFocusPolicy(Qt::TabFocus);
    add_ = add;
    connect(add_, &QAbstractButton::clicked, this, &ScreenshotArea::addScreenshotRequested);
    column->addSpacing(2);
    column->addWidget(add_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

void ScreenshotArea::showScreenshot(const Shown& shown) {
    CaptureImageView* view = shown.actualSize ? actualImage_ : fitImage_;
    // Each view keeps its own revision, so switching between fit and actual size is never taken
    // for a rewrite.
    std::string& revision = shown.actualSize ? actualRevision_ : fitRevision_;
    // The same path under a new revision means the file was rewritten in place, so a visible view
    // also reloads it.
    const bool rewritten = view->path() == shown.path && revision != shown.revision;
    revision = shown.revision;
    view->setPath(shown.path);
    if (rewritten && view->isVisible())
        view->reload();
    if (shown.actualSize) {
        // Rounded to whole pixels and at least 1: a 0.4 by 200.6 frame gives 1 by 201.
        const QSize frame(std::max(1, int(std::lround(shown.actualFrame.width()))),
                          std::max(1, int(std::lround(shown.actualFrame.height()))));
        actualImage_->resize(frame);
        // The canvas adds the padding on each side, matching the image's offset.
        scroll_->widget()->resize(frame + QSize(2 * pad, 2 * pad));
        pages_->setCurrentWidget(scroll_);
        return;
    }
    // The markup button shows only when a label is given.
    markup_->setVisible(shown.markupLabel.has_value());
    if (shown.markupLabel) {
        markup_->setText(toQString(*shown.markupLabel));
        markup_->setAccessibleName(toQString(*shown.markupLabel));
    }
    // Places the children now, since a change of label or visibility brings no resize event to the
    // page.
    static_cast<FitPage*>(fitPage_)->placeChildren();
    pages_->setCurrentWidget(fitPage_);
}

void ScreenshotArea::showNoScreenshot() {
    pages_->setCurrentWidget(placeholder_);
}

bool ScreenshotArea::showsNoScreenshot() const {
    return pages_->currentWidget() == placeholder_;
}

bool ScreenshotArea::showsActualSize() const {
    return pages_->currentWidget() == scroll_;
}

QRect ScreenshotArea::fittedImageRect() const {
    // Mapped from the fit page's coordinates into the area's.
    return static_cast<FitPage*>(fitPage_)->imageRect().translated(fitPage_->pos());
}

void ScreenshotArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The sunken fill shows behind every page, including the padding around the image, because the
    // canvas and viewport do not fill their own backgrounds.
    painter.fillRect(rect(), Theme::surfaceSunken.resolved(palette()));
}

} // namespace tavro
