#include "core/engine/core/feedback_layouts.h"

#include <exception>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base/logging/logging.h"
#include "core/base/util/bounded_json.h"
#include "render/feedback/feedback_composer.h"
#include "render/feedback/json_variant.h"

namespace tcv {
namespace {

constexpr const char module_name[] = "Core";

void log_failure(int level, std::string_view function, const std::string &path, const char *reason)
{
    logging::log(level, module_name, function, logging::msg_type::text, "{}",
                 logging::string_printf("Failed to load built-in feedback layout from '%s', err = '%s'",
                                        path.c_str(), reason));
}

void preload_one(const std::string &path, const feedback_layout_loader_t &loader)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        log_failure(1, __PRETTY_FUNCTION__, path, "Failed to open file");
        return;
    }
    const QByteArray bytes = file.readAll();
    const auto layout = tcv::parse_bounded_json(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    const auto [key, error] = loader(layout, builtin_layout_canvas);
    if (error != 0)
        logging::log(1, module_name, __PRETTY_FUNCTION__, logging::msg_type::text, "{}",
                     logging::string_printf("Failed to load built-in feedback layout: %s, err = %d", key.c_str(),
                                            error));
}

} // namespace

void preload_feedback_layouts(const QString &folder, const feedback_layout_loader_t &loader)
{
    const QDir dir(folder, QStringLiteral("layout-*.json"), QDir::Unsorted, QDir::Files);
    for (const QFileInfo &entry : dir.entryInfoList()) {
        const std::string path = entry.canonicalFilePath().toStdString();
        try {
            preload_one(path, loader);
        } catch (const nlohmann::json::exception &e) {
            log_failure(0, __PRETTY_FUNCTION__, path, e.what());
        } catch (...) {
            log_failure(0, __PRETTY_FUNCTION__, path, "<generic error>");
        }
    }
}

std::pair<std::string, int> load_into_feedback_composer(const nlohmann::json &layout, const QRect &canvas)
{
    const auto [key, error] = CFeedbackComposer::loadLayout(jsonObjectToVariantMap(layout), {}, canvas);
    return {key, static_cast<int>(error)};
}

} // namespace tcv
