#include "core/model/dom/page_tree.h"

#include <algorithm>
#include <unordered_set>

#include "core/model/dom/folder_link.h"
#include "core/model/dom/legacy_renames.h"
#include "core/base/logging/logging.h"
#include "core/base/util/input_limits.h"

namespace tcv::dom::profile {
namespace {

using logging::msg_type;

void rename_tree(Action &action)
{
    rename_legacy_action(action);
    for (auto &child : action.Actions)
        rename_tree(child);
}

// Folders opened by folder actions among the children of the action, at every depth below it.
void collect_nested_folders(const Action &action, std::vector<uuids::uuid> &targets)
{
    for (const auto &child : action.Actions) {
        if (child.UUID == folder_action_id)
            targets.push_back(tcv::folder_profile_uuid(child));
        collect_nested_folders(child, targets);
    }
}

void attach(Profile &page, LoadedPages &loaded, const uuids::uuid &id)
{
    auto node = loaded.extract(id);
    node.mapped().parent = page.UUID;
    page.children.insert_or_assign(id, std::move(node.mapped()));
}

// Each folder is a file of its own, so a chain of them is as long as the files make it; the tree
// stops at limits::folder_depth below a top page, and every later walk over it stays shallow. A
// folder that would lie deeper stays among the loaded pages, set aside like any other orphan.
bool too_deep(int depth, const Profile &page, const uuids::uuid &target, std::string_view function)
{
    if (depth < limits::folder_depth)
        return false;
    logging::log(1, "DOM", function, msg_type::text,
                 "Refuse folder '{}' in profile '{}': folders nested deeper than {} levels", target, page.UUID,
                 limits::folder_depth);
    return true;
}

// `depth` is the number of folders between the page and its top page.
void attach_folders_at(Profile &page, int depth, LoadedPages &loaded, std::string_view function)
{
    std::unordered_set<uuids::uuid> referenced;
    std::vector<uuids::uuid> opened; // in the order met
    for (const auto kind : ordered_kinds(page)) {
        auto &actions = page.Controllers.at(kind).Actions;
        for (const auto &position : ordered_positions(page.Controllers.at(kind))) {
            const Action &action = actions.at(position);
            if (action.UUID != folder_action_id)
                continue;
            const auto target = tcv::folder_profile_uuid(action);
            if (!loaded.contains(target)) {
                logging::log(1, "DOM", function, msg_type::text,
                             "Clean up orphan folder action '{}' in profile '{}' referencing '{}'",
                             action.ActionID, page.UUID, target);
                actions.erase(position);
            } else if (referenced.contains(target)) {
                logging::log(1, "DOM", function, msg_type::text,
                             "Clean up duplicate folder action '{}' in profile '{}' referencing '{}'",
                             action.ActionID, page.UUID, target);
                actions.erase(position);
            } else if (!too_deep(depth, page, target, function)) {
                referenced.insert(target);
                opened.push_back(target);
            }
        }
    }

    for (const auto &id : opened)
        attach(page, loaded, id);
    for (auto &[id, folder] : page.children)
        attach_folders_at(folder, depth + 1, loaded, function);
}

void attach_container_folders_at(Profile &page, int depth, LoadedPages &loaded, std::string_view function)
{
    std::vector<uuids::uuid> targets;
    for (const auto kind : ordered_kinds(page)) {
        const auto &controller = page.Controllers.at(kind);
        for (const auto &position : ordered_positions(controller))
            collect_nested_folders(controller.Actions.at(position), targets);
    }

    for (const auto &id : targets) {
        if (!loaded.contains(id) || too_deep(depth, page, id, function))
            continue;
        logging::log(3, "DOM", function, msg_type::text,
                     "Keep folder '{}' opened from inside a container in profile '{}'", id, page.UUID);
        attach(page, loaded, id);
        attach_folders_at(page.children.at(id), depth + 1, loaded, function);
    }
    for (auto &[id, folder] : page.children)
        attach_container_folders_at(folder, depth + 1, loaded, function);
}

} // namespace

std::vector<tcv::Controller> ordered_kinds(const Profile &page)
{
    std::vector<tcv::Controller> kinds;
    kinds.reserve(page.Controllers.size());
    for (const auto &entry : page.Controllers)
        kinds.push_back(entry.first);
    std::sort(kinds.begin(), kinds.end(), [](tcv::Controller a, tcv::Controller b) { return a.value < b.value; });
    return kinds;
}

std::vector<tcv::Coordinates> ordered_positions(const Controller &controller)
{
    std::vector<tcv::Coordinates> positions;
    positions.reserve(controller.Actions.size());
    for (const auto &entry : controller.Actions)
        positions.push_back(entry.first);
    std::sort(positions.begin(), positions.end(), [](const tcv::Coordinates &a, const tcv::Coordinates &b) {
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
    return positions;
}

void attach_folders(Profile &page, LoadedPages &loaded, std::string_view function)
{
    attach_folders_at(page, 0, loaded, function);
}

void attach_container_folders(Profile &page, LoadedPages &loaded, std::string_view function)
{
    attach_container_folders_at(page, 0, loaded, function);
}

void rename_legacy_actions(Profile &page)
{
    for (auto &[kind, controller] : page.Controllers)
        for (auto &[position, action] : controller.Actions)
            rename_tree(action);
}

} // namespace tcv::dom::profile
