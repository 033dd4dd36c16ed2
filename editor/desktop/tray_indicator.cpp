#include "editor/desktop/tray_indicator.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "editor/desktop/autostart.h"
#include "editor/dialogs/message_box.h"
#include "editor/main_window/main_window.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/icons.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::app {
namespace {

// The sizes trays ask for, and larger ones for high-resolution screens.
constexpr int kTraySizes[] = {16, 22, 24, 32, 48, 64};

// A pixmap of exactly size pixels: QIcon never enlarges the 32-pixel icon.
QPixmap GreyedAt(const QIcon& icon, int size) {
    const QPixmap greyed = icon.pixmap(size, size, QIcon::Disabled);
    if (greyed.width() == size && greyed.height() == size) return greyed;
    return greyed.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The rule that gave the current map, after its name.
QString RuleShown() {
    char pattern[256];
    if (ZeltaCurrentRule(pattern, sizeof pattern) == 0) return {};
    return QStringLiteral(" (rule ") + ui::FromAnsi(pattern) + QStringLiteral(")");
}

}  // namespace

QIcon MarkedOffIcon(const QIcon& icon) {
    QIcon marked;
    for (int size : kTraySizes) {
        QPixmap pixmap = GreyedAt(icon, size);
        // At least two pixels wide, and inset by half of it, so that even the
        // 16-pixel icon shows the whole bar.
        const qreal width = std::max(2, size / 8);
        const qreal inset = width / 2 + 1;
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xC0, 0x20, 0x18), width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(inset, size - inset), QPointF(size - inset, inset));
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}

// While one of the editor's dialogs runs, its command is under way on the
// maps; switching or quitting then waits until it is closed.
bool TrayIndicator::EditorBusy() const {
    return window_.DialogOpen() || window_.PollBusy() ||
           QApplication::activeModalWidget() != nullptr;
}

void TrayIndicator::EnableEntries() {
    const bool busy = EditorBusy();
    for (QAction* action : menu_.actions()) {
        if (action->data().toBool()) action->setEnabled(!busy);
    }
}

TrayIndicator::TrayIndicator(MainWindow& window, QString program)
    : window_(window), program_(std::move(program)), icon_(ui::LoadIcon("MAIN")) {
    tray_.setContextMenu(&menu_);
    connect(&menu_, &QMenu::aboutToShow, this, &TrayIndicator::EnableEntries);
    connect(&tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger) window_.ShowFromSecondStart();
            });
    connect(&window_, &MainWindow::CurrentMapShown, this, &TrayIndicator::Refresh);
    Refresh();
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray_.show();
}

TrayIndicator::~TrayIndicator() {
    tray_.hide();
}

void TrayIndicator::Refresh() {
    const std::uint8_t selected = GETSELECTED();
    marked_off_ = selected == 0;
    // Drawn only once no map is current: most sessions never need it.
    if (marked_off_ && off_icon_.isNull()) off_icon_ = MarkedOffIcon(icon_);
    tray_.setIcon(marked_off_ ? off_icon_ : icon_);
    tray_.setToolTip(
        QStringLiteral("Mirla: ") +
        (marked_off_ ? QStringLiteral("no map current") : ui::FromAnsi(MAPBYINDEX(selected))) +
        RuleShown());
    // Later: this may run inside a handler of one of the menu's own actions,
    // which the rebuild deletes.
    QMetaObject::invokeMethod(this, &TrayIndicator::FillMenu, Qt::QueuedConnection);
}

void TrayIndicator::FillMenu() {
    menu_.clear();
    const std::uint8_t selected = GETSELECTED();
    const std::uint8_t count = GETLOADEDMAPS();
    for (unsigned index = 0; index <= count; ++index) {
        const auto map = static_cast<std::uint8_t>(index);
        // Dead-key maps only follow their dead keys; nobody switches to them.
        const char* name = MAPBYINDEX(map);
        if (index > 0 && name[0] == '+') continue;
        QAction* action = menu_.addAction(ui::FromAnsi(name));
        action->setCheckable(true);
        action->setChecked(map == selected);
        action->setData(true);  // waits while the editor is busy
        connect(action, &QAction::triggered, this, [this, map] {
            if (!EditorBusy()) window_.SelectMap(map);
        });
    }
    menu_.addSeparator();
    QAction* show = menu_.addAction(QStringLiteral("Show Mirla"));
    connect(show, &QAction::triggered, this, [this] { window_.ShowFromSecondStart(); });
    QAction* login = menu_.addAction(QStringLiteral("Start at login"));
    login->setCheckable(true);
    login->setChecked(AutostartEnabled());
    connect(login, &QAction::toggled, this, &TrayIndicator::ToggleAutostart);
    menu_.addSeparator();
    QAction* quit = menu_.addAction(QStringLiteral("Quit"));
    quit->setData(true);
    connect(quit, &QAction::triggered, &window_, [this] {
        if (!EditorBusy()) window_.EndDialog(0);
    });
}

void TrayIndicator::ToggleAutostart(bool on) {
    QString error;
    if (!SetAutostart(on, program_, QString::fromStdString(window_.ConfigPath()), &error)) {
        ShowMessageBox("Mirla", error.toLatin1().constData(), "OK");
    }
    QMetaObject::invokeMethod(this, &TrayIndicator::FillMenu, Qt::QueuedConnection);
}

}  // namespace zelta::app
