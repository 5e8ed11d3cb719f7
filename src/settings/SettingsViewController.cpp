#include "settings/SettingsViewController.h"

#include "platform/ui/Localization.h"

#include <QFormLayout>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace vorla {

void SettingsViewController::loadView() {
    setTitle(NSLocalizedString(QStringLiteral("Settings")));
    auto* page = new QWidget;
    // Its own light background: the window behind the screens is black.
    page->setAutoFillBackground(true);
    QPalette colours = page->palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    page->setPalette(colours);
    auto* form = new QFormLayout(page);
    auto* back = new QPushButton(NSLocalizedString(QStringLiteral("Map")));
    form->addRow(back);
    QObject::connect(back, &QPushButton::clicked, this,
                     [this] { performSegue(unwindToMapSegue, this); });
    setContentWidget(page);
}

}  // namespace vorla
