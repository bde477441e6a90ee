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

using namespace tavro;
using namespace tavro::test;

TEST(LibraryOpenAlertTest, ALibraryOnADiskThatCanOnlyBeReadSaysToMakeItWritable) {
    SmallDisk disk(8 << 20);
    TempFolder folder;
    const ScopedEnv home("TAVRO_HOME", (folder.path() / "Library").string());
    CaptureStore(TavroPaths::databasePath(), nullptr);
    ASSERT_EQ(::mount(nullptr, std::getenv("TMPDIR"), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    try {
        CaptureStore store(TavroPaths::databasePath(), nullptr);
        ADD_FAILURE() << "opened";
    } catch (const std::exception& error) {
        EXPECT_EQ(libraryOpenAlert(TavroPaths::databasePath(), error).text,
                  "It is on a read-only file system, where Tavro cannot write. Make it writable, "
                  "then open Tavro again.");
    }
}
