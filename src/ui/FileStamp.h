// What a file on disk looked like when it was read or written, to notice a save by someone else.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

struct TFileStamp {
    bool Exists = false;
    qint64 Size = 0;
    QDateTime Modified;
    // Saves write a new file and rename it over the old one: a new file number shows a save
    // even within the clock's resolution.
    unsigned long long Inode = 0;

    static TFileStamp Of(const QString& fileName) {
        const QFileInfo info(fileName);
        TFileStamp stamp;
        stamp.Exists = info.exists();
        if (stamp.Exists) {
            stamp.Size = info.size();
            stamp.Modified = info.lastModified();
#ifdef Q_OS_UNIX
            struct stat st {};
            if (::stat(QFile::encodeName(fileName).constData(), &st) == 0)
                stamp.Inode = static_cast<unsigned long long>(st.st_ino);
#endif
        }
        return stamp;
    }
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

// The question before a save over a file that changed since it was read: Yes overwrites, No
// reloads it, Cancel keeps editing.
inline QString ChangedOnDiskQuestion(const QString& name) {
    return name + " has changed on disk since it was read. Overwrite it?\n"
                  "(Yes overwrites it, No reloads it from disk and drops the changes made "
                  "here, Cancel keeps them unsaved.)";
}
