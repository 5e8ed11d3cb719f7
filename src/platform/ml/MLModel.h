#pragma once
// A loaded model that maps one image input to named multi-array outputs.
// prediction() is not reentrant: one prediction at a time per model (the
// caller serialises); the description may be read from any thread.

#include "platform/ml/MLFeatureProvider.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace vorla {

struct MLModelDescription {
    QString inputName;
    QSize inputImageSize;  // the image input's exact pixel size
    QStringList outputNames;
};

class MLModel {
  public:
    virtual ~MLModel() = default;
    virtual MLModelDescription modelDescription() const = 0;
    // All outputs for `input`, whose image must have the input's exact size;
    // none with the reason in `error` otherwise or when the model fails.
    virtual std::unique_ptr<MLFeatureProvider> prediction(const MLFeatureProvider& input,
                                                          QString* error) = 0;

    // The network file at `path` on the XNNPACK runner (`threads` threads
    // inside each prediction); none with the reason in `error` when the file
    // is missing, damaged or cannot be built.
    static std::shared_ptr<MLModel> contentsOf(const QString& path, size_t threads, QString* error);
};

}  // namespace vorla
