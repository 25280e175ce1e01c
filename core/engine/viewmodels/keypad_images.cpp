// Key images, backgrounds and animations of the key grid. Two keys composers draw the keys: one
// for the application's canvas, rendering synchronously here, and one for the device, which runs
// its own thread for animations and expiries and answers renders lazily, so that the device's
// communication thread paints only the images it really sends.

#include <set>

#include "core/engine/viewmodels/keypad.h"
#include "devices/adapters/device_adapter.h"
#include "devices/catalogue/model_info.h"
#include "render/keys/keys_composer.h"

namespace tcv::viewmodels {

namespace {

using KeysComposer::Configuration;

constexpr int high_density_bit = 0x2;
constexpr int device_flag_bit = 0x20;
constexpr int ui_key_side = 72;
constexpr double ui_corner_radius = 11.0;
// A key's still image alone: no animation frames beyond the first, no scaled (pressed) look.
constexpr unsigned still_image_mask = 503;
// Flags a short-lived preview composer keeps: no thread, no lazy answers, no background slices.
constexpr std::uint32_t preview_flag_mask = 0x93;

bool rounded_rgb_model(const std::string &model)
{
    return model == "CADREL" || model == "31VKP4401" || model == "31VKP4402";
}

Configuration ui_configuration(bool high_density)
{
    Configuration c;
    c.keySize = c.scaledSize = c.titleSize = c.canvasSize = QSize(ui_key_side, ui_key_side);
    c.devicePixelRatio = high_density ? 2.0 : 1.0;
    c.cornerRadius = ui_corner_radius;
    c.flags = KeysComposer::BackgroundUnderActions | (high_density ? KeysComposer::HighResolution : 0u);
    c.imageFormat = QImage::Format_ARGB32;
    return c;
}

QSize given_or(QSize given, QSize model_default, QSize fallback)
{
    if (given.width() > 0 && given.height() > 0)
        return given;
    return model_default.width() > 0 && model_default.height() > 0 ? model_default : fallback;
}

// `first` and `second` are the sizes the caller was given for the device's key images.
Configuration device_configuration(const std::string &model, QSize first, QSize second)
{
    const bool rounded = rounded_rgb_model(model);
    const bool large = model == "31VLH4401";
    Configuration c;
    c.keySize = rounded ? QSize(72, 72) : large ? QSize(96, 96) : first;
    c.scaledSize = large ? QSize(72, 72) : second;
    c.titleSize = large ? QSize(first.width(), 96) : QSize(-1, -1);
    c.canvasSize = first;
    c.devicePixelRatio = 1.0;
    c.cornerRadius = c.keySize.width() * 11.0 / 72.0;
    if (rounded)
        c.flags = 61;
    else if (large)
        c.flags = 63;
    else if (model == "31VKM4401")
        c.flags = 45;
    else
        c.flags = c.keySize.width() >= 73 ? 47 : 45;
    c.imageFormat = rounded || model == "31VKM4401" ? QImage::Format_RGB888 : QImage::Format_RGB32;
    c.backgroundColor = Qt::black;
    c.blankColor = Qt::black;
    return c;
}

} // namespace

Keypad::Composers::Composers(Keypad &owner)
    : ui(std::make_unique<CKeysComposer>()), device(std::make_unique<CKeysComposer>())
{
    // The device composer announces frames from its own thread with its lock held.
    QObject::connect(device.get(), &CKeysComposer::animate, &owner, &Keypad::onAnimateHWIcons, Qt::QueuedConnection);
}

Keypad::Composers::~Composers() = default;

bool Keypad::device_ready() const
{
    return adapter && adapter->isOpen();
}

std::size_t Keypad::key_index(const tcv::Coordinates &position) const
{
    return static_cast<std::size_t>(position.row * columns + position.column);
}

void Keypad::bind_all_keys(CKeysComposer &composer)
{
    for (int i = 0; i < columns * rows; ++i)
        composer.assign(static_cast<std::size_t>(i), action_at(position_of(i)), -1);
}

void Keypad::tile_background(CKeysComposer &composer, const QImage &image)
{
    composer.setBackgroundImage(image, description->keyOrigins, description->keySize);
}

void Keypad::set_display_options(int options, int width, int height, int device_width, int device_height)
{
    Controller::set_display_options(options, width, height, device_width, device_height);
    if (options & refresh::canvas) {
        const bool current = m_composers.ui->isConfigured() &&
                             (m_composers.ui->configuration().devicePixelRatio > 1.0) == ui_high_density;
        if (!current)
            m_composers.ui->configure(ui_configuration(ui_high_density));
    }
    if (options & refresh::device) {
        // A size of -1 asks for the model's default: its key size and its second key size.
        const QSize first = given_or(QSize(width, height), description->keySize, QSize(ui_key_side, ui_key_side));
        const QSize second = given_or(QSize(device_width, device_height), description->altKeySize, first);
        m_composers.device->configure(device_configuration(model, first, second));
        reload_background(options);
        reload_icons(options);
        update_claimed_keys();
        start_rendering();
    } else {
        reload_background(options);
        reload_icons(options);
    }
}

tcv::hw::image_job_t Keypad::key_render_job(const tcv::Coordinates &position, int flags)
{
    if (!inside(position) || (flags & refresh::canvas))
        return {};
    return m_composers.device->render(key_index(position), {});
}

QPixmap Keypad::pixmap(const tcv::Coordinates &position, int flags, int state)
{
    if (!inside(position) || !(flags & refresh::canvas))
        return {};
    if (state < 0)
        return QPixmap::fromImage(m_composers.ui->render(key_index(position), {}).image);
    CKeysComposer preview;
    Configuration c = m_composers.ui->configuration();
    c.flags = (c.flags & ~std::uint32_t{0xFF}) | (c.flags & preview_flag_mask);
    preview.configure(c);
    preview.assign(0, action_at(position), state);
    return QPixmap::fromImage(preview.render(0, {}).image);
}

QImage Keypad::key_image(const tcv::Coordinates &position, int flags)
{
    if (!inside(position) || (flags & refresh::canvas))
        return {};
    return m_composers.device->render(key_index(position), KeysComposer::BitSet<unsigned>(still_image_mask)).image;
}

bool Keypad::key_image_version(const tcv::Coordinates &position, std::uint64_t &generation, std::uint64_t &version)
{
    if (!inside(position))
        return false;
    const CKeysComposer::ImageVersion shown = m_composers.device->imageVersion(key_index(position));
    generation = shown.generation;
    version = shown.version;
    return true;
}

void Keypad::reload_icon(const tcv::Coordinates &position, int flags)
{
    if (!inside(position))
        return;
    const std::size_t index = key_index(position);
    if ((flags & refresh::device) && device_ready()) {
        if (!(flags & refresh::keep_binding))
            m_composers.device->assign(index, action_at(position), -1);
        adapter->purgeImageUploads(static_cast<int>(index));
        adapter->uploadImage(key_render_job(position, refresh::device), true);
        start_rendering();
    }
    if (flags & refresh::canvas) {
        if (!(flags & refresh::keep_binding))
            m_composers.ui->assign(index, action_at(position), -1);
        emit icon_changed(position_address(position), 1);
    }
}

void Keypad::reload_icons(int flags)
{
    if ((flags & refresh::device) && device_ready()) {
        if (!(flags & refresh::keep_binding))
            bind_all_keys(*m_composers.device);
        std::vector<tcv::hw::image_job_t> batch;
        batch.reserve(static_cast<std::size_t>(columns * rows));
        for (int i = 0; i < columns * rows; ++i) {
            batch.push_back(key_render_job(position_of(i), refresh::device));
            batch.back().urgent = 1;
        }
        adapter->uploadImages(batch);
        start_rendering();
    }
    if (flags & refresh::canvas) {
        if (!(flags & refresh::keep_binding))
            bind_all_keys(*m_composers.ui);
        emit all_icons_changed(address.device_id, 1);
    }
}

void Keypad::onAnimateHWIcons(std::vector<KeysComposer::AnimateIdentity> icons)
{
    if (!device_ready())
        return;
    std::vector<tcv::hw::image_job_t> batch;
    batch.reserve(icons.size());
    const auto keys = static_cast<std::size_t>(columns * rows);
    for (const KeysComposer::AnimateIdentity &icon : icons) {
        if (icon.key >= keys)
            continue;
        const tcv::Coordinates position = position_of(static_cast<int>(icon.key));
        if (!action_at(position))
            continue;
        if (icon.changed)
            adapter->purgeImageUploads(static_cast<int>(icon.key));
        batch.push_back(key_render_job(position, refresh::device));
        batch.back().urgent = icon.changed ? 1 : 0;
    }
    adapter->uploadImages(batch);
    start_rendering();
}

void Keypad::start_rendering()
{
    if (device_ready())
        m_composers.device->requestProcessing();
}

void Keypad::stop_rendering()
{
    m_composers.device->pauseProcessing();
}

bool Keypad::set_background(int flags, const std::filesystem::path &path)
{
    return Controller::set_background(flags, path);
}

bool Keypad::set_background(int flags, const QImage &image)
{
    if (flags & refresh::canvas)
        tile_background(*m_composers.ui, image);
    if ((flags & refresh::device) && device_ready()) {
        tile_background(*m_composers.device, image);
        const bool full_screen = (tcv::hw::model_info(model).flags & tcv::hw::model_flag::FullImageToDevice) != 0;
        if (!image.isNull() && full_screen)
            adapter->setBackgroundImage(image, true);
        else
            adapter->setBackgroundImage(QImage(), image.isNull() && full_screen);
    }
    return true;
}

void Keypad::composer_clear_key_image(const tcv::Coordinates &position)
{
    if (inside(position))
        m_composers.device->setKeyImage(key_index(position), QImage(), 0);
}

void Keypad::composer_set_paint_flags(const tcv::Coordinates &position, int flags)
{
    if (inside(position))
        m_composers.device->setPaintFlags(key_index(position), static_cast<unsigned>(flags));
}

void Keypad::composer_show_key_image(const tcv::Coordinates &position, const QImage &image, int duration_ms)
{
    if (inside(position))
        m_composers.device->setKeyImage(key_index(position), image,
                                        static_cast<std::uint64_t>(duration_ms < 0 ? 3000 : duration_ms));
}

void Keypad::composer_set_key_animation(const tcv::Coordinates &position, const std::filesystem::path &path)
{
    if (inside(position))
        m_composers.device->find_layer(key_index(position), path.string());
}

void Keypad::composer_set_style_override(const tcv::Coordinates &position, const tcv::TitleStyle &style)
{
    if (inside(position))
        m_composers.device->update_layers(key_index(position), style);
}

// The composer's generation moves only with a new configuration, so every key's entry is
// replaced instead: the identities of images still queued for the previous page go stale and
// their providers yield the blank image. The keys are bound again right after the switch.
void Keypad::composer_next_generation()
{
    for (int i = 0; i < columns * rows; ++i)
        m_composers.device->assign(static_cast<std::size_t>(i), nullptr, -1);
}

void Keypad::update_claimed_keys()
{
    if (!device_ready())
        return;
    std::set<int> claimed;
    for (int i = 0; i < columns * rows; ++i)
        if (action_at(position_of(i)))
            claimed.insert(i);
    adapter->claimKeys(claimed);
}

} // namespace tcv::viewmodels
