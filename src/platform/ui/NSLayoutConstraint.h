#pragma once
// A layout constraint as the screens' code sees it: a named constant (a
// height, a width, an offset of a centre) that the view owning it reads in its
// own `layoutSubviews`. There is no solver: the owner places its subviews from
// its constraints' constants, so a screen built in code keeps the constraints
// its layout was designed with as outlets and changes them the same way.
//
// Setting the constant asks the owner for layout (`setNeedsLayout`); reading
// it gives the value at once. A non-finite constant is refused (logged) and
// the old value stays.
//
// Main thread only (asserted in test builds).

#include <QPointer>

namespace vorla {

class UIView;

class NSLayoutConstraint {
  public:
    explicit NSLayoutConstraint(UIView* owner, double constant = 0);

    double constant() const { return constant_; }
    void setConstant(double constant);

  private:
    QPointer<UIView> owner_;
    double constant_;
};

}  // namespace vorla
