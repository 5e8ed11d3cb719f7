#pragma once
// Rendered images kept in memory by the caching image manager, bounded by a
// byte budget. Requests insert with `insert`, which evicts the least recently
// used entries until the new one fits; pre-caching inserts with
// `insertIfRoom`, which never evicts, so a long pre-caching list keeps its
// first images instead of cycling through the budget. A lookup makes its
// entry the most recently used.
//
// Thread-safe: one mutex guards the whole cache; no call blocks on anything else.

#include <QHash>
#include <QImage>
#include <QString>

#include <list>
#include <mutex>

namespace vorla {

class ImageMemoryCache {
  public:
    explicit ImageMemoryCache(qint64 budgetBytes);

    static qint64 costOf(const QImage& image) { return image.sizeInBytes(); }

    // A null image when absent.
    QImage find(const QString& key);
    bool contains(const QString& key) const;
    // An image larger than the whole budget is not kept.
    void insert(const QString& key, const QImage& image);
    bool insertIfRoom(const QString& key, const QImage& image);
    void remove(const QString& key);
    void clear();

    qint64 budgetBytes() const { return budget_; }
    qint64 usedBytes() const;
    int count() const;

  private:
    struct Entry {
        QString key;
        QImage image;
        qint64 cost;
    };
    void removeLocked(std::list<Entry>::iterator it);

    const qint64 budget_;
    mutable std::mutex mutex_;  // guards the fields below
    std::list<Entry> entries_;  // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    qint64 used_ = 0;
};

}  // namespace vorla
