// The alert of a library that cannot be opened, as a person sees it: one that another program
// holds offers another try.
#include "AlertReader.h"
#include "TempLibrary.h"
#include "ViewPicture.h"

#include "app/AppDelegate.h"
#include "library/LibraryOpenAlert.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::test;

TEST(FatalAlertTest, OnlyABusyLibraryOffersToTryAgain) {
    TempLibrary library;
    const QString location =
        QStringLiteral("\n\nLibrary location: ") + QString::fromStdString(library.root().string());
    const LibraryOpenAlert busy{"The library is busy: another program is writing to it. Wait a "
                                "moment, then choose Try Again.",
                                true};
    const LibraryOpenAlert closed{"It cannot be reached: the folder /home/kim/Library does not let "
                                  "you in (permission denied). Check that the folder is yours, "
                                  "then open Tavro again."};
    struct Case {
        const char* name;
        LibraryOpenAlert failure;
        QString press;
        bool triedAgain;
        QStringList buttons;
        QString picture;
    };
    const std::vector<Case> cases{
        {"busy, Try Again",
         busy,
         QStringLiteral("Try Again"),
         true,
         {QStringLiteral("Quit"), QStringLiteral("Try Again")},
         QStringLiteral("fatal-alert-busy")},
        {"busy, Quit",
         busy,
         QStringLiteral("Quit"),
         false,
         {QStringLiteral("Quit"), QStringLiteral("Try Again")},
         {}},
        {"a folder that does not let the user in",
         closed,
         QStringLiteral("Quit"),
         false,
         {QStringLiteral("Quit")},
         QStringLiteral("fatal-alert-folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlertReader reader(c.press, [&](QMessageBox& box) {
            if (!c.picture.isEmpty())
                savePicture(box, c.picture);
        });
        EXPECT_EQ(AppDelegate::presentFatal(c.failure), c.triedAgain);
        EXPECT_EQ(reader.seen.icon, QMessageBox::Critical);
        EXPECT_EQ(reader.seen.text, QStringLiteral("Tavro can't open its library"));
        EXPECT_EQ(reader.seen.informativeText, QString::fromStdString(c.failure.text) + location);
        EXPECT_EQ(reader.seen.buttons, c.buttons);
    }
}
