// The 3-D look as a style: a proxy over a base style that draws push buttons
// raised (sunken while pressed), list views, line edits and combo boxes
// sunken on their base colour, each with a solid highlight border while it
// has the focus, and group boxes in a 1 px dark frame, every colour from the
// widget's palette; everything else is the base style's. Window faces and
// labels need nothing drawn: Qt paints every window in palette(window) and
// never fills a label.
//
// Which controls get the look: those of the kinds given to every window, and
// those of the kinds given to a window, in that window and in the windows it
// owns (its child windows, as dialogs are).
//
// Thread safety: GUI thread only.
#pragma once

#include <QPointer>
#include <QProxyStyle>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

namespace zelta::ctl3d {

class Ctl3dStyle final : public QProxyStyle {
  public:
    // base: the style drawn over, which the look owns from now on; nullptr
    // for the desktop's default style.
    explicit Ctl3dStyle(QStyle* base);

    // Adds kinds (CTL3D_* bits) to what every window gets.
    void GiveEveryWindow(std::uint32_t kinds);
    // Gives window's controls the kinds, in place of what an earlier call gave
    // it. Holds the window weakly: once it is destroyed its entry matches
    // nothing, not even a new window at the same address.
    void GiveWindow(QWidget* window, std::uint32_t kinds);
    // The kinds widget gets: those of every window, and those given to its
    // window or to any window that owns it. 0 for nullptr.
    std::uint32_t KindsOf(const QWidget* widget) const;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

  private:
    bool Has(const QWidget* widget, std::uint32_t kind) const { return KindsOf(widget) & kind; }
    bool DrawButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    bool DrawListFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    bool DrawEditPanel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    bool DrawCombo(const QStyleOptionComplex* option, QPainter* painter,
                   const QWidget* widget) const;
    bool DrawComboLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    bool DrawGroupBox(const QStyleOptionComplex* option, QPainter* painter,
                      const QWidget* widget) const;

    std::uint32_t every_window_ = 0;
    std::vector<std::pair<QPointer<QWidget>, std::uint32_t>> windows_;
};

}  // namespace zelta::ctl3d
