/*
 * A recorder subscribes in its constructor and unsubscribes in its destructor, so it gathers the
 * payloads posted during its own lifetime, in delivery order.
 */
#pragma once
// Records the notifications of one name posted on the default centre.

#include "platform/system/NotificationCenter.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace vorla::test {

class NotificationRecorder {
  public:
    explicit NotificationRecorder(const QString& name) {
        token_ = NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this](const Notification& n) { userInfos.push_back(n.userInfo); });
    }
    ~NotificationRecorder() { NotificationCenter::defaultCenter().removeObserver(token_); }
    // The registered callback holds this object's address, and a copy's destructor would remove
    // the original's observer.
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    std::vector<QVariantMap> userInfos;

  private:
    NotificationCenter::ObserverToken token_;
};

}  // namespace vorla::test
