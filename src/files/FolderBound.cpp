/*
 * Tests paths on their text alone: NormaliseHostPath folds the "." and ".." components of a path,
 * and IsInsideBound adds "/" to both normalised paths before a prefix test, so that whole
 * components are compared.
 */
#include "files/FolderBound.h"

#include <QStringList>

namespace korvath {

std::optional<QString> NormaliseHostPath(const QString& Path) {
    QString start;
    QString rest = Path;
    // A "~" start is kept as "~/", and the rest keeps its leading "/", which the split below
    // drops.
    if (rest == QStringLiteral("~") || rest.startsWith(QStringLiteral("~/"))) {
        start = QStringLiteral("~/");
        rest = rest.mid(1);
    } else if (rest.startsWith(QLatin1Char('/'))) {
        start = QStringLiteral("/");
    }
    // Endings "/." and "/.." also mark a folder: "a/b/.." gives "a/".
    const bool trailing = rest.endsWith(QLatin1Char('/')) || rest.endsWith(QStringLiteral("/.")) ||
                          rest.endsWith(QStringLiteral("/..")) || rest == QStringLiteral(".") ||
                          rest == QStringLiteral("..");
    QStringList parts;
    for (const QString& part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".")) continue;
        if (part == QStringLiteral("..")) {
            if (parts.isEmpty()) return std::nullopt;
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    QString result = start + parts.join(QLatin1Char('/'));
    if (trailing && !parts.isEmpty()) result += QLatin1Char('/');
    // A relative path that folds away entirely, such as "a/..", gives ".".
    if (result.isEmpty()) result = QStringLiteral(".");
    return result;
}

bool IsInsideBound(const QString& Path, const QString& Bound) {
    if (Bound.isEmpty()) return true;
    const auto path = NormaliseHostPath(Path);
    const auto bound = NormaliseHostPath(Bound);
    if (!path || !bound) return false;
    QString inner = *bound;
    if (!inner.endsWith(QLatin1Char('/'))) inner += QLatin1Char('/');
    QString outer = *path;
    if (!outer.endsWith(QLatin1Char('/'))) outer += QLatin1Char('/');
    return outer.startsWith(inner);
}

}  // namespace korvath
