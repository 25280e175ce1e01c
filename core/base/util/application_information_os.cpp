#include <QString>
#include <QSysInfo>
#include <QVersionNumber>

#include "core/base/util/application_information.h"

std::string OVQTApplicationInformation::GetOSVersion()
{
    // The product version of the distribution (for example "12"), the counterpart of the release
    // number a system reports to its applications; not the kernel's version.
    const QVersionNumber version = QVersionNumber::fromString(QSysInfo::productVersion());
    if (version.isNull())
        return "0.0.0";
    return std::to_string(version.majorVersion()) + "." + std::to_string(version.minorVersion()) + "."
           + std::to_string(version.microVersion());
}
