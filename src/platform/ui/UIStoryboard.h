#pragma once
// The storyboard "Main" as a registry filled in code by each screen: its
// controllers by identifier, segues by source controller type and
// identifier, and unwind segues to an action of a controller further down
// the stack.
//
// - instantiateViewController(identifier): a new controller, or none for an
//   unknown identifier (logged).
// - A segue ("show" pushes onto the source's navigation controller, or
//   presents without one; "present" presents modally): the destination is
//   made, `prepare(segue, sender)` runs on the source, then the destination is
//   shown. `shouldPerformSegue` may refuse it. An unknown segue does nothing
//   (logged).
// - An unwind segue: the destination is the nearest controller below the
//   source in its navigation stack that has the unwind action the source
//   declares; the source prepares, the destination's action runs, and the
//   stack pops to the destination (animated). No destination: nothing
//   (logged).
//
// Main thread only (asserted in test builds).

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

class QObject;

namespace vorla {

class UIViewController;
class UIStoryboard;

enum class UIStoryboardSegueKind { show, present };

class UIStoryboardSegue {
  public:
    UIStoryboardSegue(QString identifier, UIViewController* source, UIViewController* destination)
        : identifier_(std::move(identifier)), source_(source), destination_(destination) {}

    const QString& identifier() const { return identifier_; }
    UIViewController* source() const { return source_; }
    UIViewController* destination() const { return destination_; }

  private:
    QString identifier_;
    UIViewController* source_;
    UIViewController* destination_;
};

class UIStoryboard {
  public:
    using Factory = std::function<UIViewController*()>;
    using SourceTest = std::function<bool(const UIViewController&)>;

    // The storyboard of that name, made on first use.
    static UIStoryboard& storyboard(const QString& name);
    // The storyboard of that name if it exists, else none (logged).
    static UIStoryboard* named(const QString& name);

    const QString& name() const { return name_; }

    void registerViewController(const QString& identifier, Factory factory);
    UIViewController* instantiateViewController(const QString& identifier);

    void registerSegue(SourceTest isSource, const QString& identifier, UIStoryboardSegueKind kind,
                       Factory destination);
    template <class Source>
    void registerSegue(const QString& identifier, UIStoryboardSegueKind kind, Factory destination) {
        registerSegue(
            [](const UIViewController& c) { return dynamic_cast<const Source*>(&c) != nullptr; },
            identifier, kind, std::move(destination));
    }
    // An unwind segue of a source to the destination's `action`.
    void registerUnwindSegue(SourceTest isSource, const QString& identifier, const QString& action);
    template <class Source>
    void registerUnwindSegue(const QString& identifier, const QString& action) {
        registerUnwindSegue(
            [](const UIViewController& c) { return dynamic_cast<const Source*>(&c) != nullptr; },
            identifier, action);
    }

    // Runs the segue of `source` named `identifier`; false when there is none
    // or it did not run.
    bool performSegue(UIViewController& source, const QString& identifier, QObject* sender);

    // Drops every registration (tests).
    void clear();

  private:
    explicit UIStoryboard(QString name) : name_(std::move(name)) {}
    UIViewController* adopt(UIViewController* controller);

    struct Segue {
        SourceTest isSource;
        QString identifier;
        UIStoryboardSegueKind kind;
        Factory destination;
        QString unwindAction;  // set for unwind segues
    };

    QString name_;
    std::map<QString, Factory> controllers_;
    std::vector<Segue> segues_;
};

}  // namespace vorla
