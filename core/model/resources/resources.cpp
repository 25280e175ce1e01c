#include "core/model/resources/resources.h"

#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/model/dom/manifest_files.h"
#include "core/base/logging/logging.h"
#include "core/base/util/empty_directory.h"
#include "core/base/util/file_names.h"
#include "core/base/util/path_checks.h"
#include "core/base/util/safe_files.h"

namespace fs = std::filesystem;

namespace tcv::resources {
namespace {

constexpr const char *log_module = "resources";

fs::path manifest_path(const fs::path &root)
{
    return root / "manifest.json";
}

// A folder named by id text directly inside the root, reached without links leading out of it.
bool is_id_folder(const fs::path &folder, const fs::path &root)
{
    if (!parse_resource_id(folder.filename().string()))
        return false;
    if (!tcv::is_inside_for_removal(folder, root))
        return false;
    std::error_code ec;
    const fs::path real_parent = fs::weakly_canonical(folder.parent_path(), ec);
    if (ec)
        return false;
    const fs::path real_root = fs::weakly_canonical(root, ec);
    return !ec && real_parent == real_root;
}

} // namespace

bool is_contained_entry(const fs::path &folder, const fs::path &entry_path) noexcept
{
    if (entry_path.empty() || entry_path.has_root_name() || entry_path.has_root_directory())
        return false;
    try {
        return tcv::is_inside_for_removal(folder / entry_path, folder);
    } catch (...) { // allocation failure
        return false;
    }
}

Resources::Resources(Origin origin) : m_origin(origin) {}

void Resources::set_path(const fs::path &folder)
{
    std::unique_lock lock(m_lock);
    m_root = folder;
    m_entries.clear();
}

fs::path Resources::path() const
{
    std::shared_lock lock(m_lock);
    return m_root;
}

bool Resources::load()
{
    std::unique_lock lock(m_lock);
    if (m_root.empty())
        throw std::runtime_error("no path setup for resources");
    m_entries.clear();
    try {
        if (!load_entries())
            return false;
        bool changed = false;
        std::vector<fs::path> held;
        drop_missing_files(changed, held);
        adopt_orphan_folders(changed);
        // Only now: a dropped entry's folder may have been taken up again for another file.
        for (const fs::path &folder : held)
            schedule_removal(folder);
        if (changed)
            save();
        dump();
        return true;
    } catch (const std::exception &e) {
        logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "failed to load resources from {}: {}", m_root.string(), e.what());
        return false;
    }
}

bool Resources::load_entries()
{
    const fs::path manifest = manifest_path(m_root);
    // A manifest parked as ".bak" by an interrupted write still holds the entries.
    if (!fs::exists(manifest) && !fs::exists(tcv::backup_path_for(manifest.string()))) {
        save();
        return true;
    }
    nlohmann::json document;
    try {
        document = tcv::dom::read_json_file(manifest);
    } catch (const std::exception &e) {
        logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "cannot read {}: {}", manifest.string(), e.what());
        return false;
    }
    entries_t entries = entries_from_manifest(document);
    std::erase_if(entries, [this](const auto &entry) {
        if (accepts(entry.second))
            return false;
        logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "refused resource {}: {} is not inside {}", entry.first,
                     entry.second.string(), m_root.string());
        return true;
    });
    m_entries = std::move(entries);
    return true;
}

void Resources::drop_missing_files(bool &changed, std::vector<fs::path> &held)
{
    std::vector<uuids::uuid> missing;
    for (const auto &[id, entry_path] : m_entries) {
        if (is_external(entry_path))
            continue;
        std::error_code ec;
        const fs::file_status status = fs::status(resolve(entry_path), ec);
        if (ec || !fs::exists(status))
            missing.push_back(id);
    }
    for (const uuids::uuid &id : missing)
        remove_entry(id, &held);
    changed = changed || !missing.empty();
}

void Resources::adopt_orphan_folders(bool &changed)
{
    std::set<fs::path> live;
    for (const auto &[id, entry_path] : m_entries) {
        if (!is_external(entry_path))
            live.insert(resolve(entry_path).parent_path());
    }
    std::error_code ec;
    fs::directory_iterator listing(m_root, ec);
    if (ec)
        return;
    for (const fs::directory_entry &folder : listing) {
        if (!folder.is_directory() || live.contains(folder.path()))
            continue;
        const std::optional<uuids::uuid> id = parse_resource_id(folder.path().filename().string());
        if (!id)
            continue;
        bool empty = false;
        try {
            empty = tcv::is_empty_directory(folder.path());
        } catch (const fs::filesystem_error &) {
        }
        if (empty) {
            schedule_removal(folder.path());
            continue;
        }
        for (const fs::directory_entry &file : fs::directory_iterator(folder.path())) {
            if (!file.is_regular_file())
                continue;
            const fs::path entry_path = folder.path().filename() / file.path().filename();
            if (!accepts(entry_path)) {
                logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                             "refused resource file {}: not inside {}", entry_path.string(),
                             m_root.string());
                break;
            }
            m_entries.try_emplace(*id, entry_path);
            changed = true;
            break;
        }
    }
}

