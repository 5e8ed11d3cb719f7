#pragma once
// The reuse of a list's views by identifier, the one rule of the collection
// view's cells, the table view's cells and the table's section views: the
// factories registered under an identifier, and the views of each identifier
// that wait, hidden, to be handed out again. A view handed out again runs its
// `prepareForReuse` first, so that it shows nothing of its last item; a view
// made anew is the caller's to set up (its identifier, its superview).
//
// The pool holds the waiting views without owning them (they stay subviews
// of their list). Main thread only.

#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace vorla::internal {

template <class View>
class ReusePool {
  public:
    using Factory = std::function<View*()>;

    void registerFactory(const QString& identifier, Factory factory) {
        factories_[identifier] = std::move(factory);
    }
    bool isRegistered(const QString& identifier) const {
        const auto found = factories_.find(identifier);
        return found != factories_.end() && found->second;
    }

    struct Dequeued {
        View* view = nullptr;
        bool made = false;  // new from the factory, not reused
    };
    // A waiting view of `identifier`, prepared for its reuse, else a new one
    // from the factory registered under it; none when there is no factory or
    // it gives none.
    Dequeued dequeue(const QString& identifier) {
        if (View* view = takeWaiting(identifier)) {
            view->prepareForReuse();
            return {view, false};
        }
        const auto found = factories_.find(identifier);
        if (found == factories_.end() || !found->second)
            return {};
        return {found->second(), true};
    }
    // A waiting view of `identifier` as it was put back, else none.
    View* takeWaiting(const QString& identifier) {
        auto found = waiting_.find(identifier);
        if (found == waiting_.end() || found->second.empty())
            return nullptr;
        View* view = found->second.back();
        found->second.pop_back();
        return view;
    }
    // `view` waits for the next dequeue of `identifier`.
    void putBack(View* view, const QString& identifier) { waiting_[identifier].push_back(view); }

  private:
    std::map<QString, Factory> factories_;
    std::map<QString, std::vector<View*>> waiting_;
};

}  // namespace vorla::internal
