/*
 * Turns comma lists of security and band names into bit sets, places a record in a radio band, and
 * tests access points against filters built from such sets. The two name tables serve both the
 * listing and the parsing of names, so a name listed is also one the parser takes.
 * UntickFilteredOut reduces an item to its traits through TraitsOf, then lets PassesFilters decide
 * whether its tick stays. A set of zero bits means no filter of that kind.
 */
#include "access_point_filter.h"

#include <array>

#include "ascii.h"
#include "channel.h"

namespace brisolde {

namespace {

constexpr std::array<BandInfo, 3> kBands{{
    {Band::Ghz2_4, "2.4", "2.4 GHz"},
    {Band::Ghz5, "5", "5 GHz"},
    {Band::Ghz6, "6", "6 GHz"},
}};

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The union of the bits `bitOf` gives each name of the comma list.
template <typename Set, typename BitOf>
std::optional<Set> SetFromNames(std::string_view names, BitOf bitOf)
{
    // One unknown name refuses the whole list. For bands "2.4, 5" gives both bits, while "2.4,"
    // fails because the text after the last comma is an empty name. A repeated name changes
    // nothing.
    Set set = 0;
    while (true) {
        const std::size_t comma = names.find(',');
        const std::optional<Set> bit = bitOf(TrimSpaces(names.substr(0, comma)));
        if (!bit)
            return std::nullopt;
        set = static_cast<Set>(set | *bit);
        if (comma == std::string_view::npos)
            return set;
        names.remove_prefix(comma + 1);
    }
}

constexpr std::array<SecurityClass, 9> kSecurityClasses{
    SecurityClass::Open,    SecurityClass::WEP,       SecurityClass::WPA, SecurityClass::WPA2, SecurityClass::WPA3,
    SecurityClass::Encrypted, SecurityClass::Unknown, SecurityClass::Bluetooth, SecurityClass::BLE,
};
// Compares the counts only, so a class listed twice in place of another would still compile.
static_assert(kSecurityClassCount == kSecurityClasses.size());

}  // namespace

std::span<const SecurityClass> SecurityClasses()
{
    return kSecurityClasses;
}

std::string SecurityConverterNames()
{
    std::string names;
    for (const SecurityClass security : kSecurityClasses)
        names += (names.empty() ? "" : ", ") + SecurityConverterName(security);
    return names;
}

std::string BandConverterNames()
{
    std::string names;
    for (const BandInfo& band : kBands)
        names += (names.empty() ? "" : ", ") + std::string(band.ConverterName);
    return names;
}

std::string SecurityConverterName(SecurityClass security)
{
    std::string name(SecurityName(security));
    for (char& c : name)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

std::optional<SecuritySet> SecuritySetFromNames(std::string_view names)
{
    return SetFromNames<SecuritySet>(names, [](std::string_view name) -> std::optional<SecuritySet> {
        for (const SecurityClass security : kSecurityClasses) {
            if (EqualsNoCase(name, SecurityConverterName(security)))
                return SecurityBit(security);
        }
        return std::nullopt;
    });
}

std::optional<BandSet> BandSetFromNames(std::string_view names)
{
    return SetFromNames<BandSet>(names, [](std::string_view name) -> std::optional<BandSet> {
        for (const BandInfo& band : kBands) {
            // The match is exact, while security names are compared without regard to case.
            if (name == band.ConverterName)
                return BandBit(band.Value);
        }
        return std::nullopt;
    });
}

std::span<const BandInfo> Bands()
{
    return kBands;
}

std::optional<Band> BandOfFrequency(std::uint32_t megahertz)
{
    if (megahertz >= 2400 && megahertz <= 2500)
        return Band::Ghz2_4;
    // From the 4.9 GHz channels of Japan and public safety to the top of U-NII-4.
    if (megahertz >= 4900 && megahertz < 5925)
        return Band::Ghz5;
    // 5925 belongs here and 5924 to 5 GHz, so the two ranges meet without overlapping.
    if (megahertz >= 5925 && megahertz <= 7125)
        return Band::Ghz6;
    return std::nullopt;
}

std::optional<Band> BandOfChannel(std::uint32_t channel)
{
    // The channel's own frequency: none for a number that is no 2.4 or
    // 5 GHz channel (the 6 GHz numbers repeat those).
    const int megahertz = channel <= 0xFFFF ? FrequencyFromChannel(static_cast<int>(channel)) : 0;
    return megahertz != 0 ? BandOfFrequency(static_cast<std::uint32_t>(megahertz)) : std::nullopt;
}

std::optional<Band> BandOf(const TSurveyPoint& point)
{
    // The frequency decides when there is one, since a channel number cannot tell 6 GHz. A
    // frequency outside the ranges gives no band, and the channel is not tried.
    return point.Frequency != 0 ? BandOfFrequency(point.Frequency) : BandOfChannel(point.Channel);
}

AccessPointTraits TraitsOf(const SelectorItem& item, const TSurveyPoint* table)
{
    AccessPointTraits traits;
    // An item without records leaves the table unread. Otherwise FirstRecord must index this same
    // table in its present order.
    if (item.RecordCount > 0)
        traits.Security = table[item.FirstRecord].Security;
    traits.Securities = item.Securities;
    traits.Bands = item.Bands;
    if (item.HasSignal)
        traits.StrongestDbm = SignalDbm(item.BestSignal);
    return traits;
}

bool PassesFilters(const AccessPointFilters& filters, const AccessPointTraits& traits)
{
    // One shared bit is enough within a set, but each filter set must pass.
    if (filters.Securities != 0 && (filters.Securities & traits.Securities) == 0)
        return false;
    if (filters.Bands != 0 && (filters.Bands & traits.Bands) == 0)
        return false;
    // With a minimum of -70, -70 passes and -71 fails, as does an access point with no signal.
    if (filters.MinimumDbm && (!traits.StrongestDbm || *traits.StrongestDbm < *filters.MinimumDbm))
        return false;
    return true;
}

void UntickFilteredOut(SelectorList& list, const TSurveyPoint* table, const AccessPointFilters& filters)
{
    if (!filters.AnySet())
        return;
    // Ticks are only taken away, so looser filters on a later call bring none back.
    for (SelectorItem& item : list) {
        if (!PassesFilters(filters, TraitsOf(item, table)))
            item.Checked = false;
    }
}

}  // namespace brisolde
