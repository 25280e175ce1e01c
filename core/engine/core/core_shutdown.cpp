#include "core/engine/core/core.h"

#include <QList>
#include <QFuture>

#include "core/model/packaging/exporter.h"
#include "core/model/packaging/importer.h"
#include "core/model/plugins/storage.h"
#include "core/model/profiles/storage.h"

namespace tcv {

void Core::make_packaging()
{
    mImporter = std::make_shared<packaging::Importer>(mProfiles, mResources);
    mExporter = std::make_shared<packaging::Exporter>(mProfiles, mResources);
}

void Core::relay_imports()
{
    // Imports finish on the importer's own schedule; the announcement reaches listeners on the
    // core's thread.
    connect(mImporter.get(), &packaging::Importer::import_finished, this, &Core::umbrella_changed,
            Qt::QueuedConnection);
}

QFuture<void> Core::stop_imports()
{
    return mImporter->shutdown();
}

QFuture<void> Core::shutdown()
{
    QList<QFuture<void>> running{stop_imports()};
    return QtFuture::whenAll(running.begin(), running.end())
        .then(this,
              [this](const QList<QFuture<void>> &) {
                  drop_device_entries();
                  mProfiles->unload_all();
                  mPlugins->clear();
              })
        .then(this, [this] { emit shutdown_complete(); });
}

} // namespace tcv
