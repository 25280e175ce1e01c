#include "core/model/dom/page_manifest_json.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "core/model/dom/coordinates_json.h"
#include "core/model/dom/image_path.h"
#include "core/base/util/json_values.h"

namespace tcv::dom {
namespace {

using nlohmann::json;

const char *type_name(tcv::Controller kind)
{
    switch (kind.value) {
    case tcv::Controller::Keypad:
        return "Keypad";
    case tcv::Controller::Encoder:
        return "Encoder";
    case tcv::Controller::Quil:
        return "Quil";
    default:
        return "{Invalid}";
    }
}

bool is_unset(const tcv::Coordinates &position)
{
    return position.column < 0 || position.row < 0;
}

// Positions with a negative part are all written "invalid"; reading them as the one invalid
// position keeps a router read, written and read again the same.
tcv::Coordinates writable(const tcv::Coordinates &position)
{
    return is_unset(position) ? tcv::Coordinates{-1, -1} : position;
}

json controller_object(const Controller &controller)
{
    json actions; // null when the controller holds no action
    for (const auto &[position, action] : controller.Actions)
        actions[position.to_string()] = action;

    json object{{"Type", type_name(controller.Type)}, {"Actions", std::move(actions)}};
    if (!controller.Background.empty())
        object["Background"] = relative_image_path(controller.Background);
    if (!controller.Routers.empty()) {
        json routers = json::object();
        for (const auto &[from, to] : controller.Routers)
            routers[from.to_string()] = to.to_string();
        object["Routers"] = std::move(routers);
    }
    return object;
}

} // namespace

void to_json(json &j, const Profile &page)
{
    std::vector<const Controller *> controllers;
    for (const auto &entry : page.Controllers)
        controllers.push_back(&entry.second);
    // The format leaves the order open; a fixed one keeps rewritten files stable.
    std::sort(controllers.begin(), controllers.end(),
              [](const Controller *a, const Controller *b) { return a->Type.value < b->Type.value; });

    json list = json::array();
    for (const auto *controller : controllers)
        list.push_back(controller_object(*controller));

    j = json{{"Name", page.Name}, {"Icon", relative_image_path(page.Icon)}, {"Controllers", std::move(list)}};
}

void from_json(const json &j, Controller &controller)
{
    controller = Controller{};
    controller.Type = tcv::controller_type_from_string(j.value("Type", std::string()));
    controller.Background = tcv::json_string_value(j, "Background", {});

    if (const auto it = j.find("Routers"); it != j.end())
        for (const auto &item : it->items())
            controller.Routers.insert_or_assign(writable(coordinates_from_json(item.key())),
                                                writable(coordinates_from_json(item.value().get<std::string>())));

    if (const auto it = j.find("Actions"); it != j.end()) {
        for (const auto &item : it->items())
            controller.Actions.insert_or_assign(coordinates_from_json(item.key()), item.value().get<Action>());
        // Besides keys that do not read, this drops positions with one negative part ("-1,2"): they
        // are on no key and are written "invalid", so keeping them would only lose them later.
        std::erase_if(controller.Actions, [](const auto &entry) { return is_unset(entry.first); });
    }
}

std::vector<Controller> read_controllers(const json &page, const std::vector<Controller> &fallback)
{
    if (!page.is_object())
        throw json::type_error::create(306, std::string("cannot use value() with ") + page.type_name(), &page);
    const auto it = page.find("Controllers");
    if (it == page.end())
        return fallback;

    std::vector<Controller> controllers;
    for (const auto &element : it->get<json::array_t>())
        controllers.push_back(element.get<Controller>());
    return controllers;
}

} // namespace tcv::dom
