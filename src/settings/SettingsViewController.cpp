#include "settings/SettingsViewController.h"

#include "navigation/BarStyle.h"
#include "navigation/HelpAction.h"
#include "platform/ui/Localization.h"
#include "platform/ui/OpaquePage.h"

#include <QFormLayout>
#include <QPushButton>
#include <QWidget>

namespace vorla {

SettingsViewController::SettingsViewController() {
    registerAction(showHelpAction, [this](QObject*) { helpAction(*this); });
}

void SettingsViewController::loadView() {
    setTitle(NSLocalizedString(QStringLiteral("Settings")));
    auto* page = makeOpaquePage(Qt::white, Qt::black);
    auto* form = new QFormLayout(page);
    auto* back = new QPushButton(NSLocalizedString(QStringLiteral("Map")));
    form->addRow(back);
    QObject::connect(back, &QPushButton::clicked, this,
                     [this] { performSegue(unwindToMapSegue, this); });
    setContentWidget(page);
}

void SettingsViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    applyBarStyle(*this);
}

void SettingsViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    whiteWindow();
}

}  // namespace vorla
