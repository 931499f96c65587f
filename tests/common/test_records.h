#pragma once

#include <cstring>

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
    p.Flags = flags;
    p.ChannelBits = channelBits;
    return p;
}
