#include "app/screens/weather/UIColorNRV.h"

#include "platform/intl/RandomSource.h"

namespace UIColorNRV {

platform::Color randomColor()
{
    auto random = platform::RandomSource::shared();
    // The C library's generator answers 31 bits; each draw is scaled by 2^-31.
    auto draw = [&] { return static_cast<double>(random->nextUInt32() >> 1) / 2147483648.0; };
    double a = draw();
    double b = draw();
    double c = draw();
    return platform::Color(a, c, b, 1);
}

} // namespace UIColorNRV
