#pragma once
// A push button with a title and an image per state (normal, highlighted,
// disabled, selected; a state without its own falls back to normal). The
// system type draws titles and template images in the tint colour, dimmed
// while highlighted and grey while disabled; the custom type uses the colours
// set per state. Image left of title, both centred. `titleLabel()` and
// `imageView()` are its subviews.
//
// Main thread only (asserted in test builds).

#include "platform/ui/UIControl.h"

#include <QImage>
#include <map>

namespace vorla {

class UILabel;
class UIImageView;

enum class UIButtonType { custom = 0, system = 1 };

class UIButton : public UIControl {
  public:
    explicit UIButton(UIButtonType type = UIButtonType::system, const QRectF& frame = QRectF());

    QString title(unsigned state) const;
    void setTitle(const QString& title, unsigned state);
    QString currentTitle() const { return title(state()); }
    QColor titleColor(unsigned state) const;
    void setTitleColor(const QColor& colour, unsigned state);
    QImage image(unsigned state) const;
    void setImage(const QImage& image, unsigned state);

    UILabel* titleLabel() const { return titleLabel_; }
    UIImageView* imageView() const { return imageView_; }

    QSizeF sizeThatFits(const QSizeF& size) const override;
    QSizeF intrinsicContentSize() const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

  protected:
    void stateDidChange() override;

  private:
    void refresh();

    UIButtonType type_;
    std::map<unsigned, QString> titles_;
    std::map<unsigned, QColor> titleColors_;
    std::map<unsigned, QImage> images_;
    UILabel* titleLabel_;
    UIImageView* imageView_;
};

}  // namespace vorla
