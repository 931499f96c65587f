#include "point_order.h"

#include <algorithm>
#include <cstring>

namespace brisolde {

namespace {

inline unsigned char FoldUpper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

template <typename T>
int Descending(T a, T b)
{
    return (a > b) ? -1 : (a < b) ? 1 : 0;
}

}  // namespace

int CompareTextNoCase(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const unsigned char cx = FoldUpper(*x);
        const unsigned char cy = FoldUpper(*y);
        if (cx != cy)
            return cx < cy ? -1 : 1;
        if (cx == 0)
            return 0;
    }
}

SortMode SortModeFor(std::int32_t pointSelection)
{
    switch (pointSelection) {
    case 2:
        return SortMode::Signal;
    case 3:
        return SortMode::SNR;
    default:
        return SortMode::Time;
    }
}

int ComparePoints(const TSurveyPoint& a, const TSurveyPoint& b, SortMode mode)
{
    if (int c = CompareTextNoCase(a.SSID, b.SSID))
        return c;
    if (int c = CompareTextNoCase(a.MAC, b.MAC))
        return c;
    switch (mode) {
    case SortMode::Signal:
        return Descending(a.Signal, b.Signal);
    case SortMode::SNR:
        return Descending(a.SNR, b.SNR);
    case SortMode::Time:
    default: {
        const int c = std::strcmp(a.Time, b.Time);
        return (c > 0) - (c < 0);
    }
    }
}

void SortPoints(TSurveyPoint* table, std::int32_t count, std::int32_t pointSelection)
{
    if (count < 2)
        return;
    const SortMode mode = SortModeFor(pointSelection);
    std::sort(table, table + count, [mode](const TSurveyPoint& a, const TSurveyPoint& b) {
        return ComparePoints(a, b, mode) < 0;
    });
}

}  // namespace brisolde
