#include "file_io.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace brisolde {

namespace {

bool ReadAll(QFile& file, std::string& bytes)
{
    const qint64 size = file.size();
    if (file.isSequential() || size <= 0) {
        // Pipes, devices and files whose size is not known in advance.
        char chunk[1 << 16];
        for (;;) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
    }
    bytes.resize(static_cast<std::size_t>(size));
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(bytes.data() + done, size - done);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(static_cast<std::size_t>(done));
    // A file that grew while it was read: take the rest as well.
    char chunk[1 << 16];
    for (qint64 n; (n = file.read(chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const QString& path)
{
    QFile file;
    bool opened;
    if (path == QLatin1String("-"))
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened)
        return std::nullopt;
    std::string bytes;
    if (!ReadAll(file, bytes))
        return std::nullopt;
    return bytes;
}

bool SaveWholeFile(const QString& path, const std::string& bytes)
{
    if (path == QLatin1String("-")) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return false;
        const bool ok = out.write(bytes.data(), static_cast<qint64>(bytes.size()))
                        == static_cast<qint64>(bytes.size());
        return out.flush() && ok;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString CannotOpenMessage(const QString& path)
{
    return QStringLiteral("Cannot open file %1").arg(path);
}

QString CannotCreateMessage(const QString& path)
{
    return QStringLiteral("Cannot create file %1").arg(path);
}

}  // namespace brisolde
