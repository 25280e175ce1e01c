#include "core/base/util/application_information.h"

#include <QCoreApplication>
#include <QString>

std::string OVQTApplicationInformation::GetVersion()
{
    static const std::string version = [] {
        const QString declared = QCoreApplication::applicationVersion();
        return declared.isEmpty() ? std::string(TACTIVA_FALLBACK_VERSION) : declared.toStdString();
    }();
    return version;
}

std::string OVQTApplicationInformation::GetLocalizedLanguageCode()
{
    // Every translation file carries its own language code as the translation of this entry.
    static constexpr const char *source = "LOCALIZED_LANGUAGE_CODE";
    const QString code = QCoreApplication::translate("OVQTApplicationInformation", source);
    if (code == QLatin1String(source))
        return "en";
    return code.toStdString();
}

std::string OVQTMakeImagePath(const std::string &name, const std::string &folder,
                              const std::string &extension)
{
    return folder + "/" + name + "." + extension;
}

std::string OVQTMakeImagePath2x(const std::string &name, const std::string &folder,
                                const std::string &extension)
{
    return folder + "/" + name + "@2x." + extension;
}
