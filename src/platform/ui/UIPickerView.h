#pragma once
// A list of rows of one component with the selected row in a band across the
// middle: the rows scroll through the band, and every input settles on a
// whole row there. A wheel notch moves one row, a touchpad's pixel deltas
// move freely and settle once they pause, a drag flings and settles on the
// row nearest to where the fling would end, Up and Down move one row, and a
// click on a row brings it into the band. The delegate's `didSelectRow` runs
// when the user brought another row into the band, after it settled; never
// for `selectRow` in code.
//
// Rows are drawn by the picker from the delegate's titles, only the visible
// ones: a picker of many rows costs no more than one of a few.
//
// `selectedRow` is the row in the band, -1 without rows. `selectRow` of a row
// outside the data, or of another component than 0, does nothing.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIScrollView.h"

#include <QString>

#include <memory>

class QTimer;

namespace vorla {

class UIPickerView;

class UIPickerViewDataSource {
  public:
    virtual ~UIPickerViewDataSource() = default;
    // Only the first component is shown.
    virtual qint64 numberOfComponents(UIPickerView&) { return 1; }
    virtual qint64 numberOfRowsInComponent(UIPickerView& pickerView, qint64 component) = 0;
};

class UIPickerViewDelegate {
  public:
    virtual ~UIPickerViewDelegate() = default;
    virtual double rowHeightForComponent(UIPickerView&, qint64) { return 32; }
    virtual QString titleForRow(UIPickerView&, qint64 /*row*/, qint64 /*component*/) { return {}; }
    virtual void didSelectRow(UIPickerView&, qint64 /*row*/, qint64 /*component*/) {}
};

class UIPickerView : public UIScrollView {
  public:
    explicit UIPickerView(const QRectF& frame = QRectF());
    ~UIPickerView() override;

    // Not owned.
    UIPickerViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(UIPickerViewDataSource* dataSource);
    UIPickerViewDelegate* delegate() const { return delegate_; }
    void setDelegate(UIPickerViewDelegate* delegate);

    void reloadAllComponents();
    double rowHeight() const { return rowHeight_; }
    void selectRow(qint64 row, qint64 component, bool animated);
    qint64 selectedRow(qint64 component) const;
    // The band in the picker's frame coordinates (relative to its bounds
    // origin).
    QRectF bandRect() const;

    bool scrollWheel(const QWheelEvent& event) override;
    bool scrollKey(const QKeyEvent& event) override;
    void setBounds(const QRectF& bounds) override;
    void draw(QPainter& painter, const QRectF& rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

    // The pause after a touchpad's last pixel delta before the rows settle.
    static constexpr int settleDelayMs = 150;

  protected:
    std::optional<QPointF> settleTarget(const QPointF& projected) const override;
    void didSettle() override;

  private:
    double offsetForRow(qint64 row) const;
    qint64 rowAtOffset(double offset) const;
    void updateInsets();
    void bringToBand(qint64 row);

    UIPickerViewDataSource* dataSource_ = nullptr;
    UIPickerViewDelegate* delegate_ = nullptr;
    qint64 rows_ = 0;
    double rowHeight_ = 32;
    // The row last reported (or set in code), to tell the delegate only of
    // a change the user made.
    qint64 reported_ = -1;
    std::unique_ptr<QTimer> settleTimer_;
};

}  // namespace vorla
