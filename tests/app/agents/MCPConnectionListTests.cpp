/*
 * Tests of MCPConnectionModel (row order, row states, error text, manual set-up text, a missing
 * server) and of the MCPConnectionList widget built on it, plus one layout check of AgentSettings.
 * Each test gets an AgentHomeFixture: a temporary folder holding a fake home and an executable
 * script standing in for the server, with installer() pointing an MCPInstaller at both. Model
 * tests call its methods directly and check rows and error() after each call. Widget tests click
 * or press buttons and then wait with settled(), because the list reads and writes files off the
 * GUI thread.
 */
#include "agents/AgentWarning.h"
#include "agents/CodeBlock.h"
#include "agents/MCPClientRow.h"
#include "agents/MCPConnectionList.h"
#include "settings/AgentSettings.h"
#include "ui/Buttons.h"
#include "ui/DisclosureButton.h"
#include "values/Utf8.h"

#include "TempLibrary.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

using namespace tavro;
namespace fs = std::filesystem;
using Model = MCPConnectionModel;

namespace {

// Once the list's reads and writes, which run off the GUI thread, have come back.
bool settled(const MCPConnectionList& list) {
    // qWaitFor keeps processing events while it polls and returns false after 5000 ms, so callers
    // ASSERT on it rather than reading a list that is still busy.
    return QTest::qWaitFor([&] { return !list.busy(); }, 5000);
}

// Finds a row by client rather than by position, since rows are ordered by which clients are
// installed.
MCPClientRow* rowFor(const MCPConnectionList& list, MCPClient client) {
    for (MCPClientRow* row : list.rows())
        if (row->client() == client)
            return row;
    // With no match the failure is recorded but the test goes on, using the first row instead of a
    // null pointer.
    ADD_FAILURE() << "no row";
    return list.rows().front();
}

// Creates `folder_/opt` and an owner-executable script at server_, so serverMissing() is false
// until a test removes the script; home() itself is not created here.
class AgentHomeFixture : public ::testing::Test {
protected:
    AgentHomeFixture() {
        fs::create_directories(folder_.path() / "opt");
        test::writeFile(server_, "#!/bin/sh\n");
        fs::permissions(server_, fs::perms::owner_all);
    }
    MCPInstaller installer() const {
        // The installer gets the fake home, its `.config` folder and the server script path.
        return MCPInstaller({home(), home() / ".config", server_, ""});
    }
    fs::path home() const { return folder_.path() / "home"; }
    // Creates any missing parent folders first, so a test can write deep under a home that does
    // not exist yet.
    void put(const fs::path& relative, const std::string& text) const {
        fs::create_directories((home() / relative).parent_path());
        test::writeFile(home() / relative, text);
    }
    std::vector<MCPClient> order(const Model& model) const { return model.orderedClients(); }

