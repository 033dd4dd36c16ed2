#include "platform/ui/icons.h"

#include <QFile>

#include "platform/ui/ansi_text.h"

namespace zelta::ui {

QIcon LoadIcon(std::string_view name) {
    const QString path =
        QStringLiteral(":/icons/") + FromWindows1252(name) + QStringLiteral(".xpm");
    if (!QFile::exists(path)) return QIcon();
    return QIcon(path);
}

}  // namespace zelta::ui
