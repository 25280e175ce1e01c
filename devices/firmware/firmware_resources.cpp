#include "devices/firmware/firmware_resources.h"

#include <array>

#include <QFile>
#include <QFileInfo>

#include "core/base/util/input_limits.h"
#include "devices/catalogue/product_table.h"

namespace tcv::hw {
namespace {

constexpr std::uint32_t resource_kinds = KIND_HID | KIND_NO_UNIT;

// Images whose version follows "__APVER_". Names without an image here answer empty anyway.
constexpr std::array<const char *, 26> apver_images{
    "31VKM4402", "31VLM4401", "31VLM4401-DIY", "31VKP4401", "31VKP4401-2019", "31VKP4401-DIY",
    "31VKP4401-VELM", "31VKP4402", "31VKR4401", "31VKR4402", "31VKR4402-DIY", "31VLS4401", "31VNP4401",
    "31VLZ4401", "31VLZ4402", "31VLW4401", "31VLW4402", "31VLY4401", "31VLY4401-DIY", "31VLU4401",
    "31VLT4401", "31VLH4401", "TAMBERLO", "TAMBERLO1G", "CADREL", "31VNS4401",
};

bool has_resources(const QString &model)
{
    return !find_products(model.toStdString(), resource_kinds).empty();
}

bool is_apver_image(const QString &name)
{
    for (const char *image : apver_images)
        if (name == QLatin1StringView(image))
            return true;
    return false;
}

} // namespace

QString resource_firmware_path(const QString &name, const QString &model)
{
    // An image name is a plain file name; anything with a separator would reach other resources.
    if (name.isEmpty() || name.contains(u'/') || !has_resources(model))
        return {};
    const QString path = QStringLiteral(":/firmwares/%1.bin").arg(name);
    return QFileInfo::exists(path) ? path : QString();
}

QString resource_firmware_version(const QString &name, const QString &model)
{
    const QString path = resource_firmware_path(name, model);
    if (path.isEmpty())
        return {};
    if (name == u"31VKM4401")
        return read_resource_marker(path, "Firmware ", 3);
    if (is_apver_image(name))
        return read_resource_marker(path, "__APVER_", 0);
    return {};
}

QString read_resource_marker(const QString &path, QByteArrayView marker, int skip)
{
    QFile file(path);
    if (marker.isEmpty() || skip < 0 || !file.open(QIODevice::ReadOnly) ||
        file.size() > static_cast<qint64>(limits::firmware_bytes))
        return {};
    const QByteArray data = file.readAll();
    const qsizetype limit = data.size() - (marker.size() + skip);
    if (limit <= 0)
        return {};
    QString text;
    qsizetype from = 0;
    // An occurrence followed at once by NUL carries no version: go on to the next one.
    while (text.isEmpty()) {
        const qsizetype at = data.indexOf(marker, from);
        if (at < 0)
            break;
        from = at + marker.size() + skip;
        if (from >= data.size())
            break;
        const qsizetype nul = data.indexOf('\0', from);
        text = QString::fromLatin1(data.mid(from, (nul < 0 ? data.size() : nul) - from));
        if (from >= limit)
            break;
    }
    return text;
}

QString resource_device_image(const QString &model)
{
    if (!has_resources(model))
        return {};
    for (const char *suffix : {".png", ".tiff"}) {
        const QFileInfo picture(QStringLiteral(":/firmwares/") + model + QLatin1StringView(suffix));
        if (picture.isFile())
            return picture.absoluteFilePath();
    }
    return {};
}

} // namespace tcv::hw
