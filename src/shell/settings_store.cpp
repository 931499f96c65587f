#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

#include "excluded_area.h"
#include "messages.h"

namespace brisolde {

namespace {

const QString kCompany = QStringLiteral("Quilda");
const QString kProduct = QStringLiteral("Orvane");

// Where the native store keeps value types (the Windows registry, macOS
// property lists) a text is never an integer. The Unix store is a text file,
// where an integer is written as its decimal digits.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
constexpr bool kStoreKeepsTypes = true;
#else
constexpr bool kStoreKeepsTypes = false;
#endif

QString g_redirectedFolder;  // set by RedirectSettings

// A store sent to a folder of its own is a text file on every platform
// (QSettings::setPath does not move the Windows registry).
bool StoreKeepsTypes()
{
#ifdef Q_OS_WIN
    return kStoreKeepsTypes && g_redirectedFolder.isEmpty();
#else
    return kStoreKeepsTypes;
#endif
}

// The keys of the window's own values; the options' keys are in OptionSettings().
const QString kLeftKey = QStringLiteral("Left");
const QString kTopKey = QStringLiteral("Top");
const QString kHeightKey = QStringLiteral("Height");
const QString kWidthKey = QStringLiteral("Width");
const QString kMaximizedKey = QStringLiteral("Maximized");
const QString kDirectoryKey = QStringLiteral("Directory");
const QString kSaveToDirectoryKey = QStringLiteral("SaveToDirectory");
const QString kRecentSurveysKey = QStringLiteral("RecentSurveys");
const QString kFilesKey = QStringLiteral("Files");
const QString kExcludedAreasKey = QStringLiteral("ExcludedAreas");
const QString kAreaKey = QStringLiteral("Area");
const QString kExcludedSsidsKey = QStringLiteral("ExcludedSsids");
const QString kPatternKey = QStringLiteral("Pattern");
const QString kShowMapKey = QStringLiteral("ShowMap");
const QString kMapSplitterKey = QStringLiteral("MapSplitter");
const QString kMapTileUrlKey = QStringLiteral("MapTileUrl");
const QString kMapTileAttributionKey = QStringLiteral("MapTileAttribution");

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// The Unix store is the file "Quilda/Orvane.conf" in the user's
// configuration folder, opened by its name: the store opened by company
// and product would also read the company's own file beside it, and it
// reads every file as it is made, so a FIFO there would hold the start
// for ever.
QString StoreFile()
{
    const QString folder = g_redirectedFolder.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               : g_redirectedFolder;
    return folder + QLatin1Char('/') + kCompany + QLatin1Char('/') + kProduct + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> OpenStore()
{
    return std::make_unique<QSettings>(StoreFile(), QSettings::NativeFormat);
}

// A store file that is there and is not a regular file (a FIFO, a device,
// a folder) is neither read nor written.
bool StoreFileIsUsable()
{
    struct stat info;
    return stat(QFile::encodeName(StoreFile()).constData(), &info) != 0 || S_ISREG(info.st_mode);
}

// Tells on standard error that the store is left alone.
void WarnStoreUnusable()
{
    std::fprintf(stderr, "%s\n", SettingsNotRegularMessage(QFile::encodeName(StoreFile()).toStdString()).c_str());
    std::fflush(stderr);
}
#else
std::unique_ptr<QSettings> OpenStore()
{
#ifdef Q_OS_WIN
    if (!g_redirectedFolder.isEmpty())
        return std::make_unique<QSettings>(
            g_redirectedFolder + QLatin1Char('/') + kCompany + QLatin1Char('/') + kProduct + QStringLiteral(".ini"),
            QSettings::IniFormat);
#endif
    return std::make_unique<QSettings>(kCompany, kProduct);
}

bool StoreFileIsUsable()
{
    return true;
}

void WarnStoreUnusable() {}
#endif

QString ToQString(std::string_view key)
{
    return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
}

// A stored 32-bit integer value; nothing when it is missing or not an integer.
std::optional<std::int32_t> ReadInteger(const QSettings& store, const QString& name)
{
    if (!store.contains(name))
        return std::nullopt;
    const QVariant value = store.value(name);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A registry DWORD may come back unsigned; keep its 32 bits.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.toULongLong()));
    case QMetaType::QString: {
        if (StoreKeepsTypes())
            return std::nullopt;
        bool ok = false;
        const int number = value.toString().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
        return static_cast<std::int32_t>(number);
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> ReadFlag(const QSettings& store, const QString& name)
{
    if (const auto value = ReadInteger(store, name))
        return *value != 0;
    return std::nullopt;
}

// A stored text value; nothing when it is missing or not a text.
std::optional<QString> ReadText(const QSettings& store, const QString& name)
{
    if (!store.contains(name))
        return std::nullopt;
    const QVariant value = store.value(name);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// A text of the store as it stands: a value written by hand with commas
// and no quotes reads as a list of texts, which is one text again.
std::optional<QString> ReadTextAsWritten(QSettings& store, const QString& name)
{
    if (!store.contains(name))
        return std::nullopt;
    const QVariant value = store.value(name);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// How many entries of an array are read: what it says, up to `most`.
int ArrayEntriesRead(QSettings& store, const QString& key, int most)
{
    return std::clamp(store.beginReadArray(key), 0, most);
}

// The excluded areas, each as the text "lat,lon,radius_m[,name]" that the
// converter's areas files hold, and the SSID patterns, as UTF-8 bytes; each
// array read for at most kExclusionEntriesKept entries. An entry that does
// not read as an area (or is no pattern) goes to `values` as it stands.
void ReadExclusionLists(QSettings& store, ReadExclusions& exclusions, StoredSettings& values)
{
    const int areas = ArrayEntriesRead(store, kExcludedAreasKey, kExclusionEntriesKept);
    for (int i = 0; i < areas; ++i) {
        store.setArrayIndex(i);
        const std::optional<QString> text = ReadTextAsWritten(store, kAreaKey);
        if (!text)
            continue;
        if (std::optional<ExcludedArea> area = ParseArea(text->toStdString()))
            exclusions.Areas.push_back(std::move(*area));
        else
            values.IgnoredAreas.append(*text);
    }
    store.endArray();
    const int patterns = ArrayEntriesRead(store, kExcludedSsidsKey, kExclusionEntriesKept);
    for (int i = 0; i < patterns; ++i) {
        store.setArrayIndex(i);
        const std::optional<QString> pattern = ReadTextAsWritten(store, kPatternKey);
        if (pattern && !pattern->isEmpty())
            exclusions.SsidPatterns.push_back(pattern->toStdString());
    }
    store.endArray();
}

void WriteExclusionLists(QSettings& store, const ReadExclusions& exclusions, const StoredSettings& values)
{
    store.remove(kExcludedAreasKey);
    store.beginWriteArray(kExcludedAreasKey, static_cast<int>(exclusions.Areas.size() + values.IgnoredAreas.size()));
    int index = 0;
    for (const ExcludedArea& area : exclusions.Areas) {
        store.setArrayIndex(index++);
        store.setValue(kAreaKey, QString::fromStdString(AreaText(area)));
    }
    for (const QString& text : values.IgnoredAreas) {
        store.setArrayIndex(index++);
        store.setValue(kAreaKey, text);
    }
    store.endArray();
    store.remove(kExcludedSsidsKey);
    store.beginWriteArray(kExcludedSsidsKey, static_cast<int>(exclusions.SsidPatterns.size()));
    for (std::size_t i = 0; i < exclusions.SsidPatterns.size(); ++i) {
        store.setArrayIndex(static_cast<int>(i));
        store.setValue(kPatternKey, QString::fromStdString(exclusions.SsidPatterns[i]));
    }
    store.endArray();
}

// "430,520": the widths of the list and the map; empty for anything else.
QList<int> ReadSplitterSizes(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    QList<int> sizes;
    for (const QString& part : parts) {
        bool ok = false;
        const int size = part.toInt(&ok, 10);
        if (!ok || size < 0)
            return {};
        sizes.append(size);
    }
    return sizes;
}

// Room of the title bar that must stay on a screen: its height above the
// client area (a typical frame's; the real one is not known before the
// window is shown) and a width the pointer can take hold of.
constexpr qint64 kTitleBarHeight = 24;
constexpr qint64 kTitleBarGrip = 64;

// 64-bit edges, so that stored extremes cannot overflow.
struct Box {
    qint64 Left, Top, Width, Height;
    qint64 Right() const { return Left + Width; }  // one past
    qint64 Bottom() const { return Top + Height; }
};

Box ToBox(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// How much of the title bar lies on the area: its visible width when the
// title bar's height is wholly on the area, else 0.
qint64 TitleBarOnArea(const Box& title, const Box& area)
{
    if (title.Top < area.Top || title.Bottom() > area.Bottom())
        return 0;
    return std::max<qint64>(0, std::min(title.Right(), area.Right()) - std::max(title.Left, area.Left));
}

double DistanceSquared(qint64 x, qint64 y, const Box& area)
{
    // In floating point: two squares of distances near 2^32 do not fit 64 bits.
    const auto dx = static_cast<double>(x < area.Left ? area.Left - x : (x >= area.Right() ? x - area.Right() + 1 : 0));
    const auto dy = static_cast<double>(y < area.Top ? area.Top - y : (y >= area.Bottom() ? y - area.Bottom() + 1 : 0));
    return dx * dx + dy * dy;
}

int Bounded(qint64 value, qint64 low, qint64 high)
{
    return static_cast<int>(std::max(low, std::min(value, high)));
}

}  // namespace

StoredSettings LoadSettings(const QString& defaultFolder)
{
    StoredSettings values;
    if (!StoreFileIsUsable()) {
        WarnStoreUnusable();
        values.Directory = values.SaveToDirectory = defaultFolder;
        return values;
    }
    const std::unique_ptr<QSettings> opened = OpenStore();
    QSettings& store = *opened;

    values.Left = ReadInteger(store, kLeftKey);
    values.Top = ReadInteger(store, kTopKey);
    values.Height = ReadInteger(store, kHeightKey);
    values.Width = ReadInteger(store, kWidthKey);
    values.Maximized = ReadFlag(store, kMaximizedKey).value_or(false);

    values.Directory = ReadText(store, kDirectoryKey).value_or(defaultFolder);
    values.SaveToDirectory = ReadText(store, kSaveToDirectoryKey).value_or(values.Directory);

    for (const OptionSetting& option : OptionSettings()) {
        if (const auto stored = ReadInteger(store, ToQString(option.Key)))
            option.Take(values.Options, *stored);
    }

    const int recent = ArrayEntriesRead(store, kRecentSurveysKey, kRecentSurveysKept);
    for (int i = 0; i < recent; ++i) {
        store.setArrayIndex(i);
        const QStringList files = store.value(kFilesKey).toStringList();
        if (!files.isEmpty())
            values.RecentSurveys.append(files);
    }
    store.endArray();

    ReadExclusionLists(store, values.Options.Load.Exclusions, values);

    values.ShowMap = ReadFlag(store, kShowMapKey).value_or(true);
    values.MapSplitter = ReadSplitterSizes(ReadText(store, kMapSplitterKey).value_or(QString()));
    values.MapTileUrl = ReadText(store, kMapTileUrlKey).value_or(QString());
    values.MapTileAttribution = ReadText(store, kMapTileAttributionKey).value_or(QString());
    return values;
}

QList<QStringList> WithRecentSurvey(QList<QStringList> recent, const QStringList& files)
{
    recent.removeAll(files);
    recent.prepend(files);
    while (recent.size() > kRecentSurveysKept)
        recent.removeLast();
    return recent;
}

bool StoreSettings(const StoredSettings& values, QString* storeName)
{
    // Told at the start; nothing is written over it.
    if (!StoreFileIsUsable())
        return true;
    const std::unique_ptr<QSettings> opened = OpenStore();
    QSettings& store = *opened;
    store.setValue(kLeftKey, values.Left.value_or(0));
    store.setValue(kTopKey, values.Top.value_or(0));
    store.setValue(kHeightKey, values.Height.value_or(0));
    store.setValue(kWidthKey, values.Width.value_or(0));
    store.setValue(kMaximizedKey, values.Maximized ? 1 : 0);
    store.setValue(kDirectoryKey, values.Directory);
    store.setValue(kSaveToDirectoryKey, values.SaveToDirectory);
    for (const OptionSetting& option : OptionSettings())
        store.setValue(ToQString(option.Key), option.Stored(values.Options));
    store.remove(kRecentSurveysKey);
    store.beginWriteArray(kRecentSurveysKey, static_cast<int>(values.RecentSurveys.size()));
    for (qsizetype i = 0; i < values.RecentSurveys.size(); ++i) {
        store.setArrayIndex(static_cast<int>(i));
        store.setValue(kFilesKey, values.RecentSurveys.at(i));
    }
    store.endArray();
    WriteExclusionLists(store, values.Options.Load.Exclusions, values);
    store.setValue(kShowMapKey, values.ShowMap ? 1 : 0);
    QStringList sizes;
    for (const int size : values.MapSplitter)
        sizes.append(QString::number(size));
    store.setValue(kMapSplitterKey, sizes.join(QLatin1Char(',')));
    store.setValue(kMapTileUrlKey, values.MapTileUrl);
    store.setValue(kMapTileAttributionKey, values.MapTileAttribution);
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    if (storeName)
        *storeName = QDir::toNativeSeparators(store.fileName());
    return false;
}

std::unique_ptr<QSettings> OpenSettingsStore()
{
    return OpenStore();
}

void RedirectSettings(const QString& folder)
{
    g_redirectedFolder = folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

WindowPlacement FitWindowPlacement(const WindowPlacement& stored, QSize minimum, const QList<QRect>& areas)
{
    if (areas.isEmpty())
        return {std::nullopt, minimum};

    // The screen the window lands on: the one holding most of its title bar,
    // else the one nearest its corner; without a position, the primary one.
    const auto storedWidth = static_cast<qint64>(std::max(stored.Size.width(), minimum.width()));
    qsizetype chosen = 0;
    if (stored.Position) {
        const Box title{stored.Position->x(), stored.Position->y(), storedWidth, kTitleBarHeight};
        qint64 best = 0;
        for (qsizetype i = 0; i < areas.size(); ++i) {
            const qint64 onArea = TitleBarOnArea(title, ToBox(areas.at(i)));
            if (onArea > best) {
                best = onArea;
                chosen = i;
            }
        }
        if (best == 0) {
            double nearest = -1;
            for (qsizetype i = 0; i < areas.size(); ++i) {
                const double distance = DistanceSquared(title.Left, title.Top, ToBox(areas.at(i)));
                if (nearest < 0 || distance < nearest) {
                    nearest = distance;
                    chosen = i;
                }
            }
        }
    }
    const Box area = ToBox(areas.at(chosen));

    // At most the available size, at least the minimum: the minimum wins.
    WindowPlacement fitted;
    fitted.Size = QSize(Bounded(stored.Size.width(), minimum.width(), std::max<qint64>(area.Width, minimum.width())),
                        Bounded(stored.Size.height(), minimum.height(),
                                std::max<qint64>(area.Height, minimum.height())));
    if (!stored.Position)
        return fitted;

    const Box title{stored.Position->x(), stored.Position->y(), fitted.Size.width(), kTitleBarHeight};
    if (TitleBarOnArea(title, area) >= std::min(kTitleBarGrip, title.Width)) {
        fitted.Position = stored.Position;
        return fitted;
    }
    // Moved the shortest way to lie wholly on the area, or at its top left
    // corner when it is larger than the area.
    fitted.Position = QPoint(Bounded(title.Left, area.Left, std::max(area.Left, area.Right() - fitted.Size.width())),
                             Bounded(title.Top, area.Top, std::max(area.Top, area.Bottom() - fitted.Size.height())));
    return fitted;
}

QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas.append(screen->availableGeometry());
    }
    return areas;
}

}  // namespace brisolde
