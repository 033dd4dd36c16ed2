/*
 * Reads the rules of section Applications with their marks, refuses patterns that could not be
 * kept, and edits the rules. Each edit reads the file afresh, builds the wanted list from what it
 * read and gives both lists to WriteRules, which writes their difference as one batch and then has
 * the library load its maps. The order of the keys is the order of the rules, so most of the care
 * goes into which keys are deleted and written again. Edits find their rule by its exact pattern,
 * not by a row number, and do nothing when it is gone from the file.
 */
#include "editor/commands/app_rule_commands.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "common/texts.h"
#include "config/app_rules_report.h"
#include "config/load_report.h"
#include "hooklib/core/app_rules.h"
#include "hooklib/core/maptable.h"
#include "platform/profile/profile.h"

namespace zelta::app {

namespace {

constexpr const char* kOkButton = "OK";

// An outcome with a message is a refusal to the callers of RefusePattern; an outcome without one
// accepts the pattern.
Outcome Telling(std::string message) {
    Outcome outcome;
    outcome.message = MessageBoxText{kRulesCaption, std::move(message), kOkButton};
    return outcome;
}

// Compared by both texts, letter case included, so that a change of case alone still counts as a
// difference to be written.
struct Rule {
    std::string pattern;
    std::string value;
    bool operator==(const Rule&) const = default;
};

// The rules as the file lists them, and how many lie in the first section of
// the name: a hand-edited file may hold more than one, and a new key goes to
// the first.
struct RuleList {
    std::vector<Rule> rules;
    std::size_t in_first_section = 0;
};

std::size_t RulesInFirstSection(const profile::Snapshot& file) {
    const std::size_t section = file.FindSectionNumber(kSectionApplications);
    if (section == file.SectionCount()) return 0;
    std::size_t count = 0;
    for (std::size_t e = 0; e < file.SectionAt(section).entries; ++e) {
        // Repeats of a key are not counted, because RuleWrites uses the number as an index into
        // the rules.
        if (file.IsFirstOfKey(section, e)) ++count;
    }
    return count;
}

RuleMark MarkOf(const config::AppRuleLine& line, const MapTable& table) {
    // A rule with a map can only be shadowed or in order; shadowed_by is the line of the earlier
    // rule, and 0 when there is none.
    if (line.map >= 0) return line.shadowed_by > 0 ? RuleMark::kShadowed : RuleMark::kNone;
    // The missing map is blamed only when the pattern is short enough and the value really leads
    // to no map. A pattern that is too long, or a rule refused although its map exists, is marked
    // as ignored.
    if (line.pattern.size() <= kAppPatternLength && RuleTarget(table, line.value.c_str()) < 0) {
        return RuleMark::kNoMap;
    }
    return RuleMark::kIgnored;
}

// In the file's encoding, since it names patterns and maps; the report's own
// reasons for the other cases are ASCII.
std::string ProblemOf(const config::AppRuleLine& line, RuleMark mark,
                      const std::map<int, std::string>& pattern_at_line) {
    switch (mark) {
        case RuleMark::kNone:
            return {};
        case RuleMark::kNoMap:
            return "No map " + line.value + " is loaded: the rule is ignored.";
        case RuleMark::kShadowed:
            // at() throws for an unknown line, so the earlier rule must have been recorded;
            // ReadRows enters each line in the map before it asks for the problem.
            return "The rule " + pattern_at_line.at(line.shadowed_by) +
                   " comes first and matches every application this one does: this rule is "
                   "never used.";
        case RuleMark::kIgnored:
            return "The library ignores this rule: " + line.problem + ".";
    }
    return {};
}

// One snapshot read for both the rows and the list the writes start from.
std::vector<RuleRow> ReadRows(const profile::Snapshot& file) {
    MapTable table;
    config::LoadWithNotes(file, table);
    std::vector<RuleRow> rows;
    std::map<int, std::string> pattern_at_line;
    {
        // The inner block destroys lines, which was given the table, before ReleaseMapTable
        // releases it.
        config::AppRuleLines lines(file, table);
        config::AppRuleLine line;
        while (lines.Next(line)) {
            pattern_at_line[line.line] = line.pattern;
            RuleRow row{line.pattern, line.value};
            row.mark = MarkOf(line, table);
            row.problem = ProblemOf(line, row.mark, pattern_at_line);
            rows.push_back(std::move(row));
        }
    }
    ReleaseMapTable(table);
    return rows;
}

RuleList ReadRuleList(const std::string& file) {
    // The rules and the count for the first section must describe the same version of the file, or
    // RuleWrites would split the list at the wrong rule.
    const std::shared_ptr<const profile::Snapshot> snapshot = profile::Open(file.c_str());
    RuleList list;
    for (RuleRow& row : ReadRows(*snapshot)) {
        list.rules.push_back({std::move(row.pattern), std::move(row.value)});
    }
    list.in_first_section = RulesInFirstSection(*snapshot);
    return list;
}

// The index of the first difference, or the shorter length when there is none. From A, B, C to A,
// C it is 1, which is also the index of the removed rule.
std::size_t CommonPrefix(const std::vector<Rule>& before, const std::vector<Rule>& after) {
    std::size_t n = 0;
    while (n < before.size() && n < after.size() && before[n] == after[n]) ++n;
    return n;
}

bool SamePatterns(const std::vector<Rule>& before, const std::vector<Rule>& after) {
    // The sizes are compared first, since std::equal with three iterators would read past the end
    // of a shorter after.
    return before.size() == after.size() &&
           std::equal(before.begin(), before.end(), after.begin(),
                      [](const Rule& a, const Rule& b) { return a.pattern == b.pattern; });
}

// Whether after is before without its rule at index at.
bool OneRemoved(const std::vector<Rule>& before, const std::vector<Rule>& after, std::size_t at) {
    // Compares only from at onwards; the rules before it must be known to be equal, which holds
    // for the common prefix that RuleWrites passes. The size tests keep the iterators in range.
    return after.size() + 1 == before.size() && at < before.size() &&
           std::equal(after.begin() + static_cast<std::ptrdiff_t>(at), after.end(),
                      before.begin() + static_cast<std::ptrdiff_t>(at) + 1);
}

// The writes that turn the section's rules from before into after, touching
// as few lines as that allows (see the header). Rules from the first one that
// differs are deleted and written again; when the rules span more than one
// section, from the first rule of the second at the latest, since keys
// written again go to the first section.
profile::ProfileBatch RuleWrites(const RuleList& before, const std::vector<Rule>& after) {
    profile::ProfileBatch batch;
    const std::vector<Rule>& old = before.rules;
    const std::size_t prefix = CommonPrefix(old, after);
    // With the same patterns in the same order, only changed values are set. Their keys exist
    // already and keep their places.
    if (SamePatterns(old, after)) {
        for (std::size_t i = prefix; i < after.size(); ++i) {
            if (old[i].value != after[i].value) {
                batch.Add(kSectionApplications, after[i].pattern.c_str(), after[i].value.c_str());
            }
        }
        return batch;
    }
    // A single removal leaves the order of the others intact, so one deletion is enough.
    if (OneRemoved(old, after, prefix)) {
        batch.Add(kSectionApplications, old[prefix].pattern.c_str(), nullptr);
        return batch;
    }
    // With A and B in the first section and C and D in a second, adding E gives a prefix of 4 but
    // starts at 2: C and D are deleted and written again before E. Starting at 4 would put E
    // behind B, ahead of C and D. With a single section, adding E deletes nothing and writes one
    // key.
    const std::size_t from = std::min(prefix, before.in_first_section);
    // All deletions go before the writes: a key still present would keep its old place instead of
    // following in the new order. Swapping B and C in A, B, C deletes both, then writes C and B.
    for (std::size_t i = from; i < old.size(); ++i) {
        batch.Add(kSectionApplications, old[i].pattern.c_str(), nullptr);
    }
    for (std::size_t i = from; i < after.size(); ++i) {
        batch.Add(kSectionApplications, after[i].pattern.c_str(), after[i].value.c_str());
    }
    return batch;
}

Outcome WriteRules(const std::string& file, Library& library, const RuleList& before,
                   const std::vector<Rule>& after) {
    Outcome outcome;
    const profile::ProfileBatch batch = RuleWrites(before, after);
    // Confirming a change with the same pattern and map ends here, with no write and no reload.
    if (batch.empty()) return outcome;
    // After a failed write the library is not reloaded, and the outcome carries only the failure.
    if (!profile::WritePrivateProfileBatch(batch, file.c_str())) {
        outcome.write_failed = true;
        return outcome;
    }
    library.LoadMaps();
    // Tells the dialog to read its rows again.
    outcome.maps_reloaded = true;
    return outcome;
}

// The index of the rule with exactly that pattern, or the list's size.
std::size_t Find(const std::vector<Rule>& rules, const std::string& pattern) {
    // Letter case counts here, unlike in the duplicate check of RefusePattern, since the pattern
    // comes from a row read from the file.
    return static_cast<std::size_t>(
        std::find_if(rules.begin(), rules.end(),
                     [&](const Rule& rule) { return rule.pattern == pattern; }) -
        rules.begin());
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// Why the file could not hold pattern as a key read back the same; "" when
// it can.
std::string UnstorableReason(const std::string& pattern) {
    // REQUIRES: pattern is not empty, since front and back below have no meaning otherwise;
    // RefusePattern turns an empty one away first.
    if (pattern.find_first_of("\r\n") != std::string::npos) {
        return "A pattern is one line: it cannot hold a line break.";
    }
    if (pattern.find('=') != std::string::npos) {
        return "A pattern cannot hold \"=\": in the file it separates the pattern from the map.";
    }
    if (IsSpace(pattern.front()) || IsSpace(pattern.back())) {
        return "A pattern cannot begin or end with a space: the file would drop it.";
    }
    // Only the first character matters here: a pattern such as a[b] passes.
    if (pattern.front() == ';' || pattern.front() == '#' || pattern.front() == '[') {
        return "A pattern cannot begin with ;, # or [: the file would read the line as a "
               "comment or a section.";
    }
    return {};
}

std::string TooLongReason(const std::string& pattern, TextEncoding encoding) {
    std::string reason = "The pattern is " + std::to_string(pattern.size()) +
                         " bytes long; the library keeps patterns of up to " +
                         std::to_string(kAppPatternLength) + " bytes";
    if (encoding == TextEncoding::kUtf8) {
        reason += " (a character beyond ASCII takes two to four)";
    }
    return reason + ".";
}

}  // namespace

std::vector<RuleRow> ReadRuleRows(const std::string& file) {
    // The snapshot's owner is a temporary that lives to the end of the whole expression, so it
    // outlasts ReadRows; the rows hold their own strings.
    return ReadRows(*profile::Open(file.c_str()));
}

Outcome RefusePattern(const std::vector<RuleRow>& rows, const std::string& pattern,
                      const std::string& changing, TextEncoding encoding) {
    if (pattern.empty()) {
        return Telling(
            "Type a pattern: the name of an application, such as firefox, or a "
            "pattern such as *term*.");
    }
    if (std::string reason = UnstorableReason(pattern); !reason.empty()) return Telling(reason);
    if (pattern.size() > kAppPatternLength) return Telling(TooLongReason(pattern, encoding));
    for (const RuleRow& row : rows) {
        if (!EqualNames(row.pattern.c_str(), pattern.c_str())) continue;
        // Lets a rule keep its pattern or change only its letter case, as from Firefox to firefox.
        // The comparison with changing is exact, so another rule that differs from it only in case
        // is still refused.
        if (!changing.empty() && row.pattern == changing) continue;
        return Telling("There is a rule for " + row.pattern +
                       " already; letter case does not count in a pattern.");
    }
    return {};
}

Outcome AddRule(const std::string& file, Library& library, const std::string& pattern,
                const std::string& value) {
    const RuleList before = ReadRuleList(file);
    std::vector<Rule> after = before.rules;
    // A new rule goes last, so earlier rules that match the same application win over it.
    // Duplicates are not looked for here; the dialog's prompt has run RefusePattern before.
    after.push_back({pattern, value});
    return WriteRules(file, library, before, after);
}

Outcome ChangeRule(const std::string& file, Library& library, const std::string& old_pattern,
                   const std::string& pattern, const std::string& value) {
    const RuleList before = ReadRuleList(file);
    std::vector<Rule> after = before.rules;
    const std::size_t at = Find(after, old_pattern);
    if (at == after.size()) return {};
    // The rule keeps its place. A new map alone sets one value, while a new pattern makes
    // RuleWrites write this rule and those after it again.
    after[at] = {pattern, value};
    return WriteRules(file, library, before, after);
}

Outcome RemoveRule(const std::string& file, Library& library, const std::string& pattern) {
    const RuleList before = ReadRuleList(file);
    std::vector<Rule> after = before.rules;
    const std::size_t at = Find(after, pattern);
    // The file may have changed since the rows were shown; without the rule there is nothing to
    // erase, and the empty outcome leaves the dialog as it is.
    if (at == after.size()) return {};
    after.erase(after.begin() + static_cast<std::ptrdiff_t>(at));
    return WriteRules(file, library, before, after);
}

Outcome MoveRule(const std::string& file, Library& library, const std::string& pattern, int step) {
    const RuleList before = ReadRuleList(file);
    std::vector<Rule> after = before.rules;
    const std::size_t at = Find(after, pattern);
    // A step of -1 becomes the largest std::size_t and the sum wraps: 2 gives 1, while 0 gives a
    // huge number that the range test refuses.
    const std::size_t to = at + static_cast<std::size_t>(step);
    // The test of at is needed as well: for a missing rule at is the size, and a step of -1 would
    // give the valid index of the last rule.
    if (at == after.size() || to >= after.size()) return {};
    std::swap(after[at], after[to]);
    return WriteRules(file, library, before, after);
}

}  // namespace zelta::app
