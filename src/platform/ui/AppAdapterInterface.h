#pragma once
// What the program asks of the event adapter plug-in "AppAdapter": its object
// takes an event handler and, once started, calls it on the main thread with
// one AppEvent for each scroll-wheel event of the program's windows and for
// each change of the modifier keys. The plug-in keeps itself alive for the run.

#include "platform/ui/AppEvent.h"

#include <QtPlugin>

#include <functional>

namespace vorla {

class AppAdapterInterface {
  public:
    using EventHandler = std::function<void(const AppEvent&)>;

    virtual ~AppAdapterInterface() = default;
    virtual void setEventHandler(EventHandler handler) = 0;
    virtual void start() = 0;
};

}  // namespace vorla

#define VorlaAppAdapterInterface_iid "org.vorla.AppAdapterInterface/1"
Q_DECLARE_INTERFACE(vorla::AppAdapterInterface, VorlaAppAdapterInterface_iid)
