#include "point_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ascii.h"
#include "date_time.h"
#include "folded_words.h"
#include "keyed_sort.h"

namespace brisolde {

namespace {

template <std::size_t Bytes, bool Fold>
inline int CompareWord(const char* a, const char* b, bool& ended)
{
    std::uint64_t x = LoadWord<Bytes>(a);
    std::uint64_t y = LoadWord<Bytes>(b);
    if constexpr (Fold) {
        x = FoldWord(x);
        y = FoldWord(y);
    }
    if (x != y) {
        // Equality needs no particular byte order, so the words are converted only once they
        // differ and the first differing byte has to decide.
        const std::uint64_t kx = ByteOrderKey(x);
        const std::uint64_t ky = ByteOrderKey(y);
        return kx < ky ? -1 : 1;
    }
    // `ended` is set only for equal words: a zero byte then ends both texts at the same place.
    // Four bytes are only ever the tail of a field, so nothing follows them.
    if constexpr (Bytes == 8)
        ended = HasZeroByte(x);
    else
        ended = true;
    return 0;
}

// Compares two zero-padded text fields of N bytes, eight bytes at a time.
// Unsigned byte order with the terminating zero taking part, as a byte-wise
// comparison would give.
template <std::size_t N, bool Fold>
inline int CompareField(const char (&a)[N], const char (&b)[N])
{
    // Leaves a remainder of 0 or 4 bytes: a field of 20 is read at 0, 8 and 16.
    static_assert(N % 4 == 0);
    bool ended = false;
    std::size_t i = 0;
    for (; i + 8 <= N; i += 8) {
        if (int c = CompareWord<8, Fold>(a + i, b + i, ended))
            return c;
        if (ended)
            return 0;
    }
    if (i < N)
        return CompareWord<4, Fold>(a + i, b + i, ended);
    return 0;
}

template <typename T>
inline int Descending(T a, T b)
{
    // Compares instead of subtracting, so no difference can overflow; 90 against 70 gives -1, the
    // larger first.
    return (a > b) ? -1 : (a < b) ? 1 : 0;
}

template <typename T>
inline int Ascending(T a, T b)
{
    return (a < b) ? -1 : (a > b) ? 1 : 0;
}

// Neither a date nor a time: a clock that was never set.
inline bool NoWhen(const TSurveyPoint& p)
{
    return p.Time[0] == '\0' && KnownDate(p.Date) == 0;
}

// A record without date and time last (First picks a record with either
// where the access point has one), then the date (unknown first: a scanner
// export gives times alone), then the time text.
inline int CompareWhen(const TSurveyPoint& a, const TSurveyPoint& b)
{
    if (int c = Ascending(NoWhen(a), NoWhen(b)))
        return c;
    if (int c = Ascending(KnownDate(a.Date), KnownDate(b.Date)))
        return c;
    return CompareField<sizeof a.Time, false>(a.Time, b.Time);
}

}  // namespace

int CompareTextNoCase(const char* a, const char* b)
{
    // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const unsigned char cx = FoldUpper(*x);
        const unsigned char cy = FoldUpper(*y);
        if (cx != cy)
            return cx < cy ? -1 : 1;
        // Reached only with equal bytes, so both texts end here; "ab" against "ABC" has already
        // returned -1.
        if (cx == 0)
            return 0;
    }
}

SortMode SortModeFor(PointSelection selection)
{
    const PointSelectionInfo* info = FindPointSelection(selection);
    return info ? info->Order : SortMode::Time;
}

int ComparePoints(const TSurveyPoint& a, const TSurveyPoint& b, SortMode mode)
{
    if (int c = CompareField<sizeof a.SSID, true>(a.SSID, b.SSID))
        return c;
    if (int c = CompareField<sizeof a.MAC, true>(a.MAC, b.MAC))
        return c;
    int c = 0;
    switch (mode) {
    case SortMode::Signal:
        c = Descending(SignalRank(a), SignalRank(b));
        break;
    case SortMode::SNR:
        c = Descending(SnrRank(a), SnrRank(b));
        break;
    case SortMode::Time:
        c = CompareWhen(a, b);
        break;
    }
    // Ties keep the order of the lines read, so every run picks the same record.
    return c ? c : Ascending(a.Sequence, b.Sequence);
}

void SortPoints(TSurveyPoint* table, std::int32_t count, PointSelection selection)
{
    // Also keeps a negative count from becoming a huge std::size_t below.
    if (count < 2)
        return;
    const SortMode mode = SortModeFor(selection);
    const auto before = [mode](const TSurveyPoint& a, const TSurveyPoint& b) { return ComparePoints(a, b, mode) < 0; };
    // An export usually finds the table already in the order it asks for.
    if (std::is_sorted(table, table + count, before))
        return;
    if (!SortByKeys(table, static_cast<std::size_t>(count), mode))
        std::sort(table, table + count, before);
}

void SortPointsByComparison(TSurveyPoint* table, std::int32_t count, PointSelection selection)
{
    if (count < 2)
        return;
    const SortMode mode = SortModeFor(selection);
    // std::sort is not stable; the Sequence tie-break in ComparePoints is what keeps equal records
    // in line order.
    std::sort(table, table + count,
              [mode](const TSurveyPoint& a, const TSurveyPoint& b) { return ComparePoints(a, b, mode) < 0; });
}

}  // namespace brisolde
