#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "selector_list.h"
#include "survey_point.h"

namespace brisolde {

// The radio bands an access point can be heard on.
enum class Band : std::uint8_t { Ghz2_4, Ghz5, Ghz6 };

struct BandInfo {
    Band Value;
    std::string_view ConverterName;  // --band NAME: "2.4", "5", "6"
    std::string_view Caption;        // "2.4 GHz"
};

// Every band, lowest first.
std::span<const BandInfo> Bands();

// A set of bands or of security classes: bit (1 << value).
using BandSet = std::uint8_t;
using SecuritySet = std::uint16_t;
constexpr BandSet BandBit(Band band) { return static_cast<BandSet>(1u << static_cast<unsigned>(band)); }
constexpr SecuritySet SecurityBit(SecurityClass security)
{
    return static_cast<SecuritySet>(1u << static_cast<unsigned>(security));
}

// The band of a frequency in MHz: 2400 to 2500 is 2.4 GHz, 4900 to 5924 is
// 5 GHz, 5925 to 7125 is 6 GHz; any other frequency (0 too) has none.
std::optional<Band> BandOfFrequency(std::uint32_t megahertz);

// The band of a channel number alone: 1 to 14 are 2.4 GHz, 32 to 177 are
// 5 GHz. The 6 GHz channels reuse the others' numbers, so a channel never
// tells 6 GHz; any other number (0 too) tells no band.
std::optional<Band> BandOfChannel(std::uint32_t channel);

// A record's band: from its frequency where the survey gave one, else from
// its channel.
std::optional<Band> BandOf(const TSurveyPoint& point);

// What the filters look at of one access point (a list item). Each is the
// same in every order of its records, so that every point selection ticks
// alike.
struct AccessPointTraits {
    SecurityClass Security = SecurityClass::Unknown;  // its first record's, as the list shows it
    SecuritySet Securities = 0;                       // every class its records tell
    BandSet Bands = 0;                                // every band its records tell; 0: unknown
    std::optional<std::int32_t> StrongestDbm;         // its strongest measured signal
};

AccessPointTraits TraitsOf(const SelectorItem& item, const TSurveyPoint* table);

// The filters on the access points written. An empty set and no minimum are
// "any": that filter lets every access point pass. An access point seen
// under several classes or on several bands passes with any of them. A
// filter that is set does not pass an access point whose value for it is
// unknown.
struct AccessPointFilters {
    SecuritySet Securities = 0;
    BandSet Bands = 0;
    std::optional<std::int32_t> MinimumDbm;  // the strongest signal is at least this

    bool AnySet() const { return Securities != 0 || Bands != 0 || MinimumDbm.has_value(); }
    bool operator==(const AccessPointFilters&) const = default;
};

bool PassesFilters(const AccessPointFilters& filters, const AccessPointTraits& traits);

// The range of a minimum signal the converter takes, in dBm.
inline constexpr std::int32_t kLowestMinimumDbm = -200;
inline constexpr std::int32_t kHighestMinimumDbm = 0;

// Every security class, in the enumeration's order (bit i of a SecuritySet
// is the i-th).
std::span<const SecurityClass> SecurityClasses();

// A security class as the converter names it: "open", "wep", ... "unknown",
// "bluetooth", "ble".
std::string SecurityConverterName(SecurityClass security);

// The names a list takes, for help and messages: "open, wep, wpa, wpa2,
// wpa3, encrypted, unknown, bluetooth, ble" and "2.4, 5, 6".
std::string SecurityConverterNames();
std::string BandConverterNames();

// A comma list of names ("open,wpa2", "2.4,5"), letter case and spaces
// around the names ignored; none for an empty list, an empty name or an
// unknown one.
std::optional<SecuritySet> SecuritySetFromNames(std::string_view names);
std::optional<BandSet> BandSetFromNames(std::string_view names);

// Unticks the items that do not pass: the converter's --security, --band and
// --min-dbm.
void UntickFilteredOut(SelectorList& list, const TSurveyPoint* table, const AccessPointFilters& filters);

}  // namespace brisolde
