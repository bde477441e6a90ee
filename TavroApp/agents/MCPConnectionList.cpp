/*
 * Runs the connection list. The constructor builds one row per client, dividers, warnings and a
 * hidden manual set-up section, then showState fills them from the model. Showing the widget
 * starts a file watch and a read; file changes are gathered by the settle timer and then compared
 * against stat stamps to decide whether to read again. Reads and each client's queued actions run
 * on reserved pool threads using copies of the model, and their results return to the GUI thread
 * through take and ended before showState redraws.
 */
#include "agents/MCPConnectionList.h"

#include "agents/AgentTexts.h"
#include "agents/AgentWarning.h"
#include "agents/CodeBlock.h"
#include "agents/MCPClientRow.h"
#include "ui/DisclosureButton.h"
#include "ui/Divider.h"
#include "ui/Labels.h"
#include "ui/PlatformTexts.h"
#include "ui/RoundedPanel.h"
#include "values/Utf8.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace tavro {

namespace {

// How long, in milliseconds, the code blocks keep their copied mark.
constexpr int copiedMilliseconds = 1600;
// Milliseconds the settle timer waits after the first change of a burst before filesChanged runs.
constexpr int settleMilliseconds = 150;

// What tells one state of a file from the next, through a link: a file replaced by a rename is
// another inode, one written in place has another size or time, and a mode changes the ctime.
std::string stampOf(const fs::path& file) {
    // stat follows links, so the stamp describes the link's target.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return "missing " + std::to_string(errno);
    return std::to_string(info.st_dev) + ' ' + std::to_string(info.st_ino) + ' ' +
           std::to_string(info.st_size) + ' ' + std::to_string(info.st_mtim.tv_sec) + '.' +
           std::to_string(info.st_mtim.tv_nsec) + ' ' + std::to_string(info.st_ctim.tv_sec) + '.' +
           std::to_string(info.st_ctim.tv_nsec);
}

// The file when it is there, and the nearest folder above it that is, which sees it come.
void addWatched(std::set<QString>& paths, const fs::path& file) {
    // Any error leaves exists and is_directory false, so a path that cannot be checked counts as
    // absent.
    std::error_code error;
    if (fs::exists(file, error))
        paths.insert(toQString(file.string()));
    // Walks upward until a folder exists: for /a/b/c.json with only /a present, /a is the path
    // added.
    for (fs::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (fs::is_directory(folder, error)) {
            paths.insert(toQString(folder.string()));
            return;
        }
        // Stops at the root, whose parent is itself, so the loop cannot run forever.
        if (folder == folder.parent_path())
            return;
    }
}

QLabel* caption(std::string_view text, QWidget* parent) {
    auto* label =
        themedLabel(toQString(text), Theme::Font::caption(), Theme::textSecondary, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

MCPConnectionList::MCPConnectionList(MCPInstaller installer, QWidget* parent)
    : QWidget(parent)
    , model_(std::move(installer)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    serverWarning_ = new AgentWarning(toQString(PlatformTexts::agentServerMissing), this);
    layout->addWidget(serverWarning_);

    auto* list = new RoundedPanel(Theme::surfaceSunken, 14, this);
    list->setAccessibleName(QStringLiteral("Agent clients"));
    rowsLayout_ = new QVBoxLayout(list);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // Rows are made once, in table order; showState only re-adds them to rowsLayout_ in the
    // model's order.
    for (const MCPClientInfo& info : mcpClients()) {
        auto* row = new MCPClientRow(info.client, list);
        connect(row, &MCPClientRow::actionRequested, this, &MCPConnectionList::act);
        rows_[info.client] = row;
    }
    // One divider fewer than there are rows; showState reuses them by position between
    // neighbouring rows.
    for (std::size_t i = 1; i < rows_.size(); ++i)
        dividers_.push_back(new Divider(list));
    layout->addWidget(list);

    errorWarning_ = new AgentWarning(QString(), this);
    layout->addWidget(errorWarning_);

    manualToggle_ = new DisclosureButton(toQString(AgentTexts::manualToggle), this);
    layout->addWidget(manualToggle_, 0, Qt::AlignLeft);
    manual_ = new QWidget(this);
    auto* manual = new QVBoxLayout(manual_);
    manual->setContentsMargins(0, 8, 0, 0);
    manual->setSpacing(8);
    manual->addWidget(caption(AgentTexts::manualCommandCaption, manual_));
    // The command is set once here, while showState resets the snippet on every call.
    commandBlock_ = new CodeBlock(toQString(model_.manualCommand()), manual_);
    manual->addWidget(commandBlock_);
    auto* snippetCaption = caption(AgentTexts::manualSnippetCaption, manual_);
    snippetCaption->setContentsMargins(0, 4, 0, 0);
    manual->addWidget(snippetCaption);
    snippetBlock_ = new CodeBlock(toQString(model_.manualSnippet()), manual_);
    manual->addWidget(snippetBlock_);
    for (CodeBlock* block : {commandBlock_, snippetBlock_})
        connect(block, &CodeBlock::copyRequested, this, &MCPConnectionList::copy);
    manual_->setVisible(false);
    connect(manualToggle_, &DisclosureButton::toggled, manual_, &QWidget::setVisible);
    layout->addWidget(manual_);

    watcher_ = new QFileSystemWatcher(this);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(settleMilliseconds);
    connect(settle_, &QTimer::timeout, this, &MCPConnectionList::filesChanged);
    // Starts the timer only when it is idle, so the delay counts from a burst's first change and
    // later changes do not push it back.
    const auto changed = [this] {
        if (!settle_->isActive())
            settle_->start();
    };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, changed);

    auto* hint = caption(AgentTexts::restartHint, this);
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, Theme::textTertiary.resolved(this->palette()));
    hint->setPalette(palette);
    layout->addWidget(hint);

    // Fills the rows before any read, so until the first read ends every client shows the model's
    // default not-connected status.
    showState();
}

// Follows the layout rather than rows_, so the order is the one sorted by the last showState; the
// cast skips the dividers.
std::vector<MCPClientRow*> MCPConnectionList::rows() const {
    std::vector<MCPClientRow*> ordered;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<MCPClientRow*>(rowsLayout_->itemAt(i)->widget()))
            ordered.push_back(row);
    return ordered;
}

