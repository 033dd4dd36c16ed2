/*
 * Checks the conversion of a configuration file between Windows-1252 and UTF-8, first on bytes in
 * memory, then on files, and last for a single map copied between files of different encodings.
 * ConvertBytes gives either the whole new file or, if something does not fit, the misfits and no
 * bytes; ConvertFile and the map copy then leave their target as it was. ConvertFile must also
 * hold the folder's lock while it reads and writes, which a second thread puts to the test.
 */
#include "config/convert_encoding.h"
#include "config/copy_map_section.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/encoding.h"
#include "hooklib/core/keycodes.h"
#include "platform/profile/profile.h"
#include "tests/profile/recording_ops.h"
#include "tests/support/scratch_folder.h"

namespace zelta::config {
namespace {

using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

// Every byte from 0x80 to 0xFF, in order.
std::string HighBytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
    return bytes;
}

// A Windows-1252 file with what a conversion must keep: comments, CRLF,
// settings, decimal escapes, backslashes before "u{", and every high byte.
std::string GoldenWindows1252() {
    return "; Mirla \xe9t\xe9 \\u{41}\r\n"
           "[ZELTA]\r\n"
           "Selected=1\r\n"
           "\r\n"
           "[MAPS]\r\n"
           "Fran\xe7"
           "ais=\r\n"
           "+acute=\r\n"
           "[Selectors]\r\n"
           "2_CA=Fran\xe7"
           "ais\r\n"
           "[Fran\xe7"
           "ais]\r\n"
           "30_A=\xe4\r\n"
           "31_N=\\233\\s\\\\ \\129\r\n"
           "33_N=\\\\u{42} \\\\\\\\u{43}\r\n"
           "40_A=+acute,'\r\n"
           "[+acute]\r\n"
           "18_N=" +
           HighBytes() +
           "\r\n"
           "[Other]\r\n"
           "x=\\u{44}\r\n";
}

TEST(ConvertBytes, Windows1252ToUtf8AndBackGivesTheSameBytes) {
    std::string original = GoldenWindows1252();
    ConvertedBytes utf8 = ConvertBytes(original, TextEncoding::kUtf8);
    ASSERT_TRUE(utf8.misfits.empty());
    EXPECT_EQ(EncodingOfBytes(utf8.bytes), TextEncoding::kUtf8);
    // The key goes behind the last line of [ZELTA], before the blank line that parts it from
    // [MAPS].
    EXPECT_NE(utf8.bytes.find("[ZELTA]\r\nSelected=1\r\nEncoding=UTF-8\r\n"), std::string::npos)
        << utf8.bytes;
    EXPECT_NE(utf8.bytes.find("[Fran\xc3\xa7"
                              "ais]\r\n30_A=\xc3\xa4\r\n"),
              std::string::npos);
    EXPECT_NE(utf8.bytes.find("33_N=\\\\u{42} \\\\\\\\u{43}\r\n"), std::string::npos);
    EXPECT_NE(utf8.bytes.find("; Mirla \xc3\xa9t\xc3\xa9 \\u{41}\r\n"), std::string::npos);
    // Other is not listed in MAPS, so its values are not taken as map texts and their escapes stay
    // as written.
    EXPECT_NE(utf8.bytes.find("x=\\u{44}\r\n"), std::string::npos);
    EXPECT_NE(utf8.bytes.find("31_N=\\233\\s\\\\ \\129\r\n"), std::string::npos);

    ConvertedBytes back = ConvertBytes(utf8.bytes, TextEncoding::kWindows1252);
    ASSERT_TRUE(back.misfits.empty());
    EXPECT_EQ(back.bytes, original);
}

TEST(ConvertBytes, ASectionZeltaIsMadeAtTheEndWhenThereIsNone) {
    // The blank line before the new section is added with it, and the way back removes both.
    ConvertedBytes utf8 = ConvertBytes("[MAPS]\nA=\n[A]\n30_N=\xe4\n", TextEncoding::kUtf8);
    EXPECT_EQ(utf8.bytes, "[MAPS]\nA=\n[A]\n30_N=\xc3\xa4\n\n[ZELTA]\nEncoding=UTF-8\n");
    // Back, the section made goes again; one the file had stays.
    EXPECT_EQ(ConvertBytes(utf8.bytes, TextEncoding::kWindows1252).bytes,
              "[MAPS]\nA=\n[A]\n30_N=\xe4\n");
    // Here the emptied [ZELTA] stands first and stays. In the next case it stands last but holds a
    // comment line, and stays too.
    EXPECT_EQ(ConvertBytes("[ZELTA]\nEncoding=UTF-8\n[MAPS]\n", TextEncoding::kWindows1252).bytes,
              "[ZELTA]\n[MAPS]\n");
    EXPECT_EQ(
        ConvertBytes("[MAPS]\n\n[ZELTA]\n;c\nEncoding=UTF-8\n", TextEncoding::kWindows1252).bytes,
        "[MAPS]\n\n[ZELTA]\n;c\n");
    // Section and key are found in spite of letter case and of spaces around the equals sign; only
    // the value is replaced.
    ConvertedBytes other = ConvertBytes("[zelta]\nencoding = latin1\n", TextEncoding::kUtf8);
    EXPECT_EQ(other.bytes, "[zelta]\nencoding = UTF-8\n");
}

// The meaning of a stored text: its characters in UTF-8.
std::string Meaning(std::string text, TextEncoding encoding) {
    text.push_back('\0');
    // The text is unescaped in place and then read up to its first zero byte. Bringing both
    // encodings to UTF-8 makes their results comparable.
    UnescapeText(text.data(), nullptr, encoding);
    std::string unescaped(text.c_str());
    return encoding == TextEncoding::kUtf8 ? unescaped : Windows1252ToUtf8(unescaped);
}

std::string MapFile(const std::string& value, TextEncoding encoding) {
    // M is listed in MAPS, so 30_N is converted as a map text, escapes included. Windows-1252
    // needs no setting: a file without a mark counts as that.
    std::string settings = encoding == TextEncoding::kUtf8 ? "[ZELTA]\nEncoding=UTF-8\n" : "";
    return settings + "[MAPS]\nM=\n[M]\n30_N=" + value + "\n";
}

std::string ValueOf(const std::string& file) {
    std::size_t at = file.find("30_N=") + 5;
    return file.substr(at, file.find('\n', at) - at);
}

TEST(ConvertBytes, TextsMeanTheSameInTheOtherEncoding) {
    // An escape becomes the plain byte where that reads back the same. A control character becomes
    // a decimal escape of three digits, so that a digit behind it stays apart: code 9 before a 1
    // is \0091, read as \009 and 1. A plain 5 (code 53) after \6 would read as \65, so it is
    // written \053. Surrogates, numbers beyond 10FFFF and unfinished escapes are no characters and
    // stay as text.
    struct Case {
        const char* utf8;
        const char* windows1252;
    } cases[] = {
        {"\\u{41}", "A"},
        {"\\u{e9}\\u{20AC}", "\xe9\x80"},
        {"\xc3\xa9", "\xe9"},
        {"\\u{20}", "\\s"},
        {"\\u{5C}", "\\\\"},
        {"\\u{9}1", "\\0091"},
        {"\\6\\u{35}", "\\6\\053"},
        {"\\u{0}x", "\\000x"},
        {"\\u{81}", "\\129"},
        {"\\\\u{41}", "\\\\u{41}"},
        {"\\\\\\u{41}", "\\\\A"},
        {"\\u{D800}", "\\u{D800}"},
        {"\\u{110000}", "\\u{110000}"},
        {"\\u{}\\u{1234567}", "\\u{}\\u{1234567}"},
        {"a\\u{", "a\\u{"},
        {"\\233\\s\\\\", "\\233\\s\\\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        ConvertedBytes to_1252 =
            ConvertBytes(MapFile(c.utf8, TextEncoding::kUtf8), TextEncoding::kWindows1252);
        ASSERT_TRUE(to_1252.misfits.empty());
        EXPECT_EQ(ValueOf(to_1252.bytes), c.windows1252);
        EXPECT_EQ(Meaning(c.windows1252, TextEncoding::kWindows1252),
                  Meaning(c.utf8, TextEncoding::kUtf8));
        ConvertedBytes to_utf8 =
            ConvertBytes(MapFile(c.windows1252, TextEncoding::kWindows1252), TextEncoding::kUtf8);
        // This way only the meaning is compared: an A stays an A and does not become an escape
        // again.
        EXPECT_EQ(Meaning(ValueOf(to_utf8.bytes), TextEncoding::kUtf8),
                  Meaning(c.windows1252, TextEncoding::kWindows1252));
    }
}

TEST(ConvertBytes, ABareCodePointEscapeOfWindows1252StaysABackslash) {
    // Windows-1252 texts have no code point escapes, so a single backslash before u{41} is a
    // backslash and plain text. Copied unchanged it would read as A once the file is UTF-8, so the
    // converter has to change the spelling.
    for (const char* value : {"\\u{41}", "x\\u{", "\\\\\\u{41}"}) {
        SCOPED_TRACE(value);
        std::string utf8 = ValueOf(
            ConvertBytes(MapFile(value, TextEncoding::kWindows1252), TextEncoding::kUtf8).bytes);
        EXPECT_NE(utf8, value);
        EXPECT_EQ(Meaning(utf8, TextEncoding::kUtf8), Meaning(value, TextEncoding::kWindows1252));
    }
    // Values in Selectors get the doubled backslash like map texts; TitleWhenOff is copied as it
    // is.
    ConvertedBytes selectors = ConvertBytes(
        "[Selectors]\n2_CA=\\u{41}\n[ZELTA]\nTitleWhenOff=\\u{41}\n", TextEncoding::kUtf8);
    EXPECT_NE(selectors.bytes.find("2_CA=\\\\u{41}\n"), std::string::npos);
    EXPECT_NE(selectors.bytes.find("TitleWhenOff=\\u{41}\n"), std::string::npos);
}

TEST(ConvertBytes, ToWindows1252IsRefusedWithEveryCharacterThatDoesNotFit) {
    std::string file =
        "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nPolski=\n[Polski]\n"
        "30_N=\xc5\x82\\u{142}\n"       // line 6: ł written and escaped
        "; \xe2\x9c\x93 ok\n"           // line 7: a comment
        "31_N=\xc0\xaf \xed\xa0\x80\n"  // line 8: overlong, surrogate
        "32_N=\\u{1F600}\n";            // line 9
    ConvertedBytes result = ConvertBytes(file, TextEncoding::kWindows1252);
    EXPECT_TRUE(result.bytes.empty());
    struct Expected {
        int line;
        std::size_t column;
        char32_t code;
        bool escaped;
    } expected[] = {
        {6, 6, 0x142, false}, {6, 7, 0x142, true}, {7, 3, 0x2713, false},
        {8, 6, 0, false},     {8, 9, 0, false},    {9, 6, 0x1F600, true},
    };
    ASSERT_EQ(result.misfits.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.misfits[i].line, expected[i].line);
        EXPECT_EQ(result.misfits[i].column, expected[i].column);
        EXPECT_EQ(result.misfits[i].code, expected[i].code);
        EXPECT_EQ(result.misfits[i].escaped, expected[i].escaped);
    }
    EXPECT_EQ(DescribeMisfit(result.misfits[0]), "\"\xc5\x82\" (U+0142)");
    EXPECT_EQ(DescribeMisfit(result.misfits[3]), "bytes that are not UTF-8");
    EXPECT_EQ(DescribeMisfit({1, 1, 0x85, false}), "U+0085");
}

TEST(ConvertBytes, ToWindows1252DropsTheMarkAndTheEncodingKey) {
    // The mark makes this file UTF-8 in spite of its key; both must go, even though the key
    // already names the new encoding.
    ConvertedBytes result =
        ConvertBytes("\xef\xbb\xbf[ZELTA]\r\nEncoding=Windows-1252\r\nSelected=2\r\n",
                     TextEncoding::kWindows1252);
    ASSERT_TRUE(result.misfits.empty());
    EXPECT_EQ(result.bytes, "[ZELTA]\r\nSelected=2\r\n");
}

TEST(EncodingOfBytes, ReadsTheMarksAsTheLibraryDoes) {
    // The byte order mark wins over the key. The key counts only in [ZELTA] and only with the
    // value UTF-8, letter case and outer spaces aside. Of two keys the first decides, but a
    // [ZELTA] without the key does not end the search.
    struct Case {
        const char* bytes;
        TextEncoding encoding;
    } cases[] = {
        {"", TextEncoding::kWindows1252},
        {"\xef\xbb\xbf", TextEncoding::kUtf8},
        {"\xef\xbb\xbf[ZELTA]\nEncoding=Windows-1252\n", TextEncoding::kUtf8},
        {"[zelta]\n encoding = utf-8 \n", TextEncoding::kUtf8},
        {"[ZELTA]\nEncoding=UTF-16\n", TextEncoding::kWindows1252},
        {"[ZELTA]\nEncoding=UTF-8x\n", TextEncoding::kWindows1252},
        {"[Other]\nEncoding=UTF-8\n", TextEncoding::kWindows1252},
        {"Encoding=UTF-8\n", TextEncoding::kWindows1252},
        {"[ZELTA]\nEncoding=Windows-1252\n[ZELTA]\nEncoding=UTF-8\n", TextEncoding::kWindows1252},
        {"[ZELTA]\n[X]\n[ZELTA]\nEncoding=UTF-8\n", TextEncoding::kUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(EncodingOfBytes(c.bytes), c.encoding);
    }
}

TEST(Windows1252Misfits, NamesWhatATextLacks) {
    std::vector<EncodingMisfit> misfits = Windows1252Misfits("a\xc5\x82\\u{e9}\\u{3b1}");
    ASSERT_EQ(misfits.size(), 2u);
    EXPECT_EQ(misfits[0].code, 0x142u);
    EXPECT_EQ(misfits[0].column, 2u);
    EXPECT_EQ(misfits[1].code, 0x3B1u);
    // The escape for e9 fits and takes 6 characters, columns 3 to 8, so the next one begins at 9.
    EXPECT_EQ(misfits[1].column, 9u);
    EXPECT_TRUE(Windows1252Misfits("\xc3\xa9\\u{20AC}").empty());
}

TEST(ConvertFile, SaysWhatItDidAndWritesOnlyAConversion) {
    ScratchFolder folder;
    std::string plain = "[MAPS]\nA=\n[A]\n30_N=\xe4\n";
    std::string utf8 = "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nA=\n[A]\n30_N=\xc5\x82\n";
    ASSERT_EQ(::mkdir((folder / "folder.ini").c_str(), 0755), 0);
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        TextEncoding to;
        ConvertStatus status;
    } cases[] = {
        {"plain.ini", plain.c_str(), TextEncoding::kUtf8, ConvertStatus::kConverted},
        {"plain2.ini", plain.c_str(), TextEncoding::kWindows1252, ConvertStatus::kAlreadyThere},
        {"utf8.ini", utf8.c_str(), TextEncoding::kUtf8, ConvertStatus::kAlreadyThere},
        {"utf8b.ini", utf8.c_str(), TextEncoding::kWindows1252, ConvertStatus::kMisfits},
        {"missing.ini", nullptr, TextEncoding::kUtf8, ConvertStatus::kMissing},
        {"no-folder/missing.ini", nullptr, TextEncoding::kUtf8, ConvertStatus::kMissing},
        {"folder.ini", nullptr, TextEncoding::kUtf8, ConvertStatus::kUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder / c.name;
        if (c.content != nullptr) WriteFile(path, c.content);
        ConvertResult result = ConvertFile(path.c_str(), c.to);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.misfits.empty(), c.status != ConvertStatus::kMisfits);
        if (c.content == nullptr) {
            // Nothing may be created for a missing file; the folder made above is still there.
            EXPECT_EQ(std::filesystem::exists(path), std::string(c.name) == "folder.ini");
        } else if (c.status == ConvertStatus::kConverted) {
            EXPECT_EQ(ReadFile(path), ConvertBytes(c.content, c.to).bytes);
        } else {
            EXPECT_EQ(ReadFile(path), c.content);
        }
    }
}

TEST(ConvertFile, AFailedWriteLeavesTheFileAsItWas) {
    ScratchFolder folder;
    std::string path = folder / "zelta.ini";
    WriteFile(path, "[MAPS]\nA=\n[A]\n30_N=\xe4\n");
    // The new content goes into a temporary file that is renamed over the old one at the end. Each
    // round lets one of these steps fail, up to the rename itself, so the old file must still be
    // whole.
    for (const char* failing : {"create", "write temporary", "fsync temporary", "rename"}) {
        SCOPED_TRACE(failing);
        profile::testing::RecordingOps ops;
        ops.failing = failing;
        profile::testing::UsingOps using_ops(&ops);
        EXPECT_EQ(ConvertFile(path.c_str(), TextEncoding::kUtf8).status,
                  ConvertStatus::kWriteFailed);
        EXPECT_EQ(ReadFile(path), "[MAPS]\nA=\n[A]\n30_N=\xe4\n");
    }
}

// The system's calls; when the file is first opened for reading, tells
// whether its folder was locked then and has another thread write the file.
class WriterAtRead : public profile::testing::RecordingOps {
  public:
    WriterAtRead(std::string path, std::string folder)
        : path_(std::move(path)), folder_(std::move(folder)) {}
    // Destroying a thread object that was not joined ends the program, so this covers a test that
    // leaves early.
    ~WriterAtRead() override { Join(); }
    int OpenForReading(const char* path) override {
        // The writer may come through here too, on its own thread; joinable() keeps it from
        // starting another writer.
        if (path_ == path && !writer_.joinable()) {
            // Looked up before the thread starts, so a lock found here cannot be the writer's.
            locked_at_read = FolderLockedByOther();
            writer_ = std::thread([this] {
                written =
                    profile::WritePrivateProfileString("ZELTA", "Selected", "2", path_.c_str());
            });
        }
        return RecordingOps::OpenForReading(path);
    }
    void Join() {
        if (writer_.joinable()) writer_.join();
    }
    bool locked_at_read = false;
    bool written = false;

