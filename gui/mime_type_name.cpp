/*
 * Describes a path by the comment of its MIME type, falling back to DefaultTypeName when that
 * comment is empty.
 */
#include "gui/mime_type_name.h"

#include "batch/manual_list.h"
#include "gui/qt_text.h"

#include <QMimeDatabase>

namespace colvanta {

std::string MimeTypeName(const std::string& path, bool isFolder) {
    const QMimeDatabase database;
    // A folder is looked up by a fixed type name, so its path plays no part.
    const QMimeType type = isFolder ? database.mimeTypeForName("inode/directory")
                                    : database.mimeTypeForFile(Text(path));
    const QString comment = type.comment();
    if (comment.isEmpty()) return DefaultTypeName(path, isFolder);
    // The cut counts UTF-16 units before the conversion, so the UTF-8 result can exceed 80 bytes.
    return Bytes(comment.left(80));
}

}  // namespace colvanta
