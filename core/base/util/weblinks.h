#pragma once
// Links that leave the application for the user's browser, and a path presence test.

#include <functional>
#include <string>

#include <QString>
#include <QUrl>

// Where the maker's web site and its short-link service live; chosen per deployment.
struct WebLinkSettings {
    QString web_domain;      // the domain whose pages (and sub-domains) get the tracking items
    QString short_link_host; // the host of the short-link service
};

WebLinkSettings web_link_settings();
void set_web_link_settings(const WebLinkSettings &settings);

// Opens a URL with the system; returns what the system answered. The default uses the desktop
// services; tests put their own in place so no browser starts. Returns the opener it replaced.
using UrlOpener = std::function<bool(const QUrl &)>;
UrlOpener set_url_opener(UrlOpener opener);

// Puts the tracking items at the end of the URL's query, replacing items of the same name.
void AddTrackingQueryItems(QUrl &url);

// Opens the URL in the user's browser (or with the application the system picks for it); links to
// the maker's web site get the tracking items first. False for an invalid or empty URL.
bool OpenUrlInBrowser(const QUrl &url);

// The short link of a link identifier, with the application's language and the tracking items;
// an empty identifier gives an empty URL.
QUrl MakeShortLinkUrl(const QString &id);

// True when the file-status call succeeds on the path (symbolic links followed).
bool fileExists(const std::string &path);
