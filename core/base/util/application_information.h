#pragma once
// Facts about the running application that the rest of the system asks the widget kit for.

#include <string>

class OVQTApplicationInformation {
public:
    // The application's version text; read once and kept. When the application object names no
    // version, the version the program was built as.
    static std::string GetVersion();

    // The language code of the translation in force, in UTF-8; "en" when no translation names one.
    static std::string GetLocalizedLanguageCode();

    // The operating system's version as major.minor.patch; "0.0.0" when the system does not tell.
    static std::string GetOSVersion();
};

// folder + "/" + name + "." + extension
std::string OVQTMakeImagePath(const std::string &name, const std::string &folder,
                              const std::string &extension);
// folder + "/" + name + "@2x." + extension: the double-resolution variant of the same image.
std::string OVQTMakeImagePath2x(const std::string &name, const std::string &folder,
                                const std::string &extension);
