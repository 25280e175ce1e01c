// Tactiva's entry point. Until the application shell exists it sets up logging, records its
// start and quits.
#include <QCommandLineParser>
#include <QStringList>

#include "core/base/logging/log_files.h"
#include "core/base/logging/logging.h"

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption loglevel(QStringLiteral("loglevel"), QStringLiteral("Set logging level"),
                                      QStringLiteral("loglevel"));
    parser.addOption(loglevel);
    parser.parse(arguments); // unknown options are not fatal

    logging::set_default_module("Tactiva");
    const int level = logging::level_from_option(parser.value(loglevel).toStdString());
    logging::add_application_log_files(logging::application_log_folder("Tactiva"), "Tactiva", level);
    logging::log(2, logging::default_module(), __PRETTY_FUNCTION__, logging::msg_type::text,
                 "Tactiva started");
    return 0;
}
