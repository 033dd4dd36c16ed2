// Profile files: the INI store that holds every map and setting.
//
// Texts are Windows-1252 bytes, kept as they are. Section and key names
// compare without regard to the case of a to z; names and values are read
// without the spaces and tabs around them. Lines that are not a section
// header or key=value (comments, blank lines, anything else) are kept byte for
// byte by every rewrite, as is the file's line-ending style (CRLF or LF) and a
// UTF-8 byte order mark at its start; only deleting a section takes its blank
// lines with it.
//
// A line whose first character other than a space or tab is "[" opens a
// section, named by what follows up to the first "]" (or the end of the line
// when there is none). A line starting with ";" or "#" is a comment. Where a
// hand-edited file has two sections of one name, readers see them as one
// section (keys in file order, the first line of a key wins) and writes treat
// them so; a new key goes to the first of them. Where a key appears twice,
// readers see its first line, and writing the key drops the others.
//
// A file name without a directory is resolved to the user's configuration
// folder, $XDG_CONFIG_HOME/zelta/ (default ~/.config/zelta/); there a name
// that differs only in letter case from an existing file opens that file.
// An empty name stands for no file: reads give their defaults, writes fail.
//
// Reads never fail: a missing file, section or key gives the default. A
// parsed copy of each file is cached and revalidated against the file on
// every read, so many reads cost one parse.
//
// Writes are atomic and durable (a new file is written, flushed to disk and
// renamed over the old one; the file's mode survives), and serialised between
// processes and threads with a lock on the file's folder (flock), re-reading
// the file under it, so no update is lost.
// A path that is a symbolic link is followed: the file it points to is
// replaced, the link stays.
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelta::profile {

// GetPrivateProfileString with a key: copies the value, cut to capacity - 1
// bytes and terminated, or default_value when the key is missing; returns the
// number of bytes copied.
// With key == nullptr: copies the section's key names in file order, each
// followed by a zero byte and the list by one more, cut to fit capacity (a cut
// list ends in a cut name and two zero bytes, and capacity - 2 is returned);
// returns the number of bytes copied without the closing zero, 0 when the
// section is missing or empty. A key written twice in a section is listed
// once.
// With section == nullptr: lists the file's section names the same way.
// default_value == nullptr stands for "". A null out or a capacity below 1
// copies nothing and returns 0.
// REQUIRES: capacity >= 2 for a listing, >= 1 for a value.
int GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* out, int capacity, const char* file);

// GetPrivateProfileInt: the value read as a signed 16-bit decimal number
// (leading spaces skipped, an optional sign, digits read up to the first other
// character; 0 without digits; numbers beyond the 16-bit range give -32768 or
// 32767), or default_value when the key is missing.
int GetPrivateProfileInt(const char* section, const char* key, int default_value, const char* file);

// WritePrivateProfileString: with a value, writes key=value (a new key after
// the last key of its section, a new section at the end of the file); with
// value == nullptr deletes the key; with key == nullptr deletes the section.
// Creates the file and its folder as needed; a deletion that finds nothing
// to delete changes nothing and succeeds. Returns false, leaving the file as
// it was, when it cannot be written, and when the text could not be read back
// as written: section == nullptr, an empty section or key name, a line break
// in any text, a "]" in a section name, or a key that holds "=" or starts
// with ";", "#" or "[".
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// WritePrivateProfileString for a file that is there already: when no file
// is at the path, neither it nor its folder is created and false is
// returned, leaving nothing behind. For a file that was loaded: a write after
// it vanished must not leave a new file that holds only what the write adds.
bool WriteExistingProfileString(const char* section, const char* key, const char* value,
                                const char* file);

// Writes bytes as the whole file, atomically and durably as every write,
// creating the file and its folder as needed (a file that vanished, written
// anew from a copy). Returns false, leaving the file as it was, when it
// cannot be written or file is empty.
bool WriteProfileBytes(const char* file, std::string_view bytes);

// What RewriteProfileBytes did.
enum class RewriteStatus {
    kWritten,      // the file now holds what rewrite returned
    kUnchanged,    // rewrite returned nothing: the file was left as it was
    kMissing,      // no file at the path: nothing was made, rewrite not called
    kUnreadable,   // something there that cannot be read as a file
    kWriteFailed,  // the new bytes could not be written: the file is as it was
};

// Returns the bytes to write in place of a file's bytes, or nothing to leave
// it as it is. Called under the folder's lock: it must not write profiles.
using ProfileRewrite = std::function<std::optional<std::string>(std::string_view bytes)>;

// Reads the file that is there (never creating one) under the lock of its
// folder, hands its bytes to rewrite and writes what that returns, atomically
// and durably, before the lock is released: a write by another process or
// thread comes wholly before the read or wholly after the write, so none is
// lost. An exception (from rewrite, or for want of memory) propagates, the
// file left as it was.
RewriteStatus RewriteProfileBytes(const char* file, const ProfileRewrite& rewrite);

