/*
 * Walks one real file through the life of a mark, passing made-up times so that expiry is tested
 * without sleeping.
 */
#include "watch/own_outputs.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>

namespace colvanta {
namespace {

TEST(OwnOutputs, AnOutputIsOwnUntilItChangesOrItsMarkIsOld) {
    testing::TempFolder folder;
    const std::string out = folder / "a.txt";
    testing::WriteFileBytes(out, "written by a watch");
    OwnOutputs outputs;
    const auto now = OwnOutputs::Clock::now();
    outputs.Remember(out, now);
    EXPECT_FALSE(outputs.IsOwn(folder / "other.txt", now));
    EXPECT_TRUE(outputs.IsOwn(out, now + std::chrono::seconds(1)));
    EXPECT_FALSE(outputs.IsOwn(out, now + std::chrono::seconds(1)));  // its report came
    // Marked anew, because the match above used up the first mark. The file is unchanged, so only
    // its age can make the next check fail.
    outputs.Remember(out, now);
    EXPECT_FALSE(outputs.IsOwn(out, now + std::chrono::minutes(2)));  // forgotten

    outputs.Remember(out, now);
    // The text grows from 18 to 19 bytes, so the check does not depend on the inode or on how fine
    // the file times are.
    testing::WriteFileBytes(out, "replaced by someone");  // another file, another size
    EXPECT_FALSE(outputs.IsOwn(out, now));
    outputs.Remember(folder / "missing.txt", now);  // nothing to remember
    EXPECT_FALSE(outputs.IsOwn(folder / "missing.txt", now));
}

}  // namespace
}  // namespace colvanta
