#pragma once

#include "agents/MCPConnectionModel.h"

#include <QWidget>

#include <functional>
#include <map>

class QFileSystemWatcher;
class QVBoxLayout;
class QLabel;
class QTimer;

namespace tavro {

class AgentWarning;
class CodeBlock;
class DisclosureButton;
class MCPClientRow;

// Connects the coding-agent clients to the agent server: one row per client with its state and
// button, warnings, the manual set-up to copy, and a closing hint. It reads the clients' files
// each time it comes on screen, after each action and whenever one of them changes while it is on
// screen, off the GUI thread: an agent client may keep its whole history in the file it shares
// with us, tens of megabytes. Each client's actions run in the order pressed, one at a time, and
// apart from other clients' and from the reads: a client that holds its file's lock for long
// holds up its own row only.
class MCPConnectionList final : public QWidget {
    Q_OBJECT

public:
    explicit MCPConnectionList(MCPInstaller installer, QWidget* parent = nullptr);

    const MCPConnectionModel& model() const { return model_; }
    // Whether a read or an action is still running; the rows show its outcome once it ends.
    bool busy() const { return reading_ || model_.anyRunning(); }
    // The rows top to bottom.
    std::vector<MCPClientRow*> rows() const;
    AgentWarning* serverWarning() const { return serverWarning_; }
    AgentWarning* errorWarning() const { return errorWarning_; }
    DisclosureButton* manualToggle() const { return manualToggle_; }
    CodeBlock* commandBlock() const { return commandBlock_; }
    CodeBlock* snippetBlock() const { return snippetBlock_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    using Action = MCPConnectionModel::Action;

    void refresh();
    // Watches the clients' files and the folders they are replaced in (clients write a new file
    // and rename it over the old one), anew after every change: a replaced file is another one.
    void watch();
    void filesChanged();
    void showState();
    void act(MCPClient client, Action action);
    void runNext(MCPClient client);
    // Runs `work` on a thread of its own at once, then `done` on the GUI thread while the list
    // is still there.
    template <typename Result>
    void start(std::function<Result()> work, std::function<void(Result)> done);
    void copy(const QString& text);
    void setCopied(bool copied);

    MCPConnectionModel model_;
    QFileSystemWatcher* watcher_ = nullptr;
    // Gathers a burst of changes (a client writes a temporary file, then renames it) into one.
    QTimer* settle_ = nullptr;
    // Each client's file as last read, to tell its changes from others in the same folder.
    std::map<MCPClient, std::string> stamps_;
    // Presses waiting for the client's running action to end.
    std::map<MCPClient, std::vector<Action>> queued_;
    bool reading_ = false;
    bool readAgain_ = false;
    AgentWarning* serverWarning_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::map<MCPClient, MCPClientRow*> rows_;
    std::vector<QWidget*> dividers_;
    AgentWarning* errorWarning_ = nullptr;
    DisclosureButton* manualToggle_ = nullptr;
    QWidget* manual_ = nullptr;
    CodeBlock* commandBlock_ = nullptr;
    CodeBlock* snippetBlock_ = nullptr;
};

} // namespace tavro
