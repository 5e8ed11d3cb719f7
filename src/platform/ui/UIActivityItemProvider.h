#pragma once
// One item on its way into an export: the placeholder item is known when the
// provider is made (it tells what kind of item will come), `item` is the item
// itself, made when the export asks. A subclass makes it; by default it is
// the placeholder.
//
// Header only, Qt Core: the records derive from it without knowing the
// widgets. A provider is used by one thread at a time.

#include <QVariant>

namespace vorla {

class UIActivityItemProvider {
  public:
    explicit UIActivityItemProvider(QVariant placeholderItem)
        : placeholderItem_(std::move(placeholderItem)) {}
    virtual ~UIActivityItemProvider() = default;
    UIActivityItemProvider(const UIActivityItemProvider&) = delete;
    UIActivityItemProvider& operator=(const UIActivityItemProvider&) = delete;

    const QVariant& placeholderItem() const { return placeholderItem_; }
    virtual QVariant item() const { return placeholderItem_; }

  private:
    QVariant placeholderItem_;
};

}  // namespace vorla
