#pragma once

#include <cstdint>

namespace brisolde {

// The value of a decimal number written with `digits` digits in all, of
// which the last `fractionDigits` follow the point, read as the integer
// `mantissa` of all its digits. When the mantissa is at most 2^53 and the
// power of ten at most 10^22, both are exact doubles and their quotient is
// the correctly rounded value, as a full decimal conversion gives it: then
// true and `value`; else false, and the caller converts the text itself.
inline bool ExactDecimal(std::uint64_t mantissa, int digits, int fractionDigits, double& value)
{
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // More than 19 digits may have overflowed the 64-bit mantissa.
    if (digits > 19 || mantissa > (std::uint64_t{1} << 53) || fractionDigits > 22)
        return false;
    value = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
    return true;
}

}  // namespace brisolde
