/*
 * Runs view animations as groups of tracks, one track for each view property that changes. An
 * animate call pushes a context, runs the caller's block and pops the context; changes reported
 * through propertyChanged meanwhile become tracks of that context's group. A Qt animation then
 * drives the group: step draws values in between, finish draws the end values, and queueCompletion
 * posts the completion. The engine's owners map gives a property at most one group, so a newer
 * animation takes the track away from the older one.
 */
#include "platform/ui/internal/ViewAnimations.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIView.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace vorla::internal {

namespace {

// The platform's timing curves as cubic Béziers.
QEasingCurve curveForOptions(unsigned options) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Bits 16 to 19 select the curve: options of 0x20000 give 2, ease out, and options of 0 fall
    // to the default.
    switch ((options >> 16) & 0xF) {
        case 1:  // ease in
            curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
            break;
        case 2:  // ease out
            curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
            break;
        case 3:
            return QEasingCurve(QEasingCurve::Linear);
        default:  // ease in and out
            curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
            break;
    }
    return curve;
}

QVariant interpolate(AnimatedProperty property, const QVariant& from, const QVariant& to,
                     double t) {
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    switch (property) {
        case AnimatedProperty::bounds: {
            QRectF a = from.toRectF();
            QRectF b = to.toRectF();
            return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()),
                          mix(a.height(), b.height()));
        }
        case AnimatedProperty::center: {
            QPointF a = from.toPointF();
            QPointF b = to.toPointF();
            return QPointF(mix(a.x(), b.x()), mix(a.y(), b.y()));
        }
        case AnimatedProperty::alpha:
            return mix(from.toDouble(), to.toDouble());
        case AnimatedProperty::backgroundColor: {
            QColor a = from.value<QColor>();
            QColor b = to.value<QColor>();
            // Clear (no colour) fades as the other colour at alpha 0.
            if (!a.isValid() && !b.isValid())
                return QColor();
            // The missing colour borrows the other's red, green and blue, so only alpha moves:
            // from clear to opaque red, halfway is red at alpha 0.5, not a darkened red.
            if (!a.isValid())
                a = QColor(b.red(), b.green(), b.blue(), 0);
            if (!b.isValid())
                b = QColor(a.red(), a.green(), a.blue(), 0);
            // The last step gives back "no colour" itself, not a colour with alpha 0, so the drawn
            // value equals the model's.
            if (t >= 1 && !to.value<QColor>().isValid())
                return QColor();
            return QColor::fromRgbF(
                float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
        }
        case AnimatedProperty::transform:
            return QVariant::fromValue(CATransform3DInterpolate(from.value<CATransform3D>(),
                                                                to.value<CATransform3D>(), t));
    }
    return to;
}

struct Group;

struct Track {
    // Becomes null when the view is destroyed; step and finish skip such tracks.
    QPointer<UIView> view;
    AnimatedProperty property;
    QVariant from;
    // The model value to end at; propertyChanged rewrites it when the same block sets the property
    // again.
    QVariant to;
};

// One call of UIView::animate: its tracks, the driver and the completion.
struct Group {
    std::vector<Track> tracks;
    std::function<void(double)> progress;  // a value animation's own step
    UIView::AnimationCompletion completion;
    // Owned here until queueCompletion hands it to deleteLater().
    std::unique_ptr<QVariantAnimation> driver;
    QEasingCurve curve;
    double delay = 0;      // seconds before the change starts
    double duration = 0;   // seconds of change
    bool removed = false;  // a track of it was removed before its end
    // Lets the completion be queued once only, whichever of finish and releaseTrack comes first.
    bool completed = false;
};

struct Context {
    double duration = 0;
    double delay = 0;
    unsigned options = 0;
    std::shared_ptr<Group> group;  // none: changes show at once
};

struct Engine {
    // A stack, since blocks can nest; the last entry alone decides how a change is shown.
    std::vector<Context> contexts;
    int disabled = 0;  // inside performWithoutAnimation
    // The group whose track draws each animating property.
    std::map<std::pair<const UIView*, AnimatedProperty>, std::shared_ptr<Group>> owners;
    // Keeps started groups alive, as the driver's connections hold only weak pointers. A group
    // from animateProgress has no entry in owners, so this list is what holds it.
    std::vector<std::shared_ptr<Group>> running;
};

Engine& engine() {
    // Never destroyed: animations may still run when the program ends, after
    // the event loop is gone.
    static Engine* state = new Engine;
    return *state;
}

void queueCompletion(const std::shared_ptr<Group>& group, bool finished) {
    if (group->completed)
        return;
    group->completed = true;
    auto& running = engine().running;
    // `group` must be the caller's own pointer and not a reference to an element of this list,
    // because the erase moves and destroys elements.
    running.erase(std::remove(running.begin(), running.end(), group), running.end());
    if (group->driver) {
        // Stopping from inside its own signal is safe; deleting is not.
        group->driver->stop();
        group->driver.release()->deleteLater();
    }
    if (!group->completion)
        return;
    // Queued, so the completion runs from the event loop after the current call has returned, not
    // in the middle of a step or a removal.
    auto completion = std::move(group->completion);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion, finished] { completion(finished); },
        Qt::QueuedConnection);
}

