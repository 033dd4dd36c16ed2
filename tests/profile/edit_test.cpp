// Writing, replacing and deleting: the bytes a write leaves in the file, and
// what reads see afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile/edit.h"
#include "platform/profile/line_scan.h"
#include "platform/profile/profile.h"
#include "platform/profile/snapshot_builder.h"
#include "tests/profile/recording_ops.h"
#include "tests/profile/test_support.h"

namespace zelta::profile {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

// Stands for a missing file in the before and after texts, which an empty string cannot do: ""
// means a file that exists with no bytes.
constexpr const char* kNoFile = "<no file>";

// A null value asks for the key to be deleted, and a null key for the whole section.
struct WriteCase {
    const char* name;
    std::string before;  // kNoFile: the file does not exist
    const char* section;
    const char* key;
    const char* value;
    std::string after;  // kNoFile: the file still does not exist
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWriteTest, LeavesExactlyTheseBytes) {
    const WriteCase& c = GetParam();
    ScratchFolder folder;
    std::string path = folder / "write.ini";
    if (c.before != kNoFile) WriteBytes(path, c.before);
    ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()));
    // A deletion must not create the file it finds nothing in.
    if (c.after == kNoFile) {
        EXPECT_FALSE(Exists(path));
    } else {
        EXPECT_EQ(ReadBytes(path), c.after);
    }
    // Only real writes are read back. Reading trims blanks, so a value stored as " 3" comes back
    // as "3" and is compared with its trimmed form.
    if (c.key != nullptr && c.value != nullptr) {
        char out[128];
        GetPrivateProfileString(c.section, c.key, "<default>", out, sizeof out, path.c_str());
        EXPECT_EQ(std::string(out), std::string(TrimBlanks(c.value))) << "read back";
    }
}

