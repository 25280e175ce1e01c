// Tactiva's entry point. Until the application shell exists it sets up logging, records its
// start and quits.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "core/logging/logging.h"

int main(int argc, char **argv)
{
    logging::set_default_module("Tactiva");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tactiva"));
    logging::log(2, logging::default_module(), __PRETTY_FUNCTION__, logging::msg_type::text,
                 "Tactiva started");
    return 0;
}
