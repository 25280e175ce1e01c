#pragma once
// The campaign tracking items that links to the maker's web site carry.

#include <QLocale>
#include <QString>
#include <QUrlQuery>

// Stores the source name of the tracking items, percent-encoded; an empty name clears it.
// Called once during start-up on the GUI thread.
void SetTrackingSource(const QString &source);

// Builds the five tracking items, in order: utm_source, utm_campaign (the application version),
// utm_medium, utm_term (the system locale) and utm_source_platform. The link functions build the
// set once and keep it, so what is in force at that moment stays for the whole run.
QUrlQuery TrackingQueryItems();

// The BCP 47 name of a locale with every subtag it has, joined by "-" (en_US gives en-US).
QString TrackingLocaleTerm(const QLocale &locale);
