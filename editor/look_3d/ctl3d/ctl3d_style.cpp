/*
 * Draws the 3-D look for chosen controls and leaves everything else to the base style. Qt calls
 * the overridden style functions, which offer each element to a matching Draw helper; the helper
 * checks the option, the widget's class and, through Has and KindsOf, whether that kind was given
 * to the widget's window. A helper that returns false has painted nothing, and the call goes on to
 * QProxyStyle. Measuring follows the same grants as drawing, so widgets have to be measured again
 * after the kinds change.
 */
#include "editor/look_3d/ctl3d/ctl3d_style.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QStyleOption>

#include <algorithm>

#include "editor/look_3d/ctl3d/ctl3d.h"
#include "editor/look_3d/ctl3d/ctl3d_edge.h"

namespace zelta::ctl3d {
namespace {

// A field's edge: the highlight border while it has the focus, else sunken.
Edge FieldEdge(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) ? Edge::kFocused : Edge::kSunken;
}

// The focus border wins over the pressed edge, as a click focuses the button.
Edge ButtonEdge(const QStyleOption& option) {
    if (option.state & QStyle::State_HasFocus) return Edge::kFocused;
    // State_On keeps a checked toggle button sunken after the mouse lets go.
    return (option.state & (QStyle::State_Sunken | QStyle::State_On)) ? Edge::kSunken
                                                                      : Edge::kRaised;
}

}  // namespace

Ctl3dStyle::Ctl3dStyle(QStyle* base) : QProxyStyle(base) {}

void Ctl3dStyle::GiveEveryWindow(std::uint32_t kinds) {
    // KindsOf adds these bits to a window's own, so a later GiveWindow with fewer kinds can't take
    // them away from that window.
    every_window_ |= kinds;
}

void Ctl3dStyle::GiveWindow(QWidget* window, std::uint32_t kinds) {
    // Entries of destroyed windows are dropped here, so the list doesn't grow as dialogs come and
    // go.
    std::erase_if(windows_, [](const auto& entry) { return entry.first.isNull(); });
    auto known = std::find_if(windows_.begin(), windows_.end(),
                              [window](const auto& entry) { return entry.first == window; });
    // The kinds are replaced, not added: CTL3D_BUTTONS and then CTL3D_EDITS for the same window
    // leaves only the edits.
    if (known != windows_.end())
        known->second = kinds;
    else
        windows_.emplace_back(window, kinds);
}

std::uint32_t Ctl3dStyle::KindsOf(const QWidget* widget) const {
    if (widget == nullptr) return 0;
    std::uint32_t kinds = every_window_;
    // Climbs from the widget's window to the window that holds its parent, until a window has no
    // parent. For an edit in a dialog given CTL3D_EDITS (4), owned by a window given CTL3D_BUTTONS
    // (1), the result is 5. Only windows are compared, so an entry for a child widget inside a
    // window matches nothing.
    for (const QWidget* owner = widget->window(); owner != nullptr;
         owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr) {
        for (const auto& [window, given] : windows_)
            if (window == owner) kinds |= given;
    }
    return kinds;
}

void Ctl3dStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    // The helper's result decides who paints: true means the element is finished, and drawing the
    // base's version as well would cover it.
    if (element == PE_PanelLineEdit && DrawEditPanel(option, painter, widget)) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void Ctl3dStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    if (element == CE_PushButton && DrawButton(option, painter, widget)) return;
    if (element == CE_ShapedFrame && DrawListFrame(option, painter, widget)) return;
    if (element == CE_ComboBoxLabel && DrawComboLabel(option, painter, widget)) return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

void Ctl3dStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (control == CC_ComboBox && DrawCombo(option, painter, widget)) return;
    if (control == CC_GroupBox && DrawGroupBox(option, painter, widget)) return;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect Ctl3dStyle::subElementRect(SubElement element, const QStyleOption* option,
                                 const QWidget* widget) const {
    // A list's frame is the edge, whatever line width the list asked for.
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // The conditions are those of DrawListFrame, so that the room left and the edge painted agree;
    // change them together. A list of 100 x 50 keeps 96 x 46 for its contents.
    if (element == SE_ShapedFrameContents && frame && frame->frameShape != QFrame::NoFrame &&
        qobject_cast<const QListView*>(widget) && Has(widget, CTL3D_LISTBOXES))
        return option->rect.adjusted(kEdgeWidth, kEdgeWidth, -kEdgeWidth, -kEdgeWidth);
    return QProxyStyle::subElementRect(element, option, widget);
}

// Only line edits get the edge's width here; list views get theirs through subElementRect, and
// other widgets keep the base's frame width.
int Ctl3dStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    // An edit's text stays off its edge.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QLineEdit*>(widget) &&
        Has(widget, CTL3D_EDITS))
        return kEdgeWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

