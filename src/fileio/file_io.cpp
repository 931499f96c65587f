/*
 * Reads and saves whole files through Qt, with "-" standing for standard input or output. Reading
 * gathers everything into one growing buffer; saving to a named file goes through QSaveFile, so
 * the target is replaced only once all bytes are written.
 */
#include "file_io.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace brisolde {

namespace {

bool ReadAll(QFile& file, ByteBuffer& bytes)
{
    // The size is only a hint: pipes and devices have none, and a file may
    // grow while it is read.
    const qint64 size = file.isSequential() ? 0 : file.size();
    // The extra byte leaves room for the read that finds the end: a 1000-byte file asks for 1001,
    // so the buffer need not double just to learn that nothing follows. Without a size it starts
    // at 65536.
    bytes.Reserve(static_cast<std::size_t>(size > 0 ? size + 1 : 1 << 16));
    for (;;) {
        // A full buffer would make the next read ask for 0 bytes, and its 0 would pass for the end
        // of the file.
        if (bytes.size() == bytes.capacity())
            bytes.Reserve(bytes.capacity() * 2);
        const qint64 n = file.read(bytes.data() + bytes.size(), static_cast<qint64>(bytes.capacity() - bytes.size()));
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.SetSize(bytes.size() + static_cast<std::size_t>(n));
    }
}

}  // namespace

std::optional<ByteBuffer> ReadWholeFile(const QString& path)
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
    ByteBuffer bytes;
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
        // The flush comes first so that it runs even after a short write; both must succeed.
        return out.flush() && ok;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    // Commit moves the temporary file onto `path`; until then an existing file there is untouched.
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
