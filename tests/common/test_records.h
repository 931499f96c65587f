#pragma once

#include <cstdint>
#include <cstring>

#include "channel.h"
#include "survey_point.h"

// Builds a record as the reader would: every text field zero-padded.
inline brisolde::TSurveyPoint MakeRecord(const char* latitude, const char* longitude, const char* ssid,
                                         const char* mac, const char* time, int signal, int snr,
                                         unsigned flags, unsigned channelBits)
{
    brisolde::TSurveyPoint p{};
    std::strncpy(p.Latitude, latitude, sizeof p.Latitude - 1);
    std::strncpy(p.Longitude, longitude, sizeof p.Longitude - 1);
    std::strncpy(p.SSID, ssid, sizeof p.SSID - 1);
    std::strncpy(p.MAC, mac, sizeof p.MAC - 1);
    std::strncpy(p.Time, time, sizeof p.Time - 1);
    p.Signal = signal;
    p.SNR = snr;
    // As the scanner's reader marks them: 0 is no reading.
    p.Measured = static_cast<std::uint8_t>((signal != 0 ? brisolde::kMeasuredSignal : 0)
                                           | (snr != 0 ? brisolde::kMeasuredSnr : 0));
    p.Flags = flags;
    p.ChannelBits = channelBits;
    p.Channel = static_cast<std::uint16_t>(brisolde::ChannelFromBits(channelBits));
    return p;
}

// The fields of a record by name; what is not named is empty or 0.
struct RecordFields {
    const char* Latitude = "";
    const char* Longitude = "";
    const char* SSID = "";
    const char* MAC = "";
    const char* Time = "";
    int Signal = 0;
    int SNR = 0;
    unsigned Flags = 0;
    unsigned ChannelBits = 0;
    unsigned Date = 0;
    unsigned Channel = 0;
    unsigned FileIndex = 0;
    brisolde::SecurityClass Security = brisolde::SecurityClass::Open;
    int Measured = -1;  // kMeasured... bits; -1: as the scanner's reader marks them
};

// Record({.Latitude = "1.5", .Longitude = "2.5", .SSID = "net", .MAC = "0a:01", .Channel = 6})
inline brisolde::TSurveyPoint Record(const RecordFields& f)
{
    brisolde::TSurveyPoint p = MakeRecord(f.Latitude, f.Longitude, f.SSID, f.MAC, f.Time, f.Signal, f.SNR, f.Flags,
                                          f.ChannelBits);
    p.Date = f.Date;
    p.Channel = static_cast<std::uint16_t>(f.Channel);
    p.FileIndex = f.FileIndex;
    p.Security = f.Security;
    if (f.Measured >= 0)
        p.Measured = static_cast<std::uint8_t>(f.Measured);
    return p;
}
