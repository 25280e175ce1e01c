#include "core/engine/viewmodels/feedback_holder_support.h"

#include <QMutexLocker>
#include <QPainter>

#include <nlohmann/json.hpp>

#include "core/base/util/bounded_json.h"
#include "render/feedback/feedback_composer.h"
#include "render/feedback/json_variant.h"

namespace tcv::feedback_holder {
namespace {

bool isUsedUnchanged(const std::string &path)
{
    if (std::filesystem::path(path).has_root_directory())
        return true;
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'
           && (path[2] == '/' || path[2] == '\\');
}

} // namespace

QVariant readLayoutFile(const std::string &path, const std::filesystem::path &basePath)
{
    const std::filesystem::path file = isUsedUnchanged(path) ? std::filesystem::path(path) : basePath / path;
    try {
        return jsonToVariant(tcv::read_bounded_json_file(file));
    } catch (...) {
        return QVariant();
    }
}

void drainFrames(CFeedbackComposer &composer, QImage &store, QMutex &storeLock,
                 const std::function<void(const QImage &, const QPoint &)> &onPart)
{
    QMutexLocker locker(&storeLock);
    QPainter painter(&store);
    // A part replaces its region: blending it over the old pixels would keep stale content.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (;;) {
        const auto [point, image] = composer.takeFrame();
        if (image.isNull())
            break;
        if (onPart)
            onPart(image, point);
        painter.drawImage(point, image);
    }
}

void resumeComposer(CFeedbackComposer &composer, int frameInterval)
{
    composer.setFrameInterval(frameInterval);
    composer.resume();
}

} // namespace tcv::feedback_holder
