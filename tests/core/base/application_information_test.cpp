#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

#include "core/base/util/application_information.h"

namespace {

// A translation that supplies only the entries it is given.
class FixedTranslator : public QTranslator {
public:
    FixedTranslator(QString context, QString source, QString text)
        : m_context(std::move(context)), m_source(std::move(source)), m_text(std::move(text)) {}

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        return m_context == QLatin1String(context) && m_source == QLatin1String(source) ? m_text : QString();
    }

private:
    QString m_context, m_source, m_text;
};

struct InstalledTranslator {
    explicit InstalledTranslator(QTranslator &t) : translator(t) { QCoreApplication::installTranslator(&t); }
    ~InstalledTranslator() { QCoreApplication::removeTranslator(&translator); }
    QTranslator &translator;
};

} // namespace

TEST(ApplicationInformation, LanguageCodeComesFromTheTranslationInForce)
{
    EXPECT_EQ(OVQTApplicationInformation::GetLocalizedLanguageCode(), "en");

    FixedTranslator other("OVQTApplicationInformation", "SOMETHING_ELSE", "xx");
    {
        InstalledTranslator installed(other);
        EXPECT_EQ(OVQTApplicationInformation::GetLocalizedLanguageCode(), "en");
    }

    FixedTranslator german("OVQTApplicationInformation", "LOCALIZED_LANGUAGE_CODE", "de");
    {
        InstalledTranslator installed(german);
        EXPECT_EQ(OVQTApplicationInformation::GetLocalizedLanguageCode(), "de");
    }
    EXPECT_EQ(OVQTApplicationInformation::GetLocalizedLanguageCode(), "en");
}

// The version is kept from its first reading, so this test must be the first reader in its process
// (ctest runs every test in a process of its own).
TEST(ApplicationInformation, VersionIsReadOnceAndKept)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("6.9.0.21487"));
    EXPECT_EQ(OVQTApplicationInformation::GetVersion(), "6.9.0.21487");
    QCoreApplication::setApplicationVersion(QStringLiteral("7.0.0"));
    EXPECT_EQ(OVQTApplicationInformation::GetVersion(), "6.9.0.21487");
    QCoreApplication::setApplicationVersion(QString());
}

TEST(ApplicationInformation, ImagePathsPutTheResolutionMarkBeforeTheExtension)
{
    struct Case {
        const char *name, *folder, *extension, *plain, *doubled;
    };
    const Case cases[] = {
        {"ok_2_green_symbol", ":/images", "png", ":/images/ok_2_green_symbol.png",
         ":/images/ok_2_green_symbol@2x.png"},
        {"icon", "/opt/res", "svg", "/opt/res/icon.svg", "/opt/res/icon@2x.svg"},
        {"", "", "", "/.", "/@2x."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OVQTMakeImagePath(c.name, c.folder, c.extension), c.plain);
        EXPECT_EQ(OVQTMakeImagePath2x(c.name, c.folder, c.extension), c.doubled);
    }
}
