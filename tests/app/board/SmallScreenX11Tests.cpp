// The board's window on a small or scaled screen: 1280×800 and 1024×600 at scale 2 leave it
// 640×400 and 512×300 points, less the window's frame.
#include "board/BoardView.h"
#include "board/CaptureBoardView.h"
#include "detail/CaptureDetailView.h"
#include "model/Uuid.h"

#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "TestPreferences.h"
#include "ViewPicture.h"
#include "ledger/SyncLedger.h"

#include <QScrollArea>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavro;

// The detail pane stays inside the window, its side column's controls with it, however long the
// group's and the assignee's names; the sidebar makes way where both cannot fit, and stays on a
// screen that holds both.
TEST(SmallScreenTest, TheDetailPaneKeepsInsideTheWindow) {
    test::LibraryFixture f;
    f.store().setSyncMeta("user_id", std::string("p-0"));
    SyncLedger(f.store()).upsertPerson(Person{"p-0", "Ada", {}, {}, "human"});
    SyncLedger(f.store()).upsertPerson(Person{"p-1", std::string(499, 'w'), {}, {}, "human"});
    const CaptureGroup group = f.store().upsertGroup({.id = makeUUID(),
                                                      .name = "Checkout and "
                                                              "payments team "
                                                              "for the spring "
                                                              "release"});
    Capture capture = test::LibraryFixture::makeCapture("Checkout button clipped");
    capture.assigneeID = "p-1";
    capture.groupID = group.id;
    f.store().insert(capture);
    f.reloadAndWait();
    const struct {
        const char* name;
        QSize size;
        bool sidebar;
    } cases[] = {{"1280x800 at 2", {632, 362}, false},
                 {"1024x600 at 2", {504, 262}, false},
                 {"1280x800 at 1", {1264, 740}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestPreferences settings;
        test::RecordingActions actions;
        BoardView view(*f.library, settings.preferences, actions);
        // As the window's placement bounds it to the screen.
        view.setMinimumSize(view.minimumSize().boundedTo(c.size));
        view.setFilter(LibraryFilter::everything());
        view.resize(c.size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.openCapture(capture.id);
        f.settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(view.sidebarShown(), c.sidebar);
        const CaptureDetailView& pane = *view.detail();
        EXPECT_LE(pane.mapTo(&view, QPoint(pane.width(), 0)).x(), view.width());
        for (const QWidget* shown : pane.findChildren<QWidget*>()) {
            if (!shown->isVisibleTo(&view) || shown->window() != &view)
                continue;
            const int right = shown->mapTo(&view, QPoint(shown->width(), 0)).x();
            // Inside a scrolled column, what is inside its viewport.
            EXPECT_LE(right, view.width())
                << shown->metaObject()->className() << " " << shown->accessibleName().toStdString();
        }
        test::savePicture(view, QStringLiteral("detail-pane-small-%1").arg(c.size.width()));
    }
}
