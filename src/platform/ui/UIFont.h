#pragma once
// Fonts sized in points as the views measure them (one point is one
// device-independent pixel, whatever the desktop's DPI setting).

#include <QFont>

namespace vorla {

class UIFont {
  public:
    static QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
    static QFont boldSystemFont(double size) { return systemFont(size, QFont::Bold); }
    // The default sizes of labels and text views.
    static constexpr double labelFontSize = 17;
    static constexpr double textViewFontSize = 12;
};

}  // namespace vorla
