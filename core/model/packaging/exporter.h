#pragma once
// Writes profile bundles, single-action files and profiles backups. The live profile store is
// only read: every export copies what it needs into a staging store in a fresh temporary folder,
// changes only that copy, zips it and moves the finished archive to the target path in one step,
// so a failed export leaves nothing at the target.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <nlohmann/json.hpp>

#include "core/model/dom/address.h"
#include "core/model/packaging/package_info.h"
#include "core/base/util/uuid.h"

namespace tcv::profiles {
class Storage;
}
namespace tcv::resources {
class Resources;
}

namespace tcv::packaging {

class Exporter : public QObject {
    Q_OBJECT

public:
    Exporter(std::shared_ptr<profiles::Storage> profiles, std::shared_ptr<resources::Resources> resources,
             QObject *parent = nullptr);
    ~Exporter() override;

    // Writes a profile bundle of the listed profiles of the device (their order kept) to the
    // target path. The device settings go unchanged into the package description. False, after
    // logging why, when any listed profile is not one of the device's or a step fails; resources
    // that cannot be found or copied are only logged and left out.
    static bool pack(const profiles::Storage &profiles, const resources::Resources &resources,
                     const std::string &device_id, const nlohmann::json &device_settings,
                     const std::vector<uuids::uuid> &umbrellas, const std::filesystem::path &target);

    // Writes the package description to the file, replacing what was there. False, after a
    // warning, when the file cannot be written.
    static bool write_package_json(const std::filesystem::path &file, const PackageInfo &info);

    // Writes a single-action file of the actions at the addresses of the exporter's profile
    // store, laid out per controller kind along the first row of one page. Addresses without an
    // action are skipped; false when none of them holds one.
    bool pack_actions(const std::vector<Address> &addresses, const std::filesystem::path &target);

    const std::shared_ptr<profiles::Storage> &profiles() const noexcept { return m_profiles; }
    const std::shared_ptr<resources::Resources> &resources() const noexcept { return m_resources; }

private:
    std::shared_ptr<profiles::Storage> m_profiles;
    std::shared_ptr<resources::Resources> m_resources;
};

// Writes a profiles backup of the exporter's stores (the whole profiles folder and the whole
// resources folder) to the target path; true when the archive was written.
bool backup_profiles(const Exporter &exporter, const std::filesystem::path &target);

} // namespace tcv::packaging
