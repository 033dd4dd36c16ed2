/*
 * Checks which files are accepted for import and export by running both checks over the same set
 * of paths. The set covers ordinary files with good and bad contents, a folder, a FIFO, a device
 * and a path that cannot be reached. Both checks give the same answer except for a missing or an
 * empty file, which export accepts as a new target.
 */
#include "config/exchange_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "tests/support/scratch_folder.h"

namespace zelta::config {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;
using P = ExchangeFileProblem;

TEST(ExchangeFile, WhatImportAndExportAccept) {
    ScratchFolder folder;
    WriteFile(folder / "maps.key", "[MAPS]\nWork=\n[Work]\n30_N=a\n");
    WriteFile(folder / "empty.key", "");
    // The length is given because the text contains a zero byte, which would otherwise end it
    // after 13 of its 18 bytes.
    WriteFile(folder / "binary.key", std::string("[MAPS]\nWork=\n\0\x89PNG", 18));
    WriteFile(folder / "notes.txt", "Buy milk.\n");
    WriteFile(folder / "no-maps.key", "[Work]\n30_N=a\n");
    WriteFile(folder / "empty-maps.key", "[MAPS]\n[Work]\n30_N=a\n");
    ASSERT_EQ(::mkdir((folder / "folder.key").c_str(), 0755), 0);
    // Opening a FIFO for reading normally waits for a writer, so a check that simply opened it
    // would hang here.
    ASSERT_EQ(::mkfifo((folder / "fifo.key").c_str(), 0644), 0);
    struct Case {
        std::string path;
        P import;
        P export_;
    } cases[] = {
        {folder / "maps.key", P::kNone, P::kNone},
        {folder / "missing.key", P::kMissing, P::kNone},
        {folder / "empty.key", P::kEmpty, P::kNone},
        {folder / "binary.key", P::kBinary, P::kBinary},
        {folder / "notes.txt", P::kNoMaps, P::kNoMaps},
        {folder / "no-maps.key", P::kNoMaps, P::kNoMaps},
        {folder / "empty-maps.key", P::kNoMaps, P::kNoMaps},
        {folder / "folder.key", P::kFolder, P::kFolder},
        {folder / "fifo.key", P::kNotAFile, P::kNotAFile},
        {folder / "maps.key/x.key", P::kUnreadable, P::kUnreadable},
        {"/dev/null", P::kNotAFile, P::kNotAFile},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckImportFile(c.path.c_str()).problem, c.import) << c.path;
        EXPECT_EQ(CheckExportFile(c.path.c_str()).problem, c.export_) << c.path;
    }
    // The parent of this path is a regular file, which the system reports differently from a
    // missing name; its message is passed on as the reason.
    EXPECT_EQ(CheckImportFile((folder / "maps.key/x.key").c_str()).reason, "Not a directory");
    EXPECT_EQ(testing::ReadFile(folder / "notes.txt"), "Buy milk.\n") << "checks write nothing";
}

}  // namespace
}  // namespace zelta::config
