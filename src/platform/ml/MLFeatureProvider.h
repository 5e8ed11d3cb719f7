#pragma once
// Named inputs and outputs of a model: an image or a multi-array of numbers
// per name. Values are plain data, safe to copy between threads.

#include <QImage>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace vorla {

// A multi-array: its shape and its elements in row-major order.
struct MLMultiArray {
    std::vector<size_t> shape;
    std::vector<float> values;
    size_t count() const { return values.size(); }
};

using MLFeatureValue = std::variant<QImage, MLMultiArray>;

class MLFeatureProvider {
  public:
    virtual ~MLFeatureProvider() = default;
    virtual QStringList featureNames() const = 0;
    // The value named `name`, or none.
    virtual std::optional<MLFeatureValue> featureValue(const QString& name) const = 0;
};

class MLDictionaryFeatureProvider : public MLFeatureProvider {
  public:
    MLDictionaryFeatureProvider() = default;
    explicit MLDictionaryFeatureProvider(std::map<QString, MLFeatureValue> values)
        : values_(std::move(values)) {}

    QStringList featureNames() const override {
        QStringList names;
        for (const auto& [name, value] : values_)
            names << name;
        return names;
    }
    std::optional<MLFeatureValue> featureValue(const QString& name) const override {
        const auto it = values_.find(name);
        if (it == values_.end())
            return std::nullopt;
        return it->second;
    }

  private:
    std::map<QString, MLFeatureValue> values_;
};

}  // namespace vorla
