/*
 * Shows a world map that can be dragged, zoomed and animated, with annotation views on top.
 * Gestures, wheel, keys and setRegion lead to setCamera, which changes camera_, places the
 * annotation views and asks for a paint. draw() then paints a cached image that is larger than the
 * view by cacheMargin on each side, and renders it anew only when cacheCovers() says it no longer
 * fits. A region set before the view has a size waits in pendingRegion_ for applySize. Views of
 * removed annotations wait in reusable_ to be dequeued.
 */
#include "platform/geo/MKMapView.h"

#include "platform/geo/MKAnnotation.h"
#include "platform/geo/MKPinAnnotationView.h"
#include "platform/geo/MapRenderer.h"
#include "platform/geo/MercatorProjection.h"
#include "platform/geo/WorldMap.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPinchGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewport.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vorla {

namespace {

const QString defaultPinIdentifier = QStringLiteral("MKPinAnnotationView");

// A wheel notch (120) zooms by the square root of two.
double wheelZoomFactor(double angleDelta) {
    return std::pow(2.0, angleDelta / 240);
}

}  // namespace

MKMapView::MKMapView(const QRectF& frame) : UIView(frame) {
    setClipsToBounds(true);
    // Starting a running QTimer restarts it, so this fires once the camera has rested for 150 ms,
    // not at each step of a drag.
    recentreTimer_.setSingleShot(true);
    recentreTimer_.setInterval(150);
    QObject::connect(&recentreTimer_, &QTimer::timeout, this, [this] {
        // At rest off the image's middle, the next drag would soon leave the
        // margin: draw the map again around where it now is.
        if (cacheValid_ && cacheOffset() != QPointF(-cacheMargin, -cacheMargin)) {
            cacheValid_ = false;
            setNeedsDisplay();
        }
    });

    auto* pan = new UIPanGestureRecognizer([this](UIGestureRecognizer* recognizer) {
        auto* pan = static_cast<UIPanGestureRecognizer*>(recognizer);
        if (pan->state() == UIGestureRecognizerState::began) {
            stopAnimation();
            // Kept after the animation has stopped, since stopping moves the camera to its target.
            // Each step applies the whole translation to this start, so a drag out past a limit
            // and back ends where it began.
            panStart_ = camera_;
        }
        if (pan->state() == UIGestureRecognizerState::began ||
            pan->state() == UIGestureRecognizerState::changed ||
            pan->state() == UIGestureRecognizerState::ended)
            setCamera(panStart_.panned(pan->translationInView(this)).constrained(bounds().size()),
                      false, pan->state() == UIGestureRecognizerState::ended);
    });
    addGestureRecognizer(pan);

    auto* pinch = new UIPinchGestureRecognizer([this](UIGestureRecognizer* recognizer) {
        auto* pinch = static_cast<UIPinchGestureRecognizer*>(recognizer);
        if (pinch->state() == UIGestureRecognizerState::began) {
            stopAnimation();
            pinchStart_ = camera_;
        }
        QPointF anchor = pinch->locationInView(this) - bounds().topLeft();
        // A non-finite anchor would carry over into the camera. The check comes after the start is
        // kept, so a later step with a usable anchor still has a camera to scale from.
        if (!std::isfinite(anchor.x()) || !std::isfinite(anchor.y()))
            return;
        if (pinch->state() == UIGestureRecognizerState::began ||
            pinch->state() == UIGestureRecognizerState::changed ||
            pinch->state() == UIGestureRecognizerState::ended)
            setCamera(pinchStart_.zoomed(pinch->scale(), anchor, bounds().size()), false,
                      pinch->state() == UIGestureRecognizerState::ended);
    });
    addGestureRecognizer(pinch);

    auto* doubleTap = new UITapGestureRecognizer([this](UIGestureRecognizer* recognizer) {
        if (recognizer->state() != UIGestureRecognizerState::ended)
            return;
        QPointF anchor = recognizer->locationInView(this) - bounds().topLeft();
        if (std::isfinite(anchor.x()) && std::isfinite(anchor.y()))
            zoom(2, anchor);
    });
    doubleTap->setNumberOfTapsRequired(2);
    addGestureRecognizer(doubleTap);
}

MKMapView::~MKMapView() {
    stopAnimation();
    if (listenedViewport_)
        listenedViewport_->removeEventFilter(this);
    if (listenedSurface_)
        listenedSurface_->removeEventFilter(this);
}

void MKMapView::setMapType(MKMapType type) {
    if (type == mapType_)
        return;
    mapType_ = type;
    setNeedsDisplay();
}

