/*
 * Puts an accessible interface with a shortcut in place of Qt's own for chosen edits.
 * ExposeReadOnlyEdit registers a factory and stores the shortcut as a property of the edit; when
 * QAccessible next asks for an interface, the factory finds the property and builds a
 * ReadOnlyEditAccessible. That object keeps only the shortcut and reads text, selection and caret
 * from the edit at each call, so nothing has to be synchronized. TextBox works out where the text
 * is painted, which the character rectangles need.
 */
#include "platform/ui/read_only_edit_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "platform/ui/edit.h"

namespace zelta::ui {
namespace {

// Also serves as the mark of an exposed edit: the factory declines edits without it.
constexpr char kShortcutProperty[] = "zelta_accessible_shortcut";

// QLineEdit's margin between its contents rectangle and its text.
constexpr int kHorizontalMargin = 2;

// Reaches QLineEdit's protected style option as its paint event builds it.
struct StyleOptionOf : QLineEdit {
    // Naming the member through the derived class satisfies the protected access check, yet the
    // pointer's type belongs to QLineEdit, so it can be applied to an edit that is not a
    // StyleOptionOf.
    static QStyleOptionFrame Of(const QLineEdit& edit) {
        QStyleOptionFrame option;
        (edit.*(&StyleOptionOf::initStyleOption))(&option);
        return option;
    }
};

// Where edit paints its text, in its own coordinates: the line of its
// contents rectangle, shifted by its alignment while the text fits. Text
// wider than the line is placed from its start, as it is while the caret is
// there.
QRect TextBox(const QLineEdit& edit) {
    const QStyleOptionFrame option = StyleOptionOf::Of(edit);
    const QRect contents = edit.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                               .marginsRemoved(edit.textMargins());
    const QFontMetrics metrics = edit.fontMetrics();
    // The line is centered vertically with an odd spare pixel above it: contents 20 high and a
    // font 15 high give an offset of (20 - 15 + 1) / 2 = 3.
    const int height = metrics.height();
    const QRect line(contents.x() + kHorizontalMargin,
                     contents.y() + (contents.height() - height + 1) / 2,
                     contents.width() - 2 * kHorizontalMargin, height);
    const int used = metrics.horizontalAdvance(edit.text()) + 1;
    // visualAlignment swaps left and right for right-to-left layouts, so the tests below see the
    // side really used. The mask drops the vertical flags.
    const Qt::Alignment alignment =
        QStyle::visualAlignment(edit.layoutDirection(), edit.alignment()) &
        Qt::AlignHorizontal_Mask;
    int shift = 0;
    // With a line of 100 pixels and text advancing 40, used is 41: right alignment shifts by 58,
    // centering by 29. Text wider than the line keeps shift 0.
    if (used <= line.width() && (alignment & Qt::AlignRight)) shift = line.width() - used - 1;
    if (used <= line.width() && (alignment & Qt::AlignHCenter)) shift = (line.width() - used) / 2;
    return QRect(line.x() + shift, line.y(), used, height);
}

class ReadOnlyEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    ReadOnlyEditAccessible(Edit* edit, QString shortcut)
        : QAccessibleWidget(edit, QAccessible::EditableText), shortcut_(std::move(shortcut)) {}

    QString text(QAccessible::Text kind) const override {
        // The content is reported as the value; name and description still come from the base
        // class.
        if (kind == QAccessible::Value) return Line()->text();
        if (kind == QAccessible::Accelerator) return shortcut_;
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Set without asking the edit, so it holds only because callers expose read-only edits.
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: the text interface is the second base
        // and lies at another address than the object's start.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // SetFocus is QAccessibleWidget's own action; the shortcut does the same.
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == setFocusAction() && !shortcut_.isEmpty()) return {shortcut_};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

