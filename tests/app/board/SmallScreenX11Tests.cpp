#include "board/BoardView.h"
#include "detail/CaptureDetailView.h"
#include "model/Uuid.h"

#include "LibraryFixture.h"
#include "RecordingActions.h"
#include "TestPreferences.h"
#include "ledger/SyncLedger.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavro;

// On 1280x800 and 1024x600 at scale 2 (the window 632 and 504 points wide) the detail pane and
// every control of its side column stay inside the window, whatever the names; the sidebar makes
// way there, and stays where both fit.
TEST(SmallScreenTest, TheDetailPaneKeepsInsideTheWindow) {
    test::LibraryFixture f;
    f.store().setSyncMeta("user_id", std::string("p-0"));
    SyncLedger(f.store()).upsertPerson(Person{"p-0", std::string(499, 'w'), {}, {}, "human"});
    Capture capture = test::LibraryFixture::makeCapture("Checkout button clipped");
    capture.assigneeID = "p-0";
    capture.groupID = f.store().upsertGroup({.id = makeUUID(), .name = std::string(99, 'g')}).id;
    f.store().insert(capture);
    f.reloadAndWait();
    for (const auto& [size, sidebar] :
         {std::pair{QSize(632, 362), false}, {QSize(504, 262), false}, {QSize(1264, 740), true}}) {
        SCOPED_TRACE(size.width());
        test::TestPreferences settings;
        test::RecordingActions actions;
        BoardView view(*f.library, settings.preferences, actions);
        // As the window's placement bounds it to the screen.
        view.setMinimumSize(view.minimumSize().boundedTo(size));
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.openCapture(capture.id);
        f.settle();
        EXPECT_EQ(view.sidebarShown(), sidebar);
        for (const QWidget* shown : view.detail()->findChildren<QWidget*>())
            if (shown->isVisibleTo(&view) && shown->window() == &view)
                EXPECT_LE(shown->mapTo(&view, QPoint(shown->width(), 0)).x(), view.width())
                    << shown->metaObject()->className();
    }
}
