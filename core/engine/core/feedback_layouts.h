#pragma once
// The built-in feedback layouts: JSON files that the feedback composer keeps in its process-wide
// layout cache, loaded once at start-up.

#include <functional>
#include <string>
#include <utility>

#include <QRect>
#include <QString>

#include <nlohmann/json.hpp>

namespace tcv {

// Hands one layout to a layout cache for the canvas; the key it is cached under and the
// composer's error code (0 success).
using feedback_layout_loader_t =
    std::function<std::pair<std::string, int>(const nlohmann::json &layout, const QRect &canvas)>;

// The folder of the application's built-in layouts and the canvas they are checked against.
inline constexpr const char builtin_layouts_folder[] = ":/layouts";
inline const QRect builtin_layout_canvas{QPoint(0, 0), QPoint(799, 99)};

// Loads every "layout-*.json" file of the folder through the loader. A file that cannot be read or
// parsed, or that the loader rejects, is logged and skipped; the others still load.
void preload_feedback_layouts(const QString &folder, const feedback_layout_loader_t &loader);

// The loader of the feedback composer's shared cache, keyed by the layout's own id.
std::pair<std::string, int> load_into_feedback_composer(const nlohmann::json &layout, const QRect &canvas);

} // namespace tcv
