#pragma once

#include <QList>
#include <QSettings>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

#include "option_settings.h"

namespace brisolde {

// The values of the per-user settings store (company "Quilda", product
// "Orvane"), read with their value ranges applied. A missing value is empty
// where the window keeps its own state for it.
struct StoredSettings {
    std::optional<std::int32_t> Left;
    std::optional<std::int32_t> Top;
    std::optional<std::int32_t> Width;
    std::optional<std::int32_t> Height;
    bool Maximized = false;

    QString Directory;        // with its trailing separator
    QString SaveToDirectory;  // likewise

    // The options, each one missing at its first start's value.
    ProgramOptions Options;

    // The sets of survey files opened last, the latest first, at most
    // kRecentSurveysKept of them (the array "RecentSurveys").
    QList<QStringList> RecentSurveys;

    // Entries of the array "ExcludedAreas" that are not an area, as they
    // stand: not used, but written back as they were, so that a value
    // mistyped by hand is not lost.
    QStringList IgnoredAreas;

    bool ShowMap = true;
    QList<int> MapSplitter;  // the widths of the list and the map; empty when not stored
    QString MapTileUrl;      // empty: no base map
    QString MapTileAttribution;
};

inline constexpr int kRecentSurveysKept = 8;
// The most excluded areas, and the most SSID patterns, the store is read for.
inline constexpr int kExclusionEntriesKept = 10000;

// `recent` with `files` in front, an equal set further down dropped, and no
// more than kRecentSurveysKept sets.
QList<QStringList> WithRecentSurvey(QList<QStringList> recent, const QStringList& files);

// Reads the store. `defaultFolder` is the open folder when none is stored.
StoredSettings LoadSettings(const QString& defaultFolder);

// Writes every value; false when the store could not be written (its file
// name then goes to `storeName`).
bool StoreSettings(const StoredSettings& values, QString* storeName);

// Sends the settings of this process to a folder of its own, so that tools
// and tests neither read nor change the user's.
void RedirectSettings(const QString& folder);

// The store itself, where LoadSettings and StoreSettings read and write it.
std::unique_ptr<QSettings> OpenSettingsStore();

// Where a window goes: its frame's top left corner (empty: the system
// chooses) and its client size.
struct WindowPlacement {
    std::optional<QPoint> Position;
    QSize Size;
};

// Fits a stored placement onto the available areas of the screens, the
// primary screen's first: the size at most the available size of the
// screen the window lands on and at least `minimum`, and part of the title
// bar on a screen. With no screen at all the window takes `minimum`.
WindowPlacement FitWindowPlacement(const WindowPlacement& stored, QSize minimum, const QList<QRect>& areas);

// The available areas of the screens present, the primary screen's first.
QList<QRect> AvailableScreenAreas();

}  // namespace brisolde
