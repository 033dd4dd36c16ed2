#include "config/app_rules_report.h"

#include <vector>

#include "common/encoding.h"
#include "common/texts.h"
#include "config/snapshot_config_reader.h"
#include "hooklib/core/app_rules.h"
#include "hooklib/core/text_encoding.h"

namespace zelta::config {

namespace {

bool IsApplicationsSection(std::string_view name) {
    return EqualNames(std::string(name).c_str(), kSectionApplications);
}

// Text of the file for a reason, which is UTF-8.
std::string ForReason(const std::string& text, TextEncoding encoding) {
    return encoding == TextEncoding::kUtf8 ? text : Windows1252ToUtf8(text);
}

// later with each "*" as nothing or as one character, and each "?" as one
// character, where the character is one that no pattern writes.
std::string TextOf(const char* later, bool star_as_char) {
    std::string text;
    for (const char* c = later; *c != '\0'; ++c) {
        if (*c == '?' || (*c == '*' && star_as_char)) {
            text += '\x01';
        } else if (*c != '*') {
            text += *c;
        }
    }
    return text;
}

// PatternCovers, first asked cheaply whether earlier matches two texts that
// later matches: were it not so, earlier could not cover later. Most pairs
// end there, before PatternCovers' table of both lengths.
bool Covers(const char* earlier, const char* later) {
    return MatchPattern(earlier, TextOf(later, false).c_str()) &&
           MatchPattern(earlier, TextOf(later, true).c_str()) && PatternCovers(earlier, later);
}

}  // namespace

struct AppRuleLines::State {
    State(const profile::Snapshot& f, const MapTable& t) : file(f), table(t) {
        SnapshotConfigReader reader(file);
        encoding = ReadEncoding(reader);
        LoadAppRules(rules, table, reader);
    }
    ~State() { ClearAppRules(rules); }

    // The next line readers see in a section of rules; false at the end.
    bool NextEntry(profile::SectionView& section, profile::EntryView& entry) {
        for (; at_section < file.SectionCount(); ++at_section, at_entry = 0) {
            section = file.SectionAt(at_section);
            if (!IsApplicationsSection(section.name)) continue;
            while (at_entry < section.entries) {
                std::size_t e = at_entry++;
                if (!file.IsFirstOfKey(at_section, e)) continue;
                entry = file.EntryAt(at_section, e);
                return true;
            }
        }
        return false;
    }

    // The kept rule at the listing's position, or nullptr. Every kept rule
    // has the position of a line walked, so they are met in order.
    const AppRule* KeptAt(int position) const {
        if (next_kept == rules.count || rules.rules[next_kept].position != position) return nullptr;
        return &rules.rules[next_kept];
    }

    // Why the core did not keep the rule, in the order it asks.
    std::string IgnoredReason(const AppRuleLine& rule, int position) const {
        if (rules.count == kMaxAppRules && position > rules.rules[kMaxAppRules - 1].position) {
            return "only the first " + std::to_string(kMaxAppRules) +
                   " rules are kept; this one is ignored";
        }
        if (rule.pattern.size() > kAppPatternLength) {
            return "pattern longer than " + std::to_string(kAppPatternLength) +
                   " bytes; the rule is ignored";
        }
        // Read as the core reads it, cut where it cuts.
        char value[kNameBytes + 2];
        file.ReadString(kSectionApplications, rule.pattern.c_str(), "", value, sizeof value);
        if (RuleTarget(table, value) < 0) {
            return "no map \"" + ForReason(rule.value, encoding) +
                   "\" is loaded; the rule is ignored";
        }
        return "the section's keys are more than the library's listing holds; the rule is "
               "ignored";
    }

    // The first earlier kept rule that matches whatever kept rule k matches.
    void FindShadow(unsigned k, AppRuleLine& rule) const {
        for (unsigned i = 0; i < k; ++i) {
            if (!Covers(rules.rules[i].pattern, rules.rules[k].pattern)) continue;
            rule.shadowed_by = kept_lines[i];
            rule.problem = "the rule of line " + std::to_string(kept_lines[i]) + " (" +
                           ForReason(rules.rules[i].pattern, encoding) +
                           ") matches every application this one does; this rule is never used";
            return;
        }
    }

    const profile::Snapshot& file;
    const MapTable& table;
    TextEncoding encoding = TextEncoding::kWindows1252;
    AppRules rules;
    std::vector<int> kept_lines;  // of rules[0 .. next_kept)
    std::size_t at_section = 0;
    std::size_t at_entry = 0;
    int position = -1;  // in the section's listing
    unsigned next_kept = 0;
};

AppRuleLines::AppRuleLines(const profile::Snapshot& file, const MapTable& table)
    : state_(std::make_unique<State>(file, table)) {}

AppRuleLines::~AppRuleLines() = default;

bool AppRuleLines::Next(AppRuleLine& out) {
    State& s = *state_;
    profile::SectionView section;
    profile::EntryView entry;
    if (!s.NextEntry(section, entry)) return false;
    ++s.position;
    AppRuleLine rule;
    rule.line = entry.line;
    rule.section = std::string(section.name);
    rule.pattern = std::string(entry.key);
    rule.value = std::string(entry.value);
    const AppRule* kept = s.KeptAt(s.position);
    // A listing cut inside this key keeps, if anything, a rule of the cut
    // pattern: not this line's rule.
    bool whole = kept != nullptr && rule.pattern == kept->pattern;
    if (whole) {
        rule.map = kept->map;
        s.FindShadow(s.next_kept, rule);
    } else {
        rule.problem = s.IgnoredReason(rule, s.position);
    }
    if (kept != nullptr) {
        s.kept_lines.push_back(rule.line);
        ++s.next_kept;
    }
    out = std::move(rule);
    return true;
}

}  // namespace zelta::config
