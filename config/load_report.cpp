/*
 * Turns a snapshot of a configuration file into problem records in line order, each saying what
 * was skipped, cut or overruled and why. Loading the maps through a Collector gathers the loader's
 * notes; those notes, the encoding and settings warnings, and the walks over lines, sections, keys
 * and application rules each become a ProblemSource, and Merge keeps taking the problem with the
 * lowest line. LoadWithNotes has to run before VisitLoadProblems, because the section checks need
 * the names in the filled MapTable and the line encoding check leaves out lines the notes already
 * cover. The sources hold references to the snapshot and some also to the table, so both must
 * outlive the merge. Every record is built by Problem, which measures text by the file's encoding.
 */
#include "config/load_report.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "common/encoding.h"
#include "common/texts.h"
#include "common/utf8.h"
#include "config/app_rules_report.h"
#include "config/snapshot_config_reader.h"
#include "hooklib/core/app_rules.h"
#include "hooklib/core/config_reader.h"
#include "hooklib/core/loader.h"
#include "hooklib/core/schema.h"
#include "hooklib/core/text_encoding.h"
#include "platform/profile/line_scan.h"

namespace zelta::config {

namespace {

using Reader = SnapshotConfigReader;

// Asks through the same Reader type that LoadMaps is given, so the report and the loader judge the
// file by one view of it.
TextEncoding FileEncoding(const profile::Snapshot& file) {
    return ReadEncoding(Reader(file));
}

// What a problem shows of a line: its first kShownLineLength characters,
// whole ones (bytes in a Windows-1252 file), and its length in them.
LoadProblem Problem(TextEncoding encoding, int line, std::string section, std::string_view what,
                    std::string reason) {
    // Right as it stands for Windows-1252, where a byte is a character: a line of 200 bytes gives
    // shown 80 and length 200.
    std::size_t shown = std::min(what.size(), kShownLineLength);
    std::size_t length = what.size();
    if (encoding == TextEncoding::kUtf8) {
        auto bytes = reinterpret_cast<const std::uint8_t*>(what.data());
        // Turns the limit in characters into a number of bytes, so no character is split: 100
        // characters of two bytes each give shown 160 and length 100.
        shown = BytesOfChars(bytes, what.size(), kShownLineLength, encoding);
        length = CountUtf8(what);
    }
    // The shown part is copied, so a problem does not depend on the text behind what, which may be
    // a temporary of the caller.
    return {line, std::move(section), std::string(what.substr(0, shown)), length,
            std::move(reason)};
}

// The texts also serve to recognize an issue: VisitLoadProblems finds the invalid UTF-8 notes by
// comparing with this result, so that text must differ from all others here.
const char* Reason(LoadIssue issue) {
    switch (issue) {
        case LoadIssue::kMapListCut:
            return "the map list is too long for its buffer; this name is cut";
        case LoadIssue::kTooManyMaps:
            return "only the first 100 maps are loaded";
        case LoadIssue::kKeyListCut:
            return "the section's keys are too many for the buffer; this key is cut";
        case LoadIssue::kInvalidKeyCode:
            return "not a key code, ignored";
        case LoadIssue::kUnmappableKey:
            return "scan byte 255 cannot be mapped, ignored";
        case LoadIssue::kValueCut:
            return "value longer than 79 characters, cut to 79";
        case LoadIssue::kTextCutAtByte:
            return "a digit escape of code 0 or 1 ends the text there";
        case LoadIssue::kMapFull:
            return "the map is full (3,267 bytes), key dropped";
        case LoadIssue::kShadowed:
            return "an earlier key has the same combination; this one is never used";
        case LoadIssue::kTargetCut:
            return "target name longer than 16 characters, cut to 16";
        case LoadIssue::kInvalidUtf8:
            return "not valid UTF-8 in a UTF-8 file, ignored";
    }
    // Reached for a value that no case names; the switch has no default, so a compiler can warn
    // about a new issue without a text.
    return "";
}

// Folds ASCII letters only and ignores the locale; bytes from 0x80 up stay as they are, so
// accented letters still differ by case.
char Folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a name read from the file (never holding a zero byte) is the
// text, as the profile functions compare names.
bool IsName(std::string_view name, const char* text) {
    std::size_t i = 0;
    for (; i < name.size(); ++i) {
        // The end of text is tested before the characters are compared, so the index never runs
        // past its zero byte when name is longer.
        if (text[i] == '\0' || Folded(name[i]) != Folded(text[i])) return false;
    }
    // The name is used up here, so text must end too: "MAP" against "MAPS" stops at 'S' and is no
    // match.
    return text[i] == '\0';
}

// Appends one problem per note to the caller's vector while LoadMaps runs. It keeps only
// references to snapshot and vector, and the order is that of the notes; ListedProblems sorts them
// by line later.
class Collector final : public LoadObserver {
  public:
    Collector(const profile::Snapshot& file, std::vector<LoadProblem>& problems)
        : file_(file), encoding_(FileEncoding(file)), problems_(problems) {}

