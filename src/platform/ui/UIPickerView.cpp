/*
 * Keeps the selection in the scroll position alone: the selected row is computed from the content
 * offset, and insets above and below let the first and last rows reach the middle. Wheel notches,
 * keys and clicks pick a row and glide to it, while pixel deltas move the offset and start a
 * timer. These inputs come to rest in didSettle, which aligns the offset to a whole row and tells
 * the delegate if that row differs from reported_. Code that selects or reloads updates reported_
 * itself, so the delegate hears nothing.
 */
#include "platform/ui/UIPickerView.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UITouch.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vorla {

UIPickerView::UIPickerView(const QRectF& frame)
    : UIScrollView(frame), settleTimer_(std::make_unique<QTimer>()) {
    setShowsVerticalScrollIndicator(false);
    setShowsHorizontalScrollIndicator(false);
    setAlwaysBounceVertical(true);
    // Starting a running timer restarts it, so it fires only once the pixel deltas have paused for
    // the whole delay.
    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(settleDelayMs);
    QObject::connect(settleTimer_.get(), &QTimer::timeout, [this] { didSettle(); });
    updateInsets();
}

UIPickerView::~UIPickerView() = default;

void UIPickerView::setDataSource(UIPickerViewDataSource* dataSource) {
    dataSource_ = dataSource;
    reloadAllComponents();
}

void UIPickerView::setDelegate(UIPickerViewDelegate* delegate) {
    delegate_ = delegate;
    reloadAllComponents();
}

void UIPickerView::reloadAllComponents() {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // Read before the row count and height change, since the row is computed from both. With row 9
    // selected and 5 rows after the reload, row 4 ends up in the band.
    qint64 keep = selectedRow(0);
    rows_ = dataSource_ != nullptr
                ? std::max<qint64>(0, dataSource_->numberOfRowsInComponent(*this, 0))
                : 0;
    double height = delegate_ != nullptr ? delegate_->rowHeightForComponent(*this, 0) : 32;
    // A height of at least 1 keeps the divisions by rowHeight_ valid.
    rowHeight_ = std::isfinite(height) && height >= 1 ? height : 32;
    updateInsets();
    setContentSize(QSizeF(0, double(rows_) * rowHeight_));
    qint64 row = std::clamp<qint64>(keep, 0, std::max<qint64>(0, rows_ - 1));
    setContentOffset(QPointF(0, offsetForRow(row)));
    reported_ = selectedRow(0);
    setNeedsDisplay();
}

void UIPickerView::updateInsets() {
    double band = std::max(0.0, (bounds().height() - rowHeight_) / 2);
    setContentInset(QMarginsF(0, band, 0, band));
}

// The offset that centres a row. With a height of 200 and rows of 32 the inset is 84, so row 0
// lies at offset -84 and row 3 at 12.
double UIPickerView::offsetForRow(qint64 row) const {
    return double(row) * rowHeight_ - contentInset().top();
}

qint64 UIPickerView::rowAtOffset(double offset) const {
    if (rows_ == 0)
        return -1;
    double row = std::round((offset + contentInset().top()) / rowHeight_);
    // Limited as a double first, because converting one beyond the range of qint64 is undefined.
    // With the numbers above, offset 30 gives 114 / 32 = 3.56 and so row 4.
    return std::clamp<qint64>(qint64(std::clamp(row, -1.0, 9e15)), 0, rows_ - 1);
}

qint64 UIPickerView::selectedRow(qint64 component) const {
    if (component != 0)
        return -1;
    return rowAtOffset(contentOffset().y());
}

void UIPickerView::selectRow(qint64 row, qint64 component, bool animated) {
    if (component != 0 || row < 0 || row >= rows_)
        return;
    // Set before the move, so that settling on this row finds nothing new to report.
    reported_ = row;
    setContentOffset(QPointF(0, offsetForRow(row)), animated);
}

QRectF UIPickerView::bandRect() const {
    return QRectF(0, (bounds().height() - rowHeight_) / 2, bounds().width(), rowHeight_);
}

void UIPickerView::setBounds(const QRectF& bounds) {
    QSizeF old = this->bounds().size();
    // Taken while the old size and insets still apply; after the resize the same offset could mean
    // another row.
    qint64 row = selectedRow(0);
    UIScrollView::setBounds(bounds);
    // Plain scrolling changes only the origin and must not snap to a row. When the height grows
    // from 200 to 264, the inset goes from 84 to 116 and row 3 moves from offset 12 to -20.
    if (this->bounds().size() != old) {
        // The band stays in the middle with the same row in it.
        updateInsets();
        if (row >= 0)
            UIScrollView::setBounds(QRectF(QPointF(0, offsetForRow(row)), this->bounds().size()));
    }
}

std::optional<QPointF> UIPickerView::settleTarget(const QPointF& projected) const {
    if (rows_ == 0)
        return std::nullopt;
    return QPointF(0, offsetForRow(rowAtOffset(projected.y())));
}

void UIPickerView::bringToBand(qint64 row) {
    if (row < 0 || row >= rows_)
        return;
    // Without a glide there is no later end to wait for, so the row is reported now.
    if (!glideTo(QPointF(0, offsetForRow(row))))
        didSettle();
}

