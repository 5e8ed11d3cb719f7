#pragma once
// An item of a navigation bar or a toolbar: a QAction (title, image, enabled,
// triggered) with the platform's kinds: a plain or done button, a flexible
// space, a fixed space of `width` points, or a custom widget. The bar that
// shows the item makes a widget for it (`view()`; none while not shown).
// `setTarget` gives the action to run when it is pressed; it gets the item as
// sender.
//
// Main thread only (asserted in test builds).

#include <QAction>
#include <QImage>
#include <QPointer>

#include <functional>

namespace vorla {

enum class UIBarButtonItemStyle { plain = 0, done = 2 };
enum class UIBarButtonSystemItem { flexibleSpace = 5, fixedSpace = 6 };

class UIBarButtonItem : public QAction {
    Q_OBJECT

  public:
    explicit UIBarButtonItem(const QString& title = QString(), QObject* parent = nullptr);
    UIBarButtonItem(const QImage& image, QObject* parent = nullptr);
    UIBarButtonItem(UIBarButtonSystemItem systemItem, QObject* parent = nullptr);

    bool isSpace() const { return space_; }
    bool isFlexibleSpace() const { return space_ && flexible_; }
    double width() const { return width_; }
    void setWidth(double width);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style) { style_ = style; }
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor& colour);
    QWidget* customView() const { return customView_; }
    void setCustomView(QWidget* view);

    void setTarget(std::function<void(QObject* sender)> action);

    // The widget that shows the item in its bar, if it is shown.
    QWidget* view() const { return view_; }
    void setView(QWidget* view) { view_ = view; }

  signals:
    void appearanceChanged();

  private:
    bool space_ = false;
    bool flexible_ = false;
    double width_ = 0;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::plain;
    QImage image_;
    QColor tintColor_;
    QPointer<QWidget> customView_;
    QPointer<QWidget> view_;
    QMetaObject::Connection target_;
};

// The widget that shows `item` in a bar whose tint is `tint` (the navigation
// bar's and the toolbar's).
QWidget* makeBarItemWidget(UIBarButtonItem* item, const QColor& tint, QWidget* parent);

}  // namespace vorla
