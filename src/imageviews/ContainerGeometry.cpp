/*
 * Computes frames, centres, speeds and browse decisions from its arguments alone; it keeps no
 * state and moves no view, so callers apply the results themselves. Fitting the centre view runs
 * through zoomOf, a limit on the zoom, fitImageSize and finally a clamp to the container's edges.
 * At the end of a drag, centerAlignment supplies what releaseBrowseMode needs, and a byExtent
 * answer is the case chooseByExtent settles. Edge comparisons share edgeTolerance so that rounding
 * does not flip a decision.
 */
#include "imageviews/ContainerGeometry.h"

#include <algorithm>
#include <cmath>

namespace vorla::ContainerGeometry {

double zoomOf(QSizeF frame, QSizeF imageSize) {
    // Written as negated comparisons so that NaN sides are caught too.
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0))
        return 0;
    return std::min(frame.width() / imageSize.width(), frame.height() / imageSize.height());
}

bool containsRect(const QRectF& outer, const QRectF& inner) {
    return inner.left() >= outer.left() - edgeTolerance &&
           inner.top() >= outer.top() - edgeTolerance &&
           inner.right() <= outer.right() + edgeTolerance &&
           inner.bottom() <= outer.bottom() + edgeTolerance;
}

QRectF fitImageSize(const QRectF& rect, double a, QSizeF container) {
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // A rectangle without area has no aspect to compare (and would divide by 0).
    if (!(w > 0) || !(h > 0) || !(a > 0))
        return rect;
    // At most one side is trimmed, equally at both ends. With a ratio of 1.5 and a container 300
    // by 600, a 900 by 400 rectangle becomes 600 wide and x grows by 150; a 300 by 600 one would
    // need a height of 200 but stays at the container's 600.
    if (w / h > a) {
        const double width = std::max(a * h, container.width());
        x += (w - width) * 0.5;
        w = width;
    } else if (h > w / a) {
        const double height = std::max(w / a, container.height());
        y += (h - height) * 0.5;
        h = height;
    }
    return QRectF(x, y, w, h);
}

FittedFrame fittedCenterFrame(const QRectF& rect, QSizeF imgSize, double imgRatio,
                              const QRectF& container, double maxZoom) {
    const double cw = container.width();
    const double ch = container.height();
    QRectF r = rect;
    const double z = zoomOf(r.size(), imgSize);
    // A maxZoom of 0 or less sets no limit. For a zoom of 4 and a limit of 2, k is 0.5: in a
    // container 300 wide, x = -450 with width 1200 becomes x = -150 with width 600, so the middle
    // stays put.
    if (z > maxZoom && maxZoom > 0) {
        const double k = maxZoom / z;
        r = QRectF(cw / 2 + (r.x() - cw / 2) * k, ch / 2 + (r.y() - ch / 2) * k, r.width() * k,
                   r.height() * k);
    }
    r = fitImageSize(r, imgRatio, container.size());
    // A size within rounding of the container's is the container's: the
    // frame is fitted again, not zoomed by a hair.
    const double w = r.width() > cw + edgeTolerance ? r.width() : cw;
    const double h = r.height() > ch + edgeTolerance ? r.height() : ch;
    FittedFrame fitted;
    // Exact equality works here because w and h were just set to cw and ch themselves when within
    // the tolerance.
    fitted.autoresizingMask = (w == cw && h == ch) ? fittedCenterMask : zoomedCenterMask;
    // First no gap at the left, then none at the right. With cw 300 and w 600, an x of 50 becomes
    // 0, and an x of -400, whose right edge would lie at 200, becomes -300. The vertical axis
    // works alike.
    double x = std::min(container.x(), r.x());
    if (x + w < cw + edgeTolerance)
        x = cw - w;
    double y = std::min(container.y(), r.y());
    if (y + h < ch + edgeTolerance)
        y = ch - h;
    fitted.frame = QRectF(x, y, w, h);
    return fitted;
}

CenterAlignment centerAlignment(const QRectF& c, const QRectF& f) {
    CenterAlignment a;
    // A side counts as aligned when the centre view does not reach beyond the container there: a
    // view from -100 to 400 over a container from 0 to 300 is aligned neither left nor right.
    a.left = c.x() >= f.x() - edgeTolerance;
    a.right = f.x() + f.width() + edgeTolerance >= c.x() + c.width();
    a.top = c.y() >= f.y() - edgeTolerance;
    a.bottom = f.y() + f.height() + edgeTolerance >= c.y() + c.height();
    return a;
}

QRectF fitRatioInto(const QRectF& rect, double ratio) {
    if (!(ratio > 0) || !(rect.width() > 0) || !(rect.height() > 0))
        return rect;
    double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // Unlike fitImageSize, this has no minimum size: 300 by 600 at a ratio of 1.5 loses 400 of its
    // height and moves down by 200.
    if (w / h > ratio) {
        const double excess = w - h * ratio;
        if (excess > 0) {
            x += excess * 0.5;
            w -= excess;
        }
    } else {
        const double excess = h - w / ratio;
        if (excess > 0) {
            y += excess * 0.5;
            h -= excess;
        }
    }
    return QRectF(x, y, w, h);
}