void MCPConnectionList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Watching comes before the read, so a change that lands during the read still sets off
    // another.
    watch();
    refresh();
}

void MCPConnectionList::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stopping the timer and dropping every path means nothing is noticed while hidden; the next
    // show reads again anyway.
    settle_->stop();
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
}

void MCPConnectionList::refresh() {
    // One read at a time; a change meanwhile is read once that one is done.
    if (reading_) {
        readAgain_ = true;
        return;
    }
    reading_ = true;
    // Stamps are taken before the read starts, so a write that lands during the read leaves a
    // differing stamp and causes another read.
    for (const MCPClientInfo& info : mcpClients())
        stamps_[info.client] = stampOf(model_.configPath(info.client));
    // The worker gets its own copy of the model and never touches the one the GUI thread updates.
    const MCPConnectionModel reader = model_;
    using Read = std::pair<MCPConnectionModel::Statuses, MCPConnectionModel::Clock::time_point>;
    start<Read>(
        [reader] {
            // The time is taken before reading, so take can drop an older read that finishes after
            // a newer one.
            const auto readAt = MCPConnectionModel::Clock::now();
            return Read(reader.read(), readAt);
        },
        [this](Read read) {
            model_.take(read.first, read.second);
            reading_ = false;
            showState();
            // readAgain_ is cleared before the second read, which sets reading_ again.
            if (std::exchange(readAgain_, false))
                refresh();
        });
}

void MCPConnectionList::watch() {
    std::set<QString> paths;
    for (const MCPClientInfo& info : mcpClients()) {
        const fs::path file = model_.configPath(info.client);
        addWatched(paths, file);
        std::error_code error;
        // For a link, the resolved target and its nearest existing folder are watched as well,
        // since a rename beside the target does not touch the link.
        if (fs::is_symlink(file, error)) {
            const fs::path target = fs::weakly_canonical(file, error);
            if (!error)
                addWatched(paths, target);
        }
    }
    // Every old path is removed before the new set is added, because a file renamed over is
    // another file that the watcher no longer follows.
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    if (!paths.empty())
        watcher_->addPaths(QStringList(paths.begin(), paths.end()));
}

