// The alert of a screenshot the library refused for a capture on the board, as a person sees it.
#include "AlertReader.h"
#include "ViewPicture.h"

#include "desktop/X11FlowDesktop.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::test;

// For each row, the reader presses the row's button in the alert, and showAddFailure must return
// the matching RefusalChoice. The text and buttons must depend only on whether the screenshot was
// kept.
TEST(RefusedScreenshotAlertTest, SaysWhatBecomesOfTheScreenshotAndOffersToTryAgain) {
    using Choice = FlowDesktop::RefusalChoice;
    const QString reason =
        QStringLiteral("The disk is full. Free some space, then choose Try Again.");
    struct Case {
        const char* name;
        bool kept;
        QString press;
        Choice chosen;
        QString picture;
    };
    // An empty `press` presses nothing, so the box is closed without a choice and the result must
    // be Choice::none. An empty `picture` saves no picture for that row.
    const std::vector<Case> cases{
        {"kept, Try Again", true, QStringLiteral("Try Again"), Choice::tryAgain,
         QStringLiteral("add-screenshot-refused-kept")},
        {"kept, Later", true, QStringLiteral("Later"), Choice::later, {}},
        {"not kept, Discard", false, QStringLiteral("Discard"), Choice::letGo,
         QStringLiteral("add-screenshot-refused-not-kept")},
        {"closed without a choice, as when the app ends", false, {}, Choice::none, {}},
    };
    // One desktop serves every row, so each alert must be independent of the one before it.
    X11FlowDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reader is set up before the alert is shown, and its callback gets the box itself,
        // which lets a picture be saved while the box is up.
        AlertReader reader(c.press, [&](QMessageBox& box) {
            if (!c.picture.isEmpty())
                savePicture(box, c.picture);
        });
        EXPECT_EQ(desktop.showAddFailure(reason.toStdString(), c.kept), c.chosen);
        EXPECT_EQ(reader.seen.icon, QMessageBox::Warning);
        EXPECT_EQ(reader.seen.text, QStringLiteral("Tavro couldn't add that screenshot"));
        // The informative text is the given reason followed by one of two paragraphs, chosen by
        // `kept`.
        EXPECT_EQ(reader.seen.informativeText,
                  reason + (c.kept ? QStringLiteral("\n\nThe screenshot is kept: if you choose "
                                                    "Later, Tavro adds it to the capture the next "
                                                    "time it starts.")
                                   : QStringLiteral("\n\nThe screenshot could not be kept for "
                                                    "later either: if you choose Discard, it is "
                                                    "lost.")));
        // Only the first button changes with `kept`: "Later" when the screenshot is kept,
        // "Discard" when it is not. "Try Again" is always second.
        EXPECT_EQ(reader.seen.buttons,
                  (QStringList{c.kept ? QStringLiteral("Later") : QStringLiteral("Discard"),
                               QStringLiteral("Try Again")}));
    }
}
