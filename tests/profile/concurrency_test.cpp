// Writers that die mid-write, and writers and readers running at once in
// several processes and threads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/profile/snapshot_builder.h"
#include "tests/profile/test_support.h"

namespace zelta::profile {
namespace {

using testing::ScratchFolder;
using testing::WriteBytes;

constexpr int kCrashKeys = 300;

// Any count from 0 up maps to one of the 300 keys in the file: 301 gives k1. The writer therefore
// replaces values and adds no keys.
std::string CrashKey(int i) {
    return "k" + std::to_string(i % kCrashKeys);
}

// One letter repeated 20 to 39 times, so that sizes change between writes.
std::string CrashValue(int i) {
    // For i = 27 this is 20 + 7 = 27 times the letter b.
    return std::string(20 + i % 20, static_cast<char>('a' + i % 26));
}

// The length is tested first, so front() is not reached for an empty string. Pieces of two
// different values joined by a torn write would show two letters and fail.
bool IsCrashValue(const std::string& value) {
    return value.size() >= 20 && value.size() < 40 &&
           value.find_first_not_of(value.front()) == std::string::npos;
}

// Every key there, each with a value one of the writes could have written.
void ExpectWholeFile(const std::string& path, int round) {
    std::shared_ptr<const Snapshot> snapshot = Open(path.c_str());
    ASSERT_TRUE(snapshot->exists()) << "round " << round;
    for (int i = 0; i < kCrashKeys; ++i) {
        const Entry* entry = snapshot->FindEntry("S", CrashKey(i).c_str());
        ASSERT_NE(entry, nullptr) << "round " << round << ", key " << i;
        ASSERT_TRUE(IsCrashValue(entry->value)) << "round " << round << ": " << entry->value;
    }
    // A line broken in the middle could leave the keys readable and still turn up as an unparsed
    // line or a second section.
    ASSERT_EQ(snapshot->sections().size(), 1u);
    ASSERT_TRUE(snapshot->unparsed().empty()) << "round " << round;
}

// The child writes without end and says when its first write is done; it
// is killed at a different moment of a later write each round.
TEST(ProfileCrash, KilledWriterLeavesOldOrNewFileNeverATornOne) {
    ScratchFolder folder;
    std::string path = folder / "crash.ini";
    std::string initial = "[S]\n";
    for (int i = 0; i < kCrashKeys; ++i) initial += CrashKey(i) + "=" + CrashValue(0) + "\n";
    WriteBytes(path, initial);
    for (int round = 0; round < 25; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // Steps of 7 share no factor with 300, so the writes go round all the keys, spread
            // over the file.
            for (int i = 1;; ++i) {
                if (!WritePrivateProfileString("S", CrashKey(i * 7 + round).c_str(),
                                               CrashValue(i + round).c_str(), path.c_str())) {
                    // _exit skips the exit handlers and buffered output that the child inherited
                    // from the test process.
                    _exit(1);
                }
                // The byte goes out only after the first complete write, so the kill below cannot
                // come before the child is at work.
                if (i == 1 && write(ready[1], "x", 1) != 1) _exit(1);
            }
        }
        // The parent must drop its own write end. Otherwise read would wait forever for a child
        // that died early; now it returns 0 and the assertion reports it.
        close(ready[1]);
        char signal_byte = 0;
        ASSERT_EQ(read(ready[0], &signal_byte, 1), 1) << "the writer failed before its first write";
        close(ready[0]);
        // The delay grows from 0 in round 0 to 137 * 24 = 3288 microseconds in round 24, which
        // moves the kill through the steps of a write.
        usleep(static_cast<useconds_t>(137 * round));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that left through _exit(1) counts as exited and not as signaled, so a failed
        // write is told apart from the kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        ExpectWholeFile(path, round);
    }
    // What the killed writers left beside the file goes with the next write.
    ASSERT_TRUE(WritePrivateProfileString("S", "k0", CrashValue(1).c_str(), path.c_str()));
    // The listing must be this one name, so any temporary file still lying there fails the test.
    EXPECT_EQ(testing::ListFolder(folder.path()), "crash.ini");
}

constexpr int kWriters = 4;
constexpr int kKeysEach = 40;

// Each writer has names of its own, such as w2_7. No write replaces another writer's key, so a
// missing key can only be a lost update.
std::string WriterKey(int writer, int i) {
    return "w" + std::to_string(writer) + "_" + std::to_string(i);
}

// Failures are counted and not asserted here, because this runs in child processes and in threads;
// the caller judges the count.
void WriteKeys(int writer, const std::string& path, std::atomic<int>* failures) {
    for (int i = 0; i < kKeysEach; ++i) {
        std::string value = "v" + std::to_string(i);
        if (!WritePrivateProfileString("S", WriterKey(writer, i).c_str(), value.c_str(),
                                       path.c_str())) {
            ++*failures;
        }
    }
}

// The anchor key is there from the start and never changed: a reader that
// misses it saw a file that was not whole.
bool AnchorReadable(const std::string& path) {
    char out[8];
    GetPrivateProfileString("S", "anchor", "", out, sizeof out, path.c_str());
    return std::string(out) == "yes";
}

// Looking up each key proves that none is lost. The count of the listing then proves that none is
// there twice, which a lookup by name would not reveal.
void ExpectEveryKey(const std::string& path) {
    std::shared_ptr<const Snapshot> snapshot = Open(path.c_str());
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kKeysEach; ++i) {
            const Entry* entry = snapshot->FindEntry("S", WriterKey(writer, i).c_str());
            ASSERT_NE(entry, nullptr) << "lost " << WriterKey(writer, i);
            EXPECT_EQ(entry->value, "v" + std::to_string(i));
        }
    }
    char listing[8192];
    int length = snapshot->ReadString("S", nullptr, "", listing, sizeof listing);
    int keys = 0;
    // The listing holds names that each end in a zero byte, so a step is the length of the name
    // plus one.
    for (int at = 0; at < length; at += static_cast<int>(std::string(listing + at).size()) + 1) {
        ++keys;
    }
    // 4 * 40 = 160 written keys and the anchor make 161.
    EXPECT_EQ(keys, kWriters * kKeysEach + 1);
}

