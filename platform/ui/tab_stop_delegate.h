// Paints list rows with tab stops and gives every row one height.
#pragma once

#include <QStyledItemDelegate>
#include <vector>

namespace zelta::ui {

class TabStopDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    explicit TabStopDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    // Pixels from the text's left edge.
    void SetTabStops(std::vector<int> pixels) { tab_stops_ = std::move(pixels); }
    const std::vector<int>& TabStops() const { return tab_stops_; }
    void SetRowHeight(int pixels) { row_height_ = pixels; }
    int RowHeight() const { return row_height_; }

    // Space between the row's left edge and its text.
    static constexpr int kTextMargin = 2;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    std::vector<int> tab_stops_;
    int row_height_ = 0;
};

}  // namespace zelta::ui
