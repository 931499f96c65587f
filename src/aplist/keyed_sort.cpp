#include "keyed_sort.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "date_time.h"
#include "folded_words.h"
#include "large_block.h"
#include "run_parts.h"

namespace brisolde {

namespace {

constexpr std::size_t kSsidWords = kFieldWords<sizeof TSurveyPoint::SSID>;
constexpr std::size_t kMacWords = kFieldWords<sizeof TSurveyPoint::MAC>;
constexpr std::size_t kGroupWords = kSsidWords + kMacWords;

// An access point: its folded SSID and MAC as words in byte order, so that
// comparing the words compares SSID, then MAC.
struct GroupKey {
    std::uint64_t Words[kGroupWords];
};

bool operator==(const GroupKey& a, const GroupKey& b)
{
    return std::memcmp(a.Words, b.Words, sizeof a.Words) == 0;
}

bool operator<(const GroupKey& a, const GroupKey& b)
{
    for (std::size_t i = 0; i < kGroupWords; ++i)
        if (a.Words[i] != b.Words[i])
            return a.Words[i] < b.Words[i];
    return false;
}

GroupKey KeyOf(const TSurveyPoint& p)
{
    GroupKey key;
    FieldKeys<true>(p.SSID, key.Words);
    FieldKeys<true>(p.MAC, key.Words + kSsidWords);
    return key;
}

std::uint64_t Hash(const GroupKey& key)
{
    std::uint64_t h = 0;
    for (std::uint64_t w : key.Words)
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// Numbers the distinct access points in the order they are first met. Its
// arrays are sized for the records to number (an eighth of them distinct, to
// begin with), so that a large table is a few huge pages, not thousands of
// small ones.
class GroupTable {
public:
    explicit GroupTable(std::size_t records)
    {
        std::size_t keys = 1024;
        while (keys < records / 8)
            keys *= 2;
        keys_.Grow(keys, 0);
        keyCapacity_ = keys;
        SetSlots(keys * 2);
    }

    void PrefetchSlot(std::uint64_t h) const { Prefetch(&slots_[h & mask_]); }

    // The first group with the hash, or a new one for the key: the caller
    // checks the key and calls Exact when it differs.
    std::uint32_t ByHash(std::uint64_t h, const GroupKey& key)
    {
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.Number == 0)
                return Add(h, key, i);
            if (slot.Hash == h)
                return slot.Number - 1;
        }
    }

    // The group of the key, for keys that share a hash.
    std::uint32_t Exact(std::uint64_t h, const GroupKey& key)
    {
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.Number == 0)
                return Add(h, key, i);
            if (slot.Hash == h && keys_[slot.Number - 1] == key)
                return slot.Number - 1;
        }
    }

    std::size_t Size() const { return size_; }
    const GroupKey& Key(std::uint32_t group) const { return keys_[group]; }

private:
    struct Slot {
        std::uint64_t Hash;
        std::uint32_t Number;  // group + 1, 0 for an empty slot
    };

    void SetSlots(std::size_t count)
    {
        slots_ = LargeArray<Slot>(count);
        std::memset(slots_.get(), 0, count * sizeof(Slot));
        slotCount_ = count;
        mask_ = count - 1;
    }

    std::uint32_t Add(std::uint64_t h, const GroupKey& key, std::size_t i)
    {
        const auto group = static_cast<std::uint32_t>(size_);
        if (size_ == keyCapacity_) {
            keyCapacity_ *= 2;
            keys_.Grow(keyCapacity_, size_);
        }
        keys_[size_++] = key;
        slots_[i] = {h, group + 1};
        if (size_ * 2 > slotCount_)
            Rehash();
        return group;
    }

    void Rehash()
    {
        LargeArray<Slot> old = std::move(slots_);
        const std::size_t oldCount = slotCount_;
        SetSlots(oldCount * 2);
        for (std::size_t k = 0; k < oldCount; ++k) {
            const Slot& slot = old[k];
            if (slot.Number == 0)
                continue;
            std::size_t i = slot.Hash & mask_;
            while (slots_[i].Number != 0)
                i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }

    LargeArray<Slot> slots_;
    std::size_t slotCount_ = 0;
    std::size_t mask_ = 0;
    LargeArray<GroupKey> keys_;
    std::size_t keyCapacity_ = 0;
    std::size_t size_ = 0;
};