// During an animation this is the region being moved to, so a caller reads back what it set.
// Without a size it is the waiting region, or else what the camera would show in a view of 256 by
// 256 points.
MKCoordinateRegion MKMapView::region() const {
    QSizeF size = bounds().size();
    if (size.isEmpty()) {
        if (pendingRegion_)
            return *pendingRegion_;
        return camera_.constrained({256, 256}).region({256, 256});
    }
    return (animationTarget_ ? *animationTarget_ : camera_).region(size);
}

// True means the region was accepted, perhaps only to wait for a size; an unusable one gives false
// and leaves the map alone.
bool MKMapView::setRegion(const MKCoordinateRegion& region, bool animated) {
    if (!isUsableRegion(region))
        return false;
    QSizeF size = bounds().size();
    auto target = MapCamera::forRegion(region, size);
    if (!target) {
        // No size yet: the region waits for the first one.
        pendingRegion_ = region;
        return true;
    }
    pendingRegion_.reset();
    setCamera(target->constrained(size), animated);
    return true;
}

MKCoordinateRegion MKMapView::regionThatFits(const MKCoordinateRegion& region) const {
    return vorla::regionThatFits(region, bounds().size());
}

CLLocationCoordinate2D MKMapView::centerCoordinate() const {
    return region().center;
}

void MKMapView::zoom(double factor, const QPointF& anchor) {
    // Stopped before the next line reads camera_: setCamera stops the animation too, but only
    // after the zoom has been worked out from a halfway position.
    stopAnimation();
    setCamera(camera_.zoomed(factor, anchor, bounds().size()));
}

// Moves the camera at once or over animationDuration. The steps of a gesture pass `finished` as
// false until the last, so the delegate hears of the gesture once; an animated move reports at its
// own end. A view without a size moves at once.
void MKMapView::setCamera(const MapCamera& target, bool animated, bool finished) {
    stopAnimation();
    QSizeF size = bounds().size();
    if (animated && !size.isEmpty()) {
        MapCamera start = camera_;
        animationTarget_ = target;
        animation_ = std::make_unique<QVariantAnimation>();
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setDuration(static_cast<int>(animationDuration * 1000));
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(
            animation_.get(), &QVariantAnimation::valueChanged, this,
            [this, start, target, size](const QVariant& value) {
                double t = value.toDouble();
                // The shorter way round the world.
                double dx = target.center.x() - start.center.x();
                // The world is 1 wide: from x = 0.95 to 0.05, dx is -0.9, which rounds to -1 and
                // leaves 0.1, a short step east.
                dx -= std::round(dx);
                MapCamera step;
                step.center = {start.center.x() + dx * t,
                               start.center.y() + (target.center.y() - start.center.y()) * t};
                // Interpolated in logarithms so that the zoom runs evenly: halfway from 0.004 to
                // 0.001 the scale is 0.002, not 0.0025.
                step.worldPerPoint =
                    std::exp(std::log(start.worldPerPoint) +
                             (std::log(target.worldPerPoint) - std::log(start.worldPerPoint)) * t);
                camera_ = step.constrained(size);
                layoutAnnotationViews();
                setNeedsDisplay();
            });
        QObject::connect(animation_.get(), &QAbstractAnimation::finished, this, [this] {
            if (animationTarget_)
                camera_ = *animationTarget_;
            animationTarget_.reset();
            layoutAnnotationViews();
            setNeedsDisplay();
            recentreTimer_.start();
            if (delegate_)
                delegate_->regionDidChangeAnimated(this, true);
        });
        animation_->start();
        return;
    }
    camera_ = target;
    layoutAnnotationViews();
    setNeedsDisplay();
    recentreTimer_.start();
    if (delegate_ && finished)
        delegate_->regionDidChangeAnimated(this, false);
}

void MKMapView::stopAnimation() {
    if (!animation_)
        return;
    // Moved out and disconnected first, so that stopping runs neither a step nor the finish
    // handler: an interrupted move does not report its own end to the delegate.
    auto animation = std::move(animation_);
    animation->disconnect(this);
    animation->stop();
    // The target is set only while a move runs. An animation that ended by itself stays in
    // animation_ without one, and the camera is then left as it is.
    if (animationTarget_)
        camera_ = *animationTarget_;
    animationTarget_.reset();
}

void MKMapView::setBounds(const QRectF& bounds) {
    // Only a new size matters to the camera and the cache; a shifted origin is added when points
    // are converted and the map is painted.
    QSizeF old = this->bounds().size();
    UIView::setBounds(bounds);
    if (this->bounds().size() != old)
        applySize(old);
}