    void Note(const LoadNote& note) override {
        const profile::Entry* entry = EntryOf(note);
        std::size_t section = file_.FindSectionNumber(note.section);
        bool found = section < file_.SectionCount();
        // Falls back in steps: the line of the entry, else that of the section's header, else 0
        // for a line that is not known.
        int line = entry != nullptr ? entry->line : found ? file_.SectionAt(section).line : 0;
        // A name that its listing cut is shown as the file has it.
        std::string_view what = entry != nullptr ? std::string_view(entry->key) : note.key;
        problems_.push_back(Problem(encoding_, line, note.section, what, Reason(note.issue)));
    }

  private:
    // The line that holds the note's key: the one at its position in the
    // listing, which begins with the key when the listing cut it; else the
    // first of its name.
    const profile::Entry* EntryOf(const LoadNote& note) const {
        std::size_t section = file_.FindSectionNumber(note.section);
        // FindSectionNumber answers SectionCount() for a name it does not find, so that number
        // must not reach SectionAt.
        if (section == file_.SectionCount()) return nullptr;
        // A negative position, or one beyond this section's entries, leaves only the search by
        // name below.
        if (note.position >= 0 &&
            static_cast<std::size_t>(note.position) < file_.SectionAt(section).entries) {
            profile::EntryView entry = file_.EntryAt(section, note.position);
            // The key found at the position must agree with the note before it is used. IsName
            // ignores letter case; starts_with compares exact bytes and covers a cut key, so a
            // note of "30_C" fits the entry "30_CAS".
            if (IsName(entry.key, note.key) || entry.key.starts_with(note.key)) {
                // Copied into a member so that a pointer can be returned, as FindEntry does. The
                // next match by position overwrites it, so the caller must be done with the
                // pointer before then.
                at_position_ = {std::string(entry.key), std::string(entry.value), entry.line};
                return &at_position_;
            }
        }
        return file_.FindEntry(note.section, note.key);
    }

