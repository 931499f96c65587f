#pragma once

// The Cramér-Rao bound on where an access point can be placed from a survey.

#include <vector>

#include "simulated_survey.h"

namespace positions {

// The bound for the access point at `ap` (not a moving one) heard along the
// true route `route`: the square root of the trace of the position block of
// the inverse Fisher information of the log-distance model with normal
// shadowing, dBm = A - 10 n log10(distance) + shadowing, with its place, A
// and n unknown. Every place of the route within reach counts: a reading
// there where the access point was heard, and where it was not, the
// likelihood of a reading below the hearing threshold (a Tobit model). The
// GPS error adds to the shadowing the variance it makes through the signal's
// slope, and the whole-dBm readings their rounding; the scenario's share of
// missed readings is known. Where the shadowing is fixed in space, the
// readings are taken together with the covariance the shared shadowing
// gives them, each weighted by what its censoring leaves of its information
// (see CorrelatedInformation). Infinity where the information does not fix
// the place.
double PositionBound(const AccessPoint& ap, const Scenario& scenario, const std::vector<GroundPoint>& route);

// The Fisher information a reading carries about its mean, times its
// variance, for z = (threshold - mean) / sigma, when a share `missed` of the
// readings are missed at random: 1 for a reading always heard, 0 for one
// never heard. When a reading is not heard, only that is known.
double CensoredInformation(double z, double missed);

}  // namespace positions
