#pragma once
// A row of exclusive segments in the platform's look: a rounded grey trough
// with the selected segment raised on a white (dark: grey) plate; titles in
// the label colour, light and dark. Segments share the width equally.
//
// - `selectedSegmentIndex`: the selected segment, or -1 (`noSegment`) for
//   none. Setting an index outside -1 to count - 1 is refused and logged:
//   the selection stays. Setting it in code sends nothing.
// - A click on an enabled segment other than the selected one selects it and
//   sends valueChanged once (the user's change only).
// - Removing the selected segment leaves none selected; removing one before
//   it keeps the same segment selected.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIControl.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

namespace vorla {

class UISegmentedControl : public UIControl {
  public:
    static constexpr int noSegment = -1;

    explicit UISegmentedControl(const std::vector<QString>& titles = {},
                                const QRectF& frame = QRectF());

    int numberOfSegments() const { return int(segments_.size()); }
    // `index` is clamped into 0 to count.
    void insertSegment(const QString& title, int index, bool animated = false);
    void removeSegment(int index, bool animated = false);
    QString titleForSegment(int index) const;
    bool isEnabledForSegment(int index) const;
    void setEnabled(bool enabled, int index);
    using UIControl::setEnabled;

    int selectedSegmentIndex() const { return selected_; }
    // False (and nothing changes) for an index outside -1 to count - 1.
    bool setSelectedSegmentIndex(int index);

    // Invalid: white (dark: grey).

    // The segment at a point of the bounds, or -1.
    int segmentAt(const QPointF& point) const;
    QRectF segmentRect(int index) const;

    QSizeF intrinsicContentSize() const override;
    QSizeF sizeThatFits(const QSizeF&) const override { return intrinsicContentSize(); }
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void draw(QPainter& painter, const QRectF& rect) override;

    static constexpr double height = 32;

  private:
    struct Segment {
        QString title;
        QImage image;
        bool enabled = true;
    };
    bool validIndex(int index) const { return index >= 0 && index < numberOfSegments(); }
    QFont titleFont(bool selected) const;

    std::vector<Segment> segments_;
    int selected_ = noSegment;
    int pressed_ = noSegment;
    QColor selectedTint_;
};

}  // namespace vorla
