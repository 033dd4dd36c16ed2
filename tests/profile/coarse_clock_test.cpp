// A change made within one tick of the clock that stamps file times, with
// the size unchanged, leaves the file's id as it was; neither a read nor a
// write may then trust the cached copy, and a hand edit is never lost.
//
// The file system's clock is made to stand still: every look at a file gives
// it the same times, so a change shows only in the bytes, whatever the
// resolution of the real clock of this machine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/profile/profile.h"
#include "tests/profile/recording_ops.h"
#include "tests/profile/test_support.h"

namespace zelta::profile {
namespace {

using testing::ReadBytes;
using testing::RecordingOps;
using testing::ScratchFolder;
using testing::UsingOps;
using testing::WriteBytes;

// File times that never advance, as on a file system with whole seconds
// where every change falls in the same second; the clock reads one second
// later, within the margin of such times.
class StoppedClockOps : public RecordingOps {
  public:
    StoppedClockOps() {
        std::int64_t now = SystemFileOps().Now();
        stamp_.tv_sec = static_cast<time_t>(now / 1'000'000'000);
        stamp_.tv_nsec = 0;
    }
    int Fstat(int fd, struct stat* info) override {
        return Stamped(RecordingOps::Fstat(fd, info), info);
    }
    int Stat(const char* path, struct stat* info) override {
        return Stamped(RecordingOps::Stat(path, info), info);
    }
    std::int64_t Now() override {
        return static_cast<std::int64_t>(stamp_.tv_sec + 1) * 1'000'000'000;
    }

  private:
    int Stamped(int result, struct stat* info) const {
        if (result == 0) info->st_mtim = info->st_ctim = stamp_;
        return result;
    }
    timespec stamp_{};
};

std::string Value(const char* key, const std::string& file) {
    char out[64];
    GetPrivateProfileString("S", key, "<default>", out, sizeof out, file.c_str());
    return out;
}

// How the cache came to hold the copy that the hand edit makes stale.
enum class CachedBy { kWrite, kRead, kReadAfterWrite };

struct HandEditCase {
    const char* name;
    CachedBy cached_by;
};

class ProfileHandEditTest : public ::testing::TestWithParam<HandEditCase> {};

TEST_P(ProfileHandEditTest, SameSizeEditInTheSameTickIsKept) {
    ScratchFolder folder;
    std::string path = folder / "tick.ini";
    WriteBytes(path, "[S]\nk=1\nhand=a\n");
    StoppedClockOps ops;
    UsingOps using_ops(&ops);
    switch (GetParam().cached_by) {
        case CachedBy::kWrite:
            ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
            break;
        case CachedBy::kRead:
            ASSERT_EQ(Value("hand", path), "a");
            break;
        case CachedBy::kReadAfterWrite:
            ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str()));
            ASSERT_EQ(Value("hand", path), "a");
            break;
    }
    std::string before = ReadBytes(path);
    std::string edited = before;
    edited[edited.find("hand=a") + 5] = 'b';  // in place: same inode, same size, same times
    WriteBytes(path, edited);

    EXPECT_EQ(Value("hand", path), "b") << "a reader sees the edit";
    ASSERT_TRUE(WritePrivateProfileString("S", "j", "3", path.c_str()));
    EXPECT_EQ(ReadBytes(path), edited + "j=3\n") << "a writer keeps the edit";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileHandEditTest,
                         ::testing::Values(HandEditCase{"CachedByAWrite", CachedBy::kWrite},
                                           HandEditCase{"CachedByARead", CachedBy::kRead},
                                           HandEditCase{"CachedByAReadAfterAWrite",
                                                        CachedBy::kReadAfterWrite}),
                         [](const auto& info) { return std::string(info.param.name); });

// The instrument itself: under the stopped clock two versions of one size
// have the same times, which is what makes the cases above hard.
TEST(ProfileStoppedClock, GivesEveryVersionTheSameTimes) {
    ScratchFolder folder;
    std::string path = folder / "same.ini";
    StoppedClockOps ops;
    WriteBytes(path, "[S]\nk=1\n");
    struct stat first {};
    ASSERT_EQ(ops.Stat(path.c_str(), &first), 0);
    WriteBytes(path, "[S]\nk=2\n");
    struct stat second {};
    ASSERT_EQ(ops.Stat(path.c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(first.st_size, second.st_size);
    EXPECT_EQ(first.st_ctim.tv_sec, second.st_ctim.tv_sec);
    EXPECT_EQ(first.st_ctim.tv_nsec, second.st_ctim.tv_nsec);
    EXPECT_EQ(first.st_mtim.tv_nsec, second.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace zelta::profile
