// Key images, backgrounds and the keys composers of the key grid. The composers are not part of
// this build yet: until they are, the calls that hand keys to them do nothing and the refresh
// operations only announce which images changed, so the canvas asks for them again.

#include "core/viewmodels/keypad.h"

namespace tcv::viewmodels {

void Keypad::set_display_options(int options, int width, int height, int device_width, int device_height)
{
    Controller::set_display_options(options, width, height, device_width, device_height);
}

QPixmap Keypad::pixmap(const tcv::Coordinates &, int, int)
{
    return {};
}

QImage Keypad::key_image(const tcv::Coordinates &, int)
{
    return {};
}

bool Keypad::key_image_version(const tcv::Coordinates &, std::uint64_t &, std::uint64_t &)
{
    return false;
}

void Keypad::reload_icon(const tcv::Coordinates &position, int flags)
{
    if (flags & refresh::canvas)
        emit icon_changed(position_address(position), flags);
}

void Keypad::reload_icons(int flags)
{
    if (flags & refresh::canvas)
        emit all_icons_changed(address.device_id, flags);
}

void Keypad::start_rendering() {}

void Keypad::stop_rendering() {}

bool Keypad::set_background(int flags, const std::filesystem::path &path)
{
    return Controller::set_background(flags, path);
}

bool Keypad::set_background(int, const QImage &)
{
    return true;
}

void Keypad::composer_clear_key_image(const tcv::Coordinates &) {}

void Keypad::composer_set_paint_flags(const tcv::Coordinates &, int) {}

void Keypad::composer_show_key_image(const tcv::Coordinates &, const QImage &, int) {}

void Keypad::composer_set_key_animation(const tcv::Coordinates &, const std::filesystem::path &) {}

void Keypad::composer_set_style_override(const tcv::Coordinates &, const tcv::TitleStyle &) {}

void Keypad::composer_next_generation() {}

void Keypad::update_claimed_keys() {}

} // namespace tcv::viewmodels
