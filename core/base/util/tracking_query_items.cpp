#include "core/base/util/tracking_query_items.h"

#include <QUrl>

#include "core/base/util/application_information.h"

namespace {

QString &trackingSource()
{
    static QString source;
    return source;
}

} // namespace

void SetTrackingSource(const QString &source)
{
    // Only RFC 3986 unreserved characters stay as they are, so the value cannot break the query.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(source));
    if (!encoded.isEmpty())
        trackingSource() = encoded;
    else
        trackingSource().clear();
}

QString TrackingLocaleTerm(const QLocale &locale)
{
    // Qt leaves out a territory that the language implies (en_US gives "en"); the term names it.
    QString term = locale.bcp47Name();
    if (locale.language() != QLocale::C && locale.territory() != QLocale::AnyTerritory) {
        const QString territory = QLocale::territoryToCode(locale.territory());
        if (!territory.isEmpty() && !term.endsWith(QLatin1Char('-') + territory))
            term += QLatin1Char('-') + territory;
    }
    return term;
}

QUrlQuery TrackingQueryItems()
{
    QUrlQuery query;
    // An empty source still gives "utm_source=": a null text would drop the "=".
    const QString source = trackingSource().isEmpty() ? QStringLiteral("") : trackingSource();
    query.addQueryItem(QStringLiteral("utm_source"), source);
    query.addQueryItem(QStringLiteral("utm_campaign"),
                       QString::fromStdString(OVQTApplicationInformation::GetVersion()));
    query.addQueryItem(QStringLiteral("utm_medium"), QStringLiteral("direct_software"));
    query.addQueryItem(QStringLiteral("utm_term"), TrackingLocaleTerm(QLocale::system()));
    query.addQueryItem(QStringLiteral("utm_source_platform"), QStringLiteral("macos"));
    return query;
}