    test::TempFolder folder_;
    // Declared after folder_, so folder_ is already built when this initializer reads its path;
    // members initialize in declaration order.
    fs::path server_ = folder_.path() / "opt/tavro-mcp";
};

// With no client folders all four rows are not detected and sort by name. Creating `.cursor` moves
// Cursor to the front. With `.claude`, `.cursor` and `.config/Code/User` present, the three
// detected clients come first in name order and Claude Desktop comes last.
TEST_F(AgentHomeFixture, InstalledClientsComeFirstThenByName) {
    using C = MCPClient;
    Model none(installer());
    EXPECT_EQ(order(none), (std::vector{C::claudeCode, C::claudeDesktop, C::cursor, C::vsCode}));
    for (C client : order(none))
        EXPECT_TRUE(none.row(client).notDetected);

    fs::create_directories(home() / ".cursor");
    Model cursor(installer());
    EXPECT_EQ(order(cursor), (std::vector{C::cursor, C::claudeCode, C::claudeDesktop, C::vsCode}));
    EXPECT_FALSE(cursor.row(C::cursor).notDetected);
    EXPECT_TRUE(cursor.row(C::vsCode).notDetected);

    fs::create_directories(home() / ".config/Code/User");
    fs::create_directories(home() / ".claude");
    Model two(installer());
    EXPECT_EQ(order(two), (std::vector{C::claudeCode, C::cursor, C::vsCode, C::claudeDesktop}));
}

// One model runs through every step in turn, so each expected row depends on what the earlier
// steps did to the files. Row fields are client, name, the not-detected flag, status line, tone
// and action. The flag is true only for Claude Desktop, whose files no step creates.
TEST_F(AgentHomeFixture, RowsFollowTheStateOfEachFile) {
    struct Step {
        const char* what;
        std::function<void(Model&)> act;
        MCPClient client;
        Model::Row row;
    };
    using C = MCPClient;
    using T = Model::Tone;
    using A = Model::Action;
    // The entry names a path other than server_, so once read it counts as another copy's entry.
    put(".cursor/mcp.json", R"({"mcpServers": {"tavro": {"command": "/old/tavro-mcp"}}})");
    Model model(installer());
    // The first step does nothing: until refresh() reads the file, Cursor offers Connect even
    // though its file already holds an entry.
    const Step steps[] = {
        {"before the first read every row offers Connect",
         [](Model&) {},
         C::cursor,
         {C::cursor, "Cursor", false, "Cursor's agent", T::tertiary, A::connect}},
        {"another copy's entry asks for repair",
         [](Model& m) { m.refresh(); },
         C::cursor,
         {C::cursor, "Cursor", false, "Points at an older copy of Tavro", T::stale, A::repair}},
        {"repair connects",
         [](Model& m) { m.act(C::cursor); },
         C::cursor,
         {C::cursor, "Cursor", false, "Connected", T::connected, A::disconnect}},
        {"disconnect goes back to the description",
         [](Model& m) { m.act(C::cursor); },
         C::cursor,
         {C::cursor, "Cursor", false, "Cursor's agent", T::tertiary, A::connect}},
        {"connect of a client never seen",
         [](Model& m) { m.act(C::vsCode); },
         C::vsCode,
         {C::vsCode, "VS Code", false, "Connected", T::connected, A::disconnect}},
        {"disconnecting with no entry is silent",
         [](Model& m) { m.disconnect(C::claudeDesktop); },
         C::claudeDesktop,
         {C::claudeDesktop, "Claude Desktop", true, "The Claude desktop app", T::tertiary,
          A::connect}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(model);
        EXPECT_EQ(model.row(step.client), step.row);
        // No step may set an error, not even a disconnect of a client whose file has no entry.
        EXPECT_EQ(model.error(), std::nullopt);
    }
}

// A plain file where Cursor's folder should be makes connect fail: the error names the folder and
// the row still offers Connect. A VS Code file with a comment is not plain JSON, so connect
// refuses it and leaves the file byte for byte. A later successful connect of Claude Code clears
// the error.
TEST_F(AgentHomeFixture, FailedWritesAreShownUntilTheNextSuccess) {
    Model model(installer());
    // A plain file where Cursor's folder belongs.
    put(".cursor", "blocking");
    model.connect(MCPClient::cursor);
    ASSERT_TRUE(model.error());
    EXPECT_EQ(model.error()->rfind("Couldn't write Cursor's config: The folder ", 0), 0)
        << *model.error();
    EXPECT_EQ(model.row(MCPClient::cursor).action, Model::Action::connect);

    const std::string commented = "{\n  // mine\n  \"servers\": {}\n}\n";
    put(".config/Code/User/mcp.json", commented);
    model.connect(MCPClient::vsCode);
    ASSERT_TRUE(model.error());
    EXPECT_EQ(model.error()->rfind("Couldn't write VS Code's config: ", 0), 0) << *model.error();
    EXPECT_NE(model.error()->find("left as it is"), std::string::npos) << *model.error();
    EXPECT_EQ(test::readFile(home() / ".config/Code/User/mcp.json"), commented);

    model.connect(MCPClient::claudeCode);
    EXPECT_EQ(model.error(), std::nullopt);
}

// The manual command quotes the server path and sets TAVRO_AGENT for Claude Code, while the
// snippet carries Claude Desktop's agent. serverMissing() is checked again on each call, since it
// turns true right after the script is removed with no refresh.
TEST_F(AgentHomeFixture, ManualSetUpNamesTheServer) {
    Model model(installer());
    EXPECT_EQ(model.manualCommand(),
              "claude mcp add --scope user tavro --env TAVRO_AGENT=claude-code -- \"" +
                  server_.string() + "\"");
    EXPECT_NE(model.manualSnippet().find("\"TAVRO_AGENT\": \"claude-desktop\""), std::string::npos);
    EXPECT_FALSE(model.serverMissing());
    fs::remove(server_);
    EXPECT_TRUE(model.serverMissing());
}

// Both connected rows change to "missing" with a Repair action once the script is gone and
// refresh() runs. Repairing Cursor then fails with an error naming the server path and leaves its
// file as it was, and connecting VS Code creates no file.
TEST_F(AgentHomeFixture, ARowIsConnectedOnlyWhileItsServerCanStart) {
    Model model(installer());
    model.connect(MCPClient::cursor);
    model.connect(MCPClient::claudeCode);
    ASSERT_EQ(model.row(MCPClient::cursor).statusLine, "Connected");
    fs::remove(server_);
    model.refresh();
    for (MCPClient client : {MCPClient::cursor, MCPClient::claudeCode}) {
        EXPECT_EQ(model.row(client).statusLine, "The Tavro server it names is missing");
        EXPECT_EQ(model.row(client).action, Model::Action::repair);
    }
    // Repairing writes nothing while there is nothing to start.
    const std::string before = test::readFile(home() / ".cursor/mcp.json");
    model.act(MCPClient::cursor);
    ASSERT_TRUE(model.error());
    EXPECT_NE(model.error()->find(server_.string()), std::string::npos) << *model.error();
    EXPECT_EQ(test::readFile(home() / ".cursor/mcp.json"), before);
    model.connect(MCPClient::vsCode);
    EXPECT_FALSE(fs::exists(home() / ".config/Code/User/mcp.json"));
}

// After a failed VS Code connect, the manual snippet takes VS Code's shape: a top-level `servers`
// object, a stdio type and VS Code's agent value. A fresh list clicking VS Code's button fails the
// same way on the same commented file and shows the same snippet.
TEST_F(AgentHomeFixture, ManualSnippetHasTheShapeOfTheClientThatFailed) {
    Model model(installer());
    put(".config/Code/User/mcp.json", "{\n  // mine\n}\n");
    model.connect(MCPClient::vsCode);
    ASSERT_TRUE(model.error());
    const std::string snippet = model.manualSnippet();
    EXPECT_EQ(snippet.rfind("{\n  \"servers\": {", 0), 0) << snippet;
    EXPECT_NE(snippet.find("\"type\": \"stdio\""), std::string::npos) << snippet;
    EXPECT_NE(snippet.find("\"TAVRO_AGENT\": \"vscode\""), std::string::npos) << snippet;

    MCPConnectionList list(installer());
    ASSERT_TRUE(settled(list));
    QTest::mouseClick(rowFor(list, MCPClient::vsCode)->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(list.snippetBlock()->text().toStdString(), snippet);
}

// Read again too while on screen when a client renames a new file in, breaks it, or makes one.
TEST_F(AgentHomeFixture, ListReadsTheFilesWhenShownAfterEachButtonAndWhenTheyChange) {
    // Building the list starts a read off the GUI thread, so it is allowed to settle before the
    // files change.
    MCPConnectionList list(installer());
    ASSERT_TRUE(settled(list));
    list.resize(520, 600);
    EXPECT_FALSE(list.serverWarning()->isVisibleTo(&list));
    EXPECT_FALSE(list.errorWarning()->isVisibleTo(&list));
    // Written while the list is still hidden; the row only shows it below because showing the list
    // reads the files again.
    put(".claude.json", R"({"mcpServers": {"tavro": {"command": "/elsewhere"}}})");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(settled(list));
    MCPClientRow* claude = list.rows().front();
    // This entry makes Claude Code detected, which is why it sorts first.
    ASSERT_EQ(claude->client(), MCPClient::claudeCode) << "installed, so first";
    EXPECT_EQ(claude->statusText(), QStringLiteral("Points at an older copy of Tavro"));
    EXPECT_EQ(claude->actionButton()->text(), QStringLiteral("Repair"));

    // Repair rewrites the entry with server_, so the row becomes Connected and the button turns
    // into Disconnect, its accessible name adding the client name.
    QTest::mouseClick(claude->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(claude->statusText(), QStringLiteral("Connected"));
    EXPECT_EQ(claude->actionButton()->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(claude->actionButton()->accessibleName(), QStringLiteral("Disconnect Claude Code"));

    // Blocks Cursor's folder as in the model test, so the click leaves an error warning visible;
    // the Claude Code disconnect after it succeeds and hides that warning.
    put(".cursor", "blocking");
    QTest::mouseClick(rowFor(list, MCPClient::cursor)->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(list));
    EXPECT_TRUE(list.errorWarning()->isVisibleTo(&list));
    EXPECT_TRUE(list.errorWarning()->message().startsWith(
        QStringLiteral("Couldn't write Cursor's config: ")));
    QTest::mouseClick(claude->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(list));
    EXPECT_FALSE(list.errorWarning()->isVisibleTo(&list));
    EXPECT_EQ(claude->statusText(), QStringLiteral("Terminal and IDE agent"));

    // Each file is written to a copy in the same folder and renamed over the real name, the way a
    // client replaces its file; the list must notice with no click. The second text has a trailing
    // comma, and the third creates Claude Desktop's file for the first time.
    const std::tuple<const char*, std::string, MCPClient, const char*> writes[] = {
        {".claude.json", R"({"mcpServers": {"tavro": {"command": ")" + server_.string() + "\"}}}",
         MCPClient::claudeCode, "Connected"},
        {".claude.json", R"({"mcpServers": {},})", MCPClient::claudeCode,
         "Its config file isn't plain JSON (it may hold comments or a trailing comma)"},
        {".config/Claude/claude_desktop_config.json",
         R"({"mcpServers": {"tavro": {"command": "/old/tavro-mcp"}}})", MCPClient::claudeDesktop,
         "Points at an older copy of Tavro"},
    };
    for (const auto& [file, text, client, shown] : writes) {
        SCOPED_TRACE(shown);
        put(fs::path(file).parent_path() / "copy", text);
        fs::rename(home() / fs::path(file).parent_path() / "copy", home() / file);
        MCPClientRow* row = rowFor(list, client);
        // qWaitFor with no timeout argument waits up to Qt's default of five seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return row->statusText() == QLatin1String(shown); }))
            << row->statusText().toStdString();
    }
}

// Connect and Disconnect by keyboard: the focus stays on the client acted on, on the button that
// replaced the one pressed, so a second Space acts on the same client.
TEST_F(AgentHomeFixture, TheFocusStaysOnTheClientWhoseButtonWasPressed) {
    // Keyboard focus needs a shown and active window, so the list is activated and awaited before
    // any key is pressed.
    MCPConnectionList list(installer());
    list.resize(520, 600);
    list.show();
    QApplication::setActiveWindow(&list);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    ASSERT_TRUE(settled(list));
    MCPClientRow* cursor = rowFor(list, MCPClient::cursor);
    const std::pair<const char*, const char*> presses[] = {{"Connect", "Disconnect"},
                                                           {"Disconnect", "Connect"}};
    // Focus starts on Cursor's Connect button as if it had been reached with Tab.
    cursor->actionButton()->setFocus(Qt::TabFocusReason);
    for (const auto& [pressed, replacement] : presses) {
        SCOPED_TRACE(pressed);
        // The button is fetched again on each pass because the pressed one may have been replaced;
        // the check after the press is on whichever button the row holds now.
        QAbstractButton* button = cursor->actionButton();
        ASSERT_EQ(button->text(), QString::fromUtf8(pressed));
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        ASSERT_TRUE(settled(list));
        EXPECT_EQ(cursor->actionButton()->text(), QString::fromUtf8(replacement));
        EXPECT_EQ(QApplication::focusWidget(), cursor->actionButton());
    }
}

// With the script removed before the list is built, the first read already shows the server
// warning, and the manual command still names the missing path so the user can see what to
// reinstall.
TEST_F(AgentHomeFixture, ListWarnsWhenTheServerIsMissing) {
    fs::remove(server_);
    MCPConnectionList list(installer());
    ASSERT_TRUE(settled(list));
    EXPECT_TRUE(list.serverWarning()->isVisibleTo(&list));
    EXPECT_TRUE(list.serverWarning()->message().contains(QStringLiteral("Reinstall the app")));
    EXPECT_TRUE(list.commandBlock()->text().contains(toQString(server_.string())));
}

// The manual set-up section starts closed and one click on its toggle opens it. Copying the
// command puts the exact command on the clipboard and marks both blocks as copied; the command
// block's mark clears by itself within five seconds, and the snippet block's mark is off by then
// too. Copying the snippet puts the model's snippet text on the clipboard.
TEST_F(AgentHomeFixture, CopyPutsTheExactTextOnTheClipboardAndMarksBothButtons) {
    MCPConnectionList list(installer());
    ASSERT_TRUE(settled(list));
    list.show();
    EXPECT_FALSE(list.commandBlock()->isVisibleTo(&list)) << "the manual set-up starts closed";
    QTest::mouseClick(list.manualToggle(), Qt::LeftButton);
    EXPECT_TRUE(list.commandBlock()->isVisibleTo(&list));

    QTest::mouseClick(list.commandBlock()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(),
        QStringLiteral("claude mcp add --scope user tavro --env TAVRO_AGENT=claude-code -- \"") +
            toQString(server_.string()) + u'"');
    EXPECT_TRUE(list.commandBlock()->showsCopied());
    EXPECT_TRUE(list.snippetBlock()->showsCopied());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list.commandBlock()->showsCopied(); }, 5000));
    EXPECT_FALSE(list.snippetBlock()->showsCopied());

    QTest::mouseClick(list.snippetBlock()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), toQString(list.model().manualSnippet()));
}