    // The entry EntryOf found by position, made for the one note at hand.
    mutable profile::Entry at_position_;
    const profile::Snapshot& file_;
    TextEncoding encoding_;
    std::vector<LoadProblem>& problems_;
};

// Depends on a table already loaded from the same file; with an empty one, every map section would
// count as unknown.
bool IsKnownSection(const MapTable& table, std::string_view name) {
    for (const char* fixed :
         {kSectionMaps, kSectionSelectors, kSectionSettings, kSectionApplications}) {
        if (IsName(name, fixed)) return true;
    }
    // Maps are numbered from 1 to count inclusive, 0 being the entry for no map, hence the start
    // at 1 and the <=.
    for (unsigned i = 1; i <= table.count; ++i) {
        if (IsName(name, table.names[i])) return true;
    }
    return false;
}

// Problems of one kind, made one at a time in line order, so that a file of
// millions of them is reported without a list of them.
class ProblemSource {
  public:
    virtual ~ProblemSource() = default;
    // The line of the next problem; false when none is left.
    virtual bool Peek(int& line) = 0;
    // The next problem. REQUIRES: Peek() gave true.
    virtual LoadProblem Take() = 0;
};

// Problems found before, sorted by line, keeping their order on one line.
class ListedProblems final : public ProblemSource {
  public:
    explicit ListedProblems(std::vector<LoadProblem> problems) : problems_(std::move(problems)) {
        std::stable_sort(
            problems_.begin(), problems_.end(),
            [](const LoadProblem& a, const LoadProblem& b) { return a.line < b.line; });
    }
    bool Peek(int& line) override {
        // next_ is the first problem not yet taken; an empty list ends here on the first call.
        if (next_ == problems_.size()) return false;
        line = problems_[next_].line;
        return true;
    }
    // Moves the strings out of the slot, which is not looked at again because next_ only goes
    // forward.
    LoadProblem Take() override { return std::move(problems_[next_++]); }

  private:
    std::vector<LoadProblem> problems_;
    std::size_t next_ = 0;
};

// Walks the snapshot's unparsed lines by index. Merge compares only the next line of each source,
// so the result is in order only if the snapshot lists these lines in file order.
class UnparsedLines final : public ProblemSource {
  public:
    explicit UnparsedLines(const profile::Snapshot& file)
        : file_(file), encoding_(FileEncoding(file)) {}
    bool Peek(int& line) override {
        if (next_ == file_.UnparsedCount()) return false;
        line = file_.UnparsedAt(next_).line;
        return true;
    }
    LoadProblem Take() override {
        profile::LineView line = file_.UnparsedAt(next_++);
        // The section stays empty even for a line below a header, so line number and text alone
        // identify it.
        return Problem(encoding_, line.line, "", line.text,
                       "not a section, key=value or comment; ignored");
    }

  private:
    const profile::Snapshot& file_;
    TextEncoding encoding_;
    std::size_t next_ = 0;
};

class UnknownSections final : public ProblemSource {
  public:
    UnknownSections(const profile::Snapshot& file, const MapTable& table)
        : file_(file), table_(table), encoding_(FileEncoding(file)) {}
    bool Peek(int& line) override {
        // Known sections are passed for good, while an unknown one stays at next_ until Take, so
        // asking again gives the same line.
        while (next_ < file_.SectionCount() && IsKnownSection(table_, file_.SectionAt(next_).name))
            ++next_;
        if (next_ == file_.SectionCount()) return false;
        line = file_.SectionAt(next_).line;
        return true;
    }
    LoadProblem Take() override {
        profile::SectionView section = file_.SectionAt(next_++);
        std::string name(section.name);
        // The brackets are part of the shown text and of its length: a section Foo is reported as
        // "[Foo]" with length 5.
        return Problem(encoding_, section.line, name, "[" + name + "]",
                       "no MAPS key names this section; ignored");
    }