void MKMapView::setFrame(const QRectF& frame) {
    QSizeF old = bounds().size();
    UIView::setFrame(frame);
    if (bounds().size() != old)
        applySize(old);
}

// Fits the map to a changed size. A waiting region wins over the present camera and is used once;
// while the size is empty both are kept for the next one. The delegate is not told.
void MKMapView::applySize(const QSizeF&) {
    QSizeF size = bounds().size();
    cacheValid_ = false;
    if (size.isEmpty())
        return;
    if (pendingRegion_) {
        MKCoordinateRegion region = *pendingRegion_;
        pendingRegion_.reset();
        if (auto camera = MapCamera::forRegion(region, size))
            camera_ = camera->constrained(size);
    } else {
        camera_ = camera_.constrained(size);
    }
    layoutAnnotationViews();
    setNeedsDisplay();
}

void MKMapView::layoutSubviews() {
    layoutAnnotationViews();
}

void MKMapView::addAnnotation(std::shared_ptr<MKAnnotation> annotation) {
    if (!annotation)
        return;
    for (const Entry& entry : entries_) {
        if (entry.annotation == annotation)
            return;
    }
    // Entered before the view is made, because makeView() looks for the entry and pools a view
    // whose annotation has none.
    entries_.push_back({annotation, nullptr});
    // A map not drawn yet asks for the view once it is (makeMissingViews):
    // a screen that adds its annotations while it loads, before its page
    // slides in, does not hold up the slide with the delegate's work.
    if (renderCount_ > 0)
        makeView(annotation);
}

// Makes and places the view of one entry: the delegate's, else a default pin. A view the delegate
// reuses may still carry another annotation, so it is given this one. Returns null when the
// annotation has left the map meanwhile.
MKAnnotationView* MKMapView::makeView(const std::shared_ptr<MKAnnotation>& annotation) {
    MKAnnotationView* view = delegate_ ? delegate_->viewForAnnotation(this, annotation) : nullptr;
    if (!view)
        view = new MKPinAnnotationView(annotation, defaultPinIdentifier);
    else if (view->annotation() != annotation)
        view->setAnnotation(annotation);
    // Looked up again: the delegate may have added or removed annotations.
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return e.annotation == annotation; });
    // The entry is gone or gained a view during the delegate's call. The surplus view goes to the
    // pool, so that an annotation does not get a second view on the map.
    if (entry == entries_.end() || entry->view) {
        reusable_.emplace(view->reuseIdentifier(), std::unique_ptr<MKAnnotationView>(view));
        return entry == entries_.end() ? nullptr : entry->view;
    }
    addSubview(view);
    entry->view = view;
    placeView(view);
    return view;
}

void MKMapView::makeMissingViews() {
    viewsPending_ = false;
    // Collected before any view is made, as the delegate may change entries_ and so break a loop
    // over it.
    std::vector<std::shared_ptr<MKAnnotation>> missing;
    for (const Entry& entry : entries_) {
        if (!entry.view)
            missing.push_back(entry.annotation);
    }
    for (const std::shared_ptr<MKAnnotation>& annotation : missing)
        makeView(annotation);
}

void MKMapView::removeAnnotation(const std::shared_ptr<MKAnnotation>& annotation) {
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return e.annotation == annotation; });
    if (entry == entries_.end())
        return;
    MKAnnotationView* view = entry->view;
    entries_.erase(entry);
    if (!view)
        return;
    view->setSelected(false);
    view->removeFromSuperview();
    // The pooled view still holds its shared pointer to the annotation, so the annotation lives on
    // until the view is given another or is deleted.
    reusable_.emplace(view->reuseIdentifier(), std::unique_ptr<MKAnnotationView>(view));
}

std::vector<std::shared_ptr<MKAnnotation>> MKMapView::annotations() const {
    std::vector<std::shared_ptr<MKAnnotation>> result;
    for (const Entry& entry : entries_)
        result.push_back(entry.annotation);
    return result;
}

MKAnnotationView* MKMapView::viewForAnnotation(const MKAnnotation* annotation) const {
    for (const Entry& entry : entries_) {
        if (entry.annotation.get() == annotation)
            return entry.view;
    }
    return nullptr;
}

MKAnnotationView* MKMapView::dequeueReusableAnnotationView(const QString& reuseIdentifier) {
    auto found = reusable_.find(reuseIdentifier);
    if (found == reusable_.end())
        return nullptr;
    MKAnnotationView* view = found->second.release();
    reusable_.erase(found);
    return view;
}

