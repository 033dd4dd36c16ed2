#include "editor/main_window/manual_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#ifndef ZELTA_MANUAL_FROM_BINDIR
#define ZELTA_MANUAL_FROM_BINDIR "../share/doc/mirla/manual"
#endif

namespace zelta::app {
namespace {

[[maybe_unused]] bool Inside(const QString& path, const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty() && (path == canonical || path.startsWith(canonical + '/'));
}

}  // namespace

std::vector<std::string> ManualFolders() {
    if (const char* chosen = std::getenv("ZELTA_MANUAL_DIR"); chosen != nullptr && *chosen) {
        return {chosen};
    }
    const QString program_dir =
        QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    std::vector<std::string> folders{
        QDir::cleanPath(program_dir + '/' + QStringLiteral(ZELTA_MANUAL_FROM_BINDIR))
            .toStdString()};
#if defined(ZELTA_BUILD_TREE) && defined(ZELTA_SOURCE_MANUAL)
    if (Inside(program_dir, QStringLiteral(ZELTA_BUILD_TREE)))
        folders.push_back(ZELTA_SOURCE_MANUAL);
#endif
    return folders;
}

std::string FindManualIndex(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        const QFileInfo index(QDir(QString::fromStdString(folder)).filePath(kManualIndex));
        if (index.isFile() && index.isReadable()) return index.absoluteFilePath().toStdString();
    }
    return {};
}

}  // namespace zelta::app
