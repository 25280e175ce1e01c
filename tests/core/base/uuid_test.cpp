#include "core/base/util/uuid.h"

#include <gtest/gtest.h>

TEST(Uuid, ParsesEitherCaseAndWritesLowerAndUpperText)
{
    auto id = uuids::uuid::from_string("0A1B2C3D-4e5f-6071-8293-A4B5C6D7E8F9");
    ASSERT_TRUE(id);
    EXPECT_EQ(uuids::to_string(*id), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    EXPECT_EQ(uuids::to_upper_string(*id), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(uuids::uuid::from_string("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}"), id);
}

TEST(Uuid, RefusesMalformedText)
{
    for (const char *text : {"", "0a1b2c3d4e5f607182 93a4b5c6d7e8f9", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f",
                             "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8fg", "0a1b2c3d_4e5f-6071-8293-a4b5c6d7e8f9",
                             "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"})
        EXPECT_FALSE(uuids::uuid::from_string(text)) << text;
}

TEST(Uuid, RandomIsVersionFourAndDistinct)
{
    auto a = uuids::random_uuid();
    auto b = uuids::random_uuid();
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.is_nil());
    EXPECT_TRUE(uuids::uuid().is_nil());
    EXPECT_EQ(a.as_bytes()[6] >> 4, 4);
    EXPECT_EQ(a.as_bytes()[8] & 0xc0, 0x80);
}
