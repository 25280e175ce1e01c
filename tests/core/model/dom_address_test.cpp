#include "core/model/dom/address.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <QVariant>

namespace {

const uuids::uuid page_id = *uuids::uuid::from_string("00112233-4455-6677-8899-AABBCCDDEEFF");
const std::string page_text = "00112233-4455-6677-8899-aabbccddeeff";

tcv::Address make(std::string device, uuids::uuid page, std::int32_t kind, int column, int row,
                  std::vector<std::size_t> path = {})
{
    tcv::Address a;
    a.device_id = std::move(device);
    a.page = page;
    a.controller = tcv::Controller(kind);
    a.coordinates = {column, row};
    a.path = std::move(path);
    return a;
}

TEST(DomAddress, DefaultIsEmptyAndInvalid)
{
    const tcv::Address a;
    EXPECT_TRUE(a.device_id.empty());
    EXPECT_TRUE(a.page.is_nil());
    EXPECT_EQ(a.controller, 0);
    EXPECT_EQ(a.coordinates, (tcv::Coordinates{-1, -1}));
    EXPECT_TRUE(a.path.empty());
    EXPECT_FALSE(a.is_valid());
    EXPECT_EQ(tcv::to_string(a), "{undefined}//{undefined}//{undefined}//{undefined}");
}

TEST(DomAddress, ValidityAndTextForm)
{
    struct Case {
        tcv::Address address;
        bool valid;
        std::string text;
    };
    const Case cases[] = {
        {make("D1", page_id, 1, 2, 1, {0, 3}), true, "D1//" + page_text + "//Keypad//(2,1)//0//3"},
        {make("D1", page_id, 2, 0, 0), true, "D1//" + page_text + "//Encoder//(0,0)"},
        {make("D1", page_id, 3, 4, 0, {0}), true, "D1//" + page_text + "//Quil//(4,0)//0"},
        // Kind 4 is valid but has no name; any other number likewise.
        {make("D1", page_id, 4, 0, 0), true, "D1//" + page_text + "//{Invalid}//(0,0)"},
        {make("D1", page_id, 17, 0, 0), true, "D1//" + page_text + "//{Invalid}//(0,0)"},
        {make("", page_id, 1, 0, 0), false, "{undefined}//" + page_text + "//Keypad//(0,0)"},
        {make("D1", {}, 1, 0, 0), false, "D1//{undefined}//Keypad//(0,0)"},
        {make("D1", page_id, 0, 0, 0), false, "D1//" + page_text + "//{undefined}//(0,0)"},
        {make("D1", page_id, 1, -1, 0), false, "D1//" + page_text + "//Keypad//{undefined}"},
        {make("D1", page_id, 1, 0, -1), false, "D1//" + page_text + "//Keypad//{undefined}"},
        // The path is not examined by the validity test.
        {make("ABC", {}, 1, 2, 0, {3}), false, "ABC//{undefined}//Keypad//(2,0)//3"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.address.is_valid(), c.valid) << c.text;
        EXPECT_EQ(tcv::to_string(c.address), c.text);
    }
}

TEST(DomAddress, EqualityComparesEveryFieldIncludingThePath)
{
    const auto base = make("D1", page_id, 1, 2, 1);
    EXPECT_EQ(base, make("D1", page_id, 1, 2, 1));
    EXPECT_NE(base, make("D1", page_id, 1, 2, 1, {0}));
    EXPECT_NE(make("D1", page_id, 1, 2, 1, {0, 1}), make("D1", page_id, 1, 2, 1, {1, 0}));
    EXPECT_NE(base, make("D2", page_id, 1, 2, 1));
    EXPECT_NE(base, make("D1", {}, 1, 2, 1));
    EXPECT_NE(base, make("D1", page_id, 2, 2, 1));
    EXPECT_NE(base, make("D1", page_id, 1, 1, 2));
}

TEST(DomAddress, TravelsAsQtMetaTypeAndPrintsItsText)
{
    tcv::register_address_meta_type();
    EXPECT_EQ(QMetaType::fromName("tcv::Address"), QMetaType::fromType<tcv::Address>());

    const auto address = make("D1", page_id, 1, 2, 1, {4});
    const QVariant v = QVariant::fromValue(address);
    EXPECT_EQ(v.value<tcv::Address>(), address);

    QString text;
    QDebug(&text) << address << "next";
    EXPECT_EQ(text.toStdString(), "\"" + tcv::to_string(address) + "\" next "); // spacing adds a blank after each item
}

} // namespace
