#pragma once
// A set that several threads test, add to and take from, each step under one
// lock: the shape of the program-wide sets of identifiers (LocalFavorites).
// Beside Guarded, which holds a value that is replaced whole, it answers the
// set's own questions without handing out a copy. Safe from any thread.

#include "model/Guarded.h"

#include <QSet>

#include <utility>

namespace vorla {

template <class T>
class GuardedSet {
  public:
    QSet<T> snapshot() const { return set_.get(); }
    bool contains(const T& value) const {
        return set_.read([&](const QSet<T>& set) { return set.contains(value); });
    }
    void insert(const T& value) {
        set_.update([&](QSet<T>& set) { set.insert(value); });
    }
    void remove(const T& value) {
        set_.update([&](QSet<T>& set) { set.remove(value); });
    }
    void replace(QSet<T> values) { set_.set(std::move(values)); }

  private:
    Guarded<QSet<T>> set_;
};

}  // namespace vorla
