/*
 * Shows a capture's activity as a column of event rows, newest first, each a dot beside its
 * description over its age. A DetailFeed reads the events and hands them to present. present keeps
 * the rows of events still listed, deletes the rest, and moves or adds rows in place. A change to
 * the people rewrites every line through renameAll, and each library reload refreshes the ages.
 * The section hides itself while it has no events and no read failure, and shows itself again only
 * when it was the one that hid itself.
 */
#include "detail/HistorySection.h"

#include "detail/ActivityText.h"
#include "detail/DetailFeed.h"
#include "detail/PaneTexts.h"
#include "detail/RowBatch.h"
#include "detail/SectionParts.h"
#include "library/Library.h"
#include "library/LibraryWatch.h"
#include "ui/Labels.h"
#include "ui/RelativeTime.h"
#include "ui/WrappingLabel.h"
#include "values/Utf8.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <unordered_map>
#include <unordered_set>

namespace tavro {

namespace {

// The dot before each event.
class EventDot final : public QWidget {
public:
    explicit EventDot(QWidget* parent)
        : QWidget(parent) {
        // The dot fills the lower half of a 5 by 10 box, so the empty upper half moves it down
        // from the row's top.
        setFixedSize(5, 10);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::borderStrong.resolved(palette()));
        painter.drawEllipse(QRectF(0, 5, 5, 5));
    }
};

} // namespace

// One event: its line over its age.
class EventRow final : public QWidget {
public:
    EventRow(const ActivityEvent& event, const QString& text, QWidget* parent)
        : QWidget(parent)
        , event_(event) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(7);
        layout->addWidget(new EventDot(this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        line_ = new WrappingLabel(text, Theme::Font::caption(), Theme::textSecondary, this);
        line_->setObjectName(QStringLiteral("eventText"));
        texts->addWidget(line_);
        age_ = themedLabel(RelativeTime::string(event.createdAt), Theme::Font::caption(),
                           Theme::textTertiary, this);
        texts->addWidget(age_);
        layout->addLayout(texts, 1);
        setAccessibleName(text);
    }

    const ActivityEvent& event() const { return event_; }
    QString text() const { return line_->text(); }

    void present(const ActivityEvent& event, const QString& text) {
        // The settled flag holds only for the timestamp it was worked out from; a changed time may
        // read as a relative age again.
        if (event.createdAt != event_.createdAt)
            ageSettled_ = false;
        event_ = event;
        // The text is compared first, so an unchanged description leaves both the label and the
        // accessible name untouched.
        if (line_->text() != text) {
            line_->setText(text);
            setAccessibleName(text);
        }
        refreshAge();
    }
    void refreshAge() {
        // RelativeTime::settled decides when the age stops changing; from then on each refresh
        // returns at once.
        if (ageSettled_)
            return;
        const Seconds at = now();
        ageSettled_ = RelativeTime::settled(event_.createdAt, at);
        const QString age = RelativeTime::string(event_.createdAt, at);
        if (age_->text() != age)
            age_->setText(age);
    }

private:
    ActivityEvent event_;
    WrappingLabel* line_ = nullptr;
    QLabel* age_ = nullptr;
    // Once the age reads as a date it stays.
    bool ageSettled_ = false;
};

HistorySection::HistorySection(Library& library, const std::string& captureID, QWidget* parent)
    : QWidget(parent)
    , library_(library) {
    auto* layout = sectionStack(this);
    layout->addWidget(new SectionLabel(toQString(PaneTexts::history), this));
    rowsHolder_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsHolder_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    layout->addWidget(rowsHolder_);
    // Absent until the first read says there is something to show.
    hiddenForNoEvents_ = true;
    // Hidden through the flag so that showOrHide can show it again; a plain hide without the flag
    // would leave it hidden for good.
    hide();
    connect(&library, &Library::reloaded, this, &HistorySection::refreshAges);
    // Event lines name people, so a reload that changed the people rewrites them all.
    onReloadChanging(library, this, {LibraryProperty::people}, [this] { renameAll(); });
    feed_ = new DetailFeed(
        library, captureID, DetailPart::activity,
        [this](const CaptureDetail& detail) { present(detail.activity); }, this);
    layout->insertWidget(1, readFailureLine(*feed_, "history", this));
    // A history that can't be read says so, though it may hold no event.
    connect(feed_, &DetailFeed::failureChanged, this, [this] { showOrHide(); });
}

std::vector<EventRow*> HistorySection::eventRows() const {
    std::vector<EventRow*> rows;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = dynamic_cast<EventRow*>(rowsLayout_->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

std::vector<QWidget*> HistorySection::rows() const {
    const std::vector<EventRow*> rows = eventRows();
    return {rows.begin(), rows.end()};
}

QStringList HistorySection::lines() const {
    QStringList lines;
    for (const EventRow* row : eventRows())
        lines << row->text();
    return lines;
}

void HistorySection::present(const std::vector<ActivityEvent>& events) {
    const std::vector<Person>& people = library_.people();
    std::unordered_set<std::string> ids;
    for (const ActivityEvent& event : events)
        ids.insert(event.id);
    std::unordered_map<std::string, EventRow*> kept;
    for (EventRow* row : eventRows()) {
        // Rows whose events are no longer read are deleted; Qt removes a deleted child widget from
        // its layout.
        if (ids.contains(row->event().id))
            kept.emplace(row->event().id, row);
        else
            delete row;
    }
    // Newest first; rows of events already shown stay and only move down.
    {
        // The batch is told how many rows will be created: 5 events with 3 kept rows gives 2.
        const RowBatch batch(rowsHolder_, static_cast<int>(events.size() - kept.size()));
        int index = 0;
        // Walking the events backwards puts the newest at index 0, and index is where the current
        // event's row belongs.
        for (auto event = events.rbegin(); event != events.rend(); ++event, ++index) {
            const QString text = toQString(eventDescription(*event, people));
            EventRow* row = nullptr;
            if (const auto found = kept.find(event->id); found != kept.end()) {
                row = found->second;
                row->present(*event, text);
            }
            if (!row) {
                rowsLayout_->insertWidget(index, new EventRow(*event, text, rowsHolder_));
            } else if (QLayoutItem* at = rowsLayout_->itemAt(index); !at || at->widget() != row) {
                rowsLayout_->removeWidget(row);
                rowsLayout_->insertWidget(index, row);
            }
        }
    }
    hasEvents_ = !events.empty();
    showOrHide();
}

// Shown again only when it was hidden here: a section never shows itself as a window.
void HistorySection::showOrHide() {
    if (!hasEvents_ && !feed_->failure()) {
        hiddenForNoEvents_ = true;
        hide();
    } else if (hiddenForNoEvents_) {
        hiddenForNoEvents_ = false;
        show();
    }
}

void HistorySection::renameAll() {
    const std::vector<Person>& people = library_.people();
    for (EventRow* row : eventRows())
        row->present(row->event(), toQString(eventDescription(row->event(), people)));
}

void HistorySection::refreshAges() {
    // Called on every reload; rows whose ages have settled return at once.
    for (EventRow* row : eventRows())
        row->refreshAge();
}

} // namespace tavro