TEST_F(AgentHomeFixture, ErrorTextIsShownAsPlainText) {
    // A home whose name holds HTML tags, with a plain file blocking `.cursor` inside it, so the
    // error message carries the tags.
    const fs::path odd = folder_.path() / "<b>home</b>";
    fs::create_directories(odd);
    test::writeFile(odd / ".cursor", "blocking");
    MCPConnectionList list(MCPInstaller({odd, odd / ".config", server_, ""}));
    ASSERT_TRUE(settled(list));
    list.show();
    QTest::mouseClick(rowFor(list, MCPClient::cursor)->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(list));
    ASSERT_TRUE(list.errorWarning()->message().contains(QStringLiteral("<b>home</b>")));
    const auto labels = list.errorWarning()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    // The warning's one label shows its text as plain text, so the tags appear as typed rather
    // than turning into bold.
    EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
}

// In a 400-pixel-wide settings tab, each of the nine tool detail labels starts 158 pixels right of
// its name label and ends inside the tab, and the intro text wraps over more than three lines.
TEST_F(AgentHomeFixture, ToolDetailsLineUpAndTextsWrapInANarrowTab) {
    AgentSettings settings(installer());
    settings.resize(400, 900);
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    // Names and details are matched by their position in findChildren's result, so names[i] and
    // details[i] must be created as a pair.
    const auto names = settings.findChildren<QLabel*>(QStringLiteral("toolName"));
    const auto details = settings.findChildren<QLabel*>(QStringLiteral("toolDetail"));
    ASSERT_EQ(names.size(), 9);
    ASSERT_EQ(details.size(), 9);
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]->text().toStdString());
        const QPoint name = names[i]->mapTo(&settings, QPoint(0, 0));
        const QPoint detail = details[i]->mapTo(&settings, QPoint(0, 0));
        EXPECT_EQ(detail.x() - name.x(), 158);
        EXPECT_LE(details[i]->mapTo(&settings, details[i]->rect().bottomRight()).x(),
                  settings.width());
    }
    QLabel* intro = nullptr;
    for (QLabel* label : settings.findChildren<QLabel*>())
        if (label->text().startsWith(QStringLiteral("Tavro ships an MCP server")))
            intro = label;
    ASSERT_NE(intro, nullptr);
    EXPECT_GT(intro->height(), 3 * intro->fontMetrics().height()) << "wraps over lines";
    EXPECT_LE(intro->mapTo(&settings, intro->rect().bottomRight()).x(), settings.width());
}

} // namespace

