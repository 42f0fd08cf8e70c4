#pragma once

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <utility>
#include <vector>

namespace korvath::test {

// Writes a zip archive at Path holding Entries in their order: a name ending
// in "/" becomes a folder entry, any other a file with the bytes given. The
// names go in as they are, "../" and absolute names included. False when
// libzip refused.
inline bool MakeZip(const QString& Path,
                    const std::vector<std::pair<QByteArray, QByteArray>>& Entries) {
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) return false;
    for (const auto& [name, bytes] : Entries) {
        if (name.endsWith('/')) {
            if (zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                zip_discard(zip);
                return false;
            }
            continue;
        }
        // The source copies nothing: the bytes live until zip_close.
        zip_source_t* source =
            zip_source_buffer(zip, bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0);
        if (source == nullptr ||
            zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

}  // namespace korvath::test