// A record's place inside its access point's run: the third key, then its
// line. Index is where the record is now.
struct Entry {
    std::uint64_t Third;
    std::uint32_t Sequence;
    std::uint32_t Index;
};

bool operator<(const Entry& a, const Entry& b)
{
    return a.Third != b.Third ? a.Third < b.Third : a.Sequence < b.Sequence;
}

// A date yyyymmdd as a number in date order below 2^22, 0 for none.
bool DateKey(std::uint32_t date, std::uint64_t& key)
{
    date = KnownDate(date);
    if (date == 0) {
        key = 0;
        return true;
    }
    const std::uint32_t year = date / 10000, month = date / 100 % 100, day = date % 100;
    key = 1 + (year * 12 + month - 1) * 31 + (day - 1);
    return true;
}

// A time text of digits and colons, at most 11 of them, as a number below
// 2^40 in the order of the texts: each place counts 0 for the end of the
// text, 1 to 10 for the digits and 11 for the colon.
bool TimeKey(const char (&time)[sizeof TSurveyPoint::Time], std::uint64_t& key)
{
    key = 0;
    bool ended = false;
    for (std::size_t i = 0; i + 1 < sizeof time; ++i) {
        const auto c = static_cast<unsigned char>(time[i]);
        unsigned place;
        if (c == 0) {
            ended = true;
            place = 0;
        } else if (ended) {
            return false;
        } else if (c >= '0' && c <= '9') {
            place = c - '0' + 1;
        } else if (c == ':') {
            place = 11;
        } else {
            return false;
        }
        key = key * 12 + place;
    }
    return time[sizeof time - 1] == 0;
}

// Numbers the access points of records [first, last) in `groups` and makes
// their entries. A block of records at a time: their hash slots are fetched
// while the keys of the block are made, their group keys while the slots are
// looked up. False when a third key cannot be made.
bool NumberRecords(const TSurveyPoint* table, std::size_t first, std::size_t last, SortMode mode,
                   GroupTable& groups, std::uint32_t* groupOf, Entry* entries)
{
    constexpr std::size_t kBlock = 32;
    constexpr std::uint32_t kUnknown = UINT32_MAX;
    GroupKey keys[kBlock];
    std::uint64_t hashes[kBlock];
    std::uint32_t found[kBlock];
    // A survey hears the same few access points again and again for a while:
    // the groups met last, by hash, spare most trips to the table.
    struct Recent {
        std::uint64_t Hash = 0;
        std::uint32_t Group = kUnknown;
    };
    constexpr std::size_t kRecent = 64;
    Recent recent[kRecent];
    // Neighbouring records often share their date and time.
    std::uint32_t lastDate = 0;
    char lastTime[sizeof TSurveyPoint::Time] = {};
    std::uint64_t lastWhen = UINT64_MAX;  // the key of no date and no time, which last* start as
    for (std::size_t block = first; block < last; block += kBlock) {
        const std::size_t n = std::min(kBlock, last - block);
        for (std::size_t j = 0; j < n; ++j) {
            const TSurveyPoint& p = table[block + j];
            keys[j] = KeyOf(p);
            hashes[j] = Hash(keys[j]);
            const Recent& seen = recent[hashes[j] % kRecent];
            found[j] = seen.Hash == hashes[j] ? seen.Group : kUnknown;
            if (found[j] == kUnknown)
                groups.PrefetchSlot(hashes[j]);
            std::uint64_t third = 0;
            switch (mode) {
            case SortMode::Signal:
                third = static_cast<std::uint64_t>(std::int64_t(INT32_MAX) - SignalRank(p));
                break;
            case SortMode::SNR:
                third = static_cast<std::uint64_t>(std::int64_t(INT32_MAX) - SnrRank(p));
                break;
            case SortMode::Time: {
                if (p.Date != lastDate || std::memcmp(p.Time, lastTime, sizeof lastTime) != 0) {
                    std::uint64_t date, time;
                    if (!DateKey(p.Date, date) || !TimeKey(p.Time, time))
                        return false;
                    lastDate = p.Date;
                    std::memcpy(lastTime, p.Time, sizeof lastTime);
                    // Neither date nor time after every other (as the comparison orders them).
                    lastWhen = date == 0 && time == 0 ? UINT64_MAX : date << 40 | time;
                }
                third = lastWhen;
                break;
            }
            }
            entries[block + j] = {third, p.Sequence, static_cast<std::uint32_t>(block + j)};
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (found[j] == kUnknown) {
                found[j] = groups.ByHash(hashes[j], keys[j]);
                recent[hashes[j] % kRecent] = {hashes[j], found[j]};
            }
            Prefetch(&groups.Key(found[j]));
        }
        for (std::size_t j = 0; j < n; ++j) {
            if (!(groups.Key(found[j]) == keys[j])) {
                found[j] = groups.Exact(hashes[j], keys[j]);
                recent[hashes[j] % kRecent] = {hashes[j], found[j]};
            }
            groupOf[block + j] = found[j];
        }
    }
    return true;
}