  private:
    const profile::Snapshot& file_;
    const MapTable& table_;
    TextEncoding encoding_;
    std::size_t next_ = 0;
};

// Readers see the first line of a key, across every section of one name:
// a later line of the same key is never read. What a section of its own
// would not load is reported once already.
class DuplicateLines final : public ProblemSource {
  public:
    DuplicateLines(const profile::Snapshot& file, const MapTable& table)
        : file_(file), table_(table), encoding_(FileEncoding(file)) {}
    // Resumes at section_ and entry_ and stops on the next line that readers do not see, leaving
    // both on it for Take.
    bool Peek(int& line) override {
        // Asked again until taken: the line is counted once.
        if (pending_) {
            line = pending_line_;
            return true;
        }
        while (section_ < file_.SectionCount()) {
            profile::SectionView section = file_.SectionAt(section_);
            // Setting entry_ to the number of entries skips the loop below for an unknown section.
            // Testing at entry 0 is enough, since a later entry is reached only inside a section
            // found to be known.
            if (entry_ == 0 && !IsKnownSection(table_, section.name)) entry_ = section.entries;
            for (; entry_ < section.entries; ++entry_) {
                if (file_.IsFirstOfKey(section_, entry_)) continue;
                pending_ = true;
                pending_line_ = line = file_.EntryAt(section_, entry_).line;
                return true;
            }
            // Done with this section; entry_ must go back to 0, or the first entries of the next
            // one would be passed over.
            ++section_;
            entry_ = 0;
        }
        return false;
    }
    LoadProblem Take() override {
        pending_ = false;
        profile::SectionView section = file_.SectionAt(section_);
        profile::EntryView entry = file_.EntryAt(section_, entry_);
        // The increment comes after both reads of this entry. Without it the next Peek would stop
        // on the same line again.
        profile::KeyPlace first = file_.FirstLineOfKey(section_, entry_++);
        std::string name(section.name);
        std::string where = "line " + std::to_string(first.line);
        if (first.header != section.line) {
            where +=
                ", in the earlier [" + name + "] section of line " + std::to_string(first.header);
        }
        std::string reason =
            IsName(section.name, kSectionMaps)
                ? "the map is listed already on " + where + "; this line is never read"
                : "the key is written already on " + where + "; this line is never read";
        return Problem(encoding_, entry.line, name, entry.key, reason);
    }

  private:
    const profile::Snapshot& file_;
    const MapTable& table_;
    TextEncoding encoding_;
    // With entry_, the next line to examine or, while pending_ is set, the line that Take will
    // report.
    std::size_t section_ = 0;
    std::size_t entry_ = 0;
    bool pending_ = false;
    int pending_line_ = 0;
};

// The application rules that are ignored or never used.
class AppRuleProblems final : public ProblemSource {
  public:
    AppRuleProblems(const profile::Snapshot& file, const MapTable& table)
        : encoding_(FileEncoding(file)), rules_(file, table) {}
    bool Peek(int& line) override {
        while (!pending_) {
            // Merge keeps asking every source until all are at their end, so Next must go on
            // returning false once the rules are used up.
            if (!rules_.Next(rule_)) return false;
            // A rule with an empty problem is in order and is passed over; the loop then fetches
            // the next one.
            pending_ = !rule_.problem.empty();
        }
        line = rule_.line;
        return true;
    }
    LoadProblem Take() override {
        pending_ = false;
        // Moving the text out of rule_ is fine here: pending_ is already false, so the next Peek
        // calls Next before it reads rule_ again.
        return Problem(encoding_, rule_.line, rule_.section, rule_.pattern,
                       std::move(rule_.problem));
    }

