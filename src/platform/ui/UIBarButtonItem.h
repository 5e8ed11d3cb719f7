#pragma once
// An item of a navigation bar or a toolbar: a QAction (title, image, enabled,
// triggered) with the platform's kinds: a plain or done button, a flexible
// space, a fixed space of `width` points, a custom widget, or a view tree
// (shown in a small transparent viewport, see ViewTreeWidget). The bar that
// shows the item makes a widget for it (`view()`; none while not shown).
// `setTarget` gives the action to run when it is pressed; it gets the item as
// sender.
//
// System items: done (0, the localised "Done" in the done style, bold), edit
// (2, "Edit"), search (12, a magnifier image), flexible (5) and fixed (6)
// spaces.
//
// Title fonts per control state (`setTitleFont`): the widget shows the font
// of its state (normal, highlighted while pressed, disabled), falling back to
// the normal one; without any, the bar's font (bold for the done style).
//
// `frameInView(view)`: where the item's widget lies in `view`'s coordinates,
// when the item is shown in a bar that lies in the same view tree (hosted by
// a UIWidgetView) or beside it in the same window; none otherwise.
//
// Main thread only (asserted in test builds).

#include <QAction>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <map>
#include <optional>

namespace vorla {

class UIView;

enum class UIBarButtonItemStyle { plain = 0, done = 2 };
enum class UIBarButtonSystemItem {
    done = 0,
    edit = 2,
    flexibleSpace = 5,
    fixedSpace = 6,
    search = 12
};

class UIBarButtonItem : public QAction {
    Q_OBJECT

  public:
    explicit UIBarButtonItem(const QString& title = QString(), QObject* parent = nullptr);
    UIBarButtonItem(const QImage& image, QObject* parent = nullptr);
    UIBarButtonItem(UIBarButtonSystemItem systemItem, QObject* parent = nullptr);
    ~UIBarButtonItem() override;

    std::optional<UIBarButtonSystemItem> systemItem() const { return systemItem_; }
    bool isSpace() const { return space_; }
    bool isFlexibleSpace() const { return space_ && flexible_; }
    double width() const { return width_; }
    void setWidth(double width);
    UIBarButtonItemStyle style() const { return style_; }
    void setStyle(UIBarButtonItemStyle style);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor& colour);
    QWidget* customView() const { return customView_; }
    void setCustomView(QWidget* view);
    // A view tree as the item (taken over; shown in a ViewTreeWidget).
    void setCustomView(UIView* view);
    UIView* customTreeView() const;

    // `state` is a UIControlState value; an invalid font removes it.
    void setTitleFont(const QFont& font, unsigned state);
    std::optional<QFont> titleFont(unsigned state) const;

    std::optional<QRectF> frameInView(const UIView* view) const;

    void setTarget(std::function<void(QObject* sender)> action);

    // The widget that shows the item in its bar, if it is shown.
    QWidget* view() const { return view_; }
    void setView(QWidget* view) { view_ = view; }

  signals:
    void appearanceChanged();

  private:
    std::optional<UIBarButtonSystemItem> systemItem_;
    std::map<unsigned, QFont> titleFonts_;
    bool space_ = false;
    bool flexible_ = false;
    double width_ = 0;
    UIBarButtonItemStyle style_ = UIBarButtonItemStyle::plain;
    QImage image_;
    QColor tintColor_;
    QPointer<QWidget> customView_;
    // The viewport made for a view-tree item; the item's until a bar takes it.
    QPointer<QWidget> ownTree_;
    QPointer<QWidget> view_;
    QMetaObject::Connection target_;
};

// The widget that shows `item` in a bar whose tint is `tint` (the navigation
// bar's and the toolbar's).
QWidget* makeBarItemWidget(UIBarButtonItem* item, const QColor& tint, QWidget* parent);
// Brings a widget made by makeBarItemWidget up to date with its item's
// image, title font, width and the tint, in place; false when the widget no
// longer fits the item (another custom view, say), which then needs a new one.
bool updateBarItemWidget(QWidget* widget, UIBarButtonItem* item, const QColor& tint);

}  // namespace vorla