void MKMapView::selectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool) {
    MKAnnotationView* chosen = viewForAnnotation(annotation.get());
    // A selected annotation shows its view, drawn or not.
    if (!chosen && std::any_of(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.annotation == annotation; }))
        chosen = makeView(annotation);
    if (!chosen)
        return;
    // One selection at a time, as on the platform.
    for (const Entry& entry : entries_) {
        if (entry.view && entry.view != chosen)
            entry.view->setSelected(false);
    }
    chosen->setSelected(true);
    // The callout is a subview of the chosen view, so this brings the bubble above the
    // neighbouring markers too.
    bringSubviewToFront(chosen);
}

void MKMapView::deselectAnnotation(const std::shared_ptr<MKAnnotation>& annotation, bool) {
    if (MKAnnotationView* view = viewForAnnotation(annotation.get()))
        view->setSelected(false);
}

std::vector<std::shared_ptr<MKAnnotation>> MKMapView::selectedAnnotations() const {
    std::vector<std::shared_ptr<MKAnnotation>> result;
    for (const Entry& entry : entries_) {
        if (entry.view && entry.view->isSelected())
            result.push_back(entry.annotation);
    }
    return result;
}

QPointF MKMapView::convertCoordinateToPoint(const CLLocationCoordinate2D& coordinate) const {
    QSizeF size = bounds().size();
    QPointF world = mercatorPoint(coordinate);
    // The copy of the world nearest the view's middle.
    double dx = world.x() - camera_.center.x();
    // With the middle at x = 0.98 and the place at 0.02, dx is -0.96 and rounds to -1, so the
    // place is taken at 1.02, just right of the middle instead of almost a world away.
    world.rx() -= std::round(dx);
    return camera_.viewPoint(world, size) + bounds().topLeft();
}

CLLocationCoordinate2D MKMapView::convertPointToCoordinate(const QPointF& point) const {
    return coordinateForMercatorPoint(
        camera_.worldPoint(point - bounds().topLeft(), bounds().size()));
}

void MKMapView::setWorldMap(std::shared_ptr<const WorldMap> map) {
    worldMap_ = std::move(map);
    // Set even for a null map, so that renderCache() does not put the shared one in its place.
    worldMapChosen_ = true;
    cacheValid_ = false;
    setNeedsDisplay();
}

void MKMapView::placeView(MKAnnotationView* view) const {
    if (!view->annotation())
        return;
    CLLocationCoordinate2D coordinate = view->annotation()->coordinate();
    bool valid = CLLocationCoordinate2DIsValid(coordinate) && !bounds().size().isEmpty();
    view->setHidden(!valid);
    if (valid)
        view->setCenter(convertCoordinateToPoint(coordinate) + view->centerOffset());
}

void MKMapView::layoutAnnotationViews() {
    for (const Entry& entry : entries_) {
        if (entry.view)
            placeView(entry.view);
    }
}

bool MKMapView::cacheCovers() const {
    if (!cacheValid_ || cacheType_ != mapType_ || cacheSize_ != bounds().size() ||
        cache_.devicePixelRatio() != pixelRatio_ ||
        cacheCamera_.worldPerPoint != camera_.worldPerPoint)
        return false;
    // cacheOffset() is -cacheMargin while the camera has not moved; adding the margin back leaves
    // the drift, which the image covers up to the margin's width.
    QPointF offset = cacheOffset() + QPointF(cacheMargin, cacheMargin);
    return std::abs(offset.x()) <= cacheMargin && std::abs(offset.y()) <= cacheMargin;
}

QPointF MKMapView::cacheOffset() const {
    // At 0.001 world per point, an image made at x = 0.500 and a camera now at 0.530 give -0.030 /
    // 0.001 = -30 points, to which the margin adds -cacheMargin. Taking whole worlds off x keeps
    // the shift short when the camera crosses the world's seam.
    QPointF shift = cacheCamera_.center - camera_.center;
    shift.rx() -= std::round(shift.x());
    shift /= camera_.worldPerPoint;
    return QPointF(std::round(shift.x()), std::round(shift.y())) -
           QPointF(cacheMargin, cacheMargin);
}