  private:
    bool FolderLockedByOther() const {
        // A flock belongs to the open file, not to the process, so a descriptor opened anew is
        // refused even when this same process holds the lock. If the try succeeds, closing the
        // descriptor gives the lock up again.
        int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return locked;
    }
    std::string path_;
    std::string folder_;
    std::thread writer_;
};

TEST(ConvertFile, AWriteThatComesDuringTheConversionIsKept) {
    ScratchFolder folder;
    std::string path = folder / "zelta.ini";
    WriteFile(path, "[ZELTA]\nSelected=1\n[MAPS]\nA=\n[A]\n30_N=\xe4\n");
    WriterAtRead ops(path, folder.path().string());
    {
        profile::testing::UsingOps using_ops(&ops);
        EXPECT_EQ(ConvertFile(path.c_str(), TextEncoding::kUtf8).status, ConvertStatus::kConverted);
        // Joined while the calls are still installed, since the writer may be using them, and
        // before its result is read below.
        ops.Join();
    }
    EXPECT_TRUE(ops.locked_at_read);
    EXPECT_TRUE(ops.written);
    // Both changes are there. A conversion that read the file without the lock could write its
    // older copy, with Selected=1, over the other thread's write.
    EXPECT_EQ(ReadFile(path),
              "[ZELTA]\nSelected=2\nEncoding=UTF-8\n[MAPS]\nA=\n[A]\n30_N=\xc3\xa4\n");
}

}  // namespace
}  // namespace zelta::config

