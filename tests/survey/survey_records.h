#pragma once

#include <cstring>

#include "survey_point.h"

// Builds a record for the ordering and list tests.
inline brisolde::TSurveyPoint MakePoint(const char* ssid, const char* mac, const char* time = "00:00:00",
                                        int signal = 0, int snr = 0, unsigned bits = 0)
{
    brisolde::TSurveyPoint p{};
    std::strncpy(p.SSID, ssid, sizeof p.SSID - 1);
    std::strncpy(p.MAC, mac, sizeof p.MAC - 1);
    std::strncpy(p.Time, time, sizeof p.Time - 1);
    p.Signal = signal;
    p.SNR = snr;
    p.ChannelBits = bits;
    return p;
}
