/*
 * Shows the screenshot-failure alert for each row and presses the given button. The alert must
 * offer "Open Settings" only when settings are offered, and showCaptureFailure must return true
 * only when that button was pressed. The warning icon, title and message text stay the same in
 * every row.
 */
#include "AlertReader.h"

#include "desktop/X11FlowDesktop.h"

#include <gtest/gtest.h>

using namespace tavro;

namespace {

using test::AlertReader;

TEST(X11FlowDesktopTest, TheScreenshotFailureAlertOffersSettingsOnlyForAMissingPermission) {
    struct Case {
        const char* name;
        bool offerSettings;
        QString press;
        QStringList buttons;
        bool settingsChosen;
    };
    // A plain write failure has only OK. A permission failure adds "Open Settings", and the result
    // is true only in the row that presses it.
    const std::vector<Case> cases{
        {"write failure", false, QStringLiteral("OK"), {QStringLiteral("OK")}, false},
        {"permission, OK",
         true,
         QStringLiteral("OK"),
         {QStringLiteral("OK"), QStringLiteral("Open Settings")},
         false},
        {"permission, settings",
         true,
         QStringLiteral("Open Settings"),
         {QStringLiteral("OK"), QStringLiteral("Open Settings")},
         true},
    };
    X11FlowDesktop desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertReader reader(c.press);
        // The message passed in is shown unchanged as the informative text.
        EXPECT_EQ(
            desktop.showCaptureFailure("Couldn't save the screenshot: disk full", c.offerSettings),
            c.settingsChosen);
        EXPECT_EQ(reader.seen.icon, QMessageBox::Warning);
        EXPECT_EQ(reader.seen.text, QStringLiteral("Tavro couldn't take that screenshot"));
        EXPECT_EQ(reader.seen.informativeText,
                  QStringLiteral("Couldn't save the screenshot: disk full"));
        EXPECT_EQ(reader.seen.buttons, c.buttons);
    }
}

} // namespace
