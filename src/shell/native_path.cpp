/*
 * Converts file names between QString and bytes; both directions must use the same encoding per
 * platform.
 */
#include "native_path.h"

#include <QFile>

namespace brisolde {

std::string NativePath(const QString& path)
{
#ifdef _WIN32
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

QString FromNativeText(std::string_view text)
{
    // The size is passed because a string_view need not be null-terminated.
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
#ifdef _WIN32
    return QString::fromUtf8(bytes);
#else
    return QFile::decodeName(bytes);
#endif
}

}  // namespace brisolde