// The cases fix where text goes. A new key follows the last key of the first section of that name,
// or its header if it has none, and so stays ahead of trailing comments. A new section goes to the
// end after one blank line, which is not doubled if already there. Replacing keeps the key's
// spelling and the spacing before the value, and drops later copies in that section. Deleting a
// section takes its header, keys and blank lines but leaves comments and junk. Files with \r\n
// breaks get new lines with \r\n.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"CreatesFile", kNoFile, "S", "k", "v", "[S]\nk=v\n"},
        WriteCase{"NewKeyAfterLastKey", "[S]\na=1\n\n[T]\nb=2\n", "S", "c", "3",
                  "[S]\na=1\nc=3\n\n[T]\nb=2\n"},
        WriteCase{"NewKeyBeforeTrailingComment", "[S]\na=1\n; note\n[T]\n", "s", "c", "3",
                  "[S]\na=1\nc=3\n; note\n[T]\n"},
        WriteCase{"NewKeyInEmptySection", "[S]\n; about S\n[T]\n", "S", "a", "1",
                  "[S]\na=1\n; about S\n[T]\n"},
        WriteCase{"NewSectionAtEndAfterBlankLine", "[S]\na=1\n", "T", "b", "2",
                  "[S]\na=1\n\n[T]\nb=2\n"},
        WriteCase{"NewSectionAfterExistingBlankLine", "[S]\na=1\n\n", "T", "b", "2",
                  "[S]\na=1\n\n[T]\nb=2\n"},
        WriteCase{"NewSectionInEmptyFile", "", "T", "b", "2", "[T]\nb=2\n"},
        WriteCase{"ReplaceKeepsNameAndSpacing", "[S]\n  Key = old  \nz=1\n", "s", "KEY", "new",
                  "[S]\n  Key = new\nz=1\n"},
        WriteCase{"ReplaceWithEmpty", "[S]\nk = old\n", "S", "k", "", "[S]\nk =\n"},
        WriteCase{"ReplaceDropsLaterCopies", "[S]\na=1\nb=0\nA=2\n", "S", "a", "3",
                  "[S]\na=3\nb=0\n"},
        WriteCase{"SameValueLeavesFile", "[S]\r\na = 1 \r\n", "S", "a", "1", "[S]\r\na = 1 \r\n"},
        WriteCase{"NoFinalLineBreakNewKey", "[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2\n"},
        WriteCase{"NoFinalLineBreakNewSection", "[S]\na=1", "T", "b", "2",
                  "[S]\na=1\n\n[T]\nb=2\n"},
        WriteCase{"NoFinalLineBreakReplace", "[S]\na=1", "S", "a", "2", "[S]\na=2"},
        WriteCase{"CarriageReturnAtEnd", "[S]\na=1\r", "S", "b", "2", "[S]\na=1\r\nb=2\n"},
        WriteCase{"CrLfNewKey", "[S]\r\na=1\r\n", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
        WriteCase{"CrLfNewSection", "[S]\r\na=1\r\n", "T", "b", "2",
                  "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n"},
        WriteCase{"CrLfReplace", "[S]\r\na=1\r\n", "S", "a", "22", "[S]\r\na=22\r\n"},
        WriteCase{"OtherLinesKept", "; head \xE9\n junk line\n[S]\nnoequals\n\t\na=1\n#x=1\n[S2]\n",
                  "S", "a", "2", "; head \xE9\n junk line\n[S]\nnoequals\n\t\na=2\n#x=1\n[S2]\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[S]\na=1\n", "S", "b", "2",
                  "\xEF\xBB\xBF[S]\na=1\nb=2\n"},
        WriteCase{"NamesWrittenTrimmed", kNoFile, " S\t", "\tk ", "v", "[S]\nk=v\n"},
        WriteCase{"ValueWrittenAsGiven", kNoFile, "ZELTA", "Selected", " 3",
                  "[ZELTA]\nSelected= 3\n"},
        WriteCase{"HighBytesWrittenAsTheyAre", kNoFile, "\xC4", "\xE9", "\x80\xFF",
                  "[\xC4]\n\xE9=\x80\xFF\n"},
        WriteCase{"TwoSectionsOfOneNameReplace", "[S]\na=1\n[T]\n[s]\nb=2\n", "S", "b", "3",
                  "[S]\na=1\n[T]\n[s]\nb=3\n"},
        WriteCase{"TwoSectionsOfOneNameNewKeyInFirst", "[S]\na=1\n[T]\n[S]\nb=2\n", "S", "c", "3",
                  "[S]\na=1\nc=3\n[T]\n[S]\nb=2\n"},
        WriteCase{"DeleteKey", "[S]\na=1\nb=2\n[T]\na=1\n", "S", "a", nullptr,
                  "[S]\nb=2\n[T]\na=1\n"},
        WriteCase{"DeleteKeyEveryCopy", "[S]\na=1\nA=2\n[S]\n a =3\nb=4\n", "s", "a", nullptr,
                  "[S]\n[S]\nb=4\n"},
        WriteCase{"DeleteMissingKey", "[S]\na=1\n", "S", "x", nullptr, "[S]\na=1\n"},
        WriteCase{"DeleteKeyOfMissingFile", kNoFile, "S", "x", nullptr, kNoFile},
        WriteCase{"DeleteSectionKeepsComments", "[S]\na=1\n; keep\n\njunk\n[T]\nb=2\n", "S",
                  nullptr, nullptr, "; keep\njunk\n[T]\nb=2\n"},
        WriteCase{"DeleteMiddleSection", "[A]\nx=1\n\n[S]\na=1\n\n[B]\ny=2\n", "s", nullptr,
                  nullptr, "[A]\nx=1\n\n[B]\ny=2\n"},
        WriteCase{"DeleteEverySectionOfName", "[S]\na=1\n[T]\nb=2\n[S]\nc=3\n", "S", nullptr,
                  nullptr, "[T]\nb=2\n"},
        WriteCase{"DeleteLastSectionOnly", "[S]\na=1\n", "S", nullptr, nullptr, ""},
        WriteCase{"DeleteMissingSection", "[S]\na=1\n", "T", nullptr, nullptr, "[S]\na=1\n"},
        WriteCase{"DeleteSectionOfMissingFile", kNoFile, "S", nullptr, nullptr, kNoFile}),
    [](const auto& info) { return std::string(info.param.name); });

// The fields mean the same as in WriteCase; the file is the same for each case, so no texts for
// before and after are needed.
struct RefusedCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileRefusedWriteTest : public ::testing::TestWithParam<RefusedCase> {};

