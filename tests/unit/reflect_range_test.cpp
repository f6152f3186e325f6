// Numbers from files and scripts that do not fit a field are errors, never
// undefined conversions.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/core/reflect.h"

namespace ty {
namespace {

// Puts whole and fractional-range numbers through the codecs of several field types and checks
// which are accepted. Each row of the table is converted four times, once per type, by convert,
// which starts with a fresh context, error text and output, so no conversion can affect the next.
// Acceptance alone is checked, not the value written or the wording of the error.
enum class Small : uint8_t { A = 0, B = 1 };

struct RangeCase {
    const char* what;
    double number;
    // 200 is expected to fit the enum although no enumerator has that value: the range checked is
    // that of its uint8_t.
    bool fitsInt32, fitsInt64, fitsUint16, fitsSmallEnum;
};

class ReflectRange : public ::testing::TestWithParam<RangeCase> {};

template <class T>
bool convert(double n) {
    RuntimeContext ctx;
    std::string err;
    T out{};
    return Codec<T>::fromValue(Value::fromNumber(n), out, ctx, err);
}

TEST_P(ReflectRange, WholeNumbersMustFitTheField) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(convert<int32_t>(c.number), c.fitsInt32) << c.what;
    EXPECT_EQ(convert<long long>(c.number), c.fitsInt64) << c.what;
    EXPECT_EQ(convert<uint16_t>(c.number), c.fitsUint16) << c.what;
    EXPECT_EQ(convert<Small>(c.number), c.fitsSmallEnum) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ReflectRange,
    ::testing::Values(RangeCase{"zero", 0, true, true, true, true}, RangeCase{"small", 200, true, true, true, true},
                      RangeCase{"int32 max", 2147483647.0, true, true, false, false},
                      RangeCase{"int32 max + 1", 2147483648.0, false, true, false, false},
                      RangeCase{"negative", -1, true, true, false, false},
                      // 2^63 is what max() of a 64-bit type rounds to as a double.
                      RangeCase{"2^63", 9223372036854775808.0, false, false, false, false},
                      RangeCase{"1e10", 1e10, false, true, false, false},
                      RangeCase{"-1e308", -1e308, false, false, false, false}));

TEST(ReflectRange, FloatsRefuseWhatTheyCannotHold) {
    EXPECT_TRUE(convert<float>(1e30));
    // 1e300 is beyond the largest float, about 3.4e38, but well inside a double.
    EXPECT_FALSE(convert<float>(1e300));
    EXPECT_TRUE(convert<double>(1e300));
}

}  // namespace
}  // namespace ty
