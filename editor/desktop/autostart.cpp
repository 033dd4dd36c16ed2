/*
 * Keeps the start-at-login setting as a desktop entry in the user's autostart folder, with no copy
 * of it in memory. SetAutostart writes or deletes the file and AutostartEnabled reads it back,
 * both at the path from AutostartEntryPath. The command line is escaped twice: word by word, then
 * once over the joined value.
 */
#include "editor/desktop/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

namespace zelta::app {
namespace {

constexpr char kEntryName[] = "io.github.mirla.Mirla.desktop";

// Inside double quotes a desktop entry escapes ", `, $ and \ with a
// backslash, and % is doubled everywhere; the value itself then escapes
// every backslash once more.
QString QuoteWord(const QString& word) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty word needs the quotes as well, or the argument would vanish from the line.
    bool plain = !word.isEmpty();
    for (QChar c : word) plain = plain && !kReserved.contains(c);
    QString quoted = plain ? QString() : QStringLiteral("\"");
    for (QChar c : word) {
        if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        // A lone % would start a field code.
        if (c == '%') quoted += '%';
        // For example, 50% becomes 50%% without quotes, while a$b becomes "a\$b" with them.
        quoted += c;
    }
    if (plain) return quoted;
    quoted += '"';
    return quoted;
}

// Must run after the words are quoted, because it also doubles the backslashes that quoting added:
// "a\$b" ends up as "a\\$b".
QString EscapeValue(const QString& value) {
    QString escaped = value;
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return escaped;
}

}  // namespace

QString AutostartEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + kEntryName;
}

bool AutostartEnabled() {
    QFile file(AutostartEntryPath());
    // A missing or unreadable entry counts as off.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QTextStream in(&file);
    // Either switch-off line decides wherever it stands in the file; without one, the entry's
    // presence means on.
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.compare(QStringLiteral("Hidden=true"), Qt::CaseInsensitive) == 0) return false;
        if (line.compare(QStringLiteral("X-GNOME-Autostart-enabled=false"), Qt::CaseInsensitive) ==
            0) {
            return false;
        }
    }
    return true;
}

QString DesktopExecLine(const QStringList& words) {
    QStringList quoted;
    for (const QString& word : words) quoted << QuoteWord(word);
    return EscapeValue(quoted.join(' '));
}

bool SetAutostart(bool on, const QString& program, const QString& config_path, QString* error) {
    const QString path = AutostartEntryPath();
    if (!on) {
        QFile entry(path);
        // An entry that is already gone counts as success, so switching off twice is no error.
        if (!entry.exists() || entry.remove()) return true;
        *error = QStringLiteral("cannot remove %1: %2").arg(path, entry.errorString());
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("cannot make the folder of %1").arg(path);
        return false;
    }
    // QSaveFile replaces the entry only at commit(), so an earlier one survives a failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Mirla\n"
        << "Comment=Translate the keyboard with your Mirla maps\n"
        << "Exec=" << DesktopExecLine({program, QStringLiteral("--ini"), config_path}) << "\n"
        << "Icon=io.github.mirla.Mirla\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream buffers its text; it has to reach the file before commit() puts that file in
    // place.
    out.flush();
    if (!file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace zelta::app