// Texts that would not read back as written, or would smuggle in lines of
// their own, fail and leave the file alone.
TEST_P(ProfileRefusedWriteTest, FailsAndLeavesFile) {
    const RefusedCase& c = GetParam();
    ScratchFolder folder;
    std::string path = folder / "refuse.ini";
    const std::string before = "[S]\nk=v\n";
    WriteBytes(path, before);
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path.c_str()));
    EXPECT_EQ(ReadBytes(path), before);
    // A refusal must not leave a temporary file beside the untouched one either.
    EXPECT_EQ(testing::ListFolder(folder.path()), "refuse.ini");
}

// Each text would change meaning in the file: "]" ends the header early, "=" ends the key early, a
// key that starts with ";", "#" or "[" reads as another kind of line, and a line break starts a
// new one. Names are judged after trimming, so "  " counts as empty and " #k" as starting with
// "#".
INSTANTIATE_TEST_SUITE_P(Cases, ProfileRefusedWriteTest,
                         ::testing::Values(RefusedCase{"NoSection", nullptr, "k", "v"},
                                           RefusedCase{"NoSectionNoKey", nullptr, nullptr, nullptr},
                                           RefusedCase{"EmptySection", " \t", "k", "v"},
                                           RefusedCase{"BracketInSection", "a]b", "k", "v"},
                                           RefusedCase{"LineFeedInSection", "S\n[T", "k", "v"},
                                           RefusedCase{"EmptyKey", "S", "  ", "v"},
                                           RefusedCase{"EqualsInKey", "S", "a=b", "v"},
                                           RefusedCase{"SemicolonKey", "S", ";k", "v"},
                                           RefusedCase{"HashKey", "S", " #k", "v"},
                                           RefusedCase{"BracketKey", "S", "[T]", "v"},
                                           RefusedCase{"LineFeedInKey", "S", "a\nb", "v"},
                                           RefusedCase{"LineFeedInValue", "S", "k",
                                                       "v\n[MAPS]\nEvil="},
                                           RefusedCase{"CarriageReturnInValue", "S", "k", "v\rw"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An empty name and a null one are both refused.
TEST(ProfileWrite, NoFileNameFails) {
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ""));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nullptr));
}

TEST(ProfileWrite, SequenceBuildsTheConfigurationLayout) {
    ScratchFolder folder;
    std::string path = folder / "zelta.ini";
    const char* file = path.c_str();
    ASSERT_TRUE(WritePrivateProfileString("MAPS", "Work", "", file));
    ASSERT_TRUE(WritePrivateProfileString("Work", "30_", "abc\\sdef", file));
    ASSERT_TRUE(WritePrivateProfileString("MAPS", "Home", "", file));
    ASSERT_TRUE(WritePrivateProfileString("Selectors", "59_C", "Home", file));
    ASSERT_TRUE(WritePrivateProfileString("Work", "31_S", "x", file));
    ASSERT_TRUE(WritePrivateProfileString("ZELTA", "Selected", " 2", file));
    // The two deletions spell the names in another case than the writes did, and must still find
    // them.
    ASSERT_TRUE(WritePrivateProfileString("MAPS", "work", nullptr, file));
    ASSERT_TRUE(WritePrivateProfileString("WORK", nullptr, nullptr, file));
    // Deleting [Work] takes its header, its two keys and the blank line after them. The blank line
    // before it stays and now separates [MAPS] from [Selectors].
    EXPECT_EQ(ReadBytes(path), "[MAPS]\nHome=\n\n[Selectors]\n59_C=Home\n\n[ZELTA]\nSelected= 2\n");
    // The value is stored with its leading blank, and the number is still read as 2.
    EXPECT_EQ(GetPrivateProfileInt("zelta", "selected", 0, file), 2);
}