// Several writes to one file, to be made as one by WritePrivateProfileBatch.
class ProfileBatch {
  public:
    // Adds WritePrivateProfileString(section, key, value, file) to the
    // batch, with the same meaning of nullptr; the texts are copied. Returns
    // false, adding nothing, for a write that WritePrivateProfileString
    // refuses whatever the file holds.
    bool Add(const char* section, const char* key, const char* value);
    std::size_t size() const { return writes_.size(); }
    bool empty() const { return writes_.empty(); }

  private:
    friend bool WritePrivateProfileBatch(const ProfileBatch& batch, const char* file);
    enum class Kind { kSetValue, kDeleteKey, kDeleteSection };
    struct Write {
        Kind kind;
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Write> writes_;
};

// Makes the batch's writes to file, in order, under one lock and in one
// atomic rewrite: the file ends as the same calls of WritePrivateProfileString
// one after another would leave it when no other writer comes between them,
// or as it was when it cannot be written (false). An empty batch changes
// nothing and succeeds.
bool WritePrivateProfileBatch(const ProfileBatch& batch, const char* file);

// The path a file name stands for (see above). Never empty for a non-empty name.
std::string ResolvePath(const char* file);

// One parsed version of a file, for readers that need many reads of one
// consistent state, or the line numbers of what they read.
struct Entry {
    std::string key;
    std::string value;
    int line;  // from 1
};

struct Section {
    std::string name;
    int line;  // of its header
    std::vector<Entry> entries;
};

// Views of a snapshot's lines, into its bytes: nothing is copied, and they
// live as long as the snapshot. For a caller that walks a whole file.
struct EntryView {
    std::string_view key;
    std::string_view value;
    int line;  // from 1
    // Whether this is the first line of its key among the sections of its
    // name: the line readers see.
    bool first_of_key;
};

struct SectionView {
    std::string_view name;
    int line;             // of its header
    std::size_t entries;  // how many key lines it holds
};

struct LineView {
    int line;  // from 1
    std::string_view text;
};

// Where readers find a key: its first line among the sections of one name,
// and the header line of the section that holds it.
struct KeyPlace {
    int line;
    int header;
};

class Snapshot {
  public:
    Snapshot();

    // Whether the file existed and could be read.
    bool exists() const { return exists_; }
    // The file's bytes as read; empty for a missing file.
    std::string_view bytes() const { return *bytes_; }
    // Every section in file order. Made when first asked for: a caller that
    // only reads values never pays for it.
    const std::vector<Section>& sections() const;
    // Lines that are neither a section header, key=value, blank nor a comment
    // (";" or "#"), and key=value lines before the first section, with their
    // numbers: what readers never see.
    const std::vector<std::pair<int, std::string>>& unparsed() const;

    // The first section of that name, or nullptr (also for a null name).
    // What sections(), unparsed(), FindSection and FindEntry return lives as
    // long as the snapshot, and is the same object each time it is asked for.
    const Section* FindSection(const char* name) const;
    // The first entry of that key in the section (in any section of that
    // name), or nullptr.
    const Entry* FindEntry(const char* section, const char* key) const;

    // The sections in file order, and their key lines, as views; what
    // sections() lists, without making it.
    std::size_t SectionCount() const;
    // REQUIRES: section < SectionCount().
    SectionView SectionAt(std::size_t section) const;
    // REQUIRES: entry < SectionAt(section).entries.
    EntryView EntryAt(std::size_t section, std::size_t entry) const;
    // EntryAt(section, entry).first_of_key, without the work of the rest.
    // REQUIRES: as EntryAt.
    bool IsFirstOfKey(std::size_t section, std::size_t entry) const;
    // Where readers find the key of that entry. REQUIRES: as EntryAt.
    KeyPlace FirstLineOfKey(std::size_t section, std::size_t entry) const;
    // The number of the first section of that name; SectionCount() when
    // there is none (also for a null name).
    std::size_t FindSectionNumber(const char* name) const;
    // The lines unparsed() lists, as views.
    std::size_t UnparsedCount() const;
    // REQUIRES: line < UnparsedCount().
    LineView UnparsedAt(std::size_t line) const;

    // GetPrivateProfileString and GetPrivateProfileInt on this version.
    int ReadString(const char* section, const char* key, const char* default_value, char* out,
                   int capacity) const;
    int ReadInt(const char* section, const char* key, int default_value) const;

  private:
    friend class SnapshotBuilder;
    // The file's bytes and where its sections, keys and other lines lie in
    // them, a few bytes a line, so that a snapshot costs little more than the
    // file itself; and the lists made from them for the callers that ask.
    struct Index;
    struct Lists;
    bool exists_ = false;
    std::shared_ptr<const std::string> bytes_;
    std::shared_ptr<const Index> index_;
    std::shared_ptr<Lists> lists_;
};

// The current version of the file (cached, revalidated).
std::shared_ptr<const Snapshot> Open(const char* file);

}  // namespace zelta::profile
