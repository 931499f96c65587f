#pragma once

#include "test_records.h"

// A record for the ordering and list tests, where position and flags do not matter.
inline brisolde::TSurveyPoint MakePoint(const char* ssid, const char* mac, const char* time = "00:00:00",
                                        int signal = 0, int snr = 0, unsigned bits = 0)
{
    return MakeRecord("", "", ssid, mac, time, signal, snr, 0, bits);
}
