// The page-step keys: short and long presses, wrapping, and when the keys are valid.

#include <gtest/gtest.h>

#include "action_test_support.h"
#include "actions/builtin/page_navigation.h"
#include "actions/core/press_timing.h"

using namespace actiontest;
using namespace std::chrono_literals;

namespace {

constexpr const char *next = "com.orvane.tactiva.page.next";
constexpr const char *previous = "com.orvane.tactiva.page.previous";
constexpr const char *device = "@(1)[4057/128/CL15K1A00134]";

// A page key whose press can be dated back.
class PageKey : public KA_PageNavigation {
public:
    PageKey(const std::string &identifier)
        : KA_PageNavigation(actiontest::definition(identifier), actiontest::stored(identifier), false)
    {
        setAddress(address_at(0, 2));
    }
    void pressedAgo(std::chrono::milliseconds held) { pressTime = std::chrono::steady_clock::now() - held; }
};

class PageNavigation : public ::testing::Test {
protected:
    PageNavigation() : m_installed(m_host)
    {
        m_host.locations[device] = {"31VKM4401", device, m_profile, m_pages[0]};
        m_host.profiles[m_profile] = {std::vector<uuids::uuid>(m_pages.begin(), m_pages.end()), 0};
    }

    void showPage(int index) { m_host.profiles[m_profile].current = index; }

    // The index of the page switched to, -1 for no switch; and the release's result.
    std::pair<int, bool> release(const char *identifier, bool longPress)
    {
        PageKey key(identifier);
        if (longPress)
            key.pressedAgo(2s);
        else
            key.ProcessKeyDown(-1);
        const std::size_t before = m_host.switches.size();
        const bool result = key.ProcessKeyUp(-1);
        if (m_host.switches.size() == before)
            return {-1, result};
        const auto &done = m_host.switches.back();
        EXPECT_EQ(done.device_id, device);
        EXPECT_EQ(done.page_index, 0);
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            if (m_pages[i] == done.page)
                return {static_cast<int>(i), result};
        return {-2, result};
    }

    FakeHost m_host;
    ScopedHost m_installed;
    uuids::uuid m_profile = uuids::random_uuid();
    std::array<uuids::uuid, 3> m_pages{uuids::random_uuid(), uuids::random_uuid(), uuids::random_uuid()};
};

} // namespace

TEST(PressTiming, HalfASecondIsStillShort)
{
    EXPECT_TRUE(tcv::actions::is_short_press(0ns));
    EXPECT_TRUE(tcv::actions::is_short_press(500ms));
    EXPECT_FALSE(tcv::actions::is_short_press(500ms + 1ns));
    EXPECT_FALSE(tcv::actions::is_short_press(501ms));
}

TEST_F(PageNavigation, StepsWrapAndLongPressesJumpToTheEnds)
{
    struct Case {
        const char *name;
        int current;
        const char *identifier;
        bool longPress;
        int target; // -1: no switch
    };
    const std::vector<Case> cases{
        {"short next on the last page wraps", 2, next, false, 0},
        {"short previous on the last page", 2, previous, false, 1},
        {"long next on the last page stays", 2, next, true, -1},
        {"long previous jumps to the first", 2, previous, true, 0},
        {"short previous on the first page wraps", 0, previous, false, 2},
        {"long next jumps to the last", 0, next, true, 2},
        {"long previous on the first page stays", 0, previous, true, -1},
        {"short next from an unknown page", -1, next, false, 0},
        {"short previous from an unknown page", -1, previous, false, 1},
        {"long next from an unknown page", -1, next, true, 2},
        {"long previous from an unknown page", -1, previous, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        showPage(c.current);
        const auto [target, result] = release(c.identifier, c.longPress);
        EXPECT_EQ(target, c.target);
        EXPECT_TRUE(result);
    }
}

TEST_F(PageNavigation, ReleaseWithoutPressCountsAsLong)
{
    showPage(0);
    PageKey key(next);
    EXPECT_TRUE(key.ProcessKeyUp(-1));
    ASSERT_EQ(m_host.switches.size(), 1U);
    EXPECT_EQ(m_host.switches[0].page, m_pages[2]);
}

TEST_F(PageNavigation, PressJustUnderTheThresholdIsShort)
{
    showPage(0);
    PageKey key(next);
    key.pressedAgo(400ms);
    EXPECT_TRUE(key.ProcessKeyUp(-1));
    ASSERT_EQ(m_host.switches.size(), 1U);
    EXPECT_EQ(m_host.switches[0].page, m_pages[1]);
}

TEST_F(PageNavigation, ValidWithTwoPagesOnAModelWithPages)
{
    PageKey forward(next);
    PageKey back(previous);
    EXPECT_TRUE(forward.isValidAction(-1));
    EXPECT_TRUE(back.isValidAction(-1));

    m_host.profiles[m_profile].pages.resize(1);
    EXPECT_FALSE(forward.isValidAction(-1));
    EXPECT_FALSE(back.isValidAction(-1));
}

TEST_F(PageNavigation, OnePageIsInvalidButAReleaseStillSteps)
{
    m_host.profiles[m_profile] = {{m_pages[0]}, 0};
    PageKey key(next);
    EXPECT_FALSE(key.isValidAction(-1));
    key.ProcessKeyDown(-1);
    EXPECT_TRUE(key.ProcessKeyUp(-1));
    ASSERT_EQ(m_host.switches.size(), 1U);
    EXPECT_EQ(m_host.switches[0].page, m_pages[0]);
}

TEST_F(PageNavigation, ModelWithoutPagesMakesBothInvalid)
{
    // Macro keys without displays and without pages.
    m_host.locations[device].model_key = "Dravill R4 Keyboard";
    EXPECT_FALSE(PageKey(next).isValidAction(-1));
    EXPECT_FALSE(PageKey(previous).isValidAction(-1));
}

TEST_F(PageNavigation, NothingToStepFails)
{
    PageKey key(next);
    key.ProcessKeyDown(-1);

    m_host.profiles.clear(); // the core does not know the profile
    EXPECT_FALSE(key.ProcessKeyUp(-1));
    EXPECT_FALSE(key.isValidAction(-1));

    tcv::actions::set_action_host(nullptr);
    EXPECT_FALSE(key.ProcessKeyUp(-1));
    EXPECT_FALSE(key.isValidAction(-1));
    EXPECT_TRUE(m_host.switches.empty());
}

TEST_F(PageNavigation, RefusedSwitchFails)
{
    m_host.accept_switches = false;
    PageKey key(next);
    key.ProcessKeyDown(-1);
    EXPECT_FALSE(key.ProcessKeyUp(-1));
}

TEST_F(PageNavigation, OtherIdentifiersDoNotStep)
{
    PageKey key("com.orvane.tactiva.page.sideways");
    key.ProcessKeyDown(-1);
    EXPECT_FALSE(key.ProcessKeyUp(-1));
    EXPECT_TRUE(m_host.switches.empty());
}
