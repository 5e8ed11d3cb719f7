#pragma once
// Where an asset's original comes from when it is not on this machine. Photo
// folders on Linux are local, so the program installs no provider and every
// original is available; the interface lets the image manager's network
// branches (download progress, stop, failure) run against a fake in tests.
//
// Threading contract: `isRemote` may be called from any thread. `fetch` is
// called on one of the image manager's worker threads and blocks it; it calls
// `progress` on that same thread.

#include "platform/system/FilePath.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace vorla {

class RemoteOriginalsProvider {
  public:
    // Gets the progress (0..1) and, with the report of a failure, its
    // description; returns false to stop the fetch.
    using Progress = std::function<bool(double progress, const std::optional<QString>& error)>;

    struct Result {
        FilePath localPath;            // the fetched original; empty unless it succeeded
        std::optional<QString> error;  // set when the fetch failed
        bool stopped = false;          // stopped by `progress` or by `cancelled`
    };

    virtual ~RemoteOriginalsProvider() = default;

    // True when the asset's original must be fetched before it can be read.
    virtual bool isRemote(const QString& localIdentifier) const = 0;
    // Fetches the original of the asset whose library file is `libraryPath`.
    // Looks at `cancelled` between steps.
    virtual Result fetch(const QString& localIdentifier, const FilePath& libraryPath,
                         const Progress& progress, const std::atomic<bool>& cancelled) = 0;
};

}  // namespace vorla
