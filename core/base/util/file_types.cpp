#include "core/base/util/file_types.h"

#include <algorithm>
#include <system_error>

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "core/base/util/str.h"
#include "core/base/util/weblinks.h"

namespace tcv {
namespace {

const std::vector<std::string> &audio_list()
{
    static const std::vector<std::string> list{".mp3", ".wav", ".m4a", ".m4b", ".m4p", ".mov",
                                               ".mp4", ".aiff", ".caf", ".flac", ".tactivaAudio"};
    return list;
}

const std::vector<std::string> &script_list()
{
    static const std::vector<std::string> list{".sh", ".scpt", ".applescript", ".py"};
    return list;
}

// Path texts end at an embedded zero byte, as the C string they once were.
std::string path_text(const std::string &path) { return std::string(path.c_str()); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool exists(const std::string &path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error)
        return false;
    return status.type() != std::filesystem::file_type::not_found
        && status.type() != std::filesystem::file_type::none;
}

bool has_any_extension(const std::string &path, const std::vector<std::string> &extensions)
{
    const std::filesystem::path p(path);
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string &extension) { return has_extension(p, extension); });
}

// On this platform the desktop shows no folder as a single item except application bundles.
bool is_bundle(const std::string &path)
{
    return orv::str::has_suffix(path, ".app", false) && QFileInfo(QString::fromStdString(path)).isDir();
}

} // namespace

bool has_extension(const std::filesystem::path &path, const std::string &extension)
{
    const std::string actual = path.extension().string();
    return actual.size() == extension.size()
        && std::equal(actual.begin(), actual.end(), extension.begin(),
                      [](char a, char b) { return ascii_lower(a) == ascii_lower(b); });
}

bool exists_with_extension(const std::string &path, const std::string &extension)
{
    const std::string text = path_text(path);
    return has_extension(text, extension) && exists(text);
}

bool is_action_file(const std::string &path) { return exists_with_extension(path, ".tactivaAction"); }

std::vector<std::string> audio_extensions() { return audio_list(); }

bool is_audio_file(const std::string &path)
{
    const std::string text = path_text(path);
    return has_any_extension(text, audio_list()) && exists(text);
}

bool is_script_file(const std::string &path)
{
    const std::string text = path_text(path);
    return has_any_extension(text, script_list()) && exists(text);
}

std::vector<std::string> image_extensions(bool include_gif)
{
    std::vector<std::string> list{".jpg", ".jpeg", ".png", ".bmp", ".xpm",
                                  ".tiff", ".icns", ".ico", ".svg", ".webp"};
    if (include_gif)
        list.emplace_back(".gif");
    return list;
}

bool is_application(const std::string &path)
{
    const std::string text = path_text(path);
    if (fileExists(text) && orv::str::has_suffix(text, ".app", false))
        return true;
    const QFileInfo info(QString::fromStdString(text));
    return info.isExecutable() && info.completeSuffix().isEmpty() && !info.isDir();
}

bool is_plain_folder(const std::string &path)
{
    const std::string text = path_text(path);
    return QFileInfo(QString::fromStdString(text)).isDir() && !is_bundle(text);
}

std::string title_from_file_name(const std::string &name)
{
    const std::string text = path_text(name);
    const QString stem = QString::fromStdString(std::filesystem::path(text).stem().string());
    const QStringList pieces = stem.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return stem.isEmpty() ? text : stem.toStdString();

    const auto shorten = [](const QString &piece) {
        if (piece.size() < 11)
            return piece;
        // Keep a character whole rather than cut it between its two UTF-16 halves.
        const qsizetype keep = piece.at(8).isHighSurrogate() ? 8 : 9;
        return piece.left(keep) + QLatin1Char('.');
    };
    QString title = shorten(pieces.at(0));
    if (pieces.size() > 1)
        title += QLatin1Char('\n') + shorten(pieces.at(1));
    return title.toStdString();
}

} // namespace tcv