// Takes the property's track out of its group; the group goes on.
void releaseTrack(const UIView& view, AnimatedProperty property, bool removal) {
    auto& owners = engine().owners;
    auto found = owners.find({&view, property});
    if (found == owners.end())
        return;
    // A copy of the pointer, since erasing the map entry could otherwise drop the last reference
    // to the group used below.
    std::shared_ptr<Group> group = found->second;
    owners.erase(found);
    auto& tracks = group->tracks;
    tracks.erase(
        std::remove_if(tracks.begin(), tracks.end(),
                       [&](const Track& t) { return t.view == &view && t.property == property; }),
        tracks.end());
    // A removal makes the group's completion report false: at once if this was the last track,
    // else when the remaining tracks end. Without a removal even a group left with no tracks runs
    // out its time.
    if (removal) {
        group->removed = true;
        if (tracks.empty())
            queueCompletion(group, false);
    }
}

// `fraction` is the curve's output, not the share of time that has passed. The track list is
// copied before anything is drawn.
void step(const std::shared_ptr<Group>& group, double fraction) {
    // A copy: presenting may not change the list, but tracks of deleted
    // views drop out.
    for (const Track& track : std::vector(group->tracks)) {
        if (track.view == nullptr)
            continue;
        ViewAnimations::present(*track.view, track.property,
                                interpolate(track.property, track.from, track.to, fraction));
    }
    if (group->progress)
        group->progress(fraction);
}

void finish(const std::shared_ptr<Group>& group) {
    auto& owners = engine().owners;
    for (const Track& track : std::vector(group->tracks)) {
        if (track.view == nullptr)
            continue;
        // Draws the exact target, so rounding in the last step leaves nothing behind.
        ViewAnimations::present(*track.view, track.property, track.to);
        // A track in a group has its owners entry pointing at that group, so the two go together;
        // a stale entry would make a later change look for its track in a finished group.
        owners.erase({track.view.data(), track.property});
    }
    group->tracks.clear();
    // Moved out so that the group no longer holds the callback. It gets 1 here even if the last
    // step has just passed 1, so it may see that value twice.
    if (auto progress = std::move(group->progress))
        progress(1.0);
    queueCompletion(group, !group->removed);
}

void start(const std::shared_ptr<Group>& group, double duration, double delay, unsigned options) {
    if (group->tracks.empty() && !group->removed && !group->progress) {
        // Nothing to animate: the completion follows at once.
        queueCompletion(group, true);
        return;
    }
    // One animation over delay and duration, run linearly in time; the curve
    // is applied to the part after the delay. (A pause animation of Qt's
    // would run on a timer of its own instead of the animation clock.)
    group->delay = std::max(0.0, delay);
    group->duration = duration;
    group->curve = curveForOptions(options);
    group->driver = std::make_unique<QVariantAnimation>();
    group->driver->setStartValue(0.0);
    group->driver->setEndValue(1.0);
    // Whole milliseconds, rounded: a delay of 0.1 s and a duration of 0.25 s give 350. Anything
    // that rounds to 0 becomes 1.
    group->driver->setDuration(std::max(1, int((group->delay + duration) * 1000 + 0.5)));
    // Weak, because the group owns the driver and the driver owns these connections; a shared
    // pointer in them would be a cycle that keeps both alive.
    std::weak_ptr<Group> weak = group;
    QObject::connect(group->driver.get(), &QVariantAnimation::valueChanged,
                     [weak](const QVariant& value) {
                         auto g = weak.lock();
                         if (g == nullptr)
                             return;
                         // With a delay of 1 s and a duration of 2 s, a value of 0.5 is 1.5 s
                         // elapsed, which is a fraction of 0.25 of the change. Before the delay is
                         // over nothing is drawn.
                         double elapsed = value.toDouble() * (g->delay + g->duration);
                         if (elapsed < g->delay)
                             return;
                         // The division relies on a duration above 0, which animate and
                         // animateProgress check before they call start.
                         double fraction = std::min(1.0, (elapsed - g->delay) / g->duration);
                         step(g, g->curve.valueForProgress(fraction));
                     });
    QObject::connect(group->driver.get(), &QAbstractAnimation::finished, [weak] {
        if (auto g = weak.lock())
            finish(g);
    });
    engine().running.push_back(group);
    group->driver->start();
}

}  // namespace

QVariant ViewAnimations::modelValue(const UIView& view, AnimatedProperty property) {
    switch (property) {
        case AnimatedProperty::bounds:
            return view.bounds_;
        case AnimatedProperty::center:
            return view.center_;
        case AnimatedProperty::alpha:
            return view.alpha_;
        case AnimatedProperty::backgroundColor:
            return view.backgroundColor_;
        case AnimatedProperty::transform:
            return QVariant::fromValue(view.transform_);
    }
    return {};
}

