#pragma once
// An ordered, immutable list of assets or collections that remembers the query
// that made it. Copies share the data; any thread may read it. `contains` and
// `indexOfObject` go by local identifier (the first lookup builds an index).

#include "platform/photos/PHFetchQuery.h"
#include "platform/photos/PHTypes.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vorla {

template <class T>
class PHFetchResult {
  public:
    PHFetchResult() : d_(std::make_shared<Data>()) {}
    PHFetchResult(QVector<T> objects, PHFetchQuery query) : d_(std::make_shared<Data>()) {
        d_->objects = std::move(objects);
        d_->query = std::move(query);
    }

    qint64 count() const { return d_->objects.size(); }
    bool isEmpty() const { return d_->objects.isEmpty(); }
    const T& objectAtIndex(qint64 index) const { return d_->objects.at(index); }
    const T& operator[](qint64 index) const { return d_->objects.at(index); }
    std::optional<T> firstObject() const {
        return isEmpty() ? std::nullopt : std::optional<T>(d_->objects.first());
    }
    bool contains(const T& object) const { return indexOfObject(object) != PHNotFound; }
    // Index of the object, or PHNotFound.
    qint64 indexOfObject(const T& object) const {
        const QHash<QString, qint64>& index = d_->index();
        auto it = index.constFind(object.localIdentifier());
        return it == index.constEnd() ? PHNotFound : it.value();
    }
    // Calls `block` with each object and its index in order until it sets stop.
    void enumerateObjects(const std::function<void(const T&, qint64, bool&)>& block) const {
        bool stop = false;
        for (qint64 i = 0; i < d_->objects.size() && !stop; ++i)
            block(d_->objects.at(i), i, stop);
    }
    const QVector<T>& objects() const { return d_->objects; }
    const PHFetchQuery& query() const { return d_->query; }
    auto begin() const { return d_->objects.cbegin(); }
    auto end() const { return d_->objects.cend(); }

  private:
    struct Data {
        QVector<T> objects;
        PHFetchQuery query;
        mutable std::once_flag indexOnce;
        mutable QHash<QString, qint64> byIdentifier;
        const QHash<QString, qint64>& index() const {
            std::call_once(indexOnce, [this] {
                byIdentifier.reserve(objects.size());
                for (qint64 i = objects.size() - 1; i >= 0; --i)
                    byIdentifier.insert(objects.at(i).localIdentifier(), i);
            });
            return byIdentifier;
        }
    };
    std::shared_ptr<Data> d_;
};

}  // namespace vorla
