#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/base/util/tracking_query_items.h"
#include "core/base/util/application_information.h"

namespace {

QString encodedSource()
{
    return TrackingQueryItems().queryItemValue(QStringLiteral("utm_source"), QUrl::FullyEncoded);
}

} // namespace

TEST(TrackingQueryItems, HoldsTheFiveItemsInOrder)
{
    SetTrackingSource(QStringLiteral("tactiva"));
    const QUrlQuery items = TrackingQueryItems();

    QStringList keys, values;
    for (const auto &[key, value] : items.queryItems(QUrl::FullyDecoded)) {
        keys << key;
        values << value;
    }
    EXPECT_EQ(keys, QStringList({"utm_source", "utm_campaign", "utm_medium", "utm_term",
                                 "utm_source_platform"}));
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values[0], "tactiva");
    EXPECT_EQ(values[1].toStdString(), OVQTApplicationInformation::GetVersion());
    EXPECT_EQ(values[2], "direct_software");
    EXPECT_EQ(values[3], TrackingLocaleTerm(QLocale::system()));
    EXPECT_EQ(values[4], "macos");
}

TEST(TrackingQueryItems, SourceIsPercentEncodedAndCannotBreakTheQuery)
{
    const struct {
        const char *source;
        const char *stored;
    } cases[] = {
        {"tactiva", "tactiva"},
        {"my source", "my%20source"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a&utm_medium=x", "a%26utm_medium%3Dx"},
        {"größe+/", "gr%C3%B6%C3%9Fe%2B%2F"},
    };
    for (const auto &c : cases) {
        SetTrackingSource(QString::fromUtf8(c.source));
        EXPECT_EQ(encodedSource(), QLatin1String(c.stored)) << c.source;
        EXPECT_EQ(TrackingQueryItems().queryItems().size(), 5) << c.source;
    }
}

TEST(TrackingQueryItems, EmptySourceClearsItButKeepsTheItem)
{
    SetTrackingSource(QStringLiteral("tactiva"));
    SetTrackingSource(QString());
    const QUrlQuery items = TrackingQueryItems();
    EXPECT_TRUE(items.hasQueryItem(QStringLiteral("utm_source")));
    EXPECT_EQ(encodedSource(), QString());
    EXPECT_TRUE(items.toString(QUrl::FullyEncoded).startsWith(QStringLiteral("utm_source=&utm_campaign=")));
}

TEST(TrackingQueryItems, LocaleTermNamesLanguageScriptAndTerritory)
{
    const struct {
        const char *locale;
        const char *term;
    } cases[] = {
        {"en_US", "en-US"}, {"fr_CA", "fr-CA"}, {"de_DE", "de-DE"},
        {"zh_TW", "zh-TW"}, {"sr_Latn_RS", "sr-Latn-RS"}, {"C", "en"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrackingLocaleTerm(QLocale(QString::fromLatin1(c.locale))), QLatin1String(c.term)) << c.locale;
}