TEST(ProfileConcurrency, ProcessesWritingAtOnceLoseNoUpdate) {
    ScratchFolder folder;
    std::string path = folder / "shared.ini";
    WriteBytes(path, "[S]\nanchor=yes\n");
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The counter lives in the child's own memory after the fork, so the result travels
            // back as the exit status.
            std::atomic<int> failures{0};
            WriteKeys(writer, path, &failures);
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(child);
    }
    int torn_reads = 0;
    std::size_t running = children.size();
    while (running > 0) {
        if (!AnchorReadable(path)) ++torn_reads;
        for (pid_t& child : children) {
            int status = 0;
            // WNOHANG keeps the loop reading while the writers run. A child already collected is
            // set to 0 and must be skipped, since waitpid with 0 would wait for any child of the
            // process group.
            if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
                child = 0;
                --running;
            }
        }
    }
    EXPECT_EQ(torn_reads, 0);
    ExpectEveryKey(path);
}

TEST(ProfileConcurrency, ThreadsWritingAndReadingAtOnce) {
    ScratchFolder folder;
    std::string path = folder / "threads.ini";
    WriteBytes(path, "[S]\nanchor=yes\n");
    std::atomic<int> failures{0};
    std::atomic<int> torn_reads{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 2; ++reader) {
        readers.emplace_back([&] {
            while (writing) {
                if (!AnchorReadable(path)) ++torn_reads;
            }
        });
    }
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        writers.emplace_back(WriteKeys, writer, path, &failures);
    }
    // The order matters: the readers loop until the flag falls, so joining them before clearing it
    // would hang, and clearing it before the writers are done would end the reading too soon.
    for (std::thread& writer : writers) writer.join();
    writing = false;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn_reads, 0);
    ExpectEveryKey(path);
}

// The lists a snapshot makes when first asked for are made once, whichever
// threads ask at once, and stay where they are.
TEST(ProfileConcurrency, ThreadsAskingOneSnapshotForItsListsAtOnce) {
    std::string text = "stray\n";
    for (int section = 0; section < 20; ++section) {
        text += "[S" + std::to_string(section) + "]\n";
        for (int key = 0; key < 50; ++key) text += "k" + std::to_string(key) + "=v\n";
    }
    // No list has been asked for yet, so the threads below compete to make them.
    std::shared_ptr<const Snapshot> snapshot = SnapshotBuilder::Build(text, true);
    constexpr int kThreads = 4;
    std::vector<const Entry*> entries(kThreads);
    std::vector<const Section*> sections(kThreads);
    std::vector<const void*> lists(kThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int section = 0; section < 20; ++section) {
                std::string name = "s" + std::to_string(section);
                for (int key = 0; key < 50; key += 7) {
                    std::string key_name = "K" + std::to_string(key);
                    // The lookups use the other letter case on purpose. A thread that misses an
                    // entry leaves its slots null, which the assertion after the join catches.
                    if (snapshot->FindEntry(name.c_str(), key_name.c_str()) == nullptr) return;
                }
            }
            // The vectors have their full size beforehand and each thread writes only its own
            // slot, so no lock is needed.
            entries[thread] = snapshot->FindEntry("S7", "k3");
            sections[thread] = snapshot->FindSection("S7");
            // Odd threads ask for the sections and even ones for the unparsed lines, which is why
            // the check below compares with slot thread % 2.
            lists[thread] = thread % 2 ? static_cast<const void*>(&snapshot->sections())
                                       : static_cast<const void*>(&snapshot->unparsed());
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int thread = 0; thread < kThreads; ++thread) {
        ASSERT_NE(entries[thread], nullptr);
        // Equal addresses show that the threads got one shared list, made once and not moved
        // afterwards.
        EXPECT_EQ(entries[thread], entries[0]);
        EXPECT_EQ(sections[thread], sections[0]);
        EXPECT_EQ(lists[thread], lists[thread % 2]);
    }
    EXPECT_EQ(entries[0]->line, 7 * 51 + 2 + 4);
    EXPECT_EQ(sections[0]->entries.size(), 50u);
    EXPECT_EQ(snapshot->sections().size(), 20u);
    EXPECT_EQ(snapshot->unparsed().size(), 1u);
}

}  // namespace
}  // namespace zelta::profile
