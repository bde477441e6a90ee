// The alert of a capture the note box could not save, as a person sees it.
#include "AlertReader.h"
#include "ViewPicture.h"

#include "desktop/X11FlowDesktop.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::test;

// Shows the save-failure alert once with the note and screenshots kept and once without. It checks
// that the title, icon and single OK button stay the same and that only the closing paragraph
// differs.
TEST(SaveFailureAlertTest, SaysWhetherTheNoteAndScreenshotsAreKeptShouldTavroEnd) {
    const QString reason = QStringLiteral(
        "Couldn't save the screenshot: the disk is full. Free some space, then save again.");
    X11FlowDesktop desktop;
    // The same desktop is reused for both runs.
    for (const bool kept : {true, false}) {
        // A picture is saved only for the not-kept run, the alert that warns of loss.
        AlertReader reader(QStringLiteral("OK"), [&](QMessageBox& box) {
            if (!kept)
                savePicture(box, QStringLiteral("save-failed-not-kept"));
        });
        // showSaveFailure returns nothing checked here; the reader's record of the box is what is
        // tested.
        desktop.showSaveFailure(reason.toStdString(), kept);
        EXPECT_EQ(reader.seen.icon, QMessageBox::Warning);
        EXPECT_EQ(reader.seen.text, QStringLiteral("Tavro couldn't save that capture"));
        EXPECT_EQ(reader.seen.buttons, QStringList{QStringLiteral("OK")});
        // The reason is kept verbatim and a paragraph is added after a blank line: a short one
        // when kept, and a warning that ending Tavro loses them when not.
        EXPECT_EQ(reader.seen.informativeText,
                  reason + (kept ? QStringLiteral("\n\nYour note and screenshots are kept.")
                                 : QStringLiteral("\n\nYour note and screenshots stay here while "
                                                  "Tavro runs, but there was no room to keep them "
                                                  "on the disk: if Tavro ends before they are "
                                                  "saved, they are lost.")));
    }
}

// A save that waits for another program's lock says so in a notice that holds nothing up, and
// that goes once the save ends.
TEST(SaveFailureAlertTest, SaysAtOnceThatASaveWaitsForAnotherProgram) {
    // Passing true shows the waiting notice. The test then has to find it itself, since nothing is
    // returned.
    X11FlowDesktop desktop;
    desktop.showSaveWaiting(true);
    // A QPointer turns null once the box is deleted, which is what the last check waits for.
    QPointer<QMessageBox> notice;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            notice = box;
    ASSERT_TRUE(notice);
    // No active modal widget means the notice blocks no other window while the save waits.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Tavro is waiting to save that capture"));
    EXPECT_EQ(notice->informativeText(),
              QStringLiteral("The library is busy: another program is writing to it. Tavro saves "
                             "the capture as soon as it can."));
    // Exactly one button, so the user can close the notice but has nothing to decide.
    EXPECT_EQ(notice->buttons().size(), 1);
    savePicture(*notice, QStringLiteral("save-waiting"));
    desktop.showSaveWaiting(false);
    // qWaitFor runs the event loop, so the deletion that follows showSaveWaiting(false) can
    // complete while it waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice.isNull(); }));
}
