#pragma once

// A simulated survey written in each input kind the program reads.

#include <string>
#include <vector>

#include "simulated_survey.h"

namespace positions {

enum class InputKind { ScannerText, WigleCsv, AirodumpLog, KismetLog };

struct InputKindInfo {
    InputKind Kind;
    const char* Name;       // as the table names it
    const char* Extension;  // of the file written
};

// In the order the program names its input kinds.
const std::vector<InputKindInfo>& InputKinds();

// The observations as the scanner's text export, as WiGLE CSV 1.6 and as
// airodump-ng's log (PREFIX-01.log.csv: a row for each packet heard, the
// first of an access point's rows written before its beacon was read, so
// without its ESSID and security).
std::string ScannerExport(const SimulatedSurvey& survey, const std::vector<Observation>& observations);
std::string WigleCsv(const SimulatedSurvey& survey, const std::vector<Observation>& observations);
std::string AirodumpLog(const SimulatedSurvey& survey, const std::vector<Observation>& observations);

// The WiGLE CSV's head (its two first lines) and its rows, one a string.
struct CsvRows {
    std::string Head;
    std::vector<std::string> Rows;
};
CsvRows WigleCsvRows(const SimulatedSurvey& survey, const std::vector<Observation>& observations);

// Kismet's log (.kismet, db_version 10) at `path`, with the tables the
// program reads: a device record for each access point and a packet for
// each observation. False when it cannot be written.
bool WriteKismetLog(const SimulatedSurvey& survey, const std::vector<Observation>& observations,
                    const std::string& path);

// Writes `text` to `path`; false when it cannot.
bool WriteTextFile(const std::string& path, const std::string& text);

}  // namespace positions
