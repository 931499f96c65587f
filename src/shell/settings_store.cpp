#include "settings_store.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVariant>

#include <algorithm>

#include "export_options.h"
#include "output_format.h"

namespace brisolde {

namespace {

const QString kCompany = QStringLiteral("Quilda");
const QString kProduct = QStringLiteral("Orvane");

constexpr std::int32_t kLargestDefaultSize = 5;
constexpr std::int32_t kLastPointSelection = 3;

// Where the native store keeps value types (the Windows registry, macOS
// property lists) a text is never an integer. The Unix store is a text file,
// where an integer is written as its decimal digits.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
constexpr bool kStoreKeepsTypes = true;
#else
constexpr bool kStoreKeepsTypes = false;
#endif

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
        if (kStoreKeepsTypes)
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

StoredSettings LoadSettings(const QString& programFolder)
{
    QSettings store(kCompany, kProduct);
    StoredSettings values;

    values.Left = ReadInteger(store, QStringLiteral("Left"));
    values.Top = ReadInteger(store, QStringLiteral("Top"));
    values.Height = ReadInteger(store, QStringLiteral("Height"));
    values.Width = ReadInteger(store, QStringLiteral("Width"));
    values.Maximized = ReadFlag(store, QStringLiteral("Maximized")).value_or(false);

    values.Directory = ReadText(store, QStringLiteral("Directory")).value_or(programFolder);
    values.SaveToDirectory = ReadText(store, QStringLiteral("SaveToDirectory")).value_or(values.Directory);

    const std::int32_t size = ReadInteger(store, QStringLiteral("DefaultSize")).value_or(0);
    values.DefaultSize = size >= 0 && size <= kLargestDefaultSize ? size : -1;

    values.DefaultColor = ReadInteger(store, QStringLiteral("DefaultColor")).value_or(kRed);

    // No selection would make Save write nothing.
    values.Points = std::clamp(ReadInteger(store, QStringLiteral("Points")).value_or(0), 0, kLastPointSelection);

    // A format that names no item would make Save write nothing.
    if (const auto format = ReadInteger(store, QStringLiteral("OutputFormat")))
        values.OutputFormat = OutputFormatFromStored(*format);

    values.IncludeChannel = ReadFlag(store, QStringLiteral("IncludeChannel"));
    values.IncludeSSID = ReadFlag(store, QStringLiteral("IncludeSSID"));
    values.IncludeMAC = ReadFlag(store, QStringLiteral("IncludeMAC"));
    values.ColorCode = ReadFlag(store, QStringLiteral("ColorCode"));
    values.SizeCode = ReadFlag(store, QStringLiteral("SizeCode"));
    values.WepCode = ReadFlag(store, QStringLiteral("WepCode"));
    values.KeepNoFix = ReadFlag(store, QStringLiteral("KeepNoFix")).value_or(false);

    values.ShowMap = ReadFlag(store, QStringLiteral("ShowMap")).value_or(true);
    values.MapSplitter = ReadSplitterSizes(ReadText(store, QStringLiteral("MapSplitter")).value_or(QString()));
    values.MapTileUrl = ReadText(store, QStringLiteral("MapTileUrl")).value_or(QString());
    values.MapTileAttribution = ReadText(store, QStringLiteral("MapTileAttribution")).value_or(QString());
    return values;
}

bool StoreSettings(const StoredSettings& values, QString* storeName)
{
    QSettings store(kCompany, kProduct);
    auto flag = [](const std::optional<bool>& value) { return value.value_or(false) ? 1 : 0; };
    store.setValue(QStringLiteral("Left"), values.Left.value_or(0));
    store.setValue(QStringLiteral("Top"), values.Top.value_or(0));
    store.setValue(QStringLiteral("Height"), values.Height.value_or(0));
    store.setValue(QStringLiteral("Width"), values.Width.value_or(0));
    store.setValue(QStringLiteral("Maximized"), values.Maximized ? 1 : 0);
    store.setValue(QStringLiteral("Directory"), values.Directory);
    store.setValue(QStringLiteral("SaveToDirectory"), values.SaveToDirectory);
    store.setValue(QStringLiteral("Points"), values.Points);
    store.setValue(QStringLiteral("DefaultSize"), values.DefaultSize);
    store.setValue(QStringLiteral("DefaultColor"), values.DefaultColor);
    store.setValue(QStringLiteral("IncludeChannel"), flag(values.IncludeChannel));
    store.setValue(QStringLiteral("IncludeSSID"), flag(values.IncludeSSID));
    store.setValue(QStringLiteral("IncludeMAC"), flag(values.IncludeMAC));
    store.setValue(QStringLiteral("ColorCode"), flag(values.ColorCode));
    store.setValue(QStringLiteral("SizeCode"), flag(values.SizeCode));
    store.setValue(QStringLiteral("WepCode"), flag(values.WepCode));
    store.setValue(QStringLiteral("OutputFormat"), static_cast<int>(values.OutputFormat));
    store.setValue(QStringLiteral("KeepNoFix"), values.KeepNoFix ? 1 : 0);
    store.setValue(QStringLiteral("ShowMap"), values.ShowMap ? 1 : 0);
    QStringList sizes;
    for (const int size : values.MapSplitter)
        sizes.append(QString::number(size));
    store.setValue(QStringLiteral("MapSplitter"), sizes.join(QLatin1Char(',')));
    store.setValue(QStringLiteral("MapTileUrl"), values.MapTileUrl);
    store.setValue(QStringLiteral("MapTileAttribution"), values.MapTileAttribution);
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    if (storeName)
        *storeName = QDir::toNativeSeparators(store.fileName());
    return false;
}

void RedirectSettings(const QString& folder)
{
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