TEST_F(AgentHomeFixture, ConnectWritesABigClientFileOffTheGUIThreadAndKeepsItsOtherEntries) {
    // An agent client keeps its whole history beside its server entries.
    std::string history = R"({"projects": {)";
    // About 20,000 project entries, so the file is large enough that writing it takes noticeable
    // time.
    for (int i = 0; i < 20000; ++i)
        history += (i ? ",\"" : "\"") + std::string("/work/project-") + std::to_string(i) +
                   R"(": {"history": ["a long line typed into the agent once upon a time"]})";
    history += "}}";
    put(".claude.json", history);
    MCPConnectionList list(installer());
    ASSERT_TRUE(settled(list));
    list.show();
    ASSERT_TRUE(settled(list));
    QTest::mouseClick(rowFor(list, MCPClient::claudeCode)->actionButton(), Qt::LeftButton);
    // The click returns while the write is still running, so the list reports busy at once.
    EXPECT_TRUE(list.busy()) << "the click returns before the file is written";
    // This second press arrives while the first is still running; the check below shows it does
    // not become a Disconnect.
    QTest::mouseClick(rowFor(list, MCPClient::claudeCode)->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(rowFor(list, MCPClient::claudeCode)->statusText(), QStringLiteral("Connected"))
        << "a second press while the first runs is not a Disconnect";
    const auto written = nlohmann::json::parse(test::readFile(home() / ".claude.json"));
    EXPECT_TRUE(written["mcpServers"].contains("tavro"));
    // Adding the tavro entry keeps every one of the 20,000 project entries.
    EXPECT_EQ(written["projects"].size(), 20000u);
}

