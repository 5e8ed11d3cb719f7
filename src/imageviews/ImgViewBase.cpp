/*
 * Puts a platform image view, a progress indicator and an ImgViewCore together, as a template over
 * the platform class. Callers set frames and start requests here; the core keeps the loading state
 * and calls back through the protected display overrides, most of which act on the indicator.
 * Changes of frame or centre go to the platform view first and to the indicator second.
 */
#include "imageviews/ImgViewBase.h"

#include "imageviews/CircularProgressView.h"
#include "imageviews/ImageViewEnvironment.h"
#include "imageviews/ImgContainerCore.h"

#include "platform/ui/PHLivePhotoView.h"
#include "platform/ui/UIImageView.h"

namespace vorla {

// The indicator is declared before the core and so exists before it. The core's constructor only
// stores the reference to this object, which is why it can be passed while still under
// construction.
template <class ViewBase>
ImgViewBase<ViewBase>::ImgViewBase(const QRectF& frame, ImgViewCore::Kind kind)
    : ViewBase(frame),
      progressView_(new CircularProgressView(QRectF(0, 0, progressViewSize(), progressViewSize()))),
      core_(kind, *this) {
    progressView_->setHidden(true);
    ViewBase::addSubview(progressView_);
}

// The core, a member, goes first: it cancels its request before the view's
// tree is taken down.
template <class ViewBase>
ImgViewBase<ViewBase>::~ImgViewBase() = default;

template <class ViewBase>
double ImgViewBase<ViewBase>::progressViewSize() {
    // The idiom is read once for each instantiated class; a later change would not alter the side.
    static const double side = vorla::progressViewSize(ImageViewEnvironment::isPadIdiom());
    return side;
}

template <class ViewBase>
bool ImgViewBase<ViewBase>::isProgressViewHidden() const {
    return progressView_->isHidden();
}

template <class ViewBase>
void ImgViewBase<ViewBase>::setProgressViewCenter(QPointF center) {
    progressView_->setCenter(center);
}

template <class ViewBase>
void ImgViewBase<ViewBase>::resetProgressView() {
    // Leaves the indicator unhidden but at alpha 0, so it stays invisible until a progress report
    // raises the alpha to 1.
    setProgressSuspended(false);
    setProgressCurrent(0);
    setProgressAlpha(0);
    setProgressHidden(false);
}

template <class ViewBase>
void ImgViewBase<ViewBase>::requestImage(const PHAsset& asset, bool localFirst,
                                         std::function<void()> completion) {
    core_.requestImage(asset, localFirst, std::move(completion));
}

template <class ViewBase>
void ImgViewBase<ViewBase>::placeProgressView() {
    vorla::placeProgressView(*this, progressViewSize());
}

template <class ViewBase>
void ImgViewBase<ViewBase>::setFrame(const QRectF& frame) {
    // The platform view comes first, so that the indicator is placed from the new frame.
    ViewBase::setFrame(frame);
    placeProgressView();
}

template <class ViewBase>
void ImgViewBase<ViewBase>::setCenter(const QPointF& center) {
    ViewBase::setCenter(center);
    placeProgressView();
}

template <class ViewBase>
ImgContainerCore* ImgViewBase<ViewBase>::containerView() const {
    // Null when there is no superview or when it is not an image container.
    return dynamic_cast<ImgContainerCore*>(ViewBase::superview());
}

template <class ViewBase>
void ImgViewBase<ViewBase>::layoutSubviews() {
    // Instead of the platform view's own layout: a neighbour keeps beside
    // the centre view.
    vorla::placeBesideCenterView(*this, true);
}

template <class ViewBase>
void ImgViewBase<ViewBase>::setProgressHidden(bool hidden) {
    progressView_->setHidden(hidden);
}

template <class ViewBase>
void ImgViewBase<ViewBase>::setProgressAlpha(double alpha) {
    progressView_->setAlpha(alpha);
}

template <class ViewBase>
void ImgViewBase<ViewBase>::setProgressSuspended(bool suspended) {
    progressView_->setProgressSuspended(suspended);
}

template <class ViewBase>
void ImgViewBase<ViewBase>::setProgressCurrent(double current) {
    progressView_->setCurrentValue(current);
}

template <class ViewBase>
void ImgViewBase<ViewBase>::setContentModeAspectFit() {
    ViewBase::setContentMode(UIViewContentMode::scaleAspectFit);
}

template <class ViewBase>
void ImgViewBase<ViewBase>::placeBesideCenterView(bool fitFrame) {
    vorla::placeBesideCenterView(*this, fitFrame);
}

// The member definitions are in this source, so just these two classes get linkable code; another
// platform class needs its own line here.
template class ImgViewBase<UIImageView>;
template class ImgViewBase<PHLivePhotoView>;

}  // namespace vorla