// Moves each record once so that table[d] takes the record now at
// source[d]; source[d] becomes d as slot d is filled.
//
// Following the cycles of the permutation one record at a time waits for
// memory at every step, so the cycles are cut at leaders (every slot whose
// number is a multiple of kLeaderEvery): the leaders' records are put aside
// first, after which the stretch from each leader to the next is independent
// of every other. Each thread walks several stretches side by side, each
// fetching ahead what its next step reads. Cycles without a leader are
// walked plainly at the end.
void MoveIntoOrder(TSurveyPoint* table, std::uint32_t* source, std::size_t count, std::size_t threads)
{
    constexpr std::size_t kLeaderEvery = 32;
    constexpr std::size_t kWalkers = 16;
    const std::size_t leaders = (count + kLeaderEvery - 1) / kLeaderEvery;
    LargeArray<TSurveyPoint> aside(leaders);
    RunParts(threads, [&](std::size_t part) {
        for (std::size_t l = leaders * part / threads; l < leaders * (part + 1) / threads; ++l)
            aside[l] = table[l * kLeaderEvery];
    });

    const auto fetch = [&](std::size_t from) {
        const char* record = reinterpret_cast<const char*>(table + from);
        Prefetch(record);
        Prefetch(record + 64);
        Prefetch(record + sizeof(TSurveyPoint) - 1);
        Prefetch(source + from);
    };
    RunParts(threads, [&](std::size_t part) {
        struct Walker {
            std::size_t To;    // the slot to fill next
            std::size_t From;  // where its record is
        };
        Walker walkers[kWalkers];
        std::size_t active = 0;
        std::size_t leader = leaders * part / threads;
        const std::size_t lastLeader = leaders * (part + 1) / threads;
        const auto start = [&](Walker& w) {
            for (; leader < lastLeader; ++leader) {
                const std::size_t slot = leader * kLeaderEvery;
                if (source[slot] != slot) {
                    w = {slot, source[slot]};
                    fetch(w.From);
                    ++leader;
                    return true;
                }
            }
            return false;
        };
        while (active < kWalkers && start(walkers[active]))
            ++active;
        while (active > 0) {
            for (std::size_t k = 0; k < active;) {
                Walker& w = walkers[k];
                source[w.To] = static_cast<std::uint32_t>(w.To);
                if (w.From % kLeaderEvery == 0) {
                    table[w.To] = aside[w.From / kLeaderEvery];
                    if (!start(w)) {
                        w = walkers[--active];
                        continue;
                    }
                } else {
                    table[w.To] = table[w.From];
                    w.To = w.From;
                    w.From = source[w.To];
                    fetch(w.From);
                }
                ++k;
            }
        }
    });

    for (std::size_t first = 0; first < count; ++first) {
        if (source[first] == first)
            continue;
        const TSurveyPoint held = table[first];
        std::size_t to = first;
        for (;;) {
            const std::size_t from = source[to];
            source[to] = static_cast<std::uint32_t>(to);
            if (from == first) {
                table[to] = held;
                break;
            }
            table[to] = table[from];
            to = from;
        }
    }
}

}  // namespace

