#include "host/HostPath.h"

#include "host/RemoteFiles.h"

namespace korvath {

namespace {

// The last component of a path, a trailing "/" ignored.
QString LastComponent(const QString& Path) {
    const QString path = Path.endsWith(QLatin1Char('/')) ? Path.chopped(1) : Path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

THostPath::THostPath(QString Text, bool Fixed) : FText(std::move(Text)) {
    if (Fixed) FName = LastComponent(FText);
}

std::optional<THostPath> THostPath::Typed(const QString& Path) {
    if (Path.isEmpty()) return std::nullopt;
    THostPath path(TRemoteFiles::FixFileName(Path), false);
    path.FName = LastComponent(Path);
    return path;
}

THostPath THostPath::Child(const QString& Name) const {
    QString text = FText;
    if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
    // Not the start of the word: neither "~" nor "-" means anything here.
    THostPath path(text + TRemoteFiles::EscapeShellCharacters(Name), false);
    path.FName = LastComponent(Name);
    return path;
}

THostPath THostPath::WithSuffix(const QString& Suffix) const {
    THostPath path(FText + TRemoteFiles::EscapeShellCharacters(Suffix), false);
    path.FName = FName + Suffix;
    return path;
}

}  // namespace korvath
