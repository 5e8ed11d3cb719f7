#pragma once
// A back-and-forward list of viewed items, like a web browser's history:
// items[nextIndex - 1] is the current item, the items before it can be stepped
// back to, the items from nextIndex on stepped forward to; nextIndex 0 means
// there is no current item. Adding an item cuts off the forward part; when the
// list grows beyond `limit` its oldest `shrinkCount` items go at once.
//
// Used on the main thread (the viewer, the settings screen); a save reads a
// copy on its own thread.

#include "platform/archive/PropertyList.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

namespace vorla {

template <class T>
class History {
  public:
    std::vector<T> items;
    long long nextIndex = 0;
    long long limit = 200;
    long long shrinkCount = 20;
    bool noDuplicates = false;

    long long count() const { return static_cast<long long>(items.size()); }

    // False, and nothing changes, when `item` is the current item already.
    bool addItem(const T& item) {
        if (nextIndex >= 1 && nextIndex <= count() && items[nextIndex - 1] == item)
            return false;
        items.resize(static_cast<std::size_t>(std::clamp(nextIndex, 0LL, count())));
        if (noDuplicates) {
            auto found = std::find(items.begin(), items.end(), item);
            if (found != items.end())
                items.erase(found);
        }
        items.push_back(item);
        nextIndex = count();
        if (count() > limit) {
            const long long drop = std::min(shrinkCount, count());
            items.erase(items.begin(), items.begin() + drop);
            nextIndex -= drop;
        }
        return true;
    }

    bool canGoBack() const { return nextIndex > 1; }
    bool canGoForward() const { return nextIndex < count(); }

    std::optional<T> goBack() {
        const long long i = nextIndex - 2;
        if (i < 0 || i >= count())
            return std::nullopt;
        nextIndex = i + 1;
        return items[static_cast<std::size_t>(i)];
    }

    std::optional<T> goForward() {
        const long long i = nextIndex;
        if (i < 0 || i >= count())
            return std::nullopt;
        nextIndex = i + 1;
        return items[static_cast<std::size_t>(i)];
    }

    void removeCurrentItem() {
        const long long i = nextIndex - 1;
        if (i < 0 || i >= count())
            return;
        items.erase(items.begin() + i);
        if (count() < nextIndex)
            nextIndex = count();
    }

    void clear() {
        items.clear();
        nextIndex = 0;
    }

    // The coded form: a dictionary with "items" and "nextIndex".
    PropertyList propertyList() const {
        PropertyList::Array coded;
        coded.reserve(items.size());
        for (const T& item : items)
            coded.push_back(encodeItem(item));
        return PropertyList::dictionary(
            {{QStringLiteral("items"), PropertyList::array(std::move(coded))},
             {QStringLiteral("nextIndex"), PropertyList::integer(nextIndex)}});
    }

    // None when a key is missing or of another type. A stored nextIndex
    // outside 0 ... count is clamped into it, so that the history's invariant
    // holds whatever the file says. limit, shrinkCount and noDuplicates take
    // their initial values.
    static std::optional<History> fromPropertyList(const PropertyList& plist) {
        const PropertyList* storedItems = plist.value(QStringLiteral("items"));
        const PropertyList* storedIndex = plist.value(QStringLiteral("nextIndex"));
        if (!storedItems || !storedItems->toArray() || !storedIndex || !storedIndex->toInteger()) {
            return std::nullopt;
        }
        History history;
        history.items.reserve(storedItems->toArray()->size());
        for (const PropertyList& coded : *storedItems->toArray()) {
            std::optional<T> item = decodeItem(coded);
            if (!item)
                return std::nullopt;
            history.items.push_back(std::move(*item));
        }
        history.nextIndex = std::clamp(*storedIndex->toInteger(), 0LL, history.count());
        return history;
    }

  private:
    static PropertyList encodeItem(const QString& item) { return PropertyList::string(item); }
    static std::optional<QString> decodeItem(const PropertyList& coded) {
        if (const QString* s = coded.toString())
            return *s;
        return std::nullopt;
    }
};

}  // namespace vorla
