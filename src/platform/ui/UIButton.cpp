/*
 * Keeps titles, colours and images per control state and shows them through one label and one
 * image view. Setters, state changes and tint changes end in refresh, which resolves the values
 * for the current state, pushes them into the two subviews and asks for layout. Sizing and layout
 * measure what the subviews hold, so they follow the last refresh.
 */
#include "platform/ui/UIButton.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <algorithm>

namespace vorla {

namespace {

constexpr double imageTitleSpacing = 4;

// An entry counts even when its value is empty, so an empty title for a state hides the normal
// one. With nothing found the result is a null string, an invalid colour or a null image.
template <class Map>
auto forState(const Map& values, unsigned state) -> typename Map::mapped_type {
    // The state's own value, else the one with the highest priority among its
    // parts, else the normal value.
    if (auto exact = values.find(state); exact != values.end())
        return exact->second;
    // The order is the priority: disabled plus highlighted, without an entry of its own, tries the
    // disabled value first.
    for (unsigned part :
         {UIControlState::disabled, UIControlState::selected, UIControlState::highlighted}) {
        if ((state & part) == 0)
            continue;
        if (auto hit = values.find(part); hit != values.end())
            return hit->second;
    }
    if (auto normal = values.find(UIControlState::normal); normal != values.end())
        return normal->second;
    return {};
}

}  // namespace

UIButton::UIButton(UIButtonType type, const QRectF& frame)
    : UIControl(frame), type_(type), titleLabel_(new UILabel), imageView_(new UIImageView) {
    titleLabel_->setFont(UIFont::systemFont(type == UIButtonType::system ? 15 : 17));
    titleLabel_->setTextAlignment(NSTextAlignment::center);
    imageView_->setContentMode(UIViewContentMode::center);
    addSubview(imageView_);
    addSubview(titleLabel_);
    refresh();
}

QString UIButton::title(unsigned state) const {
    return forState(titles_, state);
}

void UIButton::setTitle(const QString& title, unsigned state) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    titles_[state] = title;
    refresh();
}

// An invalid colour found for the state leads to the type's default, not to the normal state's
// colour.
QColor UIButton::titleColor(unsigned state) const {
    QColor colour = forState(titleColors_, state);
    if (colour.isValid())
        return colour;
    if (type_ == UIButtonType::custom)
        return Qt::white;
    if (state & UIControlState::disabled)
        return QColor(153, 153, 153);
    QColor tint = tintColor();
    if (state & UIControlState::highlighted)
        tint.setAlphaF(tint.alphaF() * 0.2);
    return tint;
}

void UIButton::setTitleColor(const QColor& colour, unsigned state) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    titleColors_[state] = colour;
    refresh();
}

QImage UIButton::image(unsigned state) const {
    return forState(images_, state);
}

void UIButton::setImage(const QImage& image, unsigned state) {
    VORLA_UI_ASSERT_MAIN_THREAD();
    // A null image is erased rather than stored, so the lookup can fall back to another state's
    // image.
    if (image.isNull()) {
        images_.erase(state);
    } else {
        images_[state] = image;
    }
    refresh();
}

void UIButton::stateDidChange() {
    refresh();
}

void UIButton::tintColorDidChange() {
    refresh();
}

void UIButton::refresh() {
    unsigned current = state();
    titleLabel_->setText(title(current));
    titleLabel_->setTextColor(titleColor(current));
    QImage shown = image(current);
    // A system button draws its images as templates unless they ask to be
    // drawn as they are.
    if (type_ == UIButtonType::system && !shown.isNull() &&
        UIImage::renderingMode(shown) == UIImageRenderingMode::automatic)
        shown = UIImage::withRenderingMode(shown, UIImageRenderingMode::alwaysTemplate);
    imageView_->setImage(shown);
    // The title's colour is used, so a template image dims with the title while highlighted; a
    // custom button passes an invalid colour.
    imageView_->setTintColor(type_ == UIButtonType::system ? titleColor(current) : QColor());
    setNeedsLayout();
}

// The proposed size is ignored. A 40 by 18 title with a 20 by 20 image gives 40 + 20 + 4 + 12 = 76
// wide and 22 + 8 = 30 high.
QSizeF UIButton::sizeThatFits(const QSizeF&) const {
    QSizeF title =
        titleLabel_->text().isEmpty() ? QSizeF(0, 0) : titleLabel_->intrinsicContentSize();
    QSizeF image = imageView_->image().isNull() ? QSizeF(0, 0) : imageView_->intrinsicContentSize();
    double spacing = title.width() > 0 && image.width() > 0 ? imageTitleSpacing : 0;
    return {title.width() + image.width() + spacing + 12,
            std::max({title.height(), image.height(), 22.0}) + 8};
}

QSizeF UIButton::intrinsicContentSize() const {
    return sizeThatFits(QSizeF());
}

void UIButton::layoutSubviews() {
    QRectF area = bounds();
    QSizeF title =
        titleLabel_->text().isEmpty() ? QSizeF(0, 0) : titleLabel_->intrinsicContentSize();
    QSizeF image = imageView_->image().isNull() ? QSizeF(0, 0) : imageView_->intrinsicContentSize();
    title.setWidth(std::min(title.width(), std::max(0.0, area.width() - image.width())));
    double spacing = title.width() > 0 && image.width() > 0 ? imageTitleSpacing : 0;
    // Centres image, gap and title as one group: in bounds 100 wide from 0, a 20 wide image and a
    // 40 wide title take 64, so the image starts at 18 and the title at 42.
    double x = area.center().x() - (image.width() + spacing + title.width()) / 2;
    imageView_->setFrame(
        QRectF(x, area.center().y() - image.height() / 2, image.width(), image.height()));
    titleLabel_->setFrame(QRectF(x + image.width() + spacing,
                                 area.center().y() - title.height() / 2, title.width(),
                                 title.height()));
}

}  // namespace vorla