bool Ctl3dStyle::DrawButton(const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // Flat buttons stay with the base style, as they are meant to show no raised face.
    if (!button || (button->features & QStyleOptionButton::Flat) ||
        !qobject_cast<const QPushButton*>(widget) || !Has(widget, CTL3D_BUTTONS))
        return false;
    painter->fillRect(button->rect, button->palette.color(QPalette::Button));
    DrawEdge(*painter, button->rect, button->palette, ButtonEdge(*button));
    // The option is const, so a copy carries the narrower rectangle. The label goes back through
    // drawControl, which doesn't catch CE_PushButtonLabel, and so the base style draws the text
    // and icon over the new face.
    QStyleOptionButton label(*button);
    label.rect = subElementRect(SE_PushButtonContents, button, widget);
    drawControl(CE_PushButtonLabel, &label, painter, widget);
    return true;
}

bool Ctl3dStyle::DrawListFrame(const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (!frame || frame->frameShape == QFrame::NoFrame || !qobject_cast<const QListView*>(widget) ||
        !Has(widget, CTL3D_LISTBOXES))
        return false;
    // Only the border is painted; the list's viewport paints its own inside.
    DrawEdge(*painter, frame->rect, frame->palette, FieldEdge(*frame));
    return true;
}

bool Ctl3dStyle::DrawEditPanel(const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    // A frameless edit (the one inside an editable combo box) keeps the base's
    // panel: the combo box draws the edge.
    const auto* panel = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (!panel || panel->lineWidth <= 0 || !qobject_cast<const QLineEdit*>(widget) ||
        !Has(widget, CTL3D_EDITS))
        return false;
    // The fill covers the whole rectangle, the outer 2 px included, so it has to come before the
    // edge. DrawCombo and DrawButton keep the same order.
    painter->fillRect(panel->rect, panel->palette.color(QPalette::Base));
    DrawEdge(*painter, panel->rect, panel->palette, FieldEdge(*panel));
    return true;
}

bool Ctl3dStyle::DrawCombo(const QStyleOptionComplex* option, QPainter* painter,
                           const QWidget* widget) const {
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (!combo || !combo->frame || !qobject_cast<const QComboBox*>(widget) ||
        !Has(widget, CTL3D_COMBOS))
        return false;
    painter->fillRect(combo->rect, combo->palette.color(QPalette::Base));
    DrawEdge(*painter, combo->rect, combo->palette, FieldEdge(*combo));
    if (combo->subControls & SC_ComboBoxArrow) {
        QStyleOption arrow(*combo);
        arrow.rect = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
        // The arrow lies on the Base colour and not on a button face, so it takes the colour meant
        // for text on Base.
        arrow.palette.setColor(QPalette::ButtonText, combo->palette.color(QPalette::Text));
        drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }
    return true;
}

bool Ctl3dStyle::DrawComboLabel(const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
    // The label stands on the field's base colour, so it takes the text colour.
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (!combo || !combo->frame || !qobject_cast<const QComboBox*>(widget) ||
        !Has(widget, CTL3D_COMBOS))
        return false;
    QStyleOptionComboBox label(*combo);
    const QColor text = combo->palette.color(QPalette::Text);
    label.palette.setColor(QPalette::ButtonText, text);
    label.palette.setColor(QPalette::WindowText, text);
    // Calls the base class directly: this class's own drawControl would catch CE_ComboBoxLabel and
    // come back here without end.
    QProxyStyle::drawControl(CE_ComboBoxLabel, &label, painter, widget);
    return true;
}

bool Ctl3dStyle::DrawGroupBox(const QStyleOptionComplex* option, QPainter* painter,
                              const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box || !(box->subControls & SC_GroupBoxFrame) ||
        (box->features & QStyleOptionFrame::Flat) || !qobject_cast<const QGroupBox*>(widget) ||
        !Has(widget, CTL3D_STATICFRAMES))
        return false;
    // The frame line stops at the title, as every group box shows it.
    const QRect frame = subControlRect(CC_GroupBox, box, SC_GroupBoxFrame, widget);
    QRegion line(frame);
    // Cuts a gap for the title parts that are shown, 2 px wider on either side so that the line
    // doesn't touch them. A label from x = 10 to 59 leaves the line open from 8 to 61.
    for (SubControl title : {SC_GroupBoxLabel, SC_GroupBoxCheckBox})
        if (box->subControls & title)
            line -= subControlRect(CC_GroupBox, box, title, widget).adjusted(-2, 0, 2, 0);
    painter->save();
    // Intersecting keeps the clip that the painter already had; replacing it would let the frame
    // paint outside the area being updated. The save and restore around it give the caller back
    // its clip, pen and brush.
    painter->setClipRegion(line, Qt::IntersectClip);
    painter->setPen(box->palette.color(QPalette::Dark));
    painter->setBrush(Qt::NoBrush);
    // A 1 px outline reaches one pixel beyond the width and height given to drawRect, so a frame
    // of 200 x 80 is drawn as 199 x 79 to stay inside.
    painter->drawRect(frame.adjusted(0, 0, -1, -1));
    painter->restore();
    QStyleOptionGroupBox rest(*box);
    // With the frame bit cleared, the base style draws the title and check box but not a second
    // frame over this one.
    rest.subControls &= ~SC_GroupBoxFrame;
    QProxyStyle::drawComplexControl(CC_GroupBox, &rest, painter, widget);
    return true;
}

}  // namespace zelta::ctl3d