// Connect never disconnects nor Disconnect connects, whatever the row shows, and a hidden button
// is out of reach of a screen reader's press.
TEST_F(AgentHomeFixture, EachButtonDoesWhatItsNameSaysAndNoMore) {
    // Buttons are pressed through accessibility by their accessible names, and a changed inode of
    // `.claude.json` shows the file was replaced. Disconnect with no entry writes nothing, the
    // first Connect writes, a second Connect writes nothing, Repair while connected writes
    // nothing, and Disconnect writes again.
    MCPConnectionList list(installer());
    list.show();
    ASSERT_TRUE(settled(list));
    MCPClientRow* row = rowFor(list, MCPClient::claudeCode);
    const auto press = [&](const char* name) {
        // Presses every button in the row carrying that accessible name, even a hidden one, so a
        // press that must do nothing is exercised rather than skipped.
        for (QAbstractButton* button : row->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QString::fromUtf8(name)) {
                QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
                EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isDown(); }));
            }
    };
    const auto inode = [&] {
        // A missing file gives inode 0, so the first step compares 0 with 0.
        struct stat info {};
        return ::stat((home() / ".claude.json").c_str(), &info) == 0 ? info.st_ino : 0;
    };
    const std::tuple<const char*, const char*, bool> steps[] = {
        {"Disconnect Claude Code", "Terminal and IDE agent", true},
        {"Connect Claude Code", "Connected", false},
        {"Connect Claude Code", "Connected", true},
        {"Repair Claude Code", "Connected", true},
        {"Disconnect Claude Code", "Terminal and IDE agent", false},
    };
    for (const auto& [name, shown, untouched] : steps) {
        SCOPED_TRACE(name);
        const auto before = inode();
        press(name);
        ASSERT_TRUE(settled(list));
        EXPECT_EQ(row->statusText(), QString::fromUtf8(shown));
        EXPECT_EQ(inode() == before, untouched);
        // Every button's accessible state must report invisible or disabled exactly when the
        // button is hidden.
        for (QAbstractButton* button : row->findChildren<QAbstractButton*>()) {
            const QAccessible::State state = QAccessible::queryAccessibleInterface(button)->state();
            EXPECT_EQ(state.invisible || state.disabled, !button->isVisible());
        }
    }
}