void Resources::clear()
{
    std::unique_lock lock(m_lock);
    m_entries.clear();
}

bool Resources::add_file(const uuids::uuid &id, const fs::path &source)
{
    std::unique_lock lock(m_lock);
    if (m_root.empty() || m_entries.contains(id) || !source.is_absolute())
        return false;
    fs::path destination;
    try {
        const fs::path real = fs::canonical(source);
        if (!fs::is_regular_file(real))
            return false;
        std::string name = real.filename().string();
        const fs::path entry_path = fs::path(uuids::to_string(id)) / tcv::sanitize_file_name(name, '_');
        destination = m_root / entry_path;
        fs::create_directories(destination.parent_path());
        fs::copy_file(real, destination, fs::copy_options::none);
        m_entries.emplace(id, entry_path);
    } catch (const std::exception &e) {
        logging::log(1, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "cannot add {} as {}: {}", source.string(), id, e.what());
        return false;
    }
    if (!save()) {
        m_entries.erase(id);
        schedule_removal(destination.parent_path());
        return false;
    }
    return true;
}

uuids::uuid Resources::link(const fs::path &file)
{
    if (file.empty() || !file.is_absolute())
        return {};
    std::unique_lock lock(m_lock);
    for (const auto &[id, entry_path] : m_entries) {
        if (!id.is_nil() && resolve(entry_path) == file)
            return id;
    }
    uuids::uuid id = uuids::random_uuid();
    while (m_entries.contains(id) || id.is_nil())
        id = uuids::random_uuid();
    m_entries.emplace(id, file);
    if (!save()) {
        m_entries.erase(id);
        return {};
    }
    return id;
}

fs::path Resources::find(const uuids::uuid &id) const
{
    std::shared_lock lock(m_lock);
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? fs::path() : resolve(it->second);
}

fs::path Resources::resolve(const fs::path &entry_path) const
{
    return is_external(entry_path) ? entry_path : m_root / entry_path;
}

bool Resources::remove(const uuids::uuid &id)
{
    std::unique_lock lock(m_lock);
    return remove_entry(id) && save();
}

void Resources::prune_unused(const std::unordered_set<uuids::uuid> &used)
{
    std::unique_lock lock(m_lock);
    std::vector<uuids::uuid> unused;
    for (const auto &[id, entry_path] : m_entries) {
        if (!used.contains(id))
            unused.push_back(id);
    }
    for (const uuids::uuid &id : unused) {
        remove_entry(id);
        logging::log(3, log_module, __PRETTY_FUNCTION__, logging::msg_type::text, "pruned {}", id);
    }
    logging::log(2, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                 "pruned {} resources from storage", unused.size());
    if (!unused.empty())
        save();
}

bool Resources::save()
{
    try {
        fs::create_directories(m_root);
        tcv::dom::write_json_file(manifest_from_entries(m_entries), manifest_path(m_root), 2);
        return true;
    } catch (const std::exception &e) {
        logging::log(0, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                     "cannot save the resources manifest in {}: {}", m_root.string(), e.what());
        return false;
    }
}

bool Resources::remove_entry(const uuids::uuid &id, std::vector<fs::path> *held)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    const fs::path entry_path = it->second;
    m_entries.erase(it);
    if (is_external(entry_path))
        return true;
    const fs::path folder = resolve(entry_path).parent_path();
    if (held)
        held->push_back(folder);
    else
        schedule_removal(folder);
    return true;
}

void Resources::dump() const
{
    std::string internal;
    std::string external;
    for (const auto &[id, entry_path] : m_entries) {
        std::string &list = is_external(entry_path) ? external : internal;
        list += "        " + uuids::to_string(id) + ": " + entry_path.string() + "\n";
    }
    const std::string text = "    internal:\n" + internal + "    external:\n" + external;
    logging::log(3, log_module, __PRETTY_FUNCTION__, logging::msg_type::text,
                 "Resources ({}):\n{}", m_root.string(), text);
}

bool Resources::accepts(const fs::path &entry_path) const
{
    return m_origin == Origin::own || is_contained_entry(m_root, entry_path);
}

// Manifests written elsewhere can make an entry's parent any folder; only an id folder of this
// store that holds no other entry's file may go.
void Resources::schedule_removal(const fs::path &folder)
{
    if (!is_id_folder(folder, m_root))
        return;
    const fs::path normal_folder = folder.lexically_normal();
    for (const auto &[id, entry_path] : m_entries) {
        const fs::path file = resolve(entry_path).lexically_normal();
        if (file == normal_folder || tcv::is_strictly_inside(file, normal_folder))
            return;
    }
    m_deleter.schedule(folder);
}

} // namespace tcv::resources
