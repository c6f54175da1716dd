/*
 * Parses a blank-padded number and formats it back, expecting the blanks gone.
 */
#include <gtest/gtest.h>

#include "calc/numbers.h"

TEST(NumbersSmoke, ReadsAndWritesBack)
{
    EXPECT_EQ(kv::FormatNumber(kv::ParseNumber(" 12.5 ", '.'), '.'), "12.5");
}