void MKMapView::renderCache() {
    QSizeF size = bounds().size();
    if (!worldMapChosen_) {
        worldMap_ = WorldMap::shared();
        worldMapChosen_ = true;
    }
    // The extent grows evenly on both sides, so the camera's centre is the middle of the image as
    // well as of the view. Part pixels round up: 400.5 points at a ratio of 1.5 take 601 pixels.
    QSizeF extent = size + QSizeF(2 * cacheMargin, 2 * cacheMargin);
    // Drawn at the display's pixel density; the painter works in points.
    QSize pixels(static_cast<int>(std::ceil(extent.width() * pixelRatio_)),
                 static_cast<int>(std::ceil(extent.height() * pixelRatio_)));
    if (cache_.size() != pixels || cache_.devicePixelRatio() != pixelRatio_) {
        cache_ = QImage(pixels, QImage::Format_RGB32);
        cache_.setDevicePixelRatio(pixelRatio_);
    }
    QPainter painter(&cache_);
    renderMap(painter, extent, camera_, mapType_, worldMap_.get());
    painter.end();
    cacheCamera_ = camera_;
    cacheSize_ = size;
    cacheType_ = mapType_;
    cacheValid_ = true;
    ++renderCount_;
}

void MKMapView::draw(QPainter& painter, const QRectF&) {
    listenToViewport();
    QSizeF size = bounds().size();
    if (size.isEmpty())
        return;
    if (painter.device())
        pixelRatio_ = std::clamp(painter.device()->devicePixelRatioF(), 1.0, 4.0);
    if (!cacheCovers())
        renderCache();
    // Not while the tree is being drawn: the views are added after the paint.
    if (!viewsPending_ && std::any_of(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return e.view == nullptr; })) {
        // Holds back further requests until makeMissingViews() runs, however many paints come
        // before. The call is bound to this object, so Qt drops it if the map is destroyed first.
        viewsPending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { makeMissingViews(); }, Qt::QueuedConnection);
    }
    painter.save();
    painter.translate(bounds().topLeft());
    painter.drawImage(cacheOffset(), cache_);
    // Drawn at every paint for the present camera and the view's own size, not into the cached
    // image, which shifts with a drag.
    drawMapOverlay(painter, size, camera_, mapType_);
    painter.restore();
}

void MKMapView::listenToViewport() {
    UIViewport* current = viewport();
    if (current == listenedViewport_.data())
        return;
    if (listenedViewport_)
        listenedViewport_->removeEventFilter(this);
    if (listenedSurface_)
        listenedSurface_->removeEventFilter(this);
    listenedViewport_ = current;
    listenedSurface_ = current ? current->viewport() : nullptr;
    if (current) {
        // The viewport keeps the wheel and the keys from the view tree; the map
        // takes them while the pointer is over it or it is on screen.
        current->installEventFilter(this);
        current->viewport()->installEventFilter(this);
    }
}

bool MKMapView::takesEventAt(const QPointF& viewportPoint) const {
    UIViewport* port = viewport();
    if (!port || !port->rootView() || !isVisible())
        return false;
    QPointF local = convertPointFromView(viewportPoint, nullptr);
    if (!bounds().contains(local))
        return false;
    // Lying inside the bounds is not enough, since another view may cover the map there. The hit
    // must be the map or something in it, such as a marker.
    UIView* root = port->rootView();
    UIView* hit = root->hitTest(root->convertPointFromView(viewportPoint, nullptr), nullptr);
    return hit && hit->isDescendantOfView(this);
}

bool MKMapView::eventFilter(QObject* watched, QEvent* event) {
    if (!listenedViewport_)
        return false;
    if (event->type() == QEvent::Wheel && watched == listenedSurface_.data()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!takesEventAt(wheel->position()))
            return false;
        QPointF anchor = convertPointFromView(wheel->position(), nullptr) - bounds().topLeft();
        // As in zoom(), the animation must have ended before the pan below reads the camera.
        stopAnimation();
        // A device that reports pixels, such as a touchpad, pans the map; a wheel that reports
        // only angles, or either of them with Ctrl held, zooms.
        bool zooms = wheel->pixelDelta().isNull() || (wheel->modifiers() & Qt::ControlModifier);
        if (zooms)
            zoom(wheelZoomFactor(wheel->angleDelta().y()), anchor);
        else
            setCamera(camera_.panned(QPointF(wheel->pixelDelta())).constrained(bounds().size()));
        // Taken, so that a scroll view around the map does not scroll as well.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys need no pointer over the map, only that it is visible. Combinations with Ctrl are
        // passed on.
        if (!isVisible() || !listenedViewport_->isVisible() ||
            (key->modifiers() & Qt::ControlModifier))
            return false;
        QPointF middle(bounds().width() / 2, bounds().height() / 2);
        switch (key->key()) {
            case Qt::Key_Plus:
            // The plus key without Shift on many keyboards.
            case Qt::Key_Equal:
                zoom(2, middle);
                return true;
            case Qt::Key_Minus:
                zoom(0.5, middle);
                return true;
            default:
                return false;
        }
    }
    return false;
}

}  // namespace vorla
