/*
 * Holds one planned failure for each save step, plus two switches, in plain globals with no
 * locking. The ForTesting functions set this state and the save_faults functions read it, and
 * calling Take uses up one call of its step.
 */
#include "save_faults.h"

namespace brisolde {

namespace {

struct Fault {
    int Countdown = 0;  // calls to go, this one included; 0 when none is set
    int Error = 0;
};

Fault g_faults[3];
bool g_namedTemporary = false;
bool g_pause = false;

Fault& FaultOf(SaveStep step)
{
    switch (step) {
    case SaveStep::Write:
        return g_faults[0];
    case SaveStep::Sync:
        return g_faults[1];
    case SaveStep::Rename:
        return g_faults[2];
    }
    return g_faults[0];
}

}  // namespace

void InjectSaveFaultForTesting(SaveStep step, int nth, int error)
{
    FaultOf(step) = Fault{nth > 0 ? nth : 0, error};
}

void ClearSaveFaultsForTesting()
{
    for (Fault& fault : g_faults)
        fault = Fault{};
    g_namedTemporary = false;
    g_pause = false;
}

void ForceNamedTemporaryForTesting(bool on)
{
    g_namedTemporary = on;
}

void PauseBeforeCommitForTesting(bool on)
{
    g_pause = on;
}

namespace save_faults {

int Take(SaveStep step)
{
    Fault& fault = FaultOf(step);
    // With nth 3, the first two calls leave 2 and 1 and return 0. The third reaches 0 and returns
    // the error. After that the first test holds, so a fault fires once until it is set again.
    if (fault.Countdown == 0 || --fault.Countdown > 0)
        return 0;
    return fault.Error;
}

bool NamedTemporaryForced()
{
    return g_namedTemporary;
}

bool PauseBeforeCommit()
{
    return g_pause;
}

}  // namespace save_faults

}  // namespace brisolde
