#include <gtest/gtest.h>

#include <QMetaType>
#include <QVariant>

#include "devices/hw/ctrl_state.h"
#include "devices/hw/device.h"

namespace {

using namespace tcv::hw;

device make(std::uint32_t kind, identifiers_t identifiers, std::string model = {})
{
    device d;
    d.kind = kind;
    d.model = std::move(model);
    d.identifiers = std::move(identifiers);
    d.describe();
    return d;
}

const usb_id_t keypad_usb{0x5A3C, 96, 0xFF00, 1, 0};

TEST(DeviceRecord, IdTextByKind)
{
    struct Case {
        std::uint32_t kind;
        identifiers_t identifiers;
        const char *id;
    };
    const Case cases[] = {
        {0, {}, "@(0)[]"},
        {KIND_HID, {{ID_USB, keypad_usb}, {ID_SERIAL, "A1B2C3"}}, "@(1)[23100/96/A1B2C3]"},
        // An empty serial still gives a well-formed id.
        {KIND_HID, {{ID_USB, keypad_usb}, {ID_SERIAL, ""}}, "@(1)[23100/96/]"},
        {KIND_HID, {{ID_USB, keypad_usb}}, "@(1)[23100/96/]"},
        {KIND_LMR, {{ID_SERIAL, "lmr-7"}, {ID_USB, keypad_usb}}, "@(2)[lmr-7]"},
        {KIND_VTA, {{ID_SERIAL, "client-1"}}, "@(8)[client-1]"},
        {KIND_VTA2, {{ID_SERIAL, "vd-2"}}, "@(32)[vd-2]"},
        {KIND_VTA2, {}, "@(32)[]"},
        // A serial of another alternative counts as missing.
        {KIND_VTA, {{ID_SERIAL, std::int64_t{42}}}, "@(8)[]"},
        {KIND_ACCESSORY, {{ID_USB, usb_id_t{0x5A3C, 0x91}}}, "@(64)[23100/145/]"},
        // The dock's own record has no USB id.
        {KIND_HALDEN, {{ID_SERIAL, "DOCK9"}}, "@(128)[0/0/DOCK9]"},
        {KIND_HALDEN, {{ID_USB, "not a usb id"}, {ID_SERIAL, "U1"}}, "@(128)[0/0/U1]"},
        {KIND_VEXIL, {{ID_USB, usb_id_t{0x2C47, 0x1234}}, {ID_SERIAL, "V"}}, "@(256)[11335/4660/V]"},
        {KIND_NO_UNIT, {{ID_SERIAL, "ignored"}}, "@(16)[]"},
        {3, {{ID_SERIAL, "x"}}, "@(3)[]"},
        {0xFFFFFFFFu, {{ID_SERIAL, "x"}}, "@(-1)[]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(make(c.kind, c.identifiers).id, c.id) << c.id;
}

TEST(DeviceRecord, DefaultRecord)
{
    const device d;
    EXPECT_EQ(d.kind, 0u);
    EXPECT_EQ(d.notifierKind, 0u);
    EXPECT_TRUE(d.model.empty());
    EXPECT_TRUE(d.identifiers.empty());
    EXPECT_EQ(d.id, "@(0)[]");
    EXPECT_EQ(d, device());
}

TEST(DeviceRecord, EqualityComparesTheIdTextOnly)
{
    const auto a = make(KIND_HID, {{ID_USB, keypad_usb}, {ID_SERIAL, "A1"}, {ID_NAME, "Pad"}}, "31VKM4401");
    const auto b = make(KIND_HID, {{ID_USB, keypad_usb}, {ID_SERIAL, "A1"}, {ID_NAME, "Other"}}, "31VKM4402");
    const auto c = make(KIND_HID, {{ID_USB, keypad_usb}, {ID_SERIAL, "A2"}, {ID_NAME, "Pad"}}, "31VKM4401");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(std::hash<device>{}(a), std::hash<device>{}(b));

    // The same rule holds where Qt compares the records, as queued signals and variants do.
    registerMetaTypes();
    EXPECT_EQ(QVariant::fromValue(a), QVariant::fromValue(b));
    EXPECT_NE(QVariant::fromValue(a), QVariant::fromValue(c));
}

TEST(DeviceRecord, StaleIdUntilDescribed)
{
    auto d = make(KIND_VTA, {{ID_SERIAL, "one"}});
    setIdentifierText(d.identifiers, ID_SERIAL, "two");
    EXPECT_EQ(d.id, "@(8)[one]");
    d.describe();
    EXPECT_EQ(d.id, "@(8)[two]");
}

TEST(DeviceRecord, SettersReplaceWhateverAlternativeWasHeld)
{
    identifiers_t ids;
    setIdentifierText(ids, ID_ENDPOINT, "10.0.0.1");
    const endpoint_t endpoint{"192.168.1.20", 0xC0A80114, 28197};
    setIdentifierEndpoint(ids, ID_ENDPOINT, endpoint);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids.at(ID_ENDPOINT).alternative(), identifier_value::Endpoint);
    EXPECT_EQ(identifierEndpoint(ids, ID_ENDPOINT), endpoint);
    EXPECT_EQ(identifierText(ids, ID_ENDPOINT, "fallback"), "fallback");

    setIdentifierText(ids, ID_ENDPOINT, "back to text");
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(identifierText(ids, ID_ENDPOINT), "back to text");
    EXPECT_EQ(identifierEndpoint(ids, ID_ENDPOINT, {"x", 1, 2}), (endpoint_t{"x", 1, 2}));

    setIdentifierInt(ids, ID_BCD_DEVICE, 0x0123);
    EXPECT_EQ(ids.at(ID_BCD_DEVICE), identifier_value(std::int64_t{0x0123}));
    EXPECT_EQ(identifierText(ids, 99, "absent"), "absent");
    ids[ID_COUPLING] = 0;
    EXPECT_EQ(ids.at(ID_COUPLING).alternative(), identifier_value::Integer);
}

TEST(DeviceRecord, CopiesOwnTheirNestedIdentifiers)
{
    device original = make(KIND_HID, {{ID_USB, keypad_usb}, {ID_SERIAL, "S"}});
    original.identifiers[ID_ACCESSORIES] = identifier_list{"31VLC4401", "31VLN4401"};
    original.identifiers[ID_PROTOCOL] = identifier_value::packed(0x0100000000ull);
    original.identifiers[30] = identifier_map{{"inner", identifier_list{std::int64_t{1}}}};

    device copy = original;
    std::get<identifier_list>(copy.identifiers[ID_ACCESSORIES].value).push_back("31VLE4401");
    std::get<identifier_map>(copy.identifiers[30].value)["inner"] = "changed";

    EXPECT_EQ(identifierList(original.identifiers, ID_ACCESSORIES).size(), 2u);
    EXPECT_EQ(identifierList(copy.identifiers, ID_ACCESSORIES).size(), 3u);
    EXPECT_EQ(std::get<identifier_map>(original.identifiers[30].value).at("inner"),
              identifier_value(identifier_list{std::int64_t{1}}));
    EXPECT_EQ(original.identifiers.at(ID_PROTOCOL).alternative(), identifier_value::Packed);
    EXPECT_EQ(identifierList(original.identifiers, ID_SERIAL, {"default"}), identifier_list{"default"});
}

TEST(DeviceRecord, UsbPatternsWithWildcards)
{
    const usb_id_t actual{0x2C47, 0x10, 0xFF42, 2, 1};
    struct Case {
        usb_id_t pattern;
        bool matches;
    };
    const Case cases[] = {
        {{0x2C47, 0x10, 0xFF42, 2, 1}, true},
        {{0x2C47, 0x10, 0, 0, -1}, true},
        {{0x2C47, 0x10, 0xFF42, 0, -1}, true},
        {{0x2C47, 0x10, 0xFF42, 1, -1}, false},
        {{0x2C47, 0x10, 0, 0, 0}, false},
        {{0x2C47, 0x11, 0, 0, -1}, false},
        {{0x5A3C, 0x10, 0, 0, -1}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.pattern.matches(actual), c.matches)
            << c.pattern.productId << " " << c.pattern.usage << " " << c.pattern.interfaceNumber;
}

TEST(DeviceRecord, MetaTypesAreKnownByName)
{
    registerMetaTypes();
    registerMetaTypes();
    EXPECT_EQ(QMetaType::fromName("tcv::hw::device"), QMetaType::fromType<device>());
    EXPECT_EQ(QMetaType::fromName("tcv::hw::ctrlState_t"), QMetaType::fromType<ctrlState_t>());

    ctrlState_t state;
    state.type = event_type::Dial;
    state.index = 2;
    state.set<std::int32_t>(4, -5);
    const auto back = QVariant::fromValue(state).value<ctrlState_t>();
    EXPECT_EQ(back.type, event_type::Dial);
    EXPECT_EQ(back.index, 2);
    EXPECT_EQ(back.dialTicks(), -5);
}

} // namespace
