#pragma once

// A tiny tmpfs mounted in a temporary folder (root only), to be filled up
// until writes fail with ENOSPC, or made read-only.

#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class FullFileSystem {
public:
    // False (and nothing mounted) unless running as root where mounts are allowed.
    bool Mount()
    {
        if (geteuid() != 0 || !base_.isValid())
            return false;
        path_ = base_.path() + "/fs";
        if (mkdir(path_.toLocal8Bit().constData(), 0755) != 0)
            return false;
        mounted_ = mount("tmpfs", path_.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0;
        return mounted_;
    }

    ~FullFileSystem()
    {
        if (mounted_)
            umount2(path_.toLocal8Bit().constData(), MNT_DETACH);
    }

    QString Path() const { return path_; }

    // Mounts it again, read-only.
    bool MakeReadOnly() const
    {
        return mounted_ && mount("tmpfs", path_.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Takes every free byte with a file named "filler"; true once a write
    // failed with ENOSPC.
    bool Fill() const
    {
        const int fd = open((path_ + "/filler").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        char block[4096];
        std::memset(block, 'f', sizeof block);
        while (write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block)) {
        }
        while (write(fd, block, 1) == 1) {
        }
        const bool full = errno == ENOSPC;
        close(fd);
        return full;
    }

private:
    QTemporaryDir base_;
    QString path_;
    bool mounted_ = false;
};
