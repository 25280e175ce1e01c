#include <filesystem>
#include <vector>

#include <QCoreApplication>
#include <QTranslator>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "core/base/util/tracking_query_items.h"
#include "core/base/util/weblinks.h"
#include "support/test_support.h"
#include "core/base/util/application_information.h"

namespace {

using Pairs = std::vector<std::pair<QString, QString>>;

Pairs queryPairs(const QUrl &url)
{
    Pairs pairs;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded))
        pairs.emplace_back(key, value);
    return pairs;
}

Pairs trackingPairs()
{
    Pairs pairs;
    for (const auto &[key, value] : TrackingQueryItems().queryItems(QUrl::FullyEncoded))
        pairs.emplace_back(key, value);
    return pairs;
}

Pairs concat(Pairs head, const Pairs &tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class WebLinks : public ::testing::Test {
protected:
    // The tracking items are built on their first use in the process; the source is set before.
    static void SetUpTestSuite() { SetTrackingSource(QStringLiteral("tactiva")); }

    void SetUp() override
    {
        m_settings = web_link_settings();
        set_web_link_settings({QStringLiteral("maker.example"), QStringLiteral("go.maker.example")});
        m_previous = set_url_opener([this](const QUrl &url) {
            opened.push_back(url);
            return answer;
        });
    }
    void TearDown() override
    {
        set_url_opener(m_previous);
        set_web_link_settings(m_settings);
    }

    std::vector<QUrl> opened;
    bool answer = true;

private:
    WebLinkSettings m_settings;
    UrlOpener m_previous;
};

} // namespace

TEST_F(WebLinks, MakerLinksGetTrackingItemsReplacingTheirOwn)
{
    answer = false;
    EXPECT_FALSE(OpenUrlInBrowser(QUrl("https://www.maker.example/help?a=1&utm_medium=mail&b=2#top")));
    ASSERT_EQ(opened.size(), 1u);
    const QUrl &url = opened[0];
    EXPECT_EQ(url.host(), "www.maker.example");
    EXPECT_EQ(url.path(), "/help");
    EXPECT_EQ(url.fragment(), "top");
    EXPECT_EQ(queryPairs(url), concat({{"a", "1"}, {"b", "2"}}, trackingPairs()));
    EXPECT_EQ(QUrlQuery(url).queryItemValue("utm_medium"), "direct_software");
    EXPECT_EQ(QUrlQuery(url).queryItemValue("utm_source"), "tactiva");
}

TEST_F(WebLinks, OnlyHttpLinksOnTheMakerDomainAreTracked)
{
    const struct {
        const char *url;
        bool tracked;
    } cases[] = {
        {"https://maker.example", true},
        {"HTTP://Docs.MAKER.Example/x?y=1", true},
        {"https://a.b.maker.example/", true},
        {"https://notmaker.example/", false},
        {"https://maker.example.evil.test/", false},
        {"https://other.test/?utm_medium=x", false},
        {"mailto:help@maker.example", false},
        {"ftp://maker.example/file", false},
        {"file:///tmp/maker.example", false},
    };
    for (const auto &c : cases) {
        opened.clear();
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_TRUE(OpenUrlInBrowser(url)) << c.url;
        ASSERT_EQ(opened.size(), 1u) << c.url;
        if (c.tracked)
            EXPECT_EQ(queryPairs(opened[0]), concat(queryPairs(url), trackingPairs())) << c.url;
        else
            EXPECT_EQ(opened[0], url) << c.url;
    }
}

TEST_F(WebLinks, InvalidOrEmptyUrlsAreNotOpened)
{
    EXPECT_FALSE(OpenUrlInBrowser(QUrl()));
    EXPECT_FALSE(OpenUrlInBrowser(QUrl(QStringLiteral("http://[::1"))));
    EXPECT_TRUE(opened.empty());
}

TEST_F(WebLinks, ShortLinksEncodeTheIdAndCarryLanguageAndTracking)
{
    EXPECT_TRUE(MakeShortLinkUrl(QString()).isEmpty());

    const QUrl url = MakeShortLinkUrl(QStringLiteral("ta quick/start?x=1"));
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "go.maker.example");
    EXPECT_EQ(url.path(QUrl::FullyEncoded), "/l/ta%20quick%2Fstart%3Fx%3D1");
    EXPECT_EQ(queryPairs(url), concat({{"language", "en"}}, trackingPairs()));

    // The language is the one of the translation in force.
    struct French : QTranslator {
        bool isEmpty() const override { return false; }
        QString translate(const char *, const char *source, const char *, int) const override
        {
            return QLatin1String(source) == QLatin1String("LOCALIZED_LANGUAGE_CODE") ? QStringLiteral("fr") : QString();
        }
    } french;
    QCoreApplication::installTranslator(&french);
    const QUrl translated = MakeShortLinkUrl(QStringLiteral("ta_quick_start_guide"));
    QCoreApplication::removeTranslator(&french);
    EXPECT_EQ(translated.toString(QUrl::FullyEncoded).section('?', 0, 0),
              "https://go.maker.example/l/ta_quick_start_guide");
    EXPECT_EQ(queryPairs(translated), concat({{"language", "fr"}}, trackingPairs()));
}

TEST(FileExists, FollowsLinksAndCountsFolders)
{
    testsupport::TempDir dir;
    testsupport::write_file(dir / "file.txt", "x");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "file.txt", dir / "link");
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");

    EXPECT_TRUE(fileExists((dir / "file.txt").string()));
    EXPECT_TRUE(fileExists((dir / "folder").string()));
    EXPECT_TRUE(fileExists((dir / "link").string()));
    EXPECT_FALSE(fileExists((dir / "dangling").string()));
    EXPECT_FALSE(fileExists((dir / "missing").string()));
    EXPECT_FALSE(fileExists(""));
}