// Unpacks each property as the type that modelValue packs. The two switches and interpolate must
// agree, since a QVariant of the wrong type gives a default value and no compile error.
void ViewAnimations::present(UIView& view, AnimatedProperty property, const QVariant& value) {
    switch (property) {
        case AnimatedProperty::bounds:
            view.presentBounds(value.toRectF());
            break;
        case AnimatedProperty::center:
            view.presentCenter(value.toPointF());
            break;
        case AnimatedProperty::alpha:
            view.presentAlpha(value.toDouble());
            break;
        case AnimatedProperty::backgroundColor:
            view.presentBackgroundColor(value.value<QColor>());
            break;
        case AnimatedProperty::transform:
            view.presentTransform(value.value<CATransform3D>());
            break;
    }
}

void ViewAnimations::propertyChanged(UIView& view, AnimatedProperty property,
                                     const QVariant& presentedBefore) {
    Engine& state = engine();
    const Context* context = state.contexts.empty() ? nullptr : &state.contexts.back();
    // A context without a group comes from withoutAnimation, or from an animate call that has no
    // duration or is disabled.
    if (context == nullptr || context->group == nullptr) {
        // Not animated: what is drawn jumps to the model; an animation of the
        // property loses its track but ends (and completes) as planned.
        releaseTrack(view, property, false);
        present(view, property, modelValue(view, property));
        return;
    }
    auto key = std::make_pair(static_cast<const UIView*>(&view), property);
    auto owner = state.owners.find(key);
    // Set again within the same block: the start stays and only the target moves. Alpha going from
    // 1 to 0.5 and then to 0.2 makes one track from 1 to 0.2.
    if (owner != state.owners.end() && owner->second == context->group) {
        for (Track& track : context->group->tracks)
            if (track.view == &view && track.property == property)
                track.to = modelValue(view, property);
        return;
    }
    releaseTrack(view, property, false);
    // Starting from what was drawn lets a new animation take over without a jump: a fade from 0 to
    // 1 caught at 0.4 and sent back runs from 0.4 to 0.
    context->group->tracks.push_back(
        {&view, property, presentedBefore, modelValue(view, property)});
    state.owners[key] = context->group;
    // Until the animation draws its first step, the old presentation stays.
    present(view, property, presentedBefore);
}

void ViewAnimations::removeAll(UIView& view) {
    for (AnimatedProperty property :
         {AnimatedProperty::bounds, AnimatedProperty::center, AnimatedProperty::alpha,
          AnimatedProperty::backgroundColor, AnimatedProperty::transform}) {
        // Properties that are not animating are left alone and not drawn again.
        if (engine().owners.count({&view, property}) == 0)
            continue;
        releaseTrack(view, property, true);
        present(view, property, modelValue(view, property));
    }
}

// Has to run while the view's QPointers still point at it, because releaseTrack finds tracks by
// address. The owners map is keyed by plain pointers, so an entry left behind could be taken for a
// later view at the same address. Nothing is presented, as the view is going away.
void ViewAnimations::viewWillBeDeleted(UIView& view) {
    for (AnimatedProperty property :
         {AnimatedProperty::bounds, AnimatedProperty::center, AnimatedProperty::alpha,
          AnimatedProperty::backgroundColor, AnimatedProperty::transform})
        releaseTrack(view, property, true);
}

void ViewAnimations::animate(double duration, double delay, unsigned options,
                             const UIView::AnimationBlock& animations,
                             UIView::AnimationCompletion completion) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    Engine& state = engine();
    // The disabled count is needed besides the context: an animate call nested in withoutAnimation
    // pushes a context of its own, which would otherwise animate.
    bool animated = duration > 0 && state.disabled == 0;
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    state.contexts.push_back({duration, delay, options, animated ? group : nullptr});
    if (animations)
        animations();
    state.contexts.pop_back();
    if (!animated) {
        // The changes were shown during the block, yet the completion still comes through the
        // event loop, as it does for a real animation.
        queueCompletion(group, true);
        return;
    }
    // Started after the block, when its tracks have been gathered; the delay counts from here.
    start(group, duration, delay, options);
}

// Pushes no context, so a view property that `progress` sets does not become a track of this
// group.
void ViewAnimations::animateProgress(double duration, unsigned options,
                                     std::function<void(double)> progress,
                                     UIView::AnimationCompletion completion) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    if (duration <= 0 || engine().disabled > 0) {
        if (progress)
            progress(1.0);
        queueCompletion(group, true);
        return;
    }
    group->progress = std::move(progress);
    start(group, duration, 0, options);
}

void ViewAnimations::withoutAnimation(const UIView::AnimationBlock& block) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    Engine& state = engine();
    // The empty context makes direct changes in the block show at once, even inside an enclosing
    // animate; the counter below does the same for nested animate calls. It is a count so that an
    // inner call's end does not switch animation back on for the outer one.
    state.contexts.push_back({});
    ++state.disabled;
    if (block)
        block();
    --state.disabled;
    state.contexts.pop_back();
}

}  // namespace vorla::internal
