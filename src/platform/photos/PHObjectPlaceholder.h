#pragma once
// Stands for an object that a change block creates; its identifier is the
// identifier the new asset or collection has once the change is applied.

#include <QString>

namespace vorla {

class PHObjectPlaceholder {
  public:
    explicit PHObjectPlaceholder(QString localIdentifier) : id_(std::move(localIdentifier)) {}
    const QString& localIdentifier() const { return id_; }

  private:
    QString id_;
};

}  // namespace vorla
