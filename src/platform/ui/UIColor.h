#pragma once
// The platform's adaptive colours: each has a light and a dark value, taken
// by the interface style a view is drawn with (`view.traitCollection()`).
// Unspecified counts as light.
//
// Plain functions; safe from any thread.

#include "platform/ui/UITraitCollection.h"

#include <QColor>

namespace vorla::UIColor {

// Text.
QColor label(UIUserInterfaceStyle style);
QColor placeholderText(UIUserInterfaceStyle style);
// Backgrounds and fills.
QColor systemBackground(UIUserInterfaceStyle style);
QColor secondarySystemBackground(UIUserInterfaceStyle style);
QColor tertiarySystemFill(UIUserInterfaceStyle style);
QColor separator(UIUserInterfaceStyle style);
// Tints.
QColor systemBlue(UIUserInterfaceStyle style);
QColor systemGreen(UIUserInterfaceStyle style);

}  // namespace vorla::UIColor
