// The start's alert for a library on a disk of its own that can only be read. The program runs in
// a mount namespace of its own (see tests/app/CMakeLists.txt).
#include "library/LibraryOpenAlert.h"

#include "model/Paths.h"
#include "store/CaptureStore.h"

#include "SmallDisk.h"
#include "TempLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/mount.h>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;

TEST(LibraryOpenAlertTest, ALibraryOnADiskThatCanOnlyBeReadSaysToMakeItWritable) {
    const struct {
        const char* name;
        bool made;
    } cases[] = {{"a library made before", true}, {"a library not made yet", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(8 << 20);
        TempFolder folder;
        const ScopedEnv home("TAVRO_HOME", (folder.path() / "Library").string());
        fs::create_directories(TavroPaths::libraryRoot());
        if (c.made)
            CaptureStore(TavroPaths::databasePath(), nullptr);
        const char* mounted = std::getenv("TMPDIR");
        ASSERT_EQ(::mount(nullptr, mounted, nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        try {
            CaptureStore store(TavroPaths::databasePath(), nullptr);
            ADD_FAILURE() << "opened";
        } catch (const std::exception& error) {
            const LibraryOpenAlert alert = libraryOpenAlert(TavroPaths::databasePath(), error);
            EXPECT_EQ(alert.text, "It is on a read-only file system, where Tavro cannot write. "
                                  "Make it writable, then open Tavro again.");
            EXPECT_FALSE(alert.busy);
            EXPECT_TRUE(alert.showsLocation);
        }
        // Made writable again, it opens.
        ASSERT_EQ(::mount(nullptr, mounted, nullptr, MS_REMOUNT, nullptr), 0);
        EXPECT_NO_THROW(CaptureStore(TavroPaths::databasePath(), nullptr));
    }
}