void MCPConnectionList::filesChanged() {
    // Nothing is read or watched while the list is hidden.
    if (!isVisible())
        return;
    watch();
    // A client's folder that came or went moves its row and its "not detected" chip.
    showState();
    // One differing stamp is enough; a change to some other file in a watched folder leaves every
    // stamp equal and reads nothing.
    for (const MCPClientInfo& info : mcpClients())
        if (stampOf(model_.configPath(info.client)) != stamps_[info.client]) {
            refresh();
            return;
        }
}

template <typename Result>
void MCPConnectionList::start(std::function<Result()> work, std::function<void(Result)> done) {
    // The guard becomes null once the list is destroyed, so `done` is skipped instead of running
    // on a freed object.
    QPointer<MCPConnectionList> self(this);
    // A reserved thread starts at once, however many others wait on a client's lock.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->reserveThread();
    pool->startOnReservedThread([work = std::move(work), done = std::move(done), self]() mutable {
        // The result is held in a shared_ptr so that the queued lambda can be copied and still
        // move the value out once.
        auto result = std::make_shared<Result>(work());
        // Posted to the application object, which outlives the list, so the call always runs and
        // the QPointer check decides whether `done` does.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), result, self] {
                if (self)
                    done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

// Rebuilds the order each time: deleting the layout items leaves their widgets, which the panel
// owns, and dividers and rows are then added back.
void MCPConnectionList::showState() {
    serverWarning_->setVisible(model_.serverMissing());
    while (rowsLayout_->count() > 0)
        delete rowsLayout_->takeAt(0);
    std::size_t position = 0;
    for (MCPClient client : model_.orderedClients()) {
        // Divider position-1 goes before each row after the first, so four rows take three
        // dividers.
        if (position > 0)
            rowsLayout_->addWidget(dividers_[position - 1]);
        MCPClientRow* row = rows_.at(client);
        row->setRow(model_.row(client));
        rowsLayout_->addWidget(row);
        ++position;
    }
    errorWarning_->setVisible(model_.error().has_value());
    // Without an error the message becomes empty while the warning hides.
    errorWarning_->setMessage(toQString(model_.error().value_or(std::string())));
    snippetBlock_->setText(toQString(model_.manualSnippet()));
}

void MCPConnectionList::act(MCPClient client, Action action) {
    // Every press is queued, even while the client is busy; runNext takes it once the running
    // action has ended.
    queued_[client].push_back(action);
    if (!model_.running(client))
        runNext(client);
    else
        showState();
}

void MCPConnectionList::runNext(MCPClient client) {
    // operator[] creates an empty queue for a client that was never pressed.
    auto& waiting = queued_[client];
    if (waiting.empty())
        return;
    const Action action = waiting.front();
    waiting.erase(waiting.begin());
    // began marks the client as running before the worker starts, so a press that arrives
    // meanwhile queues instead of running alongside it.
    model_.began(client, action);
    showState();
    const MCPConnectionModel writer = model_;
    start<std::optional<std::string>>(
        [writer, client, action] { return writer.perform(client, action); },
        [this, client](std::optional<std::string> failure) {
            // Back on the GUI thread: record the outcome, redraw, read again the files the action
            // changed, then start the client's next queued press.
            model_.ended(client, failure);
            showState();
            refresh();
            runNext(client);
        });
}

void MCPConnectionList::copy(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    setCopied(true);
    // Not restarted by a second copy: the mark goes 1.6 s after the first.
    QTimer::singleShot(copiedMilliseconds, this, [this] { setCopied(false); });
}

void MCPConnectionList::setCopied(bool copied) {
    for (CodeBlock* block : {commandBlock_, snippetBlock_})
        block->setCopied(copied);
}

} // namespace tavro
