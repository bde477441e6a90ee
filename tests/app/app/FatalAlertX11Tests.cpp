// The alert of a library that cannot be opened, as a person sees it.
#include "AlertReader.h"
#include "ViewPicture.h"

#include "app/AppDelegate.h"
#include "library/LibraryOpenAlert.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::test;

// It says what stands in the way; one that another program holds offers another try.
TEST(FatalAlertTest, OnlyABusyLibraryOffersToTryAgain) {
    const QString busy = QStringLiteral("The library is busy: another program is writing to it. "
                                        "Wait a moment, then choose Try Again.");
    const QStringList both{QStringLiteral("Quit"), QStringLiteral("Try Again")};
    struct Case {
        bool busy;
        QString press;
        bool triedAgain;
        QStringList buttons;
    };
    const Case cases[] = {
        {true, QStringLiteral("Try Again"), true, both},
        {true, QStringLiteral("Quit"), false, both},
        {false, QStringLiteral("Quit"), false, {QStringLiteral("Quit")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.toStdString() + (c.busy ? ", busy" : ""));
        AlertReader reader(c.press, [&](QMessageBox& box) {
            if (c.triedAgain)
                savePicture(box, QStringLiteral("fatal-alert-busy"));
        });
        EXPECT_EQ(AppDelegate::presentFatal({busy.toStdString(), c.busy}), c.triedAgain);
        EXPECT_TRUE(reader.seen.informativeText.startsWith(busy + QStringLiteral("\n\n")));
        EXPECT_EQ(reader.seen.buttons, c.buttons);
    }
}