namespace zelta::config {
namespace {

TEST(CopyMapSection, ConvertsBetweenEncodingsOrCopiesNothing) {
    ScratchFolder folder;
    std::string utf8 = folder / "utf8.key";
    std::string plain = folder / "plain.ini";
    WriteFile(utf8,
              "[ZELTA]\nEncoding=UTF-8\n[MAPS]\nA=\nB=\n[A]\n30_N=\xc3\xa4\n[B]\n30_N=\xc5\x82\n");
    WriteFile(plain, "[MAPS]\n");
    EXPECT_TRUE(MapCopyObstacles(utf8.c_str(), "A", plain.c_str()).empty());
    EXPECT_EQ(CopyMapSection(utf8.c_str(), "A", plain.c_str(), "A"), 1);
    std::vector<CopyObstacle> obstacles = MapCopyObstacles(utf8.c_str(), "B", plain.c_str());
    ASSERT_EQ(obstacles.size(), 1u);
    // The line is that of the source file: [B] is the eighth, its key the ninth.
    EXPECT_EQ(obstacles[0].line, 9);
    EXPECT_EQ(obstacles[0].what.code, 0x142u);
    MapCopy refused = CopyMapSectionChecked(utf8.c_str(), "B", plain.c_str(), "B");
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(CopyMapSection(utf8.c_str(), "B", plain.c_str(), "B"), 0);
    // B is not even listed in MAPS: a refused copy leaves no half-made map behind.
    EXPECT_EQ(ReadFile(plain), "[MAPS]\nA=\n\n[A]\n30_N=\xe4\n");
}

}  // namespace
}  // namespace zelta::config
