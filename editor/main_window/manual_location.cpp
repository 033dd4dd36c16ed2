/*
 * Works out candidate folders from the running program's own location and searches them in order
 * for a named file. The folder functions build the list and the Find functions take it from the
 * caller, so ShowHelp can search a list and then report the same one. Nothing is cached between
 * calls.
 */
#include "editor/main_window/manual_location.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#ifndef ZELTA_SOURCE_DIR
#define ZELTA_SOURCE_DIR ""
#endif

#ifndef ZELTA_DATA_FROM_BINDIR
#define ZELTA_DATA_FROM_BINDIR "../share/mirla"
#endif

namespace zelta::app {
namespace {

// The path must already be canonical, as ProgramDir() returns it. A folder that does not exist has
// an empty canonical path and contains nothing. The added slash keeps /src/build2 from counting as
// inside /src/build.
[[maybe_unused]] bool Inside(const QString& path, const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && (path == canonical || path.startsWith(canonical + '/'));
}

QString ProgramDir() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

// share/mirla/<name> under the program's prefix, then, from the build tree,
// the source tree's folder.
std::vector<std::string> DataFolders(const char* name, [[maybe_unused]] const char* in_source) {
    const QString program_dir = ProgramDir();
    // With the default, a program in /usr/bin gets /usr/share/mirla/manual for "manual"; cleanPath
    // removes the ".." without checking that the folder exists.
    std::vector<std::string> folders{
        QDir::cleanPath(program_dir + '/' + QStringLiteral(ZELTA_DATA_FROM_BINDIR) + '/' + name)
            .toStdString()};
#if defined(ZELTA_BUILD_TREE)
    if (Inside(program_dir, QStringLiteral(ZELTA_BUILD_TREE))) folders.push_back(in_source);
#endif
    return folders;
}

std::string FindFile(const std::vector<std::string>& folders, const char* name) {
    for (const std::string& folder : folders) {
        const QFileInfo file(QDir(QString::fromStdString(folder)).filePath(name));
        if (file.isFile() && file.isReadable()) return file.absoluteFilePath().toStdString();
    }
    return {};
}

}  // namespace

std::vector<std::string> ManualFolders() {
    // A variable set to an empty string counts as unset.
    if (const char* chosen = std::getenv("ZELTA_MANUAL_DIR"); chosen != nullptr && *chosen) {
        return {chosen};
    }
    return DataFolders("manual", ZELTA_SOURCE_DIR "/docs/manual");
}

std::string FindManualIndex(const std::vector<std::string>& folders) {
    return FindFile(folders, kManualIndex);
}

std::vector<std::string> ExampleFolders() {
    return DataFolders("examples", ZELTA_SOURCE_DIR "/examples");
}

std::string FindExampleMaps(const std::vector<std::string>& folders) {
    return FindFile(folders, kExampleMaps);
}

}  // namespace zelta::app
