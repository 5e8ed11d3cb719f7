#pragma once
// A search field with optional scope buttons below it (exclusive buttons, one
// selected). It tells its callbacks when the text changes, when Return is
// pressed, when the clear button empties it, and when another scope is
// chosen. Changes made in code tell nothing.
//
// UISearchController: a search bar with an "active" state and a results
// updater called whenever the text or the scope changes while it is active
// and whenever it becomes active or inactive. It becomes active when its
// field takes the focus (a click, a shortcut, setActive) or gets text, and
// inactive by Return in the empty field, when the empty field loses the
// focus by the keyboard or in code (not by a click elsewhere, a popup or
// another window), and by setActive(false) and dismiss. A navigation item
// can show it below the title.
//
// Main thread only (asserted in test builds).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QHBoxLayout;
class QLineEdit;

namespace vorla {

class UISearchBar : public QWidget {
  public:
    explicit UISearchBar(QWidget* parent = nullptr);
    ~UISearchBar() override;

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& text);
    QStringList scopeButtonTitles() const { return scopes_; }
    void setScopeButtonTitles(const QStringList& titles);
    int selectedScopeButtonIndex() const { return selectedScope_; }
    void setSelectedScopeButtonIndex(int index);
    bool showsScopeBar() const { return showsScopeBar_; }
    void setShowsScopeBar(bool shows);
    QLineEdit* searchField() const { return field_; }

    std::function<void(const QString& text)> textDidChange;
    std::function<void()> searchButtonClicked;
    std::function<void()> cancelButtonClicked;
    std::function<void(int index)> selectedScopeButtonIndexDidChange;

  private:
    void rebuildScopes();

    QLineEdit* field_;
    QWidget* scopeRow_;
    QHBoxLayout* scopeLayout_;
    QButtonGroup* scopeGroup_;
    QStringList scopes_;
    int selectedScope_ = 0;
    bool showsScopeBar_ = false;
    bool settingText_ = false;
};

class UISearchController : public QObject {
  public:
    explicit UISearchController(QObject* parent = nullptr);
    // The bar goes with the controller unless a widget has taken it.
    ~UISearchController() override;

    UISearchBar* searchBar() const { return bar_.data(); }
    bool isActive() const { return active_; }
    void setActive(bool active);
    // Ends the search as the platform's dismissal of its controller does:
    // inactive, then `completion` on a later turn of the main event loop.
    void dismiss(bool animated, std::function<void()> completion = {});
    bool obscuresBackgroundDuringPresentation() const { return obscures_; }
    void setObscuresBackgroundDuringPresentation(bool obscures) { obscures_ = obscures; }

    std::function<void(UISearchController&)> updateSearchResults;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void update();

    QPointer<UISearchBar> bar_;
    bool active_ = false;
    bool obscures_ = true;
};

}  // namespace vorla