bool SortByKeys(TSurveyPoint* table, std::size_t count, SortMode mode, const SortThreads& sortThreads)
{
    if (count > UINT32_MAX - 1)
        return false;
    const std::size_t threads = ThreadsFor(count, sortThreads.MinRecords, sortThreads.Count);
    const auto partBegin = [&](std::size_t part) { return count * part / threads; };

    // Each thread numbers the access points of its share of the records.
    LargeArray<std::uint32_t> groupOf(count);
    LargeArray<Entry> entries(count);
    std::vector<GroupTable> tables;
    tables.reserve(threads);
    for (std::size_t part = 0; part < threads; ++part)
        tables.emplace_back(partBegin(part + 1) - partBegin(part));
    std::vector<char> keyed(threads, 0);
    RunParts(threads, [&](std::size_t part) {
        keyed[part] = NumberRecords(table, partBegin(part), partBegin(part + 1), mode, tables[part], groupOf.get(),
                                    entries.get());
    });
    if (std::find(keyed.begin(), keyed.end(), 0) != keyed.end())
        return false;

    // One numbering for all: the first thread's, which the others' join.
    // Each thread then renumbers its share and counts its records per group.
    GroupTable& all = tables[0];
    std::vector<std::vector<std::uint32_t>> renumber(threads);
    for (std::size_t part = 1; part < threads; ++part) {
        const GroupTable& own = tables[part];
        renumber[part].resize(own.Size());
        for (std::uint32_t g = 0; g < own.Size(); ++g)
            renumber[part][g] = all.Exact(Hash(own.Key(g)), own.Key(g));
    }
    const std::size_t groupCount = all.Size();
    // Per thread and group: its records, then where the next of them goes.
    std::vector<std::vector<std::uint32_t>> next(threads, std::vector<std::uint32_t>(groupCount, 0));
    RunParts(threads, [&](std::size_t part) {
        std::uint32_t* const counts = next[part].data();
        for (std::size_t i = partBegin(part); i < partBegin(part + 1); ++i) {
            if (part > 0)
                groupOf[i] = renumber[part][groupOf[i]];
            ++counts[groupOf[i]];
        }
    });

    // Rank the access points and lay out each one's run of records, the
    // threads' shares one after the other, so that a run keeps table order.
    std::vector<std::uint32_t> ranked(groupCount);
    for (std::uint32_t g = 0; g < groupCount; ++g)
        ranked[g] = g;
    std::sort(ranked.begin(), ranked.end(),
              [&all](std::uint32_t a, std::uint32_t b) { return all.Key(a) < all.Key(b); });
    std::vector<std::uint32_t> runStart(groupCount + 1);  // by rank
    std::uint32_t at = 0;
    for (std::size_t r = 0; r < groupCount; ++r) {
        runStart[r] = at;
        for (std::size_t part = 0; part < threads; ++part) {
            const std::uint32_t n = next[part][ranked[r]];
            next[part][ranked[r]] = at;
            at += n;
        }
    }
    runStart[groupCount] = at;
    LargeArray<Entry> order(count);
    RunParts(threads, [&](std::size_t part) {
        std::uint32_t* const to = next[part].data();
        for (std::size_t i = partBegin(part); i < partBegin(part + 1); ++i)
            order[to[groupOf[i]]++] = entries[i];
    });
    entries.reset();

    // Inside each run: the third key, then the line; then where each slot's
    // record is now.
    std::uint32_t* const source = groupOf.get();
    RunParts(threads, [&](std::size_t part) {
        for (std::size_t r = groupCount * part / threads; r < groupCount * (part + 1) / threads; ++r) {
            Entry* const first = order.get() + runStart[r];
            Entry* const last = order.get() + runStart[r + 1];
            if (!std::is_sorted(first, last))
                std::sort(first, last);
            for (std::uint32_t d = runStart[r]; d < runStart[r + 1]; ++d)
                source[d] = order[d].Index;
        }
    });
    order.reset();
    MoveIntoOrder(table, source, count, threads);
    return true;
}

}  // namespace brisolde