void UIPickerView::didSettle() {
    if (rows_ == 0 || isDragging())
        return;
    qint64 row = selectedRow(0);
    double exact = offsetForRow(row);
    if (std::abs(contentOffset().y() - exact) > 0.01) {
        // Pixel deltas and springs leave the rows between two places.
        if (glideTo(QPointF(0, exact)))
            return;
        UIScrollView::setBounds(QRectF(QPointF(0, exact), bounds().size()));
    }
    if (row != reported_) {
        // Updated before the call, so that a delegate which selects a row or reloads from within
        // it does not have its new value overwritten.
        reported_ = row;
        if (delegate_ != nullptr)
            delegate_->didSelectRow(*this, row, 0);
    }
}

bool UIPickerView::scrollWheel(const QWheelEvent& event) {
    if (rows_ == 0 || isDragging())
        return false;
    if (!event.pixelDelta().isNull()) {
        QPointF target = contentOffset() - QPointF(0, event.pixelDelta().y());
        QPointF clamped = clampedContentOffset(target);
        // At either end nothing moves, and the event is left unhandled.
        if (clamped == contentOffset())
            return false;
        UIScrollView::setContentOffset(clamped);
        settleTimer_->start();
        return true;
    }
    // A notch is one row, however many lines the desktop scrolls.
    int notches = -event.angleDelta().y() / 120;
    // A delta below a full notch of 120 still moves one row: 30 divides to 0 and becomes -1, one
    // row up.
    if (notches == 0)
        notches = event.angleDelta().y() < 0 ? 1 : (event.angleDelta().y() > 0 ? -1 : 0);
    if (notches == 0)
        return false;
    // Counts from where a running glide will end, so quick notches add up: one more notch during a
    // glide to row 5 aims at row 6.
    qint64 from = rowAtOffset(glideTarget().y());
    qint64 row = std::clamp<qint64>(from + notches, 0, rows_ - 1);
    if (row == from && std::abs(contentOffset().y() - offsetForRow(row)) < 0.01)
        return false;
    bringToBand(row);
    return true;
}

bool UIPickerView::scrollKey(const QKeyEvent& event) {
    // Arrow keys may carry the keypad modifier, so it alone is let through.
    if (rows_ == 0 || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    int step = event.key() == Qt::Key_Up ? -1 : event.key() == Qt::Key_Down ? 1 : 0;
    if (step == 0)
        return false;
    qint64 from = selectedRow(0);
    qint64 row = std::clamp<qint64>(from + step, 0, rows_ - 1);
    if (row == from)
        return false;
    bringToBand(row);
    return true;
}

void UIPickerView::touchesEnded(const UITouchSet& touches, UIEvent*) {
    // A press that no drag took is a click on a row.
    if (touches.empty() || rows_ == 0)
        return;
    if (pressStoppedScrolling()) {
        // The press only stopped the rows: they settle where they are.
        didSettle();
        return;
    }
    QPointF point = touches.front()->locationInView(this);
    // The point includes the scroll offset, so dividing gives the row directly. Rounding down
    // turns a click at y -10 into row -1, which is ignored; truncating would pick row 0.
    qint64 row = qint64(std::floor(point.y() / rowHeight_));
    if (row >= 0 && row < rows_)
        bringToBand(row);
}

void UIPickerView::draw(QPainter& painter, const QRectF& rect) {
    UIScrollView::draw(painter, rect);
    bool dark = traitCollection().userInterfaceStyle == UIUserInterfaceStyle::dark;
    QRectF view = bounds();
    QRectF band = bandRect().translated(view.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(58, 58, 60) : QColor(229, 229, 234));
    painter.drawRoundedRect(band.adjusted(4, 0, -4, 0), 8, 8);
    if (rows_ == 0 || delegate_ == nullptr)
        return;
    QFont font = UIFont::systemFont(std::min(21.0, rowHeight_ * 0.6));
    painter.setFont(font);
    // The painter works in scrolled coordinates. At offset 12 and height 200, rows 0 to 6 are
    // drawn.
    qint64 first = std::max<qint64>(0, qint64(std::floor(view.top() / rowHeight_)));
    qint64 last = std::min<qint64>(rows_ - 1, qint64(std::floor(view.bottom() / rowHeight_)));
    QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    double middle = band.center().y();
    double reach = std::max(view.height() / 2, rowHeight_);
    for (qint64 row = first; row <= last; ++row) {
        QRectF cell(view.left() + 12, double(row) * rowHeight_, view.width() - 24, rowHeight_);
        // Rows fade towards the edges, as on a wheel.
        double distance = std::min(1.0, std::abs(cell.center().y() - middle) / reach);
        QColor colour = text;
        // Opacity falls from 1 in the middle of the band to 0.35 at the full reach.
        colour.setAlphaF(float(1.0 - 0.65 * distance));
        painter.setPen(colour);
        painter.drawText(cell, Qt::AlignCenter, delegate_->titleForRow(*this, row, 0));
    }
}

}  // namespace vorla
