// The alert of a capture the note box could not save, as a person sees it.
#include "AlertReader.h"
#include "ViewPicture.h"

#include "desktop/X11FlowDesktop.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::test;

TEST(SaveFailureAlertTest, SaysWhetherTheNoteAndScreenshotsAreKeptShouldTavroEnd) {
    const QString reason = QStringLiteral(
        "Couldn't save the screenshot: the disk is full. Free some space, then save again.");
    struct Case {
        bool kept;
        QString picture;
        QString said;
    };
    const std::vector<Case> cases{
        {true, QStringLiteral("save-failed-kept"),
         QStringLiteral("\n\nYour note and screenshots are kept.")},
        {false, QStringLiteral("save-failed-not-kept"),
         QStringLiteral("\n\nYour note and screenshots stay here while Tavro runs, but there was "
                        "no room to keep them on the disk: if Tavro ends before they are saved, "
                        "they are lost.")},
    };
    X11FlowDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.toStdString());
        AlertReader reader(QStringLiteral("OK"),
                           [&](QMessageBox& box) { savePicture(box, c.picture); });
        desktop.showSaveFailure(reason.toStdString(), c.kept);
        EXPECT_EQ(reader.seen.icon, QMessageBox::Warning);
        EXPECT_EQ(reader.seen.text, QStringLiteral("Tavro couldn't save that capture"));
        EXPECT_EQ(reader.seen.informativeText, reason + c.said);
        EXPECT_EQ(reader.seen.buttons, QStringList{QStringLiteral("OK")});
    }
}