QPointF neighbourCenter(BorderType type, QSizeF ownSize, const QRectF& centerFrame,
                        const QRectF& container) {
    const QPointF c = centerFrame.center();
    const double width = centerFrame.width();
    const double yRef = container.center().y();
    double xRef = c.x();
    // Only a centre view wider than the container needs this; otherwise top and bottom neighbours
    // line up with its own middle. In a container 300 wide, a view 400 wide at x = 40 gives 150 +
    // 40 = 190, and at x = -200 it leaves 100 free on the right and gives 50.
    if (width > container.width()) {
        const double middle = container.center().x();
        if (centerFrame.x() > 0) {
            xRef = middle + centerFrame.x();
        } else if (container.width() > centerFrame.x() + width) {
            xRef = middle - (container.width() - (centerFrame.x() + width));
        } else {
            xRef = middle;
        }
    }
    const double dx = width * 0.5 + neighbourGap;
    const double dy = centerFrame.height() * 0.5 + neighbourGap;
    switch (type) {
        case BorderType::left:
            return {c.x() - dx - ownSize.width() * 0.5, yRef};
        case BorderType::right:
            return {c.x() + dx + ownSize.width() * 0.5, yRef};
        case BorderType::top:
            return {xRef, c.y() - dy - ownSize.height() * 0.5};
        case BorderType::bottom:
            return {xRef, c.y() + dy + ownSize.height() * 0.5};
        case BorderType::none:
            break;
    }
    return c;
}

QPointF progressViewCenter(const QRectF& bounds, double imgRatio, double side) {
    const QRectF image = fitRatioInto(bounds, imgRatio);
    // The result is the indicator's centre, one full side in from both edges, so half a side stays
    // free between indicator and image edge.
    return {image.x() + image.width() - side, image.y() + image.height() - side};
}

QPointF centerProgressViewCenter(const QRectF& bounds, double imgRatio, double side, QPointF origin,
                                 const QRectF& safe, double toolbarHeights) {
    const QPointF corner = progressViewCenter(bounds, imgRatio, side);
    // Adding the origin moves the corner into container coordinates for the comparison, and
    // subtracting it converts back. A corner at 500 with origin -100 lies at 400; a safe right
    // edge of 300 and side 28 limit it to 272, which is 372 in the view.
    const double x = std::min(corner.x() + origin.x(), safe.x() + safe.width() - side) - origin.x();
    const double y =
        std::min(safe.y() + safe.height() - toolbarHeights - side, corner.y() + origin.y()) -
        origin.y();
    return {x, y};
}

double verticalDragFactor(double dy, double containerHeight, const QRectF& center) {
    if (!(containerHeight > 0))
        return dy;
    double gap = center.y();
    if (gap <= 0)
        gap = containerHeight - (center.y() + center.height());
    // In a container 600 high, a gap of 60 gives (600 - 240) / 600 = 0.6, so a 10 point step moves
    // 6. From a gap of 135 on, the factor stays at 0.1. Without a gap, dy is unchanged.
    if (gap > 0)
        dy *= std::max(0.1, (containerHeight - 4 * gap) / containerHeight);
    return dy;
}

QRectF scaledAbout(const QRectF& frame, QPointF pivot, double k) {
    const QPointF m = pivot - frame.topLeft();
    // The pivot's offset grows by k, so the origin moves back by the difference: x = 0, width 200,
    // pivot 100 and k = 2 give x = -100 and width 400, with the pivot still halfway.
    return QRectF(frame.topLeft() + m * (1 - k), frame.size() * k);
}

double pinchScale(double previousDistance, double distance) {
    return std::sqrt(std::max(1.0, distance * distance) /
                     std::max(1.0, previousDistance * previousDistance));
}

std::optional<double> neighbourAlphaForRatio(double ratio) {
    if (!(ratio < 0.8))
        return std::nullopt;
    const double alpha = ratio * 0.95 / 0.8 + 0.05;
    // The formula reaches 1 at a ratio of 0.8, so this catches a result rounded up to 1 just below
    // it; a ratio of 0.4 gives 0.525.
    if (!(alpha < 1))
        return std::nullopt;
    return alpha;
}

QRectF doubleTapTarget(const QRectF& f, const QRectF& c, QSizeF imgSize, double touchZoom,
                       QPointF t) {
    if (!containsRect(c, f))
        return c;
    const double z = zoomOf(f.size(), imgSize);
    if (!(z > 0))
        return c;
    const double k = touchZoom / z;
    // The middle term scales about the touch, the last carries the touched point to the middle.
    // With x = 0, width 300, touch 100, k = 3 and a container 300 wide, x becomes 0 - 200 + 50 =
    // -150, and the touched point lands at 150.
    const QPointF origin =
        f.topLeft() - (t - f.topLeft()) * (k - 1) + (QPointF(c.width() / 2, c.height() / 2) - t);
    return QRectF(origin, f.size() * k);
}