// Folds the letters a to z only. Other bytes, such as 0xE9, stay as they are, so the model below
// treats names as equal only when they differ in ASCII case.
std::string Folded(std::string name) {
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

// The value of every (section, key) pair, found through the listings as a
// reader of the file would.
using Contents = std::map<std::pair<std::string, std::string>, std::string>;

// Splits a listing in which each name ends in a zero byte. For "a" and "bc" the offsets run 0, 2,
// 5; a length of 0 gives no names.
std::vector<std::string> Names(const std::string& listing, int length) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
        names.emplace_back(listing.c_str() + at);
        at += names.back().size() + 1;
    }
    return names;
}

// Goes from the section names to the key names to the values, each step fed by the listing before
// it. A section without keys adds no pair, so it does not show in the result, and names that
// differ only in case fall together into one pair.
Contents Read(const Snapshot& snapshot) {
    Contents contents;
    std::string listing(1 << 16, '\0');
    // The same capacity serves both listings, so the two buffers must keep the same size.
    const int capacity = static_cast<int>(listing.size());
    int length = snapshot.ReadString(nullptr, nullptr, "", listing.data(), capacity);
    for (const std::string& section : Names(listing, length)) {
        std::string keys(1 << 16, '\0');
        int key_length = snapshot.ReadString(section.c_str(), nullptr, "", keys.data(), capacity);
        for (const std::string& key : Names(keys, key_length)) {
            char value[1 << 12];
            snapshot.ReadString(section.c_str(), key.c_str(), "", value, sizeof value);
            contents[{Folded(section), Folded(key)}] = value;
        }
    }
    return contents;
}

// The line numbers are dropped because an edit may move these lines up or down; only their texts
// and their order have to stay.
std::vector<std::string> UnparsedTexts(const Snapshot& snapshot) {
    std::vector<std::string> texts;
    for (const auto& [line, text] : snapshot.unparsed()) texts.push_back(text);
    return texts;
}

// Any change to any file does exactly what it says to what readers see,
// keeps every line readers never see, and does nothing more when repeated.
TEST(ProfileEditProperty, ChangesOnlyWhatItNames) {
    // These names and values are all writable, and some need trimming or contain "=" or ";" inside
    // a value, where both are allowed.
    static const char* const kEditNames[] = {"a", "B", "s", "T", " maps ", "\xE9", "new"};
    static const char* const kValues[] = {"", "1", " v w ", "\xE9\x80", "a=b", "x;y"};
    // The fixed seed gives the same rounds on every run, so a failing round number can be found
    // again.
    std::mt19937 random(20261222);
    for (int round = 0; round < 3000; ++round) {
        std::string before = testing::RandomFile(random);
        ProfileEdit edit;
        // The cast relies on the three kinds having the values 0 to 2. A kind added later is not
        // drawn until this number and the switch below grow with it.
        edit.kind = static_cast<EditKind>(random() % 3);
        edit.section = kEditNames[random() % std::size(kEditNames)];
        edit.key = kEditNames[random() % std::size(kEditNames)];
        edit.value = kValues[random() % std::size(kValues)];
        ASSERT_TRUE(IsWritable(edit));
        std::string after = ApplyEdit(before, edit);

        auto old_snapshot = SnapshotBuilder::Build(before, true);
        auto new_snapshot = SnapshotBuilder::Build(after, true);
        // The expected contents are those of the old file with the one change applied to a plain
        // map, independently of how ApplyEdit finds its place in the text.
        Contents expected = Read(*old_snapshot);
        std::string section = Folded(std::string(TrimBlanks(edit.section)));
        std::string key = Folded(std::string(TrimBlanks(edit.key)));
        switch (edit.kind) {
            case EditKind::kSetValue:
                // The map holds what a reader sees, which is the trimmed value: " v w " becomes "v
                // w".
                expected[{section, key}] = std::string(TrimBlanks(edit.value));
                break;
            case EditKind::kDeleteKey:
                // Erasing a pair that is not there does nothing, just as deleting a missing key
                // changes nothing for readers.
                expected.erase({section, key});
                break;
            case EditKind::kDeleteSection:
                // A section can own many pairs, so all whose folded section name matches go.
                std::erase_if(expected,
                              [&](const auto& item) { return item.first.first == section; });
                break;
        }
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ", file [" << ::testing::PrintToString(before)
                     << "], edit " << static_cast<int>(edit.kind) << " " << edit.section << "/"
                     << edit.key << "=" << edit.value);
        ASSERT_EQ(Read(*new_snapshot), expected);
        ASSERT_EQ(UnparsedTexts(*new_snapshot), UnparsedTexts(*old_snapshot));
        // The second run must return the very same bytes, so an edit may not add another blank
        // line or respace a line each time it is made.
        ASSERT_EQ(ApplyEdit(after, edit), after);
        // The mark must survive if it was there and must not appear if it was not.
        ASSERT_EQ(after.starts_with(kByteOrderMark), before.starts_with(kByteOrderMark));
    }
}

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