    // QAccessibleTextInterface over the line's text and selection.
    void selection(int index, int* start, int* end) const override {
        // A line edit has at most one selection, at index 0. For another index, or with nothing
        // selected, both ends are 0.
        const bool any = index == 0 && Line()->hasSelectedText();
        *start = any ? Line()->selectionStart() : 0;
        *end = any ? Line()->selectionEnd() : 0;
    }
    int selectionCount() const override { return Line()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) Line()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0) return;
        start = Clamped(start);
        end = Clamped(end);
        // QLineEdit takes a start and a length, not an end: 2 to 5 becomes length 3. A reversed
        // range, 5 to 2, becomes length -3 and selects the same characters leftward.
        Line()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Line()->cursorPosition(); }
    void setCursorPosition(int position) override { Line()->setCursorPosition(Clamped(position)); }
    QString text(int start, int end) const override {
        // Without this test a range such as 3 to 2 would pass length -1 to mid(), which means the
        // whole rest of the text.
        if (start > end) return QString();
        return Line()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Line()->text().size()); }
    QRect characterRect(int offset) const override {
        // An offset at or past the end yields no character and so a null rectangle.
        const QString character = text(offset, offset + 1);
        if (character.isEmpty()) return QRect();
        const QFontMetrics metrics = Line()->fontMetrics();
        QRect box = TextBox(*Line());
        // Advances of whole prefixes: a character's own is rounded.
        const int origin = box.left();
        box.setLeft(origin + metrics.horizontalAdvance(Line()->text().left(offset)));
        // QRect's right edge is inclusive, hence the -1: prefixes of 11 and 17 pixels give a box
        // from origin + 11 to origin + 16, 6 wide.
        box.setRight(origin + metrics.horizontalAdvance(Line()->text().left(offset + 1)) - 1);
        // Accessible rectangles are in screen coordinates; moving the corner keeps the size
        // computed above.
        box.moveTopLeft(Line()->mapToGlobal(box.topLeft()));
        return box;
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Line()->cursorPositionAt(Line()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override {
        // The edit scrolls to keep its caret visible. Going to the end first and the start last
        // lets the start win when the range is wider than the line, and leaves the caret there.
        Line()->setCursorPosition(Clamped(end));
        Line()->setCursorPosition(Clamped(start));
    }
    // The text carries no formatting, so the answer is an empty range at offset with no
    // attributes.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

  private:
    // The cast holds because the constructor accepts nothing but an Edit.
    Edit* Line() const { return static_cast<Edit*>(widget()); }
    // The upper bound is the count itself, since a caret may stand after the last character: in a
    // text of 5, position 9 becomes 5 and -1 becomes 0.
    int Clamped(int position) const { return std::clamp(position, 0, characterCount()); }

    QString shortcut_;
};

QAccessibleInterface* ReadOnlyEditFactory(const QString& class_name, QObject* object) {
    // QAccessible asks with the class names along the object's inheritance chain; this factory
    // answers for Edit's name alone. A null result passes the question on.
    if (class_name != QLatin1String(Edit::staticMetaObject.className())) return nullptr;
    auto* edit = qobject_cast<Edit*>(object);
    if (edit == nullptr) return nullptr;
    const QVariant shortcut = edit->property(kShortcutProperty);
    if (!shortcut.isValid()) return nullptr;
    return new ReadOnlyEditAccessible(edit, shortcut.toString());
}

}  // namespace

void ExposeReadOnlyEdit(Edit* edit, const QKeySequence& shortcut) {
    // The static's initializer runs once per process, so the factory is installed once however
    // many edits are exposed.
    static const bool installed = (QAccessible::installFactory(ReadOnlyEditFactory), true);
    (void)installed;
    // Must precede the query below, which may call the factory, and that declines an edit without
    // the property.
    edit->setProperty(kShortcutProperty, shortcut.toString(QKeySequence::NativeText));
    // Qt keeps the first interface made, and any change to a widget (its
    // text, its read-only state) makes one: an earlier one gives way.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(edit);
    // Deleting the cached interface makes the next query go through the factories again. One that
    // is already of this class stays.
    if (made != nullptr && dynamic_cast<ReadOnlyEditAccessible*>(made) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace zelta::ui