double releaseSpeed(double speed) {
    // Damping comes before both limits: 60 becomes 48 and then 0, while -1200 becomes -960 and
    // then -800.
    const double v = speed * 0.8;
    const double magnitude = std::abs(v);
    if (magnitude > maximumFlickSpeed)
        return std::copysign(maximumFlickSpeed, v);
    if (magnitude < minimumFlickSpeed)
        return 0;
    return v;
}

double glideDuration(double speedX, double speedY) {
    return std::max(std::abs(speedX), std::abs(speedY)) / maximumFlickSpeed * 0.2;
}

// A leftward drag brings in the right neighbour, so it browses only when the centre view has
// nothing left to pan on its right side, and the reverse for a rightward drag. Exactly 200 in
// either direction still counts as slow, and a speed of 0 skips the alignment test.
BrowseMode releaseBrowseMode(double speedX, const CenterAlignment& alignment) {
    if (speedX < 0) {
        if (!alignment.right)
            return BrowseMode::none;
        return speedX < -browseFlickSpeed ? BrowseMode::animated : BrowseMode::byExtent;
    }
    if (speedX > 0) {
        if (!alignment.left)
            return BrowseMode::none;
        return speedX > browseFlickSpeed ? BrowseMode::animated : BrowseMode::byExtent;
    }
    return BrowseMode::byExtent;
}

ExtentChoice chooseByExtent(const QRectF& center, const QRectF& container,
                            const NeighbourFrame& left, const NeighbourFrame& right, double dx,
                            QSizeF mainScreen) {
    ExtentChoice choice;
    if (!(container.width() > 0) ||
        center.width() / container.width() < byExtentMinimumWidthRatio) {
        choice.tooSmall = true;
        return choice;
    }
    // In the order none, left, right, top, bottom; a later equal reach wins.
    const double reaches[] = {
        0,
        left.hasImage ? left.frame.x() + left.frame.width() + dx : 0,
        right.hasImage ? container.width() - right.frame.x() - dx : 0,
        0,
        0,
    };
    // In a container 300 wide with dx 0, a left neighbour at x = -120 and 300 wide reaches 180,
    // enough for a screen 320 wide, which needs 160. A neighbour still outside has a negative
    // reach and loses to the zeros; the tie then ends at bottom, whose 0 falls short of half the
    // screen height, so the target is none.
    int best = 0;
    for (int i = 1; i < 5; ++i) {
        if (reaches[i] >= reaches[best])
            best = i;
    }
    const auto type = static_cast<BorderType>(best);
    const bool sideways = type == BorderType::left || type == BorderType::right;
    const double needed = sideways ? mainScreen.width() / 2 : mainScreen.height() / 2;
    choice.target = needed > reaches[best] ? BorderType::none : type;
    return choice;
}

SlotFrames browseAnimationFrames(const SlotFrames& frames, const SlotImages& images, QPointF offset,
                                 const QRectF& container) {
    SlotFrames moved = frames;
    moved.center = frames.center.translated(offset);
    moved.left = frames.left.translated(offset);
    moved.right = frames.right.translated(offset);
    bool leftPushed = false;
    bool rightPushed = false;
    if (images.left && moved.left.intersects(container)) {
        moved.left.moveLeft(-moved.left.width());
        leftPushed = true;
    }
    if (images.right && moved.right.intersects(container)) {
        moved.right.moveLeft(container.width());
        rightPushed = true;
    }
    QPointF corrected = offset;
    // The top and bottom views take over the extra shift of the one pushed neighbour. If the left
    // one would span -200 to 300 and is pushed to -500, an offset of 320 becomes 20. When both are
    // pushed, the shifts point in opposite directions and the plain offset stays.
    if (leftPushed != rightPushed) {
        const QRectF unpushedLeft = frames.left.translated(offset);
        const QRectF unpushedRight = frames.right.translated(offset);
        if (leftPushed) {
            corrected.rx() -= unpushedLeft.x() + unpushedLeft.width();
        } else {
            corrected.rx() += container.width() - unpushedRight.x();
        }
    }
    moved.top = frames.top.translated(corrected);
    moved.bottom = frames.bottom.translated(corrected);
    // Tested after the correction, since the corrected offset decides whether the view still
    // overlaps.
    if (images.top && moved.top.intersects(container))
        moved.top.moveTop(-moved.top.height());
    if (images.bottom && moved.bottom.intersects(container))
        moved.bottom.moveTop(container.height());
    return moved;
}

}  // namespace vorla::ContainerGeometry
