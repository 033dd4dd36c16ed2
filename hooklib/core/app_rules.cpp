/*
 * Turns a section of the configuration into a table of patterns with map numbers, then looks up
 * application names in it. LoadAppRules empties the table, resolves each value through RuleTarget
 * and appends the rules it can keep; MatchAppRule scans them in that order with MatchPattern. The
 * numbers hold only for the map table they were resolved against, so maps must be loaded first.
 * PatternCovers needs no table and compares two patterns alone.
 */
#include "hooklib/core/app_rules.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/texts.h"

namespace zelta {

namespace {

char Fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The bytes of the character at text: one, or a UTF-8 sequence's.
std::size_t CharLength(const char* text) {
    // The terminator is no continuation byte, so the count stops there at the latest.
    std::size_t n = 1;
    while ((static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return n;
}

char* CopyText(const char* text) {
    std::size_t length = std::strlen(text);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

// Backtracking on the last "*": each star is retried with one more
// character, so a match costs at most the product of the two lengths.
bool MatchPattern(const char* pattern, const char* text) {
    if (text == nullptr) return false;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text != '\0') {
        if (*pattern == '*') {
            star = ++pattern;
            resume = text;
        } else if (*pattern == '?') {
            ++pattern;
            text += CharLength(text);
        } else if (*pattern != '\0' && Fold(*pattern) == Fold(*text)) {
            ++pattern;
            ++text;
        } else if (star != nullptr) {
            // The star takes one more character and matching restarts behind it: for "*ab" on
            // "aab", "b" fails at offset 1, resume moves there and "ab" then fits.
            pattern = star;
            resume += CharLength(resume);
            text = resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// later is read as a pattern too: a "*" of it must meet a "*" of earlier,
// a "?" a "?" or a "*", a letter the same letter or a wildcard.
bool PatternCovers(const char* earlier, const char* later) {
    std::size_t m = std::strlen(earlier);
    std::size_t n = std::strlen(later);
    // covers[i][j]: earlier from i covers later from j; filled from the ends.
    std::vector<std::vector<bool>> covers(m + 1, std::vector<bool>(n + 1, false));
    covers[m][n] = true;
    // A cell depends only on cells with a larger i or j, so both indices run down; testing before
    // the decrement lets the unsigned counters reach 0.
    for (std::size_t i = m + 1; i-- > 0;) {
        for (std::size_t j = n + 1; j-- > 0;) {
            if (i == m) {
                covers[i][j] = j == n;
                continue;
            }
            char e = earlier[i];
            if (e == '*') {
                // The star stands for nothing, or takes in one more byte of later, a wildcard
                // included: "a*" covers "a?b".
                covers[i][j] = covers[i + 1][j] || (j < n && covers[i][j + 1]);
            } else if (j == n) {
                covers[i][j] = false;
            } else if (e == '?') {
                covers[i][j] = later[j] != '*' && covers[i + 1][j + 1];
            } else {
                covers[i][j] = later[j] != '*' && later[j] != '?' && Fold(e) == Fold(later[j]) &&
                               covers[i + 1][j + 1];
            }
        }
    }
    return covers[0][0];
}

int RuleTarget(const MapTable& table, const char* value) {
    if (EqualNames(value, kOffName)) return 0;
    std::uint8_t map = IndexByMap(table, value);
    // A 0 from IndexByMap means no such map, and becomes -1 because 0 already stands for off.
    return map == 0 ? -1 : map;
}

void ClearAppRules(AppRules& rules) {
    for (unsigned i = 0; i < rules.count; ++i) {
        delete[] const_cast<char*>(rules.rules[i].pattern);
        rules.rules[i] = AppRule{};
    }
    rules.count = 0;
}

void LoadAppRules(AppRules& rules, const MapTable& table, const ConfigReader& file) {
    ClearAppRules(rules);
    constexpr int kListCapacity = 16384;
    std::vector<char> keys(kListCapacity);
    int listed = file.ReadString(kSectionApplications, nullptr, "", keys.data(), kListCapacity);
    int position = -1;
    for (const char* key = keys.data(); listed > 0 && key < keys.data() + listed && *key != '\0';
         key += std::strlen(key) + 1) {
        // Counted before the checks below, so entries that are skipped still use up a position.
        ++position;
        if (rules.count == kMaxAppRules) break;
        if (std::strlen(key) > kAppPatternLength) continue;
        char value[kNameBytes + 2];
        file.ReadString(kSectionApplications, key, "", value, sizeof value);
        int target = RuleTarget(table, value);
        if (target < 0) continue;
        // The keys buffer ends with this call, so each rule owns a copy, which ClearAppRules
        // frees.
        char* pattern = CopyText(key);
        if (pattern == nullptr) break;
        rules.rules[rules.count++] = {pattern, static_cast<std::uint8_t>(target), position};
    }
}

// The result points into rules and holds only until the next load or clear.
const AppRule* MatchAppRule(const AppRules& rules, const char* instance, const char* class_name) {
    for (unsigned i = 0; i < rules.count; ++i) {
        const AppRule& rule = rules.rules[i];
        if (MatchPattern(rule.pattern, instance) || MatchPattern(rule.pattern, class_name)) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace zelta