// The same writes one by one into one file and as one batch into another;
// the two must hold the same bytes, or both be missing.
void ExpectBatchAsOneByOne(const std::string& before, const std::vector<Write>& writes,
                           const ScratchFolder& folder, const std::string& trace) {
    std::string single = folder / "single.ini";
    std::string batched = folder / "batched.ini";
    // Both paths are reset first, since one folder serves many calls and files of the call before
    // would otherwise remain.
    for (const std::string& path : {single, batched}) {
        std::remove(path.c_str());
        if (before != kNoFile) WriteBytes(path, before);
    }
    ProfileBatch batch;
    for (const Write& write : writes) {
        // The batch must accept exactly the writes that succeed one by one. A refused write is
        // left out on both sides, and the rest go on.
        bool accepted = batch.Add(write.section, write.key, write.value);
        EXPECT_EQ(accepted,
                  WritePrivateProfileString(write.section, write.key, write.value, single.c_str()))
            << trace;
    }
    ASSERT_TRUE(WritePrivateProfileBatch(batch, batched.c_str())) << trace;
    // Existence is compared before the bytes: a missing file and an empty one are different
    // results.
    ASSERT_EQ(Exists(batched), Exists(single)) << trace;
    if (Exists(single)) {
        ASSERT_EQ(ReadBytes(batched), ReadBytes(single)) << trace;
    }
}

// The flushes cost time and prove nothing here.
class NoFlushOps : public testing::RecordingOps {
  public:
    // Reporting success without flushing speeds up the many writes of the random rounds; the other
    // operations are inherited unchanged.
    int Fsync(int) override { return 0; }
};

// A writer that hands its bytes over gets what the edits one by one give,
// and the bytes are let go of exactly when an edit changed them.
TEST(ProfileEditProperty, HandedOverBytesAreLetGoOfOnceChanged) {
    static const char* const kNames[] = {"a", "B", "s", "T", "new"};
    static const char* const kValues[] = {"", "1", " v w "};
    std::mt19937 random(20261225);
    for (int round = 0; round < 2000; ++round) {
        std::string before = testing::RandomFile(random);
        std::vector<ProfileEdit> edits(1 + random() % 4);
        // One draw in four picks any of the three kinds, so about 3/4 + 1/12 = 5/6 of the edits
        // set a value.
        for (ProfileEdit& edit : edits) {
            // Mostly writes to one section, so that rows of them are made in one step.
            edit.kind =
                random() % 4 == 0 ? static_cast<EditKind>(random() % 3) : EditKind::kSetValue;
            // Only the first two names serve as sections, which makes neighbouring edits meet in
            // one section often.
            edit.section = kNames[random() % 2];
            edit.key = kNames[random() % std::size(kNames)];
            edit.value = kValues[random() % std::size(kValues)];
        }
        std::string expected = before;
        // Records whether any single step changed the bytes, not whether the end differs from the
        // start. Two edits that cancel each other therefore still count as a change.
        bool changed = false;
        for (const ProfileEdit& edit : edits) {
            std::string next = ApplyEdit(expected, edit);
            changed = changed || next != expected;
            expected = std::move(next);
        }
        auto bytes = std::make_shared<const std::string>(before);
        // The call may reset the pointer passed to it. With no change it returns nothing and the
        // caller keeps its bytes; with a change it returns the new text and the pointer is null.
        std::optional<std::string> got = ApplyEditsReleasing(bytes, edits);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << ::testing::PrintToString(before));
        ASSERT_EQ(got.has_value(), changed);
        ASSERT_EQ(bytes == nullptr, changed);
        if (got) {
            ASSERT_EQ(*got, expected);
        }
    }
}

