#pragma once
// Watches the program's windows for scroll-wheel events and modifier-key
// changes and reports them as AppEvents. It filters the application's events,
// taking each input event where the window system delivers it (the window), so
// an event that widgets pass on to their parents is reported once.

#include "platform/ui/AppAdapterInterface.h"

#include <QObject>

class QKeyEvent;
class QWheelEvent;

namespace vorla {

class AppAdapter : public QObject, public AppAdapterInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VorlaAppAdapterInterface_iid)
    Q_INTERFACES(vorla::AppAdapterInterface)

  public:
    void setEventHandler(EventHandler handler) override;
    void start() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void report(const AppEvent& event) const;
    void handleWheel(const QWheelEvent& event);
    void handleKey(const QKeyEvent& event);

    EventHandler handler_;
    int32_t lastFlags_ = 0;
    bool started_ = false;
};

}  // namespace vorla
