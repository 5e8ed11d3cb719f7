#pragma once
// A text or list kept on the heap only when it is not empty, for a member
// that most objects leave empty: it costs one pointer where the value costs
// three. It reads as the value itself (an empty one while nothing is held),
// and copies and compares as the value does (a copy owns its own value).
// Like the value, one object is not for several threads to change at once.

#include "platform/system/BoxedOptional.h"

#include <utility>

namespace vorla {

template <class T>
class BoxedUnlessEmpty {
  public:
    BoxedUnlessEmpty() = default;
    BoxedUnlessEmpty(T value) { *this = std::move(value); }
    BoxedUnlessEmpty& operator=(T value) {
        if (value.isEmpty())
            value_.reset();
        else
            value_ = std::move(value);
        return *this;
    }

    const T& value() const {
        static const T empty;
        return value_ ? *value_ : empty;
    }
    operator const T&() const { return value(); }
    bool isEmpty() const { return !value_; }
    auto size() const { return value().size(); }
    auto begin() const { return value().begin(); }
    auto end() const { return value().end(); }
    template <class Item>
    bool contains(const Item& item) const {
        return value_ && value_->contains(item);
    }
    template <class Item>
    void push_back(Item&& item) {
        if (!value_)
            value_ = T();
        value_->push_back(std::forward<Item>(item));
    }

    friend bool operator==(const BoxedUnlessEmpty& a, const BoxedUnlessEmpty& b) {
        return a.value() == b.value();
    }
    friend bool operator==(const BoxedUnlessEmpty& a, const T& b) { return a.value() == b; }

  private:
    // Never an empty value: empty is none.
    BoxedOptional<T> value_;
};

}  // namespace vorla