TEST(ProfileBatch, LeavesTheBytesOfTheSameWritesOneByOne) {
    ScratchFolder folder;
    NoFlushOps ops;
    // Stays in force for the whole test, so both the single writes and the batches go without
    // flushes.
    testing::UsingOps using_ops(&ops);
    // A map copied into a file: the target section goes, the map is listed,
    // its keys arrive; and the layout built write by write.
    ExpectBatchAsOneByOne("[MAPS]\nOld=\n\n[Greek]\n30_N=x\n; kept\n\n[ZELTA]\nSelected= 1\n",
                          {{"Greek", nullptr, nullptr},
                           {"MAPS", "Greek", ""},
                           {"Greek", "30_N", "alpha"},
                           {"Greek", "31_S", "beta\\s"},
                           {"Greek", "30_n", " again "}},
                          folder, "copy");
    // Deletions come after the writes they undo, so the batch has to apply its entries in the
    // order they were added.
    ExpectBatchAsOneByOne(kNoFile,
                          {{"MAPS", "Work", ""},
                           {"Work", "30_", "abc\\sdef"},
                           {"MAPS", "Home", ""},
                           {"Selectors", "59_C", "Home"},
                           {"Work", "31_S", "x"},
                           {"ZELTA", "Selected", " 2"},
                           {"MAPS", "work", nullptr},
                           {"WORK", nullptr, nullptr}},
                          folder, "layout");
    // Where a row of new keys goes: after the last key still there when the
    // first of them is written, completing a last line that lacks a break.
    ExpectBatchAsOneByOne("[S]\na=1\n; note\nA=2", {{"S", "new", "1"}, {"S", "a", "3"}}, folder,
                          "after a line that a later write drops");
    // The first write turns a=1 into a=3 and drops A=2, so new=1 goes after a=3 and before the
    // note. In the opposite order above, new=1 goes in after A=2 and ends up behind the note.
    ExpectBatchAsOneByOne("[S]\na=1\n; note\nA=2", {{"S", "a", "3"}, {"S", "new", "1"}}, folder,
                          "after the lines an earlier write kept");
    // Adding a line feed to the lone carriage return gives the file its first whole \r\n, so the
    // line break chosen for b may differ from the one for a. The batch has to choose as the single
    // writes do.
    ExpectBatchAsOneByOne("[S]\r", {{"S", "a", "1"}, {"S", "b", "2"}}, folder,
                          "the first key completes a lone carriage return");
    ExpectBatchAsOneByOne("x\r", {{"T", "a", "1"}, {"T", "b", "2"}, {"t", "a", " 3"}}, folder,
                          "the new section completes a lone carriage return");
    // Nothing is there to delete, so neither way may leave a file behind.
    ExpectBatchAsOneByOne(kNoFile, {{"S", "k", nullptr}, {"S", nullptr, nullptr}}, folder,
                          "deletions from no file");
    // The single writes create a file and then empty it. The batch ends with no text as well, yet
    // it must still create its file.
    ExpectBatchAsOneByOne(kNoFile, {{"S", "k", "v"}, {"S", nullptr, nullptr}}, folder,
                          "made and taken back");

    // Random writes, refused ones among them, on random files.
    static const char* const kNames[] = {"a", "B", "s", "T", " maps ", "\xE9", "new", "a=b", ""};
    // The last value contains a line break and is refused, so some batches have gaps where the
    // single writes fail too.
    static const char* const kValues[] = {"", "1", " v w ", "\xE9\x80", "a=b", "x;y", "v\nw"};
    std::mt19937 random(20261224);
    for (int round = 0; round < 600; ++round) {
        std::string before = random() % 8 == 0 ? std::string(kNoFile) : testing::RandomFile(random);
        // Rows of writes to one section come often, as a copied map makes them.
        std::vector<Write> writes(1 + random() % 12);
        const char* section = kNames[random() % std::size(kNames)];
        for (Write& write : writes) {
            // The section changes in at most one write out of three, which gives runs of about
            // three writes to one section.
            if (random() % 3 == 0) section = kNames[random() % std::size(kNames)];
            write.section = section;
            // A null key asks for the whole section to go, whatever value is drawn with it.
            write.key = random() % 8 == 0 ? nullptr : kNames[random() % std::size(kNames)];
            write.value = random() % 6 == 0 ? nullptr : kValues[random() % std::size(kValues)];
        }
        ExpectBatchAsOneByOne(
            before, writes, folder,
            "round " + std::to_string(round) + ", file [" + ::testing::PrintToString(before) + "]");
        // A failed ASSERT inside the helper returns only from the helper, so without this check
        // the remaining rounds would run on after the first failure.
        if (HasFatalFailure()) return;
    }
}

