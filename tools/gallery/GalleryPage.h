#pragma once
// The pages of vorla_ui_gallery: each page file registers itself with one
// VORLA_GALLERY_PAGE line, so pages are added without touching a shared list.
// A page builds its content into the window it is given; the gallery has set
// the window's palette (light or dark) and its size before the call.

#include <QString>

#include <functional>
#include <map>

class QMainWindow;

namespace vorla::gallery {

struct PageContext {
    QMainWindow* window = nullptr;
    bool dark = false;
};

using PageBuilder = std::function<void(PageContext&)>;

// Name to builder, ordered by name for the page list.
std::map<QString, PageBuilder>& pages();

struct PageRegistration {
    PageRegistration(const QString& name, PageBuilder builder) {
        pages().emplace(name, std::move(builder));
    }
};

}  // namespace vorla::gallery

#define VORLA_GALLERY_CONCAT_(a, b) a##b
#define VORLA_GALLERY_CONCAT(a, b) VORLA_GALLERY_CONCAT_(a, b)
// VORLA_GALLERY_PAGE("grid", [](vorla::gallery::PageContext& context) { ... });
#define VORLA_GALLERY_PAGE(name, builder)                                                         \
    static const ::vorla::gallery::PageRegistration VORLA_GALLERY_CONCAT(galleryPage_, __LINE__)( \
        QStringLiteral(name), builder)
