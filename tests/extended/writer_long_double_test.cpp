// The extended probe's writer built against a <float.h> that misstates long double: values keep the
// compiler's layout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "writer.h"
#include "writer_test_lines.h"

// An x87 long double is 10 significant bytes and padding the stack left there; the header's 53 must not
// make the writer print the padding (which then changed from build to build) or a double's 8 bytes.
TEST(ExtendedWriterMisstatedFloat, AnX87LongDoubleShowsItsTenBytesOnly)
{
    if (__LDBL_MANT_DIG__ != 64 || sizeof(long double) < 12)
        GTEST_SKIP() << "long double is not x87's on this target";
    long double values[] = {1.0L, -2.0L};
    std::memset(values, 0xee, sizeof values);
    values[0] = 1.0L;
    values[1] = -2.0L;
    field_long_double("a", values[0]);
    EXPECT_EQ(take_line(), " a=3fff8000000000000000");
    line_value(values[1]);
    EXPECT_EQ(take_line(), "c0008000000000000000");
}
