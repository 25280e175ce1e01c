#include "core/base/logging/record.h"

#include <array>
#include <utility>

namespace logging::details {
namespace {

using json = nlohmann::json;

// The first entry of each table is what unknown strings read as and unknown values write as.
constexpr std::array<std::pair<trace_kind, std::string_view>, 4> trace_kind_names{{
    {trace_kind::none, "none"},
    {trace_kind::in, "in"},
    {trace_kind::inner, "inner"},
    {trace_kind::out, "out"},
}};

constexpr std::array<std::pair<msg_type, std::string_view>, 2> msg_type_names{{
    {msg_type::text, "text"},
    {msg_type::json, "json"},
}};

template <typename Enum, std::size_t N>
std::string enum_text(const std::array<std::pair<Enum, std::string_view>, N> &table, Enum value)
{
    for (const auto &[v, name] : table)
        if (v == value)
            return std::string(name);
    return std::string(table.front().second);
}

template <typename Enum, std::size_t N>
Enum enum_value(const std::array<std::pair<Enum, std::string_view>, N> &table, const json &j)
{
    const auto &text = j.get_ref<const std::string &>(); // throws when not a string
    for (const auto &[v, name] : table)
        if (name == text)
            return v;
    return table.front().first;
}

json to_json(const log_record &r)
{
    json skipped = json::object();
    skipped["duration"] = r.skipped.duration;
    skipped["skip_counter"] = r.skipped.skip_counter;
    skipped["unit"] = r.skipped.unit;

    json trace = json::object();
    trace["depth"] = r.trace_depth.depth;
    trace["type"] = enum_text(trace_kind_names, r.trace_depth.type);

    json j = json::object();
    j["func"] = r.func;
    j["internal_error"] = r.internal_error;
    j["kpi_message"] = r.kpi_message;
    j["level"] = r.level;
    j["message"] = r.message;
    j["module"] = r.module;
    j["msg_type"] = enum_text(msg_type_names, r.msg_type);
    j["skipped"] = std::move(skipped);
    j["thread_id"] = r.thread_id;
    j["timestamp"] = r.timestamp;
    j["trace_depth"] = std::move(trace);
    return j;
}

template <typename T>
void read(const json &object, const char *key, T &out)
{
    if (auto it = object.find(key); it != object.end())
        it->get_to(out);
}

void require_object(const json &j)
{
    if (!j.is_object())
        (void)j.get_ref<const json::object_t &>(); // throws type_error naming the actual type
}

log_record read_record(const json &j)
{
    require_object(j);
    log_record r;
    read(j, "timestamp", r.timestamp);
    read(j, "thread_id", r.thread_id);
    read(j, "module", r.module);
    read(j, "func", r.func);
    if (auto it = j.find("trace_depth"); it != j.end()) {
        require_object(*it);
        if (auto t = it->find("type"); t != it->end())
            r.trace_depth.type = enum_value(trace_kind_names, *t);
        read(*it, "depth", r.trace_depth.depth);
    }
    read(j, "level", r.level);
    read(j, "message", r.message);
    read(j, "internal_error", r.internal_error);
    if (auto it = j.find("kpi_message"); it != j.end())
        r.kpi_message = *it;
    if (auto it = j.find("msg_type"); it != j.end())
        r.msg_type = enum_value(msg_type_names, *it);
    if (auto it = j.find("skipped"); it != j.end()) {
        require_object(*it);
        read(*it, "skip_counter", r.skipped.skip_counter);
        read(*it, "duration", r.skipped.duration);
        read(*it, "unit", r.skipped.unit);
    }
    return r;
}

} // namespace

std::expected<std::string, std::string> serialise(const log_record &record)
{
    try {
        return to_json(record).dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception &e) {
        return std::unexpected(std::string("[json_formatter] json parse error: ") + e.what());
    } catch (const std::exception &e) {
        return std::unexpected(std::string("[json_formatter] error: ") + e.what());
    }
}

std::string to_json_text(const log_record &record)
{
    auto text = serialise(record);
    return text ? std::move(*text) : std::move(text.error());
}

log_record from_spdlog_msg(std::string_view payload)
{
    log_record record;
    try {
        const json j = json::parse(payload, nullptr, true, false);
        if (!j.is_null())
            record = read_record(j);
    } catch (const json::exception &e) {
        record.internal_error = std::string("[from_spdlog_msg] json parse error: ") + e.what();
    } catch (const std::exception &e) {
        record.internal_error = std::string("[from_spdlog_msg] error: ") + e.what();
    }
    return record;
}

void set_kpi_message(log_record &record)
{
    try {
        json value = json::parse(record.message, nullptr, true, false);
        record.message.clear();
        record.kpi_message = std::move(value);
    } catch (const json::exception &e) {
        record.internal_error = std::string("[set_kpi_message] json parse error: ") + e.what();
    } catch (const std::exception &e) {
        record.internal_error = std::string("[set_kpi_message] error: ") + e.what();
    }
}

} // namespace logging::details