// While Claude Code holds its file, its row says it waits and runs the next press after; the
// other rows act and follow their files, and an earlier failure is no longer shown.
TEST_F(AgentHomeFixture, AClientHoldingItsFileHoldsUpOnlyItsOwnRow) {
    // A read-only file makes the first connect fail with an error mentioning read-only.
    put(".claude.json", "{}");
    ASSERT_EQ(::chmod((home() / ".claude.json").c_str(), 0444), 0);
    MCPConnectionList list(installer());
    list.show();
    ASSERT_TRUE(settled(list));
    MCPClientRow* claude = rowFor(list, MCPClient::claudeCode);
    QTest::mouseClick(claude->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(list));
    ASSERT_TRUE(list.errorWarning()->message().contains(QStringLiteral("read-only")));

    ASSERT_EQ(::chmod((home() / ".claude.json").c_str(), 0644), 0);
    // With the file writable again, a `.claude.json.lock` folder makes Claude Code's row wait.
    // Both clicks land while it waits, the row shows Connecting…, and the earlier read-only error
    // is hidden.
    fs::create_directory(home() / ".claude.json.lock");
    QTest::mouseClick(claude->actionButton(), Qt::LeftButton);
    QTest::mouseClick(claude->actionButton(), Qt::LeftButton);
    EXPECT_EQ(claude->statusText(), QStringLiteral("Connecting…"));
    EXPECT_FALSE(list.errorWarning()->isVisibleTo(&list)) << "the failure of the last attempt";
    // Meanwhile Cursor connects and a VS Code file renamed into place is picked up, while Claude
    // Code's row still waits.
    QTest::mouseClick(rowFor(list, MCPClient::cursor)->actionButton(), Qt::LeftButton);
    put(".config/Code/User/copy", R"({"servers": {"tavro": {"command": "/old/tavro-mcp"}}})");
    fs::rename(home() / ".config/Code/User/copy", home() / ".config/Code/User/mcp.json");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return rowFor(list, MCPClient::cursor)->statusText() == QStringLiteral("Connected") &&
               rowFor(list, MCPClient::vsCode)->statusText() ==
                   QStringLiteral("Points at an older copy of Tavro");
    }));
    EXPECT_EQ(claude->statusText(), QStringLiteral("Connecting…"));

    // Removing the lock lets the waiting press run, and the row ends Connected with no error
    // shown.
    fs::remove(home() / ".claude.json.lock");
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(claude->statusText(), QStringLiteral("Connected"));
    EXPECT_FALSE(list.errorWarning()->isVisibleTo(&list));
}
