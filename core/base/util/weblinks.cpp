#include "core/base/util/weblinks.h"

#include <mutex>
#include <utility>

#include <sys/stat.h>

#include <QDesktopServices>
#include <QUrlQuery>

#include "core/base/util/tracking_query_items.h"
#include "core/base/util/application_information.h"

namespace {

// Deployment defaults; the application may replace them from its settings at start-up.
constexpr const char *default_web_domain = "orvane.com";
constexpr const char *default_short_link_host = "go.orvane.com";

struct SharedState {
    std::mutex mutex;
    WebLinkSettings settings{QString::fromLatin1(default_web_domain),
                             QString::fromLatin1(default_short_link_host)};
    UrlOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
};

SharedState &state()
{
    static SharedState shared;
    return shared;
}

// Built on first use and kept: the source, version and locale of that moment stay for the run.
const QUrlQuery &trackingItems()
{
    static const QUrlQuery items = TrackingQueryItems();
    return items;
}

bool isOnDomain(const QString &host, const QString &domain)
{
    if (domain.isEmpty())
        return false;
    return host.compare(domain, Qt::CaseInsensitive) == 0
        || host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
}

} // namespace

WebLinkSettings web_link_settings()
{
    std::lock_guard lock(state().mutex);
    return state().settings;
}

void set_web_link_settings(const WebLinkSettings &settings)
{
    std::lock_guard lock(state().mutex);
    state().settings = settings;
}

UrlOpener set_url_opener(UrlOpener opener)
{
    std::lock_guard lock(state().mutex);
    return std::exchange(state().opener, std::move(opener));
}

void AddTrackingQueryItems(QUrl &url)
{
    QUrlQuery query(url);
    for (const auto &[key, value] : trackingItems().queryItems(QUrl::FullyEncoded)) {
        if (query.hasQueryItem(key))
            query.removeQueryItem(key);
        query.addQueryItem(key, value);
    }
    url.setQuery(query);
}

bool OpenUrlInBrowser(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty())
        return false;

    QUrl target = url;
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QString host = target.host(QUrl::FullyDecoded).toLower();
        if (isOnDomain(host, web_link_settings().web_domain))
            AddTrackingQueryItems(target);
    }

    UrlOpener opener;
    {
        std::lock_guard lock(state().mutex);
        opener = state().opener;
    }
    return opener ? opener(target) : false;
}

QUrl MakeShortLinkUrl(const QString &id)
{
    if (id.isEmpty())
        return QUrl();

    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(id));
    QUrl url(QStringLiteral("https://") + web_link_settings().short_link_host
             + QStringLiteral("/l/") + encoded);

    const std::string language = OVQTApplicationInformation::GetLocalizedLanguageCode();
    if (!language.empty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("language"), QString::fromStdString(language));
        url.setQuery(query);
    }
    AddTrackingQueryItems(url);
    return url;
}

bool fileExists(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}
