#include "platform/ui/icons.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include "platform/ui/ansi_text.h"

namespace zelta::ui {

QIcon LoadIcon(std::string_view name) {
    const QString path =
        QStringLiteral(":/icons/") + FromWindows1252(name) + QStringLiteral(".xpm");
    if (!QFile::exists(path)) return QIcon();
    // Read by Qt's own XPM reader alone: detecting the format would load
    // every image format plugin to ask each whether the file is theirs.
    QImageReader reader(path, "XPM");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace zelta::ui
