/*
 * Turns the compact filter text into file types, and these into Qt name filters and a default
 * extension. ParseFileFilter splits the text into fields, pairs them up and splits the second of
 * each pair into patterns. DefaultExtension parses the text the same way, so it sees the same
 * first type as the chooser.
 */
#include "editor/dialogs/file_filter.h"

namespace zelta {

namespace {

std::vector<std::string_view> Fields(std::string_view filter) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // After the last field start is size + 1, which ends the loop; after a trailing separator it
    // equals size, and the empty field found there ends the list.
    while (start <= filter.size()) {
        std::size_t end = filter.find_first_of(":,", start);
        if (end == std::string_view::npos) end = filter.size();
        std::string_view field = filter.substr(start, end - start);
        if (field.empty()) break;
        fields.push_back(field);
        start = end + 1;
    }
    return fields;
}

std::vector<std::string> Patterns(std::string_view field) {
    std::vector<std::string> patterns;
    std::size_t start = 0;
    while (start <= field.size()) {
        std::size_t end = field.find(';', start);
        if (end == std::string_view::npos) end = field.size();
        // Empty pieces are skipped, not taken as the end: "*.a;;*.b" gives two patterns.
        if (end > start) patterns.emplace_back(field.substr(start, end - start));
        start = end + 1;
    }
    return patterns;
}

}  // namespace

std::vector<FileType> ParseFileFilter(std::string_view filter) {
    std::vector<FileType> types;
    std::vector<std::string_view> fields = Fields(filter);
    // Stops before a last description that has no partner.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        std::vector<std::string> patterns = Patterns(fields[i + 1]);
        if (patterns.empty()) continue;
        types.push_back({std::string(fields[i]), std::move(patterns)});
    }
    return types;
}

std::string QtNameFilter(const FileType& type) {
    std::string filter = type.description + " (";
    for (std::size_t i = 0; i < type.patterns.size(); ++i) {
        if (i > 0) filter += ' ';
        filter += type.patterns[i] == "*.*" ? "*" : type.patterns[i];
    }
    return filter + ")";
}

std::string DefaultExtension(std::string_view filter) {
    std::vector<FileType> types = ParseFileFilter(filter);
    if (types.empty()) return {};
    // Both front() calls rely on ParseFileFilter leaving out types without patterns.
    const std::string& pattern = types.front().patterns.front();
    std::size_t dot = pattern.find('.');
    if (dot == std::string::npos) return {};
    std::size_t end = pattern.find('.', dot + 1);
    // For "*.tar.gz" dot is 1 and end is 5, so 3 characters from index 2 are taken: "tar".
    std::string extension =
        pattern.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    if (extension.find_first_of("*?[]") != std::string::npos) return {};
    return extension;
}

}  // namespace zelta
