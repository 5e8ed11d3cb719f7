/*
 * Passes each call on to the map screen's box through an atomic pointer that stays null until
 * setBox stores one. Every method loads the pointer once into a local and works on that copy, so
 * the test and the call use the same box. Without a box, the methods that change it do nothing
 * beyond show's log line, and the queries give fixed answers.
 */
#include "mapscreen/MapScreenMessageBox.h"

#include "mapscreen/MapInfoView.h"
#include "platform/system/DebugLog.h"

namespace vorla {

void MapScreenMessageBox::show(const QString& message, ButtonMode buttonMode,
                               BackgroundMode backgroundMode, const QString& title, bool resize,
                               bool animated) {
    if (MapInfoView* box = box_.load())
        box->show(message, buttonMode, backgroundMode, title, resize, animated);
    else
        debugLog(QStringLiteral("Message box before the view: %1: %2").arg(title, message));
}

void MapScreenMessageBox::setMessage(const QString& text, bool displayOnly) {
    if (MapInfoView* box = box_.load())
        box->setMessage(text, displayOnly);
}

void MapScreenMessageBox::dismiss(bool force, bool immediately) {
    if (MapInfoView* box = box_.load())
        box->dismiss(force, immediately);
}

LibraryMessageBox::ButtonMode MapScreenMessageBox::buttonMode() const {
    const MapInfoView* box = box_.load();
    // With no box the mode is none, which agrees with isHidden answering true.
    return box ? box->buttonMode() : ButtonMode::none;
}

void MapScreenMessageBox::setButtonMode(ButtonMode mode) {
    if (MapInfoView* box = box_.load())
        box->setButtonMode(mode);
}

bool MapScreenMessageBox::isShowingWaitingInfo() const {
    const MapInfoView* box = box_.load();
    return box && box->isShowingWaitingInfo.load();
}

bool MapScreenMessageBox::isHidden() const {
    const MapInfoView* box = box_.load();
    return !box || box->isBoxHidden();
}

}  // namespace vorla