TEST(ProfileBatch, OneRewriteForTheWholeBatch) {
    ScratchFolder folder;
    std::string path = folder / "batch.ini";
    WriteBytes(path, "[MAPS]\n[Map]\nold=1\n");
    ProfileBatch batch;
    ASSERT_TRUE(batch.Add("Map", nullptr, nullptr));
    ASSERT_TRUE(batch.Add("MAPS", "Map", ""));
    // The old [Map] goes first, then MAPS gets its entry, and the first key makes a new [Map] at
    // the end after a blank line.
    std::string expected = "[MAPS]\nMap=\n\n[Map]\n";
    for (int key = 0; key < 100; ++key) {
        // The names run from 2_N to 101_N, and the keys must come out in the order they were
        // added.
        std::string name = std::to_string(key + 2) + "_N";
        ASSERT_TRUE(batch.Add("Map", name.c_str(), "text"));
        expected += name + "=text\n";
    }
    // One deletion, one entry in MAPS and 100 keys.
    EXPECT_EQ(batch.size(), 102u);
    testing::RecordingOps ops;
    {
        testing::UsingOps using_ops(&ops);
        ASSERT_TRUE(WritePrivateProfileBatch(batch, path.c_str()));
    }
    // All 102 writes share a single replacement of the file, with a single flush of the temporary
    // copy before it.
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "rename"), 1);
    EXPECT_EQ(std::count(ops.calls.begin(), ops.calls.end(), "fsync temporary"), 1);
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(ProfileBatch, RefusedWritesStayOutAndAFailedRewriteChangesNothing) {
    ScratchFolder folder;
    std::string path = folder / "batch.ini";
    const std::string before = "[S]\nk=1\n";
    WriteBytes(path, before);
    ProfileBatch batch;
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(WritePrivateProfileBatch(batch, path.c_str())) << "nothing to do";
    // The file name is checked even when the batch is empty.
    EXPECT_FALSE(WritePrivateProfileBatch(batch, "")) << "no file";
    EXPECT_FALSE(batch.Add(nullptr, "k", "v"));
    EXPECT_FALSE(batch.Add("S", "a=b", "v"));
    EXPECT_FALSE(batch.Add("S", "k", "v\n[T]"));
    // None of the three refused writes left a trace, so a batch can go on being filled after a
    // refusal.
    EXPECT_TRUE(batch.empty());
    ASSERT_TRUE(batch.Add("S", "k", "2"));
    ASSERT_TRUE(batch.Add("T", "j", "3"));
    EXPECT_FALSE(WritePrivateProfileBatch(batch, nullptr));
    testing::RecordingOps ops;
    // The rename puts the finished copy in place of the old file, so a failure here comes as late
    // as possible, with the temporary file already written.
    ops.failing = "rename";
    {
        testing::UsingOps using_ops(&ops);
        EXPECT_FALSE(WritePrivateProfileBatch(batch, path.c_str()));
    }
    EXPECT_EQ(ReadBytes(path), before);
    // The temporary file of the failed attempt must be gone as well.
    EXPECT_EQ(testing::ListFolder(folder.path()), "batch.ini");
    // The failed attempt did not use up the batch: the same object, with the ordinary operations
    // back in force, now makes both writes.
    ASSERT_TRUE(WritePrivateProfileBatch(batch, path.c_str()));
    EXPECT_EQ(ReadBytes(path), "[S]\nk=2\n\n[T]\nj=3\n");
}

}  // namespace
}  // namespace zelta::profile