  private:
    TextEncoding encoding_;
    AppRuleLines rules_;
    AppRuleLine rule_;
    bool pending_ = false;
};

// --- Encoding ---

// The marks' warnings: an Encoding value this version does not know, and a
// byte order mark that overrides Encoding=Windows-1252.
std::vector<LoadProblem> EncodingWarnings(const profile::Snapshot& file) {
    EncodingMarks marks = ReadEncodingMarks(file);
    const profile::Entry* entry = file.FindEntry(kSectionSettings, kKeyEncoding);
    // Without the key there is no written value that could be unknown or overruled, so a byte
    // order mark alone gives no warning.
    if (entry == nullptr) return {};
    std::string reason;
    if (!KnownEncodingValue(entry->value.c_str())) {
        reason = std::string("not an encoding this version knows (UTF-8, Windows-1252): ") +
                 (marks.byte_order_mark ? "the byte order mark makes the file UTF-8"
                                        : "the file is read as Windows-1252");
    } else if (marks.byte_order_mark && EqualNames(entry->value.c_str(), kEncodingWindows1252)) {
        reason =
            "the file begins with a UTF-8 byte order mark, which wins: the file is read as "
            "UTF-8";
    } else {
        // The value is known and no byte order mark contradicts it.
        return {};
    }
    return {Problem(marks.encoding, entry->line, kSectionSettings, entry->key + "=" + entry->value,
                    reason)};
}

// Why a line's bytes do not suit the file's encoding, or "": in a UTF-8
// file, bytes that are not UTF-8; in a Windows-1252 file, UTF-8 of a
// character beyond ASCII, which reads as two or more others.
std::string EncodingReason(std::string_view text, TextEncoding encoding) {
    // FirstInvalidUtf8 gives the size of the text when all of it is valid, so equality with size()
    // means valid.
    std::size_t invalid = FirstInvalidUtf8(text);
    if (encoding == TextEncoding::kUtf8) {
        return invalid == text.size() ? "" : "not valid UTF-8 in a UTF-8 file";
    }
    // The cast matters where char is signed: byte 0xC3 would be -61 there and never reach 0x80.
    auto high = std::find_if(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // In a Windows-1252 file, bytes that are not valid UTF-8 are ordinary text, and pure ASCII
    // reads the same in both encodings; neither is a sign of a mix-up.
    if (invalid != text.size() || high == text.end()) return "";
    std::string_view sequence = text.substr(static_cast<std::size_t>(high - text.begin()));
    // The text is valid, so the first high byte begins a character, and this keeps that one
    // character as the example for the reason. The bytes C3 A4, an "ä" in UTF-8, are shown as
    // read: "Ã¤".
    sequence = sequence.substr(0, DecodeUtf8(sequence).length);
    std::string as_read = Windows1252ToUtf8(sequence);
    return "UTF-8 for \"" + std::string(sequence) + "\", read as \"" + as_read +
           "\" in a Windows-1252 file: if the file is written in UTF-8, add Encoding=UTF-8 to "
           "[ZELTA] (zelta-cli convert --to utf-8 converts Windows-1252 texts and would keep \"" +
           as_read + "\")";
}

// Every line whose bytes do not suit the file's encoding, whatever it holds,
// but those the loader named already.
class LineEncodingProblems final : public ProblemSource {
  public:
    LineEncodingProblems(const profile::Snapshot& file, std::vector<int> noted)
        : encoding_(FileEncoding(file)),
          cursor_(profile::SkipByteOrderMark(file.bytes())),
          noted_(std::move(noted)) {
        // Peek looks lines up with binary_search, which needs them sorted; the notes come in the
        // loader's order.
        std::sort(noted_.begin(), noted_.end());
    }
    bool Peek(int& line) override {
        while (!pending_) {
            profile::ScannedLine scanned;
            if (!cursor_.Next(scanned)) return false;
            // Counts every line the cursor yields, reported or not, since the number is compared
            // with noted_ and merged with the lines of other sources.
            ++number_;
            // Set before the line is judged, so a header with unsuitable bytes is reported under
            // its own section.
            if (scanned.kind == profile::LineKind::kSection) section_ = std::string(scanned.name);
            reason_ = EncodingReason(scanned.text, encoding_);
            if (reason_.empty() || std::binary_search(noted_.begin(), noted_.end(), number_)) {
                continue;
            }
            // Only a view of the line is kept, so the file's bytes must outlive this source.
            text_ = scanned.text;
            pending_ = true;
        }
        line = number_;
        return true;
    }
    LoadProblem Take() override {
        pending_ = false;
        // reason_ may be moved from, as Peek assigns it anew before testing it.
        return Problem(encoding_, number_, section_, text_, std::move(reason_));
    }

  private:
    TextEncoding encoding_;
    profile::LineCursor cursor_;
    std::vector<int> noted_;
    int number_ = 0;
    std::string section_;
    bool pending_ = false;
    std::string_view text_;
    std::string reason_;
};

// Hands on the problems of every source in line order; on one line, those
// of an earlier source first.
std::size_t Merge(ProblemSource* const* sources, std::size_t count, const ProblemVisitor& visit) {
    std::size_t made = 0;
    for (;;) {
        ProblemSource* next = nullptr;
        int next_line = 0;
        for (std::size_t i = 0; i < count; ++i) {
            int line = 0;
            if (sources[i]->Peek(line) && (next == nullptr || line < next_line)) {
                next = sources[i];
                next_line = line;
            }
        }
        if (next == nullptr) return made;
        // The problem is a temporary that ends with this call; a visitor that wants to keep it
        // must copy it.
        visit(next->Take());
        ++made;
    }
}

// --- Settings ---

// Whether text is a number as written: blanks, a sign, digits, nothing else.
bool IsPlainNumber(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // digits marks where the digits should begin, so a lone sign fails, and so does anything after
    // them: " -12" is a plain number, "-" and "12 " are not.
    return i > digits && i == text.size();
}

// What the window does at start for a ShowWindow number (Dialog::ShowWindow).
std::string ShowWindowEffect(int number) {
    // Numbers beyond the documented 0 to 2 arrive here too, because this setting has no range that
    // would replace them by the default.
    switch (number) {
        case 0:
            return "the window starts hidden";
        case 2:
        case 6:
        case 7:
            return "the window starts minimized";
        case 3:
            return "the window starts maximized";
        default:
            return "the window starts in its normal size";
    }
}

// One row tells how a number is judged. Leaving the range puts the default in its place; failing
// is_documented only adds a warning, and the number still takes effect.
struct NumberSetting {
    const char* key;
    int default_value;
    int maximum;             // read as the default beyond 0 to maximum; 0: no range
    const char* documented;  // the values the manual names, for the reason
    bool (*is_documented)(int);
    std::string (*effect)(int);
};

const NumberSetting kNumberSettings[] = {
    {kKeyMessageShowTime, kDefaultMessageShowTime, kMaxSettingNumber, "0 to 32767",
     [](int) { return true; },
     [](int n) {
         return n == 0 ? std::string("no info box is shown")
                       : "the info box shows for " + std::to_string(n) + " ms";
     }},
    {kKeyDoBeep, kDefaultDoBeep, kMaxSettingNumber, "0 or 1",
     [](int n) { return n == 0 || n == 1; },
     [](int n) {
         return std::string(n != 0 ? "a map change beeps" : "a map change does not beep");
     }},
    {kKeyOnTop, kDefaultOnTop, kMaxSettingNumber, "0 or 1", [](int n) { return n == 0 || n == 1; },
     [](int n) {
         // Only 1 counts as on, unlike the beep above, where any number but 0 does. A read value
         // of 2 therefore beeps but does not keep the window on top.
         return std::string(n == 1 ? "the window is kept on top" : "the window is not kept on top");
     }},
    {kKeyShowWindow, kDefaultShowWindow, 0, "0, 1 or 2", [](int n) { return n >= 0 && n <= 2; },
     ShowWindowEffect},
    {kKeyDisplayFontCSet, kDefaultDisplayFontCSet, kMaxCharacterSet, "0 to 255",
     [](int) { return true; }, [](int n) { return "character set " + std::to_string(n); }},
};

// The number a plain number's text writes, beyond what an int holds kept
// apart from it by saturating.
long long WrittenNumber(std::string_view text) {
    // REQUIRES: IsPlainNumber(text). There is no test for a text of blanks, which would index
    // beyond its end.
    std::size_t i = text.find_first_not_of(" \t");
    bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    long long number = 0;
    // Stops once the number has reached 1,000,000, so it is at most 9,999,999 and cannot overflow
    // however many digits follow: 99999999999 gives 9999999.
    for (; i < text.size() && number < 1000000; ++i) number = number * 10 + (text[i] - '0');
    return negative ? -number : number;
}

// The reason a written number is not taken as written, or "".
std::string NumberReason(const NumberSetting& setting, const profile::Entry& entry, int read) {
    const bool in_range = setting.maximum == 0 || (read >= 0 && read <= setting.maximum);
    // What takes effect may differ from both the written and the read number; the closing words of
    // the reason describe this one.
    const int effective = in_range ? read : setting.default_value;
    std::string why;
    // The order matters, as WrittenNumber may only be given a plain number.
    if (!IsPlainNumber(entry.value)) {
        why = "not a number; it reads as " + std::to_string(read);
    } else if (WrittenNumber(entry.value) != read) {
        why = "beyond what is read; it reads as " + std::to_string(read);
    }
    if (!in_range) {
        // Continues an earlier finding with a comma or starts the reason. A read value of -5 for
        // the message time gives "outside 0 to 32767, so the default ... is used", followed by
        // what that default does.
        why += (why.empty() ? "outside " : ", outside ") + std::string(setting.documented) +
               ", so the default " + std::to_string(setting.default_value) + " is used";
    } else if (!setting.is_documented(read)) {
        // Asked only within the range, since the text for a number outside it names the documented
        // values already.
        why += (why.empty() ? "not " : ", not ") + std::string(setting.documented);
    }
    if (why.empty()) return "";
    return why + ": " + setting.effect(effective);
}

// Text of the file for a reason, which is UTF-8.
std::string ForReason(const std::string& text, TextEncoding encoding) {
    return encoding == TextEncoding::kUtf8 ? text : Windows1252ToUtf8(text);
}

// length counts characters, not bytes; CheckSettings has BytesOfChars turn it into bytes by the
// file's encoding.
struct TextSetting {
    const char* key;
    std::size_t length;  // what the editor uses of it
};

const TextSetting kTextSettings[] = {
    {kKeyTitleWhenOff, static_cast<std::size_t>(kTitleCapacity - 1)},
    {kKeyDisplayFont, static_cast<std::size_t>(kFaceNameLength)},
};

// A setting that takes one of a few names; any other is not known.
struct ChoiceSetting {
    const char* key;
    std::span<const char* const> values;
    const char* otherwise;  // what an unknown value gives
};

const ChoiceSetting kChoiceSettings[] = {
    {kKeyUnicodeInput, kUnicodeInputValues, "the default for the session is used"},
    {kKeyPasteKeys, kPasteKeysValues, "Ctrl+V is used"},
};

// Collects the known names while comparing, so the list is ready when none matches; a match
// returns at once and drops it.
std::string ChoiceReason(const ChoiceSetting& setting, const std::string& value) {
    std::string names;
    for (const char* known : setting.values) {
        if (EqualNames(value.c_str(), known)) return "";
        names += names.empty() ? known : std::string(", ") + known;
    }
    return "not a value this version knows (" + names + "): " + setting.otherwise;
}

}  // namespace

EncodingMarks ReadEncodingMarks(const profile::Snapshot& file) {
    EncodingMarks marks;
    // Looked up in the raw bytes, apart from the Encoding key, so that callers can tell when the
    // two disagree.
    marks.byte_order_mark = file.bytes().starts_with(profile::kByteOrderMark);
    if (const profile::Entry* entry = file.FindEntry(kSectionSettings, kKeyEncoding)) {
        // Kept as written even when a byte order mark decides otherwise; marks.encoding is what
        // applies.
        marks.value = entry->value;
    }
    marks.encoding = FileEncoding(file);
    return marks;
}

std::vector<LoadProblem> CheckSettings(const profile::Snapshot& file) {
    std::vector<LoadProblem> problems;
    TextEncoding encoding = FileEncoding(file);
    for (const NumberSetting& setting : kNumberSettings) {
        const profile::Entry* entry = file.FindEntry(kSectionSettings, setting.key);
        // A key that is not written has no value to complain about.
        if (entry == nullptr) continue;
        const int read = file.ReadInt(kSectionSettings, setting.key, setting.default_value);
        std::string reason = NumberReason(setting, *entry, read);
        if (reason.empty()) continue;
        problems.push_back(Problem(encoding, entry->line, kSectionSettings,
                                   entry->key + "=" + entry->value, reason));
    }
    for (const TextSetting& setting : kTextSettings) {
        const profile::Entry* entry = file.FindEntry(kSectionSettings, setting.key);
        if (entry == nullptr) continue;
        const auto* value = reinterpret_cast<const std::uint8_t*>(entry->value.data());
        std::size_t kept = BytesOfChars(value, entry->value.size(), setting.length, encoding);
        // All of the value fits within the limit, so nothing is cut.
        if (kept == entry->value.size()) continue;
        // Shows the key alone, because the reason quotes the part of the value that is kept.
        problems.push_back(Problem(encoding, entry->line, kSectionSettings, entry->key,
                                   "longer than " + std::to_string(setting.length) +
                                       " characters, cut to \"" +
                                       ForReason(entry->value.substr(0, kept), encoding) + "\""));
    }
    for (const ChoiceSetting& setting : kChoiceSettings) {
        const profile::Entry* entry = file.FindEntry(kSectionSettings, setting.key);
        if (entry == nullptr) continue;
        std::string reason = ChoiceReason(setting, entry->value);
        if (reason.empty()) continue;
        problems.push_back(Problem(encoding, entry->line, kSectionSettings,
                                   entry->key + "=" + entry->value, reason));
    }
    // The three loops go by their tables, not by the file, so the problems need sorting; those on
    // one line stay in table order.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const LoadProblem& a, const LoadProblem& b) { return a.line < b.line; });
    return problems;
}

std::vector<LoadProblem> LoadWithNotes(const profile::Snapshot& file, MapTable& table) {
    std::vector<LoadProblem> notes;
    Collector collector(file, notes);
    // The reader and the collector are needed only during this call; what remains are the filled
    // table and the notes, still in the loader's order.
    LoadMaps(table, Reader(file), &collector);
    return notes;
}

std::size_t VisitLoadProblems(const profile::Snapshot& file, const MapTable& table,
                              std::vector<LoadProblem> notes, const ProblemVisitor& visit) {
    std::vector<int> invalid;  // lines the loader found not UTF-8
    for (const LoadProblem& note : notes) {
        // Must happen before notes is moved into its source below. Without these lines,
        // LineEncodingProblems would report the same bytes a second time.
        if (note.reason == Reason(LoadIssue::kInvalidUtf8)) invalid.push_back(note.line);
    }
    ListedProblems loader(std::move(notes));
    ListedProblems marks(EncodingWarnings(file));
    LineEncodingProblems lines(file, std::move(invalid));
    UnparsedLines unparsed(file);
    UnknownSections sections(file, table);
    DuplicateLines duplicates(file, table);
    ListedProblems settings(CheckSettings(file));
    AppRuleProblems rules(file, table);
    // The order here settles ties in Merge: on one line the loader's notes come first and the
    // application rules last.
    ProblemSource* const sources[] = {&loader,   &marks,      &lines,    &unparsed,
                                      &sections, &duplicates, &settings, &rules};
    return Merge(sources, std::size(sources), visit);
}

// The table stays filled for the caller, who also has to release it; CountLoadProblems does so for
// its own.
std::vector<LoadProblem> ReportLoad(const profile::Snapshot& file, MapTable& table) {
    std::vector<LoadProblem> problems;
    std::vector<LoadProblem> notes = LoadWithNotes(file, table);
    VisitLoadProblems(file, table, std::move(notes),
                      [&](const LoadProblem& problem) { problems.push_back(problem); });
    return problems;
}

std::size_t CountLoadProblems(const profile::Snapshot& file) {
    MapTable table;
    std::vector<LoadProblem> notes = LoadWithNotes(file, table);
    std::size_t count = VisitLoadProblems(file, table, std::move(notes), [](const LoadProblem&) {});
    // Comes after the visit because the sources read map names from the table while they are
    // merged.
    ReleaseMapTable(table);
    return count;
}

}  // namespace zelta::config
