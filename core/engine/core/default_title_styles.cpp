#include "core/engine/core/default_title_styles.h"

#include <mutex>

#include "core/model/dom/controller_kind.h"

namespace tcv {
namespace {

struct ReaderSlot {
    std::mutex mutex;
    saved_title_style_reader_t reader;
};

ReaderSlot &reader_slot()
{
    static ReaderSlot slot;
    return slot;
}

const char *type_name(int kind)
{
    switch (kind) {
    case Controller::Keypad:
        return "Keypad";
    case Controller::Encoder:
        return "Encoder";
    case Controller::Quil:
        return "Quil";
    default:
        return "";
    }
}

} // namespace

void set_saved_title_style_reader(saved_title_style_reader_t reader)
{
    auto &slot = reader_slot();
    std::lock_guard lock(slot.mutex);
    slot.reader = std::move(reader);
}

TitleStyle builtin_title_style()
{
    TitleStyle style;
    style.alignment = TitleAlignment::bottom;
    style.color = "#ffffff";
    style.font_family = "";
    style.font_style = "";
    style.font_size = 12;
    style.underline = false;
    style.outline_thickness = 2;
    style.show_title = true;
    return style;
}

TitleStyle saved_or_builtin_title_style(int kind)
{
    saved_title_style_reader_t reader;
    {
        auto &slot = reader_slot();
        std::lock_guard lock(slot.mutex);
        reader = slot.reader;
    }
    if (reader)
        if (const auto text = reader(type_name(kind)))
            if (auto style = TitleStyle::from_json_text(*text))
                return *style;
    return builtin_title_style();
}

} // namespace tcv
